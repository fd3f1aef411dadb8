#!/usr/bin/env bash
# Opens the first face of Debian's Noto Sans CJK collection and writes it as OTF, with our import
# request and writer driver (bench/cjk_process_bench), with fontTools and with FontForge, one whole
# process per task, one after the other in this run, so that the figures are comparable.
# Each side's wall time and peak memory come from GNU time; the ratios follow.
# Usage: bench/cjk_compare.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
FONT=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# run NAME COMMAND...: the command's wall seconds and peak KB go to $OUT/NAME.
run() {
  local name=$1; shift
  /usr/bin/time -f "%e %M" -o "$OUT/$name" "$@" > "$OUT/$name.log" 2>&1 || { cat "$OUT/$name.log"; exit 1; }
  read -r s kb < <(tail -1 "$OUT/$name")
  printf "%-34s %8.2f s %8d MB\n" "$name" "$s" $((kb / 1024))
}
wall() { tail -1 "$OUT/$1" | cut -d' ' -f1; }
peak() { tail -1 "$OUT/$1" | cut -d' ' -f2; }

run "ours: open" "$BUILD/bench/cjk_process_bench" --benchmark_filter='BM_OpenCjkFace/'
run "ours: open and write OTF" "$BUILD/bench/cjk_process_bench" --benchmark_filter='BM_OpenAndWriteCjkOtf/'
grep BM_ "$OUT/ours: open and write OTF.log" || { echo "the benchmark did not run"; exit 1; }

run "fontTools: decompile and save" /usr/bin/python3 -c "
from fontTools.ttLib import TTFont
f = TTFont('$FONT', fontNumber=0)
for tag in f.keys():
    f[tag]
f.save('$OUT/ft.otf')
"

FF_OPEN="import fontforge
f = fontforge.open('$FONT(' + fontforge.fontsInFile('$FONT')[0] + ')')"
run "FontForge: open" fontforge -quiet -lang=py -c "$FF_OPEN"
run "FontForge: open and generate OTF" fontforge -quiet -lang=py -c "$FF_OPEN
f.generate('$OUT/ff.otf')"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }
echo
echo "open: FontForge / ours                    $(ratio "$(wall 'FontForge: open')" "$(wall 'ours: open')") x faster (goal 20)"
echo "open and write: FontForge / ours          $(ratio "$(wall 'FontForge: open and generate OTF')" "$(wall 'ours: open and write OTF')") x faster (goal 15)"
echo "open and write: fontTools / ours          $(ratio "$(wall 'fontTools: decompile and save')" "$(wall 'ours: open and write OTF')") x faster (goal 30)"
echo "peak of open and write: ours / FontForge  $(ratio "$(peak 'ours: open and write OTF')" "$(peak 'FontForge: open and generate OTF')") (goal 0.5 or less)"
echo "peak added by writing: write / open       $(ratio "$(peak 'ours: open and write OTF')" "$(peak 'ours: open')")"
