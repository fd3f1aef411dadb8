#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/app/orvanta8 ]; then
  exec build/app/orvanta8 "$@"
fi
echo "Built the font-data library and its tests; the program itself (app/) is not there yet."
