// What a user does with the first face of Debian's Noto Sans CJK collection, one run per process so
// that GNU time can take the peak memory of each: open it through the import request, and open it
// and write it as OpenType with PostScript outlines through the writer driver.
// bench/cjk_compare.sh runs these beside FontForge and fontTools.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/sfnt/Writer.h"

namespace {

std::string const kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The request owns what it read until it goes.
std::unique_ptr<io::Parser> openFirstFace()
{
    auto request = std::make_unique<io::Parser>(kFont);
    request->faces = {0};
    if (!request->go() || request->packages.empty()) return nullptr;
    return request;
}

void BM_OpenCjkFace(benchmark::State& state)
{
    size_t glyphs = 0;
    for (auto _ : state) {
        auto request = openFirstFace();
        if (!request) {
            state.SkipWithError("the import request failed");
            return;
        }
        glyphs = request->packages.front()->font->glyphs.size();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_OpenCjkFace)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenAndWriteCjkOtf(benchmark::State& state)
{
    std::string const out = "/tmp/orvanta_cjk_bench_" + std::to_string(::getpid()) + ".otf";
    double openSeconds = 0, writeSeconds = 0, bytes = 0, openPeak = 0;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        auto request = openFirstFace();
        if (!request) {
            state.SkipWithError("the import request failed");
            return;
        }
        openSeconds = secondsSince(t0);
        openPeak = peakMegabytes();
        auto const t1 = std::chrono::steady_clock::now();
        {
            std::fstream file(out, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
            ot::Writer writer(*request->packages.front(), &file);
            ot::Writer::Settings settings;
            settings.cff = true;
            settings.curveMode = 2;
            settings.silent = true;
            if (!writer.go(settings, true)) state.SkipWithError("the writer failed");
        }
        std::ifstream written(out, std::ios::binary | std::ios::ate);
        bytes = static_cast<double>(written.tellg());
        writeSeconds = secondsSince(t1);
    }
    std::remove(out.c_str());
    state.counters["open_s"] = openSeconds;
    state.counters["write_s"] = writeSeconds;
    state.counters["bytes"] = bytes;
    state.counters["open_peak_MB"] = openPeak;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_OpenAndWriteCjkOtf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
