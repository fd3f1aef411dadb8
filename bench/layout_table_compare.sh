#!/usr/bin/env bash
# Reads and writes the GSUB and GPOS of Noto Sans and of the first Noto Sans CJK face with our
# reader and writer (bench/layout_table_bench), then decompiles and compiles the same tables with
# fontTools, in this one run, so the figures compare. Usage: bench/layout_table_compare.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
ORACLE="$HERE/../tools/layout_table_oracle.py"
/usr/bin/python3 "$ORACLE" extract /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf "$OUT/noto"
/usr/bin/python3 "$ORACLE" extract /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "$OUT/cjk" 0

echo "== ours"
ORVANTA_LAYOUT_TABLES="$OUT" "$BUILD/bench/layout_table_bench"

echo "== fontTools: table decompile and compile, best of 5"
/usr/bin/python3 - "$OUT" <<'PY'
import sys, time
from fontTools.ttLib import TTFont, newTable
paths = {"noto": "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
         "cjk": "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"}
for name, path in paths.items():
    font = TTFont(path, fontNumber=0) if path.endswith(".ttc") else TTFont(path)
    font.getGlyphOrder()
    for tag in ("GSUB", "GPOS"):
        data = open("%s/%s/%s.bin" % (sys.argv[1], name, tag), "rb").read()
        best_read = best_write = 1e9
        for _ in range(5):
            t = newTable(tag)
            t0 = time.perf_counter()
            t.decompile(data, font)
            t.table.ensureDecompiled(recurse=True)
            t1 = time.perf_counter()
            t.compile(font)
            t2 = time.perf_counter()
            best_read, best_write = min(best_read, t1 - t0), min(best_write, t2 - t1)
        print("%-5s %s  decompile %8.2f ms  compile %8.2f ms" % (name, tag, best_read * 1000, best_write * 1000))
PY
