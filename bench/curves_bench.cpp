// Speed of cubic-to-quadratic conversion over every glyph of the first Noto Sans CJK face, beside
// fontTools' cu2qu on the same curves in the same run.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include "tessaron/curves/ToSpline.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Compares two converters on the same cubics, which a fontTools script first writes to a text
// dump. curves() makes the dump if needed and parses it once per process. The first benchmark
// feeds the curves to ts::ToSpline through Count; the second hands the dump to a Python child that
// times itself. Both report the number of off-curve points, so that speed can be weighed against
// the size of the result. The dump's path is also the prefix of the scripts and of the Python
// result.
const char* const kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kDump = "/tmp/orvanta_curves_bench_cjk.txt";

// One "C" line per cubic with its start point: x0 y0 x1 y1 x2 y2 x3 y3.
bool dumpCurves()
{
    // An existing dump is used as it is, so it has to be deleted by hand after a change to the
    // script or the font.
    std::ifstream probe(kDump);
    if (probe.good())
        return true;
    // A line only moves the current point, while a curve joins four coordinate pairs into the
    // eight numbers of a record. The output is opened in the last statement, so an error while
    // drawing leaves no dump for the probe to find.
    const std::string script = "import sys\n"
                               "from fontTools.ttLib import TTFont\n"
                               "from fontTools.pens.recordingPen import RecordingPen\n"
                               "f=TTFont(sys.argv[1], fontNumber=0); gs=f.getGlyphSet(); o=[]\n"
                               "for n in f.getGlyphOrder():\n"
                               "  p=RecordingPen(); gs[n].draw(p); cur=None\n"
                               "  for op,a in p.value:\n"
                               "    if op in ('moveTo','lineTo'): cur=a[0]\n"
                               "    elif op=='curveTo':\n"
                               "      o.append('C %g %g %g %g %g %g %g %g'%(cur+a[0]+a[1]+a[2])); cur=a[2]\n"
                               "open(sys.argv[2],'w').write('\\n'.join(o)+'\\n')\n";
    const std::string py = std::string(kDump) + ".py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(py) << script;
    return std::system(("/usr/bin/python3 " + py + " " + kFont + " " + kDump).c_str()) == 0;
}

std::vector<ts::Curve> readCurves()
{
    std::vector<ts::Curve> out;
    if (!dumpCurves())
        return out;
    std::FILE* f = std::fopen(kDump, "r");
    if (!f)
        return out;
    double v[8];
    // The newline at the end of the format skips the line break; without it the literal C would
    // not match the next record. Reading stops at the first record that does not give eight
    // numbers.
    while (std::fscanf(f, "C %lf %lf %lf %lf %lf %lf %lf %lf\n", v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7) ==
           8)
        out.emplace_back(ts::Point(v[0], v[1]), ts::Point(v[2], v[3]), ts::Point(v[4], v[5]), ts::Point(v[6], v[7]));
    std::fclose(f);
    return out;
}

const std::vector<ts::Curve>& curves()
{
    // A failure is kept too: an empty list stays empty for the rest of the process, and both
    // benchmarks then skip.
    static const std::vector<ts::Curve> c = readCurves();
    return c;
}

// Counts only off-curve points: a spline yielded as off, off, on adds 2. The sum runs on across
// go() calls.
struct Count : ts::ToSpline {
    long points = 0;
    void yield(const ts::Point&, bool on, bool) override { points += on ? 0 : 1; }
    void yieldMM(const std::vector<ts::Point>&, bool, bool) override {}
};

void CubicToQuadraticCjk(benchmark::State& state)
{
    const auto& cs = curves();
    if (cs.empty()) {
        state.SkipWithError("no CJK curves");
        return;
    }
    long offs = 0;
    for (auto _ : state) {
        // A new counter for each pass, so that the reported total is that of one pass over the
        // curves.
        Count c;
        for (const ts::Curve& k : cs) c.go(k);
        offs = c.points;
        benchmark::DoNotOptimize(offs);
    }
    state.counters["curves"] = double(cs.size());
    state.counters["offCurvePoints"] = double(offs);
}
BENCHMARK(CubicToQuadraticCjk)->Unit(benchmark::kMillisecond);

// fontTools' cu2qu on the same dump at the same tolerance (distance √2), timed inside Python
// around the conversion alone.
void Cu2quPythonCjk(benchmark::State& state)
{
    // Also makes sure that the dump exists before the script below opens it.
    if (curves().empty()) {
        state.SkipWithError("no CJK curves");
        return;
    }
    const std::string out = std::string(kDump) + ".cu2qu";
    // The clock starts after the dump is parsed, which leaves out interpreter start, imports and
    // input. The result of curve_to_quadratic includes both end points, hence the minus 2: a list
    // of 5 points has 3 off-curve ones.
    const std::string script = "import sys, time, math\n"
                               "from fontTools.cu2qu import curve_to_quadratic\n"
                               "cs=[]\n"
                               "for l in open(sys.argv[1]):\n"
                               "  v=list(map(float,l.split()[1:])); cs.append([(v[0],v[1]),(v[2],v[3]),(v[4],v[5]),(v[6],v[7])])\n"
                               "t=time.perf_counter(); n=0\n"
                               "for c in cs: n+=len(curve_to_quadratic(c, math.sqrt(2.0)))-2\n"
                               "open(sys.argv[2],'w').write('%f %d\\n'%(time.perf_counter()-t, n))\n";
    const std::string py = std::string(kDump) + ".cu2qu.py";
    std::ofstream(py) << script;
    double seconds = 0;
    long offs = 0;
    for (auto _ : state) {
        if (std::system(("/usr/bin/python3 " + py + " " + kDump + " " + out).c_str()) != 0) {
            state.SkipWithError("cu2qu failed");
            return;
        }
        std::FILE* f = std::fopen(out.c_str(), "r");
        if (f) {
            if (std::fscanf(f, "%lf %ld", &seconds, &offs) != 2)
                seconds = 0;
            std::fclose(f);
        }
        // In seconds, as written by the script. UseManualTime() at the registration makes this the
        // reported time instead of that of the whole child process.
        state.SetIterationTime(seconds);
    }
    state.counters["offCurvePoints"] = double(offs);
}
BENCHMARK(Cu2quPythonCjk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
