#!/usr/bin/env bash
# Saves the first face of Debian's Noto Sans CJK collection as a compact project file and opens it
# again (bench/model_project_bench), and has FontForge save the same face as SFD and open that
# again, timing only the save and the reopening on both sides. Opening our project file and
# opening the source font through tessaron then run in processes of their own, whose peak memory
# GNU time gives. Closing is timed on its own: the FontForge side closes nothing. The ratios follow.
# Usage: bench/project_compare.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
BENCH="$BUILD/bench/model_project_bench"
FONT=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
export ORVANTA_BENCH_YKC="$OUT/cjk.ykc"
export QT_QPA_PLATFORM=offscreen

# ours FILTER NAME: the benchmark's mean real time in seconds; wall seconds and peak KB to $OUT/NAME.
ours() {
  /usr/bin/time -f "%e %M" -o "$OUT/$2" "$BENCH" --benchmark_filter="$1" \
    --benchmark_out="$OUT/$2.json" --benchmark_out_format=json > "$OUT/$2.log" 2>&1 || { cat "$OUT/$2.log"; exit 1; }
  /usr/bin/python3 - "$OUT/$2.json" <<'EOF'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
if not runs or any(b.get("error_occurred") for b in runs):
    sys.exit("the benchmark did not run: %s" % [b.get("error_message") for b in runs])
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0]["time_unit"]]
print("%.3f" % (sum(b["real_time"] for b in runs) / len(runs) * scale))
EOF
}
peak() { tail -1 "$OUT/$1" | cut -d' ' -f2; }

ykc=$(ours 'BM_SaveAndReopenCjkYkc' 'ours: save and reopen')
ours 'BM_SaveCjkYkc' 'ours: save' > /dev/null
open_ykc=$(ours 'BM_OpenCjkYkc' 'ours: open project')
open_src=$(ours 'BM_OpenCjkSource' 'ours: open source')
close_ykc=$(ours 'BM_CloseCjkYkc' 'ours: close project')

sfd=$(fontforge -quiet -lang=py -c "
import fontforge, time
f = fontforge.open('$FONT(' + fontforge.fontsInFile('$FONT')[0] + ')')
t = time.perf_counter()
f.save('$OUT/cjk.sfd')
g = fontforge.open('$OUT/cjk.sfd')
print('%.3f' % (time.perf_counter() - t))
" 2> "$OUT/ff.log" | tail -1) || { cat "$OUT/ff.log"; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }
printf "%-40s %8.2f s\n" "ours: save .ykc and reopen" "$ykc" "FontForge: save .sfd and reopen" "$sfd" \
  "ours: open the project file" "$open_ykc" "ours: open the source font" "$open_src" \
  "ours: close the reopened project" "$close_ykc"
printf "%-40s %8d MB\n" "peak: open the project file" $(($(peak 'ours: open project') / 1024)) \
  "peak: open the source font" $(($(peak 'ours: open source') / 1024))
echo
echo "save and reopen: FontForge / ours         $(ratio "$sfd" "$ykc") x faster (goal 10)"
echo "open: project file / source font          $(ratio "$open_ykc" "$open_src") (goal 1.0 or less)"
echo "peak: project file / source font          $(ratio "$(peak 'ours: open project')" "$(peak 'ours: open source')") (goal 1.0 or less)"
