// Glyph guides and ligature carets through the model and both project forms: a UFO made by
// fontTools with glyph guides, and a font made by fontTools' builder with a LigCaretList, are
// opened, saved as .ykc and .ykj, reopened and written back; fontTools reads the same guides and
// carets from what comes out as from the source.
#include "project_file_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoParser.h"
#include "tessaron/ufo/UfoWriter.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>

using namespace projecttest;

namespace {

// The guides of every glyph as fontTools' ufoLib reads them, one JSON object by glyph name. A
// guide is kept as the line it draws: a horizontal one by its y, a vertical one by its x (the
// other coordinate means nothing), an angled one by its point and its angle within 0..180, each
// to three decimals; its name and its colour's four components to two decimals (project files
// keep eight bits a component).
const char* const kReadGuides = R"PY(
import json, sys
from fontTools.ufoLib import UFOReader
def line(g):
    x, y, a = g.get('x'), g.get('y'), g.get('angle')
    r = lambda v: float(round(v, 3))
    if y is None or (a is not None and round(a % 180, 6) == 90 and x is not None):
        out = ['v', r(x)]
    elif x is None or (a is not None and round(a % 180, 6) == 0):
        out = ['h', r(y)]
    else:
        out = ['a', r(x), r(y), r(a % 180)]
    out.append(g.get('name'))
    c = g.get('color')
    out.append([float(round(float(v), 2)) for v in c.split(',')] if c else None)
    return out
class Sink:
    pass
reader = UFOReader(sys.argv[1], validate=False)
glyphs = reader.getGlyphSet()
result = {}
for name in sorted(glyphs.keys()):
    s = Sink()
    s.guidelines = []
    glyphs.readGlyph(name, s)
    if s.guidelines:
        result[name] = [line(g) for g in s.guidelines]
print(json.dumps(result, sort_keys=True))
)PY";

// A UFO 3 with an outline glyph holding a horizontal, a vertical and two angled guides, named,
// coloured and bare, and a second glyph with one guide.
const char* const kMakeUfo = R"PY(
import sys
from fontTools.ufoLib import UFOWriter
from fontTools.pens.pointPen import AbstractPointPen
class Glyph:
    pass
w = UFOWriter(sys.argv[1], formatVersion=3)
class Info:
    unitsPerEm = 1000
    ascender = 800
    descender = -200
    familyName = 'Guides'
    styleName = 'Regular'
w.writeInfo(Info())
gs = w.getGlyphSet()
def draw(pen):
    pen.beginPath()
    for p in [(100, 0), (100, 700), (400, 700), (400, 0)]:
        pen.addPoint(p, segmentType='line')
    pen.endPath()
a = Glyph()
a.width = 500
a.unicodes = [0x41]
a.guidelines = [
    {'y': 500, 'name': 'xheight', 'color': '1,0,0,1'},
    {'x': 250, 'name': 'stem'},
    {'x': 100, 'y': 200, 'angle': 30, 'name': 'diagonal', 'color': '0,0.5,1,0.5'},
    {'x': -40, 'y': 10, 'angle': 135},
    {'x': 0, 'y': 700, 'angle': 0, 'name': 'cap'},
]
gs.writeGlyph('A', a, draw)
b = Glyph()
b.width = 400
b.unicodes = [0x42]
b.guidelines = [{'x': 120, 'y': 0, 'angle': 90, 'name': 'bowl'}]
gs.writeGlyph('B', b, draw)
gs.writeContents()
w.writeLayerContents()
)PY";

// A TrueType font with ligatures in GDEF's LigCaretList (coordinate carets) and its glyph classes.
const char* const kMakeCaretFont = R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
order = ['.notdef', 'f', 'i', 'f_i', 'f_f_i']
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x66: 'f', 0x69: 'i'})
def box(w):
    p = TTGlyphPen(None)
    p.moveTo((50, 0)); p.lineTo((50, 700)); p.lineTo((w - 50, 700)); p.lineTo((w - 50, 0)); p.closePath()
    return p.glyph()
widths = {'.notdef': 500, 'f': 300, 'i': 250, 'f_i': 550, 'f_f_i': 850}
fb.setupGlyf({n: box(w) for n, w in widths.items()})
fb.setupHorizontalMetrics({n: (w, 50) for n, w in widths.items()})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'Carets', 'styleName': 'Regular'})
fb.setupOS2()
fb.setupPost()
addOpenTypeFeaturesFromString(fb.font, '''
table GDEF {
  GlyphClassDef [f i], [f_i f_f_i], , ;
  LigatureCaretByPos f_i 300;
  LigatureCaretByPos f_f_i 280 570;
} GDEF;
feature liga { sub f i by f_i; sub f f i by f_f_i; } liga;
''')
fb.save(sys.argv[1])
)PY";

// The coordinate carets of every glyph in the LigCaretList, as fontTools reads the font.
const char* const kReadCarets = R"PY(
import json, sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
out = {}
if 'GDEF' in f and f['GDEF'].table.LigCaretList:
    lcl = f['GDEF'].table.LigCaretList
    for name, lig in zip(lcl.Coverage.glyphs, lcl.LigGlyph):
        out[name] = [c.Coordinate for c in lig.CaretValue]
print(json.dumps(out, sort_keys=True))
)PY";

class GuidesAndCarets : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }

    static bool run(const char* script, const QString& arg)
    {
        return runPython({QStringLiteral("-c"), QString::fromUtf8(script), arg}) == 0;
    }

    static std::string python(const char* script, const QString& arg)
    {
        QByteArray out;
        const int rc = runPython({QStringLiteral("-c"), QString::fromUtf8(script), arg}, &out);
        return rc == 0 ? out.trimmed().toStdString() : std::string("(fontTools failed)");
    }

    static std::unique_ptr<ts::Package> readUfo(const QString& path)
    {
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        auto package = std::make_unique<ts::Package>(style, font);
        style->remove();
        font->remove();
        ufo::PListObj lib(ufo::Dict, "", "");
        ufo::Parser reader;
        if (!reader.go(*package, lib, path.toStdString() + "/", ts::Options::UfoFontImport()))
            return nullptr;
        return package;
    }

    static bool writeUfo(ts::Package* package, const QString& path)
    {
        ts::Options::UfoFontExport options;
        options.formatVersion = 3;
        ufo::PListObj lib(ufo::Dict, "", "");
        ufo::Writer writer;
        writer.prepareHintsData(package, options, &lib);
        return writer.go(*package, path.toStdString() + "/", options, &lib, nullptr);
    }

    // Every glyph of the font given an application glyph, as an editor opening it does.
    static void instantiateAll(ts::Package* package)
    {
        for (ts::Glyph* g : package->font->glyphs)
            ovGlyph(g, package).completeImport();
    }
};

TEST_F(GuidesAndCarets, UfoGlyphGuidesSurviveBothProjectForms)
{
    const QString dir = freshDir("ufoguides");
    const QString source = dir + QStringLiteral("/source.ufo");
    ASSERT_TRUE(run(kMakeUfo, source));
    const std::string want = python(kReadGuides, source);
    ASSERT_EQ(want.rfind("{\"A\": [", 0), 0u) << want;

    std::unique_ptr<ts::Package> package = readUfo(source);
    ASSERT_TRUE(package);
    ovPackage font(package.get());
    instantiateAll(package.get());

    // The guides are the layer's guidelines now, and written once.
    const ovGlyph a = font.findName(QStringLiteral("A"), false);
    ASSERT_TRUE(a.isLive());
    const ovLayer layer = a.activeLayer();
    ASSERT_TRUE(layer.isValid());
    EXPECT_EQ(layer.guidelines()->size(), 5);
    EXPECT_TRUE(layer.tsRest()->guides.empty());
    double x = 0;
    EXPECT_TRUE(a.findVerticalGuideline(QStringLiteral("stem"), x));
    EXPECT_EQ(x, 250);
    EXPECT_FALSE(a.findVerticalGuideline(QStringLiteral("xheight"), x)) << "a horizontal guide is no answer";
    EXPECT_TRUE(layer.findVerticalGuideline(QStringLiteral("stem"), x));
    // The box takes in the guides as they are written: 1000 units along the axis from 0 for
    // horizontal and vertical ones, from the point to 100 units along the angle for others.
    const QRectF box = a.boundingBox();
    EXPECT_NEAR(box.left(), -40 - 100 * std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(box.right(), 1000, 1e-9);

    font.prepareTessaronData(false);
    const QString straight = dir + QStringLiteral("/straight.ufo");
    ASSERT_TRUE(writeUfo(package.get(), straight));
    EXPECT_EQ(python(kReadGuides, straight), want);

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const QString project = dir + (json ? QStringLiteral("/font.ykj") : QStringLiteral("/font.ykc"));
        QString why;
        ASSERT_TRUE(save(font, project, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary, nullptr,
                         &why))
            << why.toStdString();
        ovPackage back = open(project, json, &why);
        ASSERT_TRUE(back.isLive()) << why.toStdString();
        PackageImpl* impl = packageImplOf(back);
        ASSERT_TRUE(impl && impl->package);
        back.prepareTessaronData(false);
        const QString out = dir + (json ? QStringLiteral("/back-ykj.ufo") : QStringLiteral("/back-ykc.ufo"));
        ASSERT_TRUE(writeUfo(impl->package, out));
        EXPECT_EQ(python(kReadGuides, out), want);

        // Reopened and written a second time: the guides are not doubled on the way.
        const QString second = dir + (json ? QStringLiteral("/again.ykj") : QStringLiteral("/again.ykc"));
        ASSERT_TRUE(save(back, second, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary));
        ovPackage again = open(second, json, &why);
        ASSERT_TRUE(again.isLive()) << why.toStdString();
        again.prepareTessaronData(false);
        const QString out2 = dir + (json ? QStringLiteral("/again-ykj.ufo") : QStringLiteral("/again-ykc.ufo"));
        ASSERT_TRUE(writeUfo(packageImplOf(again)->package, out2));
        EXPECT_EQ(python(kReadGuides, out2), want);
        again.release();
        back.release();
    }
    font.release();
}

TEST_F(GuidesAndCarets, LigatureCaretsSurviveTheModelAndBothProjectForms)
{
    const QString dir = freshDir("carets");
    const QString source = dir + QStringLiteral("/source.ttf");
    ASSERT_TRUE(run(kMakeCaretFont, source));
    const std::string want = python(kReadCarets, source);
    ASSERT_EQ(want, "{\"f_f_i\": [280, 570], \"f_i\": [300]}");

    OpenedFont f;
    ASSERT_TRUE(openFont(source.toUtf8().constData(), f));
    instantiateAll(f.package.get());

    // The carets are grey vertical guidelines named by their number; the layer writes them back
    // as carets, not as guides.
    const ovGlyph ffi = f.handle.findName(QStringLiteral("f_f_i"), false);
    ASSERT_TRUE(ffi.isLive());
    const ovLayer layer = ffi.activeLayer();
    ASSERT_TRUE(layer.isValid());
    ASSERT_EQ(layer.guidelines()->size(), 2);
    const double at[] = {280, 570};
    for (int i = 0; i < 2; ++i) {
        const ovGuideLine g(layer.guidelines()->at(i));
        EXPECT_EQ(g.name(), QStringLiteral("caret.%1").arg(i + 1));
        EXPECT_TRUE(g.isVertical());
        EXPECT_EQ(g.centerPoint().x(), at[i]);
        EXPECT_EQ(g.color(), QColor(Qt::gray));
    }
    ts::Layer written;
    layer.fillTsData(&written, 1);
    EXPECT_TRUE(written.guides.empty());
    ASSERT_EQ(written.carets.size(), 2u);
    EXPECT_EQ(written.carets[1].value.value, 570);
    EXPECT_TRUE(layer.tsRest()->carets.empty()) << "the carets are not kept twice";
    const ovGlyph plain = f.handle.findName(QStringLiteral("f"), false);
    ASSERT_TRUE(plain.isLive());
    EXPECT_TRUE(plain.activeLayer().guidelines()->isEmpty()) << "a base glyph has no carets";

    f.handle.prepareTessaronData(false);
    const QString straight = generate(f.package.get(), dir + QStringLiteral("/straight.ttf"));
    ASSERT_FALSE(straight.isEmpty());
    EXPECT_EQ(python(kReadCarets, straight), want);

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const QString project = dir + (json ? QStringLiteral("/font.ykj") : QStringLiteral("/font.ykc"));
        QString why;
        ASSERT_TRUE(save(f.handle, project, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary,
                         nullptr, &why))
            << why.toStdString();
        ovPackage back = open(project, json, &why);
        ASSERT_TRUE(back.isLive()) << why.toStdString();
        PackageImpl* impl = packageImplOf(back);
        ASSERT_TRUE(impl && impl->package);
        back.prepareTessaronData(false);
        const QString out = generate(impl->package, dir + (json ? ".ykj.ttf" : ".ykc.ttf"));
        ASSERT_FALSE(out.isEmpty());
        EXPECT_EQ(python(kReadCarets, out), want);

        // A caret guideline moved and one taken away: the font written says so.
        const ovGlyph fi = back.findName(QStringLiteral("f_i"), false);
        ASSERT_TRUE(fi.isLive());
        const ovLayer l = fi.activeLayer();
        ASSERT_EQ(l.guidelines()->size(), 1);
        ovGuideLine(l.guidelines()->at(0)).applyTransform(QTransform::fromTranslate(25, 0));
        const ovGlyph ffi2 = back.findName(QStringLiteral("f_f_i"), false);
        ASSERT_TRUE(ffi2.isLive());
        ffi2.activeLayer().removeGuideline(ovGuideLine(ffi2.activeLayer().guidelines()->at(0)));
        back.prepareTessaronData(false);
        const QString edited = generate(impl->package, dir + (json ? ".ykj-edited.ttf" : ".ykc-edited.ttf"));
        ASSERT_FALSE(edited.isEmpty());
        EXPECT_EQ(python(kReadCarets, edited), "{\"f_f_i\": [570], \"f_i\": [325]}");
        back.release();
    }
}

} // namespace
