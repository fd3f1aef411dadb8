#!/usr/bin/env bash
# Reads the largest Noto CJK face and writes it back with our reader and writers (bench/cff_bench),
# then does the same with fontTools and FontForge, one after the other in this run, so that the
# figures are comparable. Usage: bench/cjk_compare.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
FONT=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

echo "== ours (reader into a package; CFF table; whole OTF and TTF through the writer)"
/usr/bin/time -f "peak %M KB" "$BUILD/bench/cff_bench" --benchmark_filter='Parse|Otf|Ttf'
/usr/bin/time -f "reader alone: peak %M KB" "$BUILD/bench/cff_bench" --benchmark_filter='Parse' >/dev/null

echo "== fontTools: TTFont(path, fontNumber=0).save(out)"
/usr/bin/time -f "%e s, peak %M KB" /usr/bin/python3 -c "
import time, sys
from fontTools.ttLib import TTFont
t = time.time(); f = TTFont('$FONT', fontNumber=0); f['CFF ']; t1 = time.time()
f.save('$OUT/ft.otf'); t2 = time.time()
print('fontTools open %.2f s, decompile and save %.2f s' % (t1 - t, t2 - t1))
"

echo "== FontForge: open, then generate OTF and TTF"
/usr/bin/time -f "%e s, peak %M KB" fontforge -quiet -lang=py -c "
import fontforge, time
t = time.time(); f = fontforge.open('$FONT(' + fontforge.fontsInFile('$FONT')[0] + ')'); t1 = time.time()
f.generate('$OUT/ff.otf'); t2 = time.time()
f.generate('$OUT/ff.ttf'); t3 = time.time()
import os
size = lambda p: os.path.getsize(p) if os.path.exists(p) else 0
print('FontForge open %.2f s, generate OTF %.2f s (%d bytes), generate TTF %.2f s (%d bytes)' % (t1 - t, t2 - t1, size('$OUT/ff.otf'), t3 - t2, size('$OUT/ff.ttf')))
" 2>&1 | grep -v "^Warning\|^The glyph\|^  " || true
