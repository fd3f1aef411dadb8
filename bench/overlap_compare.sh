#!/usr/bin/env bash
# Overlap removal per glyph, every glyph decomposed: our engine (bench/overlap_bench), FontForge's
# removeOverlap and booleanOperations' union (tools/overlap_compare.py), font after font in this one
# run, so that the machine's load is the same for all three. Prints the microseconds per glyph and
# how many times faster ours is.
# Usage: bench/overlap_compare.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

fonts=(
  "DejaVuSans|/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf|"
  "InterRegular|/usr/share/fonts/opentype/inter/Inter-Regular.otf|"
  "LiberationSans|/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf|"
  "NotoSans|/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf|"
  "NotoSansCJK|/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc#0|4000"
)

printf "%-16s %10s %12s %12s %8s %8s\n" font "ours us" "FontForge us" "boolOps us" "vs FF" "vs bo"
for entry in "${fonts[@]}"; do
  IFS='|' read -r name font limit <<< "$entry"
  "$BUILD/bench/overlap_bench" --benchmark_filter="BM_Overlap${name}\$" --benchmark_min_time=2 \
    --benchmark_format=json > "$OUT/$name.json" 2> /dev/null
  ours=$(/usr/bin/python3 -c "
import json, sys
b = json.load(open('$OUT/$name.json'))['benchmarks']
# The counter is an inverted rate: seconds per glyph.
print('%.1f' % (b[0]['us_per_glyph'] * 1e6) if b and 'us_per_glyph' in b[0] else 'nan')")
  /usr/bin/python3 "$SRC/tools/overlap_compare.py" "$font" $limit > "$OUT/$name.py" 2>&1 || true
  ff=$(awk '/^fontforge removeOverlap/ && /us\/glyph/ {print $(NF-1)}' "$OUT/$name.py")
  bo=$(awk '/^booleanOperations union/ && /us\/glyph/ {print $(NF-1)}' "$OUT/$name.py")
  ratio() { /usr/bin/python3 -c "import sys; a, b = '$1', '$2'; print('%.1f' % (float(b) / float(a)) if a not in ('', 'nan') and float(a) > 0 and b else '-')"; }
  printf "%-16s %10s %12s %12s %8s %8s\n" "$name" "$ours" "${ff:--}" "${bo:--}" "$(ratio "$ours" "$ff")" "$(ratio "$ours" "$bo")"
done
