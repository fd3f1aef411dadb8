#!/usr/bin/env bash
# For developers working side by side in one tree: builds the given targets in build/ while holding
# a lock, so that only one build runs at a time. Usage: scripts/dev-build.sh test_ts_geometry
set -euo pipefail
cd "$(dirname "$0")/.."
exec flock /tmp/orvanta-build.lock bash scripts/build.sh --target "$@"
