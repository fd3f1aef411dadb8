// Real fonts through the model and out again: every glyph opened into application layers, written
// back into font data by the layers alone, generated again, and compared by fontTools with the
// source (outlines, components with their transforms, advances); OTS passes the result.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// Prints the glyphs whose drawing differs between the two fonts (components compared by name and
// transform; a CFF result, whose components are flattened and curves cubic, by area and bounds),
// then the counts.
constexpr const char* kCompare = R"(
import sys
from fontTools.ttLib import TTFont
src, out, cubic = TTFont(sys.argv[1]), TTFont(sys.argv[2]), sys.argv[3] == '1'
gs, go = src.getGlyphSet(), out.getGlyphSet()
def contours(font, name):
    g = font['glyf'][name]
    if g.isComposite():
        return None, [(c.glyphName, tuple(round(v, 4) for v in c.getComponentInfo()[1])) for c in g.components]
    if g.numberOfContours <= 0:
        return [], []
    coords, ends, flags = g.getCoordinates(font['glyf'])
    out, start = [], 0
    for end in ends:
        pts = [(coords[i][0], coords[i][1], flags[i] & 1) for i in range(start, end + 1)]
        start = end + 1
        # Neither the start point nor the direction is compared: a closed contour may begin at any
        # node, and the TrueType writer turns contours that run the wrong way for the format.
        back = pts[::-1]
        out.append(min(min(tuple(p[k:] + p[:k]) for k in range(len(p))) for p in (pts, back)))
    return out, []
bad, checked = [], 0
for name in src.getGlyphOrder():
    if name not in go:
        bad.append(name + ' missing'); continue
    checked += 1
    if src['hmtx'][name][0] != out['hmtx'][name][0]:
        bad.append('%s advance %d %d' % (name, src['hmtx'][name][0], out['hmtx'][name][0])); continue
    if cubic:
        from fontTools.pens.areaPen import AreaPen
        from fontTools.pens.boundsPen import BoundsPen
        a, b = AreaPen(gs), AreaPen(go)
        gs[name].draw(a); go[name].draw(b)
        ba, bb = BoundsPen(gs), BoundsPen(go)
        gs[name].draw(ba); go[name].draw(bb)
        far = ba.bounds != bb.bounds and (ba.bounds is None or bb.bounds is None or
              max(abs(x - y) for x, y in zip(ba.bounds, bb.bounds)) > 1)
        if abs(a.value - b.value) > max(2.0, abs(a.value) * 0.002) or far:
            bad.append('%s area %s %s bounds %s %s' % (name, a.value, b.value, ba.bounds, bb.bounds))
        continue
    sc, scomp = contours(src, name)
    oc, ocomp = contours(out, name)
    if scomp != ocomp:
        bad.append('%s components %s %s' % (name, scomp, ocomp)); continue
    if sc is None:
        continue
    if sc != oc:
        bad.append(name)
print('\n'.join(bad[:20]))
print('checked', checked, 'bad', len(bad))
)";

// The flag decides three things together: the outline format the writer produces, the file
// extension, and whether the script compares point by point or by area and bounds.
struct FontCase {
    const char* path;
    bool cff;
};

class LayerFillFont : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override
    {
        // Storage first, then the static glyph data, both before any glyph is opened. The glyph
        // data is released after every font.
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(LayerFillFont, WrittenAgainThroughTheLayersFontToolsSeesTheSameGlyphs)
{
    const FontCase c = GetParam();
    if (!QFile::exists(QString::fromUtf8(c.path)))
        GTEST_SKIP() << c.path << " missing";
    std::unique_ptr<ts::Package> package = shapestest::openFont(c.path);
    ASSERT_TRUE(package);
    int written = 0;
    // Every glyph is replaced, not just a sample, because the writer below takes the whole package
    // and the script walks the complete glyph order of the source.
    for (ts::Glyph* tsg : package->font->glyphs) {
        ovGlyph g(tsg, package.get());
        ASSERT_TRUE(g.isValid());
        g.completeImport();
        // The new record starts without the source outlines, so whatever reaches the generated
        // font must have passed through the application layers.
        auto* record = new ts::TessaronData(nullptr);
        record->init();
        for (const ovLayer& l : *g.layers(true)) {
            // A layer is filled before the next one is appended, so back() means the one just
            // made.
            record->layers.emplace_back(l.name().toStdString());
            // Guides, hints, anchors and components, as a font is generated.
            l.fillTsData(&record->layers.back(), 0x44F);
        }
        // Called once after the last layer is in, before the record is given to the glyph.
        record->updated();
        const ovLayer active = g.activeLayer();
        // The active layer is found by its name without the location part. If the glyph has no
        // valid active layer, none is marked.
        for (ts::Layer& l : record->layers)
            l.active = active.isValid() && l.name == active.nameNoLocation().toStdString();
        tsg->setData(record);
        // The change is announced for the new record after it has been set. The TrueType record
        // must be gone afterwards, which the next check confirms.
        tsg->modified(ts::dtTessaron);
        // The writer must build the glyph from the layers, not copy the TrueType record it was read from.
        ASSERT_FALSE(tsg->hasData(ts::dtTrueType)) << tsg->name;
        ++written;
    }
    // Guards against a font that opens with hardly any glyphs, where an empty comparison would
    // look like success.
    ASSERT_GT(written, 100);

    // The font is generated in memory and saved afterwards, since both checking programs read
    // files.
    std::stringstream out;
    ot::Writer w(*package, &out);
    ot::Writer::Settings s;
    s.cff = c.cff;
    // The script pairs the glyphs of both fonts by name and reports a name it cannot find as
    // missing.
    s.glyphNames = 1;
    ASSERT_TRUE(w.go(s, false));
    // Process number, font name and format together keep parallel runs and different cases from
    // writing to the same file.
    const QString file = QDir::tempPath() + QStringLiteral("/layer_fill_%1_%2.%3")
                                                .arg(::getpid())
                                                .arg(QFileInfo(QString::fromUtf8(c.path)).baseName())
                                                .arg(c.cff ? QStringLiteral("otf") : QStringLiteral("ttf"));
    {
        // The inner block closes the stream, so the file is complete before another program reads
        // it. Binary mode keeps the bytes unchanged.
        std::ofstream os(file.toStdString(), std::ios::binary);
        os << out.str();
    }
    QProcess ots;
    // The program is looked up on the search path. If it cannot be started, the wait returns false
    // and the test fails instead of being skipped; a run may take up to two minutes.
    ots.start(QStringLiteral("ots-sanitize"), {file, file + QStringLiteral(".ots")});
    ASSERT_TRUE(ots.waitForFinished(120000));
    // Not fatal, so the comparison still runs and shows which glyphs differ when the sanitizer
    // rejects the font.
    EXPECT_EQ(ots.exitCode(), 0) << ots.readAllStandardError().toStdString() << ots.readAllStandardOutput().toStdString();

    QByteArray report;
    // The arguments are the source font, the generated font and "1" for the comparison by area and
    // bounds. The exit code just says that the script ran through, since it ends normally even
    // when glyphs differ.
    ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), QString::fromUtf8(kCompare), QString::fromUtf8(c.path), file,
                                     c.cff ? QStringLiteral("1") : QStringLiteral("0")},
                                    &report),
              0)
        << report.toStdString();
    // The verdict is in the last line of the output, after the names of at most 20 differing
    // glyphs. The count of checked glyphs must not be zero, or the result would mean nothing.
    EXPECT_TRUE(report.contains("bad 0")) << report.toStdString();
    EXPECT_FALSE(report.contains("checked 0")) << report.toStdString();
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".ots"));
}

INSTANTIATE_TEST_SUITE_P(Fonts, LayerFillFont,
                         ::testing::Values(FontCase{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", false},
                                           FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false}));

} // namespace
