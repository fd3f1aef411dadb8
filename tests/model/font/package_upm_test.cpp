// The units per em changed: a master record under a scale (metrics, other values, kerning, stems,
// zones, guidelines), glyph elements and components of a small font, and real fonts scaled and
// exported compared with what fontTools' scale_upem makes of the source.
#include "model/model_test_helpers.h"
#include "model/opened_font.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovglyphguideline.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/package/packagemaster.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/sfnt/Writer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Checks a change of the units per em at three levels: applyTransform on a lone master record,
// setUpm on a small font built by hand, and setUpm on installed fonts. The PackageUpm fixture
// starts at 1000 units with a single master and layer name, so that factors are easy to follow,
// and gathers the error texts the model signals. The last test exports an opened font before and
// after the change and gives both files to a Python script, which scales the first one itself and
// lists where the second differs.
double kern(const ts::Kerning& k)
{
    // Pair 1, 2 is the one the tests store; the value starts at 0 in case the lookup leaves it
    // alone.
    double v = 0;
    k.getKerningValue(1u, 2u, v);
    return v;
}

ovZone zone(double position, double width)
{
    ovZone z;
    z.position = position;
    z.width = width;
    return z;
}

ovStem stem(double width)
{
    ovStem s;
    s.width = width;
    return s;
}

TEST(MasterTransform, ScalesMetricsKerningStemsAndZones)
{
    struct Case {
        double f;
        bool roundZones;
    };
    // The values are picked so that a factor of 1.024 gives whole results for some fields and
    // fractions for others, which makes the rounding of each kind visible.
    PackageMaster m;
    m.ascender = 750;
    m.descender = -250;
    m.xHeight = 733;
    m.capsHeight = -0.25;
    m.italicAngle = -12;
    m.weight = 700;
    // Scales like a length, while the angle and the weight just above are no lengths and must keep
    // their values.
    m.caretOffset = 10;
    m.kerning.setKerningValue(1u, 2u, -37.0, false);
    m.ttZonesT = {zone(500, 12)};
    m.ttZonesB = {zone(0, 15)};
    m.fontZonesT = {zone(497, 13)};
    m.fontZonesB = {zone(0, 15)};
    m.familyZonesT = {zone(497, 13)};
    m.ttStemsH = {stem(80)};
    m.ttStemsV = {stem(91)};
    m.fontStemsV = {stem(91)};
    m.otherData.insert(QStringLiteral("OpticalLeft"), 20);
    m.otherData.insert(QStringLiteral("hhea_descender"), -250);
    // A key the scaling does not know; its value has to stay 33.
    m.otherData.insert(QStringLiteral("untouched"), 33);

    // Every scaling starts from a copy of m, so the factors do not build up from one block to the
    // next.
    PackageMaster twice = m;
    twice.applyTransform(QTransform::fromScale(2, 2), true);
    EXPECT_EQ(twice.ascender, 1500);
    EXPECT_EQ(twice.capsHeight, -1); // -0.5 goes away from zero
    EXPECT_EQ(kern(twice.kerning), -74);
    EXPECT_EQ(twice.ttZonesT.front().position, 1000);
    EXPECT_EQ(twice.ttZonesT.front().width, 24);
    EXPECT_EQ(twice.ttZonesB.front().position, 0);
    EXPECT_EQ(twice.ttZonesB.front().width, 30);
    EXPECT_EQ(twice.fontZonesB.front().width, 30);
    EXPECT_EQ(twice.ttStemsH.front().width, 160);
    EXPECT_EQ(twice.caretOffset, 20);
    EXPECT_EQ(twice.italicAngle, -12);
    EXPECT_EQ(twice.weight, 700);
    EXPECT_EQ(twice.otherData.value("untouched").toInt(), 33);
    EXPECT_FALSE(twice.otherData.contains("HintingMinH")); // absent values stay absent
    // The record it was copied from keeps its lists.
    EXPECT_EQ(m.ttZonesT.front().position, 500);
    EXPECT_EQ(m.ttStemsH.front().width, 80);

    PackageMaster odd = m;
    // With the second argument false the font and family zones keep their fractions. Metrics,
    // stems and the tt zones are rounded all the same.
    odd.applyTransform(QTransform::fromScale(1.024, 1.024), false);
    EXPECT_EQ(odd.xHeight, 751); // 750.592
    // -250 * 1.024 is exactly -256, so no rounding is involved here.
    EXPECT_EQ(odd.descender, -256);
    EXPECT_EQ(odd.ttZonesT.front().position, 512);
    EXPECT_EQ(odd.ttZonesT.front().width, 12); // 12.288
    // In m the tt zone lies at 500, which scales to exactly 512 and would hide any rounding of
    // positions. This record uses 497, which gives 508.928 and must become 509.
    PackageMaster tt;
    tt.ttZonesT = {zone(497, 13)};
    tt.applyTransform(QTransform::fromScale(1.024, 1.024), false);
    EXPECT_EQ(tt.ttZonesT.front().position, 509); // rounded whatever roundZones says
    EXPECT_EQ(tt.ttZonesT.front().width, 13);
    EXPECT_NEAR(odd.fontZonesT.front().position, 508.928, 1e-9);
    EXPECT_NEAR(odd.fontZonesT.front().width, 13.312, 1e-9);
    EXPECT_NEAR(odd.familyZonesT.front().position, 508.928, 1e-9);
    EXPECT_EQ(odd.ttStemsV.front().width, 93); // 93.184
    EXPECT_EQ(odd.fontStemsV.front().width, 93);
    EXPECT_NEAR(kern(odd.kerning), -37.888, 1e-9); // kerning is not rounded

    // The same factor with the flag set: now 508.928 and 13.312 in the font zones become 509 and
    // 13.
    PackageMaster rounded = m;
    rounded.applyTransform(QTransform::fromScale(1.024, 1.024), true);
    EXPECT_EQ(rounded.fontZonesT.front().position, 509);
    EXPECT_EQ(rounded.fontZonesT.front().width, 13);

    // Shows that named entries of otherData scale along with the fields: 20 becomes 30, and -250
    // becomes -375.
    PackageMaster wide = m;
    wide.applyTransform(QTransform::fromScale(1.5, 1.5), true);
    EXPECT_EQ(wide.otherData.value("OpticalLeft").toDouble(), 30);
    EXPECT_EQ(wide.otherData.value("hhea_descender").toDouble(), -375);
}

TEST(MasterTransform, GuidelinesMoveUnlessLocked)
{
    PackageMaster m;
    // The list receives handles to these guidelines, so the transformation of m shows in the
    // objects held here, although they are declared const.
    const ovGuideLine free(QPointF(10, 100), QPointF(10, 200), 0, gsUndefined);
    const ovGuideLine locked(QPointF(10, 100), QPointF(10, 200), 0, gsUndefined);
    locked.setLocked(true);
    m.guidelines << free << locked;
    m.applyTransform(QTransform::fromScale(2, 2), true); // no mask layer: nothing to do there
    EXPECT_EQ(free.centerPoint(), QPointF(20, 200));
    // Both points scale about the origin, so (10, 200) goes to (20, 400).
    EXPECT_EQ(free.vectorPoint(), QPointF(20, 400));
    EXPECT_EQ(locked.centerPoint(), QPointF(10, 100));
    EXPECT_EQ(locked.vectorPoint(), QPointF(10, 200));
}

class PackageUpm : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        package->style->metrics.upm = 1000;
        font = ovPackage(package.get());
        PackageImpl* p = packageImplOf(font);
        // Leaves exactly one master, which master() relies on when it takes the front of the list.
        p->masters.clear();
        PackageMaster m(QStringLiteral("Regular"));
        m.ascender = 750;
        m.kerning.setKerningValue(1u, 2u, -37.0, false);
        m.ttZonesT = {zone(500, 12)};
        p->masters << m;
        // Has to be the name of the master above and of the layer that glyph() makes, since master
        // and layers are tied together by name.
        p->currentMasterName = QStringLiteral("Regular");
        p->defaultMasterName = QStringLiteral("Regular");
        errors.clear();
        // The lambda writes into this fixture, while the model instance lives on after the test.
        // TearDown must therefore disconnect it.
        connection = QObject::connect(ovModel::instance(), &ovModel::signalError,
                                      [this](const QString& text) { errors << text; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        // The glyph and font handles go before the static glyph data they were made with.
        glyphs.clear();
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }

    ovGlyph glyph(const std::string& name, const QList<ovShape>& shapes)
    {
        auto* tsg = new ts::Glyph(name);
        package->font->addGlyph(tsg);
        package->font->rebuildMaps();
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName("Regular");
        for (const ovShape& s : shapes)
            l.addShape(s);
        // A fixed advance, so the tests can expect 1200 at twice the size and 600 again after the
        // way back.
        l.setAdvanceWidth(600);
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        glyphs << g;
        return g;
    }

    static ovShape square()
    {
        // The node at index 2 is (100, 100), the corner the tests read to see whether the outline
        // itself was rewritten.
        ts::Contour c;
        c.addNode(ts::Node::Move, ts::Point(0, 0));
        c.addNode(ts::Node::On, ts::Point(0, 100));
        c.addNode(ts::Node::On, ts::Point(100, 100));
        c.addNode(ts::Node::On, ts::Point(100, 0));
        return ovShape(ts::Shape(c));
    }

    static ovShape component(const char* glyphName, const QTransform& t)
    {
        // The shape gets no outline of its own: the builder names the glyph and layer it draws,
        // and the transformation places that drawing.
        ovShape s = ovShape::createInstance();
        ovCompositeShapesBuilder b;
        b.setGlyphName(QString::fromUtf8(glyphName));
        b.setLayerName(QStringLiteral("Regular"));
        s.setShapeBuilder(b);
        s.setTransform(t);
        return s;
    }

    // Returns a reference into the live list, so it should be fetched again after each change and
    // not kept.
    PackageMaster& master() { return packageImplOf(font)->masters.front(); }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    QList<ovGlyph> glyphs;
    QStringList errors;
    QMetaObject::Connection connection;
};

TEST_F(PackageUpm, SameValueOrNoScaleTouchesOnlyTheLabel)
{
    const ovShape s = square();
    glyph("a", {s});
    package->style->metrics.upm = 1000.7; // compared after truncation
    // True here means that nothing had to be done: 1000.7 truncates to the requested 1000, and the
    // stored fraction is kept.
    EXPECT_TRUE(font.setUpm(1000, true));
    EXPECT_EQ(package->style->metrics.upm, 1000.7);
    EXPECT_TRUE(s.transform().isIdentity());

    // Without scaling only the number in the style changes; outline, metrics, kerning and advance
    // keep their old values.
    EXPECT_TRUE(font.setUpm(2048, false));
    EXPECT_EQ(package->style->metrics.upm, 2048);
    EXPECT_TRUE(s.transform().isIdentity());
    EXPECT_EQ(master().ascender, 750);
    EXPECT_EQ(kern(master().kerning), -37);
    EXPECT_EQ(glyphs.front().activeLayer().advanceWidth(), 600);
}

TEST_F(PackageUpm, ScalingUpAndBack)
{
    const ovShape s = square();
    glyph("a", {s});
    const ovShape c = component("a", QTransform(1, 0, 0, 1, 30, 40));
    const ovShape rotated = component("a", QTransform(0, 1, -1, 0, 10, 0));
    // Both components draw glyph a, which is itself doubled by its own element. Doubling their
    // linear parts too would give a factor of four. With only the offset doubled, x = 100 of a is
    // drawn by the first component at 200 + 60 = 260, twice the former 130.
    glyph("b", {c, rotated});

    ASSERT_TRUE(font.setUpm(2000, true));
    EXPECT_EQ(package->style->metrics.upm, 2000);
    // The outline is not rewritten: the element's transformation scales it.
    EXPECT_EQ(s.transform(), QTransform::fromScale(2, 2));
    EXPECT_EQ(s.contours()->front().nodes().at(2).point(), QPointF(100, 100));
    // A component keeps its own linear part; only its offset scales.
    EXPECT_EQ(c.transform(), QTransform(1, 0, 0, 1, 60, 80));
    EXPECT_EQ(rotated.transform(), QTransform(0, 1, -1, 0, 20, 0));
    EXPECT_EQ(glyphs.front().activeLayer().advanceWidth(), 1200);
    EXPECT_EQ(master().ascender, 1500);
    EXPECT_EQ(kern(master().kerning), -74);
    EXPECT_EQ(master().ttZonesT.front().position, 1000);
    EXPECT_EQ(master().ttZonesT.front().width, 24);

    // Factor 0.5 undoes factor 2 without loss in floating point, so the way back can be compared
    // exactly, down to the identity.
    ASSERT_TRUE(font.setUpm(1000, true));
    EXPECT_TRUE(s.transform().isIdentity());
    EXPECT_EQ(s.contours()->front().nodes().at(2).point(), QPointF(100, 100));
    EXPECT_EQ(c.transform(), QTransform(1, 0, 0, 1, 30, 40));
    EXPECT_EQ(glyphs.front().activeLayer().advanceWidth(), 600);
    EXPECT_EQ(kern(master().kerning), -37);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
}

TEST_F(PackageUpm, TranslatedUnsharedElementIsBaked)
{
    // Halving an element placed at twice the size with an offset leaves a translation, which goes
    // into the content when nothing else draws it.
    package->style->metrics.upm = 2000;
    const ovShape s = square();
    // The factor is 0.5, so scale 2 becomes 1 and the offset 50 becomes 25. Nothing else draws
    // this content, so the 25 goes into the nodes and x = 100 turns into 125.
    s.setTransform(QTransform(2, 0, 0, 2, 50, 0));
    glyph("a", {s});
    const ovShape shared = square();
    shared.setTransform(QTransform(2, 0, 0, 2, 50, 0));
    glyph("b", {shared});
    // A second element over the same content. Moving the offset of the first into the nodes would
    // shift this one as well, so the first has to keep its translation by 25.
    const ovShape user(shared.shapeData(), true);
    // Halving this scale gives exactly the identity, with no offset left over.
    user.setTransform(QTransform::fromScale(2, 2));
    glyph("c", {user});
    ASSERT_TRUE(font.setUpm(1000, true));
    EXPECT_TRUE(s.transform().isIdentity());
    EXPECT_EQ(s.contours()->front().nodes().at(2).point(), QPointF(125, 100));
    EXPECT_EQ(shared.transform(), QTransform::fromTranslate(25, 0));
    EXPECT_TRUE(user.transform().isIdentity());
    EXPECT_EQ(shared.contours()->front().nodes().at(2).point(), QPointF(100, 100));
}

TEST_F(PackageUpm, SizeBelowOneIsRefused)
{
    const ovShape s = square();
    glyph("a", {s});
    package->style->metrics.upm = 0.5;
    // The present size is the divisor of the factor, and one below 1 is refused. The refusal must
    // come before any change, as the untouched size, element and ascender show.
    EXPECT_FALSE(font.setUpm(1000, true));
    EXPECT_EQ(package->style->metrics.upm, 0.5);
    EXPECT_TRUE(s.transform().isIdentity());
    EXPECT_EQ(master().ascender, 750);
    // Exactly one message is signalled for the refusal, not one for each glyph or master.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("units per em")) << errors.front().toStdString();
    // Relabelling needs no factor and stays possible.
    EXPECT_TRUE(font.setUpm(1000, false));
    EXPECT_EQ(package->style->metrics.upm, 1000);
    // A handle without a font returns false too.
    EXPECT_FALSE(ovPackage().setUpm(1000, true));
}

// Advances, bounds of every glyph and the vertical metrics of the exported font, against
// fontTools' scale_upem of the source; prints the differences over one unit and the counts.
constexpr const char* kCompareScaled = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.scaleUpem import scale_upem
from fontTools.pens.boundsPen import BoundsPen
src, out, upem = TTFont(sys.argv[1]), TTFont(sys.argv[2]), int(sys.argv[3])
scale_upem(src, upem)
bad, checked = [], 0
if out['head'].unitsPerEm != upem:
    bad.append('unitsPerEm %d' % out['head'].unitsPerEm)
for table, fields in (('hhea', ('ascent', 'descent', 'lineGap')),
                      ('OS/2', ('sTypoAscender', 'sTypoDescender', 'sTypoLineGap'))):
    for f in fields:
        a, b = getattr(src[table], f), getattr(out[table], f)
        if abs(a - b) > 1:
            bad.append('%s.%s %s %s' % (table, f, a, b))
gs, go = src.getGlyphSet(), out.getGlyphSet()
for name in src.getGlyphOrder():
    if name not in go:
        bad.append(name + ' missing'); continue
    checked += 1
    if abs(src['hmtx'][name][0] - out['hmtx'][name][0]) > 1:
        bad.append('%s advance %d %d' % (name, src['hmtx'][name][0], out['hmtx'][name][0])); continue
    a, b = BoundsPen(gs), BoundsPen(go)
    gs[name].draw(a); go[name].draw(b)
    if (a.bounds is None) != (b.bounds is None) or (a.bounds and max(abs(x - y) for x, y in zip(a.bounds, b.bounds)) > 1):
        bad.append('%s bounds %s %s' % (name, a.bounds, b.bounds))
print('\n'.join(bad[:20]))
print('checked', checked, 'bad', len(bad))
)";

// A font file and the units per em it is to be changed to.
struct UpmCase {
    const char* path;
    int upm;
};

// The font comes from a file inside the test, so only the static glyph data is set up here.
class PackageUpmFont : public ::testing::TestWithParam<UpmCase> {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// The font written once as opened and once after the change: fontTools' scaling of the first
// is what the second must be, so the writer's own way with a font does not count.
bool exportFont(modeltest::OpenedFont& f, const QString& file)
{
    // Comes before the marking and the writing, because the writer is given the package and not
    // the handle.
    f.handle.prepareTessaronData(false);
    // The writer takes a glyph's TrueType record over its outline record while both are there.
    for (ts::Glyph* g : f.package->font->glyphs)
        g->modified(ts::dtTessaron);
    // The font is written to memory first, so a failing writer leaves no partial file behind.
    std::stringstream out;
    ot::Writer w(*f.package, &out);
    ot::Writer::Settings s;
    // The script pairs the glyphs of the two files by name, so the export has to carry names.
    s.glyphNames = 1;
    if (!w.go(s, false))
        return false;
    std::ofstream os(file.toStdString(), std::ios::binary);
    os << out.str();
    // False when the file could not be opened or the write put the stream into an error state.
    return bool(os);
}

TEST_P(PackageUpmFont, ScaledExportMatchesFontToolsScaleUpem)
{
    const UpmCase c = GetParam();
    // Where the font is not installed the case is skipped, so a run without these files has
    // compared nothing.
    if (!QFile::exists(QString::fromUtf8(c.path)))
        GTEST_SKIP() << c.path << " missing";
    modeltest::OpenedFont f;
    ASSERT_TRUE(modeltest::openFont(c.path, f));
    f.handle.ensureQuenariData();
    // Every glyph is imported in full before the first export. Otherwise the two files could
    // differ by the import as well as by the scaling.
    for (ts::Glyph* g : f.package->font->glyphs)
        ovGlyph::instance(g->id).completeImport();
    // The process id keeps parallel runs apart, and the target size keeps the two cases apart.
    const QString before = modeltest::tempDir() + QStringLiteral("/upm_%1_%2_before.ttf").arg(::getpid()).arg(c.upm);
    const QString after = modeltest::tempDir() + QStringLiteral("/upm_%1_%2_after.ttf").arg(::getpid()).arg(c.upm);
    ASSERT_TRUE(exportFont(f, before));
    // The change sits between the two exports, so everything else that happens to the font happens
    // to both files.
    ASSERT_TRUE(f.handle.setUpm(c.upm, true));
    ASSERT_TRUE(exportFont(f, after));
    QByteArray got;
    // The script only prints the differences it finds and does not fail because of them, so a
    // nonzero exit means that it could not run through. It allows one unit of difference in
    // advances, bounds and vertical metrics, which leaves room for rounding, and prints no more
    // than the first 20 entries.
    ASSERT_EQ(modeltest::runPython(
                  {QStringLiteral("-c"), QString::fromUtf8(kCompareScaled), before, after, QString::number(c.upm)}, &got),
              0)
        << got.toStdString();
    // The verdict is in the last printed line, "checked N bad M", where M counts all differences,
    // also those beyond the 20 shown.
    EXPECT_TRUE(got.contains(" bad 0")) << got.toStdString();
    // Reached also when the expectation above fails; after a failed ASSERT the test returns
    // earlier and the files stay for inspection.
    QFile::remove(before);
    QFile::remove(after);
}

// The two cases need different target sizes, since the names of the temporary files are told apart
// by nothing else within one process.
INSTANTIATE_TEST_SUITE_P(Fonts, PackageUpmFont,
                         ::testing::Values(UpmCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1000},
                                           UpmCase{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 2048}));

} // namespace
