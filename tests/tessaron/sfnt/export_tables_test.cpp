// Header, metrics and naming tables on export: caret slopes, names, OS/2 and hhea values from the style,
// read back by fontTools.
#include "sfnt_test_util.h"
#include <unistd.h>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sfnttest;

// Angles within a hundredth of a degree of zero give the upright caret 1/0. For 12 degrees the
// tangent is about 0.2126 and 10/47 is about 0.2128; a negative angle changes the sign of run
// only.
TEST(ExportTables, CaretSlopes)
{
    struct Case {
        double angle;
        int rise, run;
    };
    const Case cases[] = {{0, 1, 0}, {0.005, 1, 0}, {-0.009, 1, 0}, {12, 47, 10}, {-12, 47, -10}, {45, 1, 1}};
    for (const Case& k : cases) {
        // Starting from -7 shows that both outputs are written in every case, including those
        // where run is 0.
        int rise = -7, run = -7;
        ot::Writer::process_caret_italic(k.angle, rise, run);
        EXPECT_EQ(rise, k.rise) << k.angle;
        EXPECT_EQ(run, k.run) << k.angle;
    }
    // No fraction below 20 comes closer to 3.02 than 3 itself does.
    int rise = 0, run = 0;
    // The value is rounded to 3.02 first. With no small fraction near enough, the result falls
    // back on hundredths and is left unreduced: 302/100, not 151/50.
    ot::_slope(3.015, rise, run);
    EXPECT_EQ(run, 100);
    EXPECT_EQ(rise, 302);
}

TEST(ExportTables, StyleValuesReadBackByFontTools)
{
    ts::Package p(new ts::Style, new ts::Font);
    p.style->remove();
    p.font->remove();
    for (char const* n : {".notdef", "A"}) {
        ts::Glyph* g = new ts::Glyph(n);
        g->advanceWidth = 600;
        ts::Contour c;
        c.nodes.push_back(ts::Node(ts::Node::Move, {50, 0}));
        c.nodes.push_back(ts::Node(ts::Node::On, {50, 700}));
        c.nodes.push_back(ts::Node(ts::Node::On, {550, 700}));
        c.nodes.push_back(ts::Node(ts::Node::On, {550, 0}));
        ts::Shape s;
        s.contours.push_back(c);
        g->tsDataCreate()->addShape(s);
        if (std::string(n) == "A") g->addUnicode('A');
        // Glyphs are pushed straight into the list, so rebuildMaps() has to follow before anything
        // looks them up by name or code.
        p.font->glyphs.push_back(g);
    }
    p.font->rebuildMaps();
    ts::Style& st = *p.style;
    st.names.sgn = "My Font";
    st.names.tfn = "My Font";
    st.names.sln = "Bold";
    st.names.ffn = "My Font Bold";
    // A PostScript name allows neither spaces nor parentheses, and the accent is dropped as well:
    // name 6 is expected to read MyFontBolde.
    st.names.psn = "My Font (Bold) é";
    st.names.version = "Version 1.000";
    st.names.dict["vendor_code"] = "ORVA";
    // The fractions test the rounding: ascender and descender are cut towards zero to 800 and
    // -200, while the strikeout size 49.5 below rounds to 50.
    st.metrics.ascender = 800.7;
    st.metrics.descender = -200.7;
    st.metrics.lineGap = 90;
    // Neither safe value is usable as a clipping height here, so usWinAscent and usWinDescent come
    // out as 800 and 200, taken from the ascender and descender.
    st.metrics.safeTop = 0;
    st.metrics.safeBottom = -30;
    // post keeps the angle as -12, but the caret comes out as 47/10 with a positive run, since the
    // writer turns the sign before working out the slope.
    st.metrics.italicAngle = -12;
    st.metrics.weight = 700;
    st.metrics.dict["strikeout_size"] = 49.5;
    st.flags.bold = true;
    st.flags.monospaced = true;
    st.values["ibm_family_class"] = 0x0805;

    std::stringstream out;
    ot::Writer w(p, &out);
    ot::Writer::Settings s;
    s.glyphNames = 1;
    ASSERT_TRUE(w.go(s, false));
    std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_export_tables.ttf";
    writeFile(file, out.str());
    std::string ots = "ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1";
    EXPECT_EQ(std::system(ots.c_str()), 0);
    std::string verdict = python(
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont('" + file + "')\n"
        "n = f['name']; o = f['OS/2']; h = f['hhea']\n"
        "print(n.getDebugName(6), n.getDebugName(16), n.getDebugName(3).split(';')[-1], n.getDebugName(3).split(';')[1])\n"
        "print(h.ascent, h.descent, h.lineGap, h.caretSlopeRise, h.caretSlopeRun)\n"
        "print(o.usWinAscent, o.usWinDescent, o.sTypoAscender, o.sTypoDescender, o.usWeightClass, o.achVendID, o.yStrikeoutSize, o.sFamilyClass)\n"
        "print(o.panose.bFamilyType, o.panose.bProportion, o.panose.bSerifStyle, o.version, o.fsSelection & 0x61)\n"
        "print(f['head'].macStyle & 3, f['head'].flags & 3, f['post'].italicAngle, f['post'].isFixedPitch)\n");
    // The masks pick out the style bits: 32 in fsSelection is bold without italic or regular, and
    // macStyle 1 is bold alone. Monospaced shows as panose proportion 9 and isFixedPitch 1, and
    // 2053 is 0x0805 in decimal.
    EXPECT_EQ(verdict, "MyFontBolde None OV842 ORVA\n"
                       "800 -200 90 47 10\n"
                       "800 200 800 -200 700 ORVA 50 2053\n"
                       "2 9 0 4 32\n"
                       "1 3 -12.0 1\n");
}
