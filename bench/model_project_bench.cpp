// Saving the first face of Debian's Noto Sans CJK collection as a compact project file and opening
// it again, beside opening the source font through tessaron. Reopening leaves contours undecoded
// until used, so it should take no longer than opening the source; bench/project_compare.sh runs
// each case in a process of its own for the peak memory and sets FontForge's SFD round trip beside.
// The project file is kept at $ORVANTA_BENCH_YKC (default /tmp/orvanta-bench-cjk.ykc), so that
// the opening case can run alone after a saving run. $ORVANTA_BENCH_THREADS sets the threads a
// save imports and encodes the glyphs on (unset or 0: the machine's cores; 1: the sequential writer).
#include "model/glyph/ovglyph.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/ovbinpackagereader.h"
#include "model/storage/ovblockpackagewriter.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

const char* const kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

QString projectPath()
{
    const char* env = std::getenv("ORVANTA_BENCH_YKC");
    return QString::fromLocal8Bit(env && *env ? env : "/tmp/orvanta-bench-cjk.ykc");
}

void initModel()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TagTypes::init();
    ovObjectFactory::registerModelTypes();
    ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    ovGlyph::initStaticData();
    if (const char* threads = std::getenv("ORVANTA_BENCH_THREADS"))
        BlockWriterYKC::setEncodingThreads(std::atoi(threads));
}

// Face 0 of the collection: its table directory starts at the first offset of the header.
std::unique_ptr<ts::Package> openCjk()
{
    std::ifstream is(kCjk, std::ios::binary);
    unsigned char head[16] = {};
    if (!is.read(reinterpret_cast<char*>(head), sizeof head))
        return nullptr;
    const uint32_t offset = uint32_t(head[12]) << 24 | uint32_t(head[13]) << 16 | uint32_t(head[14]) << 8 | head[15];
    is.seekg(0);
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto p = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    ot::Parser parser(*p, &is, offset, 0);
    ot::Parser::Settings settings;
    settings.featuresDecompile = true;
    if (!parser.go(settings))
        return nullptr;
    return p;
}

bool save(const ovPackage& font, const QString& path, QString* why)
{
    StorageInfo info(2);
    ovBlockPackageWriter writer(path, 8, ovBlockPackageWriter::Binary, {},
                                ovBlockPackageWriter::WriteFont | ovBlockPackageWriter::WriteWorkspace);
    ProgressNotifier progress;
    const bool ok = writer.go(font, &info, &progress, false);
    *why = writer.errorString();
    return ok;
}

ovPackage reopen(const QString& path, QString* why)
{
    StorageInfo info(2);
    ovObject read;
    ovBINPackageReader reader(path);
    if (!reader.go(read, &info)) {
        *why = reader.errorString();
        return ovPackage();
    }
    return ovPackage(read);
}

void BM_OpenCjkSource(benchmark::State& state)
{
    initModel();
    size_t glyphs = 0;
    for (auto _ : state) {
        std::unique_ptr<ts::Package> p = openCjk();
        if (!p) {
            state.SkipWithError("the CJK font cannot be opened");
            return;
        }
        ovPackage font(p.get());
        glyphs = p->font->glyphs.size();
        benchmark::DoNotOptimize(font);
        // Closing is not opening: the font object goes with its package, as a closed font does,
        // outside the timed part (BM_CloseCjkYkc times closing).
        state.PauseTiming();
        font.release();
        p.reset();
        state.ResumeTiming();
    }
    state.counters["glyphs"] = double(glyphs);
}

void BM_SaveCjkYkc(benchmark::State& state)
{
    initModel();
    std::unique_ptr<ts::Package> p = openCjk();
    if (!p) {
        state.SkipWithError("the CJK font cannot be opened");
        return;
    }
    ovPackage font(p.get());
    const QString path = projectPath();
    for (auto _ : state) {
        QString why;
        if (!save(font, path, &why)) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
    font.release();
}

void BM_OpenCjkYkc(benchmark::State& state)
{
    initModel();
    const QString path = projectPath();
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("no project file: run BM_SaveCjkYkc first");
        return;
    }
    size_t glyphs = 0;
    for (auto _ : state) {
        QString why;
        ovPackage font = reopen(path, &why);
        PackageImpl* impl = packageImplOf(font);
        if (!impl || !impl->package || !impl->package->font) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        glyphs = impl->package->font->glyphs.size();
        state.PauseTiming();
        font.release();
        state.ResumeTiming();
    }
    state.counters["glyphs"] = double(glyphs);
}

// Closing a reopened project: releasing the font and every object its read made.
void BM_CloseCjkYkc(benchmark::State& state)
{
    initModel();
    const QString path = projectPath();
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("no project file: run BM_SaveCjkYkc first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QString why;
        ovPackage font = reopen(path, &why);
        if (!font.isLive()) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        state.ResumeTiming();
        font.release();
    }
}

// The whole round trip the comparison with FontForge's SFD is about: save, then open again. The
// FontForge side closes nothing, so closing the reopened font is not timed here either.
void BM_SaveAndReopenCjkYkc(benchmark::State& state)
{
    initModel();
    std::unique_ptr<ts::Package> p = openCjk();
    if (!p) {
        state.SkipWithError("the CJK font cannot be opened");
        return;
    }
    ovPackage font(p.get());
    const QString path = projectPath();
    for (auto _ : state) {
        QString why;
        if (!save(font, path, &why)) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        ovPackage back = reopen(path, &why);
        if (!back.isLive()) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        back.release();
        state.ResumeTiming();
    }
    font.release();
}

} // namespace

BENCHMARK(BM_OpenCjkSource)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveCjkYkc)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenCjkYkc)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CloseCjkYkc)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveAndReopenCjkYkc)->Unit(benchmark::kMillisecond)->Iterations(1);
