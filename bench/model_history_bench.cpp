// Recording and undoing a one-glyph edit: the cost must not grow with the number of glyphs in the
// font, since only the objects the step names take snapshots. A 100-glyph font against Noto Sans
// CJK face 0 (65,535 glyphs); the two times should stay within a factor of two.
#include "model/object/historycontrollerimpl.h"
#include "model/glyph/ovglyph.h"
#include "model/object/ovhistorystack.h"
#include "model/font/ovpackage.h"
#include "model/object/storageinfokeeper.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Runs the same edit, record and undo cycle on a small made-up font and on a large real one, so
// that the two times can be compared. recordAndUndo() wraps a ts::Package in an ovPackage, shows
// it to the history controller through OneFont, and repeats the cycle on the first glyph. The
// controller, the storage keeper and the glyph class hold process-wide state, so what is set up
// before the loop is taken down after it.
const char* const kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Presents a single font as both the current one and the whole list. font must be assigned before
// the controller asks for it.
class OneFont : public HistoryWorkspace {
public:
    ovPackage currentPackage() override { return font; }
    QList<ovPackage> packages() override { return {font}; }
    ovPackage font;
};

// The caller owns the result. Style and font are let go only after the package has taken them.
ts::Package* newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto* p = new ts::Package(style, font);
    style->remove();
    font->remove();
    return p;
}

ts::Package* smallFont()
{
    ts::Package* p = newPackage();
    for (int i = 0; i < 100; ++i) {
        auto* g = new ts::Glyph("g" + std::to_string(i));
        g->advanceWidth = 500;
        p->font->addGlyph(g);
    }
    return p;
}

// Face 0 of the collection: its table directory starts at the first offset of the header.
ts::Package* cjkFont()
{
    std::ifstream is(kCjk, std::ios::binary);
    unsigned char head[16] = {};
    if (!is.read(reinterpret_cast<char*>(head), sizeof head))
        return nullptr;
    // The first offset follows the 12-byte header and is big-endian: 00 00 01 2C gives 300. The
    // casts keep the shifts out of signed int.
    const uint32_t offset = uint32_t(head[12]) << 24 | uint32_t(head[13]) << 16 | uint32_t(head[14]) << 8 | head[15];
    is.seekg(0);
    ts::Package* p = newPackage();
    ot::Parser parser(*p, &is, offset, 0);
    if (!parser.go({})) {
        delete p;
        return nullptr;
    }
    return p;
}

// The library may call a benchmark several times while it settles the iteration count, so setup
// and teardown can run repeatedly on the same package, which stays with the caller.
void recordAndUndo(benchmark::State& state, ts::Package* package)
{
    if (!package) {
        state.SkipWithError("font missing");
        return;
    }
    ovGlyph::initStaticData();
    OneFont workspace;
    workspace.font = ovPackage::create(package);
    workspace.font.setHistoryStack(ovHistoryStack(workspace.font));
    StorageInfoKeeper::instance()->setActiveHistoryStorages(workspace.font.tsId());
    HistoryControllerImpl* controller = HistoryControllerImpl::instance();
    controller->setWorkspace(&workspace);
    const ovGlyph glyph(package->font->glyphs.front(), package);
    // Import and the initial history state are done here so that the first timed pass does not pay
    // for them.
    glyph.completeImport();
    glyph.d()->checkInitHistoryState(0);
    const ovHistoryStack stack(workspace.font.historyStack());
    stack.updateStack();
    int mark = 0;
    for (auto _ : state) {
        const unsigned int before = stack.historyStackIx();
        // Stays within 1 to 360 and differs from the value of the pass before: a counter of 359
        // gives 360, and 360 gives 1.
        glyph.setGlyphMark(++mark % 360 + 1);
        controller->_create_hist_for_objects("Mark", {glyph}, true, true, HistoryModelObjects);
        stack.updateStack();
        // Undoes the step by going back to the index noted before the edit, so each pass starts
        // from the same place in the history.
        controller->setHistoryIndex(before, workspace.font);
        stack.updateStack();
    }
    state.counters["glyphs"] = double(package->font->glyphs.size());
    // workspace is a local, and the controller outlives it, so the pointer must be withdrawn
    // before returning.
    controller->setWorkspace(nullptr);
    // Needs the font's id, so it comes before the release.
    StorageInfoKeeper::instance()->clearStorages(workspace.font.tsId());
    workspace.font.release();
    ovGlyph::destroyStaticData();
}

void BM_RecordAndUndo_100Glyphs(benchmark::State& state)
{
    static std::unique_ptr<ts::Package> font(smallFont());
    recordAndUndo(state, font.get());
}

void BM_RecordAndUndo_CjkFace0(benchmark::State& state)
{
    // Loaded on the first call and kept for later ones. A null from cjkFont() is reported by
    // recordAndUndo().
    static std::unique_ptr<ts::Package> font(cjkFont());
    recordAndUndo(state, font.get());
}

} // namespace

BENCHMARK(BM_RecordAndUndo_100Glyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordAndUndo_CjkFace0)->Unit(benchmark::kMicrosecond);
