// Masters of a Glyphs source: their custom parameters, the records kept per master, and what the
// reader settles once every glyph is read (component alignment, stem links, metrics keys).
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/glyphs/GlyphsParser.h"
#include "tessaron/glyphs/Parser.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/support/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The package is moved out of the local parser, so it outlives it. Null stands for a failed parse
// as well as for a source that gives no package.
std::unique_ptr<ts::Package> readText(const std::string& text)
{
    std::istringstream in(text);
    glyphs::Parser p(&in, std::string());
    if (!p.go(ts::Options()) || p.packages().empty())
        return nullptr;
    return std::move(p.packages().front());
}

// The sign is printed from the top flag and the width follows as stored. A bottom zone read from
// size -15 therefore shows as "-15" only if its width is kept as a positive 15; a negative width
// would print two signs.
std::string zones(const std::vector<ts::Zone>& list)
{
    std::string out;
    for (const ts::Zone& z : list)
        out += z.name + " " + ts::__vv(z.position, 3) + (z.top ? " +" : " -") + ts::__vv(z.width, 3) + ";";
    return out;
}

// An unnamed stem starts with a space, which is why " 60;" is expected further down.
std::string stems(const std::vector<ts::Stem>& list)
{
    std::string out;
    for (const ts::Stem& s : list)
        out += s.name + " " + ts::__vv(s.value, 3) + ";";
    return out;
}

} // namespace

TEST(GlyphsMasters, StemAndMetricValuesFollowTheFontTitles)
{
    // The first master matches the titles; the second has one stem value and one metric value too
    // many, so it gets no stems, metrics or zones from them; the third's values match the first
    // titles (the empty ones at the end left out).
    const std::string text = R"({
.formatVersion = 3;
fontMaster = (
{id = A; name = Light; axesValues = (300);
 guides = ({pos = (0,610);});
 metricValues = ({pos = 800; over = 12;}, {pos = 700;}, {pos = 500; over = 10;}, {pos = -200; over = -15;},
   {pos = 12;}, {over = -16;});
 stemValues = (80, 90);},
{id = B; name = Bold; axesValues = (700);
 guides = ({pos = (0,620);}, {pos = (0,630);});
 metricValues = ({pos = 1;}, {pos = 2;}, {pos = 3;}, {pos = 4;}, {pos = 5;}, {pos = 6;}, {pos = 7; over = 8;});
 stemValues = (1, 2, 3);},
{id = C; name = Black; axesValues = (900);
 metricValues = ({pos = 810; over = 10;}, {pos = 690;});}
);
axes = ({name = Weight; tag = wght;});
metrics = ({type = ascender;}, {name = Caps; type = "cap height";}, {type = "x-height";}, {type = descender;},
  {type = "italic angle";}, {type = baseline;});
stems = ({name = hstem; horizontal = 1;}, {name = vstem;});
unitsPerEm = 1000;
})";
    std::unique_ptr<ts::Package> p = readText(text);
    ASSERT_TRUE(p);
    const ts::Style& style = *p->style;
    const ts::Font& font = *p->font;
    // These lists run parallel, one entry per master in source order. The sizes are asserted first
    // because the checks below index them directly.
    ASSERT_EQ(style.axes.masters.size(), 3u);
    ASSERT_EQ(style.masterMetrics.size(), 3u);
    ASSERT_EQ(style.masterNames.size(), 3u);
    ASSERT_EQ(style.masterFlags.size(), 3u);
    ASSERT_EQ(style.masterDicts.size(), 3u);
    ASSERT_EQ(font.masterHintings.size(), 3u);
    ASSERT_EQ(font.layers.size(), 3u);

    // Values are paired with titles by position in the list: the first, 800, goes to the ascender
    // title, and the fourth, -200, to the descender title.
    const ts::Style::Metrics& m = style.masterMetrics[0];
    EXPECT_EQ(m.ascender, 800);
    EXPECT_EQ(m.capsHeight, 700);
    EXPECT_EQ(m.xHeight, 500);
    EXPECT_EQ(m.descender, -200);
    // The title's horizontal flag picks the list, so 80 goes to the horizontal stems and 90, whose
    // title has no flag, to the vertical ones.
    EXPECT_EQ(stems(font.masterHintings[0].t1stemsH), "hstem 80;");
    EXPECT_EQ(stems(font.masterHintings[0].t1stemsV), "vstem 90;");
    // Zones of width 0 (cap height, the italic angle's value) are not made; the baseline's
    // negative width makes a bottom zone named after its type.
    EXPECT_EQ(zones(font.masterHintings[0].t1zones), "ascender 800 +12;x-height 500 +10;descender -200 -15;baseline 0 -16;");

    EXPECT_EQ(stems(font.masterHintings[1].t1stemsH) + stems(font.masterHintings[1].t1stemsV), "");
    EXPECT_EQ(zones(font.masterHintings[1].t1zones), "");
    // The extra value voids the whole list, not just its tail: the ascender stays 0 rather than
    // taking the 1 given first.
    EXPECT_EQ(style.masterMetrics[1].ascender, 0);
    EXPECT_EQ(style.masterMetrics[2].ascender, 810);
    EXPECT_EQ(style.masterMetrics[2].capsHeight, 690);
    // Only the ascender has an overshoot. The cap height of 690 is still read as a metric but
    // makes no zone, and the titles without values add nothing.
    EXPECT_EQ(zones(font.masterHintings[2].t1zones), "ascender 810 +10;");

    // Each master keeps its own guides; the font-wide layer has the origin's (the first master).
    auto guideYs = [](const ts::Layer& l) {
        std::string out;
        for (const ts::Guide& g : l.guides)
            out += ts::__vv(g.p0.y, 0) + ";";
        return out;
    };
    EXPECT_EQ(guideYs(font.layers.front()), "610;");
    // The second master's guides are kept even though its stem and metric values were refused.
    EXPECT_EQ(guideYs(*std::next(font.layers.begin())), "620;630;");
    EXPECT_EQ(guideYs(font.master), "610;");
    for (const ts::Style::Names& n : style.masterNames)
        EXPECT_EQ(n.slope, "Plain");
}

TEST(GlyphsMasters, CustomParametersOfMasters)
{
    const std::string text = R"({
fontMaster = (
{id = A; ascender = 750; weight = Regular;
 customParameters = (
  {name = typoAscender; value = 800;}, {name = typoDescender; value = -210;},
  {name = typoLineGap; value = 200;}, {name = typoLineGap; value = 300;},
  {name = hheaAscender; value = 900;}, {name = strikeoutSize; value = 50;},
  {name = winAscent; value = 1000;}, {name = smallCapHeight; value = 520;},
  {name = TTFZones; value = ({name = top; position = 700; size = 20;}, {position = 0; size = -15;}, {position = -5; size = 0;});},
  {name = TTFStems; value = ({name = thin; width = 40; horizontal = 1;}, {width = 60;});},
  {name = myValue; value = 12;}, {name = myText; value = abc;},
  {value = 5; name = ignored;}
 );},
{id = B; weight = Bold; customParameters = ({name = typoAscender; value = 810;});}
);
unitsPerEm = 1000;
})";
    std::unique_ptr<ts::Package> p = readText(text);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->style->masterMetrics.size(), 2u);
    const ts::Style::Metrics& m = p->style->masterMetrics[0];
    // An "ascender" key anywhere in the source wins over the typo parameter, for every master.
    EXPECT_EQ(m.ascender, 750);
    // Master B gives typoAscender 810 but no ascender key of its own, so its ascender stays 0
    // instead of falling back to the parameter.
    EXPECT_EQ(p->style->masterMetrics[1].ascender, 0);
    EXPECT_EQ(m.descender, -210);
    // The parameter is given twice, 200 and then 300, and the first value stands.
    EXPECT_EQ(m.lineGap, 200);
    EXPECT_EQ(m.safeTop, 1000);
    // Parameters with no field of their own go into the dictionary, some under a new key such as
    // hhea_ascender, others under the name in the source. It holds numbers only, so myText is
    // absent.
    EXPECT_EQ(m.dict.at("hhea_ascender"), 900);
    EXPECT_EQ(m.dict.at("strikeout_size"), 50);
    EXPECT_EQ(m.dict.at("myValue"), 12);
    EXPECT_EQ(m.dict.count("myText"), 0u);
    const auto& lib = p->style->masterDicts[0];
    // The library entry holds ready-made property list text, with indent and line end, and unlike
    // the metrics dictionary it takes text values too.
    EXPECT_EQ(lib.at("com.schriftgestaltung.fontMaster.myValue"), "  <integer>12</integer>\n");
    EXPECT_EQ(lib.at("com.schriftgestaltung.fontMaster.myText"), "  <string>abc</string>\n");
    // The last parameter puts its value before its name and is not stored under that name, so the
    // order of the two keys matters to the reader.
    EXPECT_EQ(lib.count("com.schriftgestaltung.fontMaster.ignored"), 0u);

    const ts::Font::Hinting& h = p->font->masterHintings[0];
    // A positive size makes a top zone, while a negative or zero size makes a bottom one. The zone
    // of size 0 is kept here, unlike the zones made from metric values, where a width of 0 gives
    // none.
    EXPECT_EQ(zones(h.zones), "top 700 +20; 0 -15; -5 -0;");
    EXPECT_EQ(stems(h.stemsH), "thin 40;");
    EXPECT_EQ(stems(h.stemsV), " 60;");
    // The small cap height becomes a guide rather than a metric: both its points have y 520, so
    // the line is horizontal, and it belongs to this master's layer.
    ASSERT_EQ(p->font->layers.front().guides.size(), 1u);
    const ts::Guide& g = p->font->layers.front().guides.front();
    EXPECT_EQ(g.name, "smcp");
    EXPECT_EQ(g.p0.y, 520);
    EXPECT_EQ(g.p1.y, 520);
    EXPECT_EQ(g.color, ts::Color(0.5, 0.5, 0.5, 1));
}

TEST(GlyphsMasters, CustomParametersOfTheFont)
{
    // The value is a set of bits: 260 is 256 + 4, which gives level 2 and no subsetting, and 514
    // is 512 + 2, which gives level 1 and bitmaps only. The list form (1, 3) gives level 0 with
    // both flags off.
    struct Case {
        const char* parameter;
        int level;
        bool noSubsetting, bitmapOnly;
    } embedding[] = {
        {"{name = fsType; value = 8;}", 3, false, false},
        {"{name = fsType; value = 260;}", 2, true, false},
        {"{name = fsType; value = (1, 3);}", 0, false, false},
        {"{name = fsType; value = 514;}", 1, false, true},
    };
    for (const Case& c : embedding) {
        std::unique_ptr<ts::Package> p = readText(std::string("{customParameters = (") + c.parameter + ");}");
        ASSERT_TRUE(p) << c.parameter;
        const ts::Embedding& e = p->style->flags.embedding;
        EXPECT_EQ(e.level, c.level) << c.parameter;
        EXPECT_EQ(e.noSubsetting, c.noSubsetting) << c.parameter;
        EXPECT_EQ(e.bitmapOnly, c.bitmapOnly) << c.parameter;
    }

    std::unique_ptr<ts::Package> p = readText(R"({
customParameters = (
 {name = license; value = "Free to use";}, {name = licenseURL; value = "https://example.org";},
 {name = trademark; value = TM;}, {name = vendorID; value = ORVA;}, {name = note; value = hello;},
 {name = "Use Typo Metrics"; value = 1;},
 {name = glyphOrder; value = (x, y);}, {name = GLYPHORDER; value = (b, a);},
 {name = "Something Else"; value = 1;}
);
glyphs = ({glyphname = a; layers = ();}, {glyphname = b; layers = ();});
})");
    ASSERT_TRUE(p);
    const auto& dict = p->style->names.dict;
    // Some parameters change their key on the way in, such as licenseURL to url_license and
    // vendorID to vendor_code, while license, trademark and note keep theirs.
    EXPECT_EQ(dict.at("license"), "Free to use");
    EXPECT_EQ(dict.at("url_license"), "https://example.org");
    EXPECT_EQ(dict.at("trademark"), "TM");
    EXPECT_EQ(dict.at("vendor_code"), "ORVA");
    EXPECT_EQ(dict.at("note"), "hello");
    // This parameter turns into a named flag, whereas one the reader has no place for is kept in
    // the library under its own name with a prefix, as the next check shows.
    EXPECT_TRUE(p->style->flags.named.at("OS2UseTypoMetrics"));
    EXPECT_EQ(p->style->lib.at("com.schriftgestaltung.font.Something Else"), "  <integer>1</integer>\n");
    ASSERT_EQ(p->font->glyphs.size(), 2u);
    // The source lists a before b, so finding b first shows that the order (b, a) was applied even
    // though its key is in capitals. The names x and y match no glyph and create none, as the
    // count of two shows.
    EXPECT_EQ(p->font->glyphs.front()->name, "b");
}

namespace {

// One glyph whose layer is a 100 by 700 box (nodes 0,0 100,0 100,700 0,700) with one TrueType
// stem between nodes 1 and 2, in a master with the TrueType zones given.
std::string stemDocument(const std::string& ttZones, const std::string& origin, const std::string& target)
{
    // The zones are placed in the master, not in the layer, so the result depends on the reader
    // bringing the two together after parsing.
    return "{\n.formatVersion = 3;\nfontMaster = ({id = M; name = Regular; customParameters = ({name = TTFZones; value = (" +
           ttZones +
           ");});});\nglyphs = ({glyphname = a; layers = ({hints = ({horizontal = 1; type = TTStem; origin = " + origin +
           "; target = " + target +
           "; stem = -1;}); layerId = M; shapes = ({closed = 1; nodes = ((0,0,l),(100,0,l),(100,700,l),(0,700,l));});"
           " width = 500;});});\nunitsPerEm = 1000;\n}\n";
}

// Decodes the stored program and prints each command as its code, a colon and its parameters. Data
// that can't be decoded gives a word no case expects, so the comparison fails with a clear
// message.
std::string program(const ts::Layer& layer)
{
    ts::ttInterpreter in;
    if (!in.restoreProgram(layer.tthData, 0))
        return "unreadable";
    std::string out;
    for (const ts::ttCommand* c : in.commands) {
        out += std::to_string(c->code) + ":";
        for (size_t i = 0; i < c->params.size(); ++i)
            out += (i ? "," : "") + std::to_string(c->params[i]);
        out += ";";
    }
    return out;
}

} // namespace

TEST(GlyphsPostProcessing, StemLinksTouchingAZoneAlignToIt)
{
    // In "1:2,0;4:2,1,-2,-1;" the first command aligns node 2 to top zone 0 and the second links
    // node 2 to node 1. Swapping origin and target gives the same text, since the upper point is
    // found by its position. In "2:1,1;" the zone index is 1 because bottom zones are counted
    // apart from top ones: the zone at 500 is skipped and the one at -100 is number 0.
    struct Case {
        const char* zones;
        const char* origin;
        const char* target;
        const char* expected;
    } cases[] = {
        // The upper point (node 2, y 700) lies in the top zone: align it there, link the lower one to it.
        {"{position = 690; size = 20;}", "(0,1)", "(0,2)", "1:2,0;4:2,1,-2,-1;"},
        {"{position = 690; size = 20;}", "(0,2)", "(0,1)", "1:2,0;4:2,1,-2,-1;"},
        // Only the lower point (node 1, y 0) lies in a zone, the second bottom zone.
        {"{position = 500; size = 10;}, {position = -100; size = -10;}, {position = 0; size = -15;}", "(0,1)", "(0,2)",
         "2:1,1;4:1,2,-2,-1;"},
        // Neither point lies in a zone: the double link stays.
        {"{position = 300; size = 10;}", "(0,1)", "(0,2)", "6:1,2,-2;"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ts::Package> p = readText(stemDocument(c.zones, c.origin, c.target));
        ASSERT_TRUE(p) << c.zones;
        const ts::Layer* l = p->font->findName("a")->findLayer("Regular");
        ASSERT_TRUE(l);
        EXPECT_EQ(program(*l), c.expected) << c.zones << " " << c.origin;
    }
}

TEST(GlyphsPostProcessing, SmartComponentsAndAutomaticAlignment)
{
    const std::string text = R"({
.formatVersion = 3;
disablesAutomaticAlignment = 1;
fontMaster = ({id = M; name = Regular;});
glyphs = (
{glyphname = _part.stem; partsSettings = ({name = Weight; bottomValue = 0; topValue = 100;}, {name = Height; bottomValue = 5; topValue = 5;});
 layers = ({layerId = M; width = 100;});},
{glyphname = _part.joint; layers = ({layerId = M; anchors = ({name = "#entry"; pos = (0,0);}); width = 100;});},
{glyphname = a; layers = ({layerId = M; width = 500;
 shapes = ({ref = _part.stem; piece = {Weight = 50; Height = 0.3; Other = 7;};}, {ref = b;}, {ref = _part.joint; piece = {Size = 2;};});});},
{glyphname = b; layers = ({layerId = M; width = 500;});}
);
unitsPerEm = 1000;
})";
    std::unique_ptr<ts::Package> p = readText(text);
    ASSERT_TRUE(p);
    const ts::Layer* l = p->font->findName("a")->findLayer("Regular");
    ASSERT_TRUE(l);
    ASSERT_EQ(l->components.size(), 3u);
    // The references follow the order of the shapes in the source: the part with settings, the
    // plain glyph, then the part with the anchor.
    auto it = l->components.begin();
    const ts::Component& stem = *it++;
    const ts::Component& plain = *it++;
    const ts::Component& joint = *it;
    // The value is scaled from the part's own range to thousandths: 50 in the range 0 to 100 gives
    // 500. The key is lower case although the source writes "Weight".
    EXPECT_DOUBLE_EQ(stem.location.at("weight"), 500);
    // A range whose ends are equal gives no scale: the value itself in thousandths.
    EXPECT_DOUBLE_EQ(stem.location.at("height"), 300);
    // The part has no setting called Other, so there is no range to scale by and 7 is kept as it
    // is.
    EXPECT_DOUBLE_EQ(stem.location.at("other"), 7);
    // The font-wide switch turns alignment off for this component and for the plain one; only the
    // anchored part below gets it back.
    EXPECT_FALSE(stem.automatic);
    EXPECT_FALSE(plain.automatic);
    // The component's glyph has an "#entry" anchor and no template: aligned again, values kept.
    EXPECT_TRUE(joint.automatic);
    EXPECT_DOUBLE_EQ(joint.location.at("size"), 2);
}

TEST(GlyphsPostProcessing, HyphenatedNamesAreQuotedInMetricsKeys)
{
    auto lsbOf = [](const std::string& glyphsList) {
        std::unique_ptr<ts::Package> p = readText(
            "{\nfontMaster = ({id = M; name = Regular;});\nglyphs = (" + glyphsList + ");\nunitsPerEm = 1000;\n}\n");
        const ts::Layer* l = p ? p->font->findName("c")->findLayer("Regular") : nullptr;
        // Both branches of the conditional need one type, hence the value-initialised iterator. It
        // must not be compared with a real one, which is why the next line tests the layer first.
        const auto it = l ? l->lib.find("lsb") : decltype(l->lib.end()){};
        return l && it != l->lib.end() ? it->second : std::string("<none>");
    };
    // The leading "=" is dropped and the glyph name gets quotes, so its hyphen isn't taken for a
    // minus. The second source has no hyphenated glyph, and its key loses only the "=".
    EXPECT_EQ(lsbOf("{glyphname = a-b; layers = ({layerId = M; width = 500;});},"
                    "{glyphname = c; leftMetricsKey = \"=a-b+10\"; layers = ({layerId = M; width = 500;});}"),
              "'a-b'+10");
    EXPECT_EQ(lsbOf("{glyphname = a; layers = ({layerId = M; width = 500;});},"
                    "{glyphname = c; leftMetricsKey = \"=a+10\"; layers = ({layerId = M; width = 500;});}"),
              "a+10");

    // Called directly, the function quotes each name it is given, hyphen or not, and leaves the
    // "=" alone. For "a-b-c+a-b" the longer name is quoted first, giving 'a-b-c'+a-b; the search
    // for a-b then stops at its first match, inside those quotes, and the last a-b stays bare. An
    // empty name matches at the very start, and an empty set changes nothing.
    struct Case {
        std::vector<std::string> names;
        const char* key;
        const char* expected;
    } cases[] = {
        {{"a", "b"}, "=a+b", "='a'+'b'"},
        // Later names are searched in the text as already quoted.
        {{"a-b-c", "a-b"}, "a-b-c+a-b", "''a-b'-c'+a-b"},
        {{""}, "x", "''x"},
        {{}, "=a-b", "=a-b"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> keys{{"lsb", c.key}};
        // The set's comparator decides the order in which names are searched, and the nested
        // quotes expected above depend on the longer name coming first.
        glyphs::GlyphsParser::process_metric(
            keys, "lsb", std::set<std::string, glyphs::GlyphsParser::compare_dash>(c.names.begin(), c.names.end()));
        EXPECT_EQ(keys["lsb"], c.expected) << c.key;
    }
    std::map<std::string, std::string> none{{"rsb", "=a-b"}};
    // The map has no "lsb" key, and looking for it must not add one, so the size stays 1.
    glyphs::GlyphsParser::process_metric(none, "lsb", {"a-b"});
    EXPECT_EQ(none.size(), 1u);
}

TEST(GlyphsMasters, CustomWordsBecomeInstancesOfTheCustomAxis)
{
    std::unique_ptr<ts::Package> p = readText(R"({
fontMaster = (
{id = A; custom = Sans; customValue = 0; weightValue = 100;},
{id = B; custom = Serif; customValue = 100; weightValue = 100;},
{id = C; customValue = 50; weightValue = 100;}
);
unitsPerEm = 1000;
})");
    ASSERT_TRUE(p);
    const ts::Axes& ax = p->style->axes;
    const int i = ax.findAxisName("Custom");
    // A missing axis gives a negative index, which the cast below would turn into a huge one, so
    // the test has to stop here.
    ASSERT_GE(i, 0);
    const ts::Axis& a = ax.axes[static_cast<size_t>(i)];
    EXPECT_EQ(a.minValue, 0);
    EXPECT_EQ(a.maxValue, 100);
    std::string instances;
    for (const ts::AxisInstance& in : a.instances)
        instances += in.name + " " + ts::__vv(in.value, 0) + " " + std::to_string(in.axisIndex) + ";";
    // Only masters with a word make an instance, at their own value: Sans at 0 and Serif at 100.
    // Each instance also carries the index of the axis it belongs to.
    EXPECT_EQ(instances, "Sans 0 " + std::to_string(i) + ";Serif 100 " + std::to_string(i) + ";");
    ASSERT_EQ(ax.masters.size(), 3u);
    // The third master has a value but no word, so it adds no instance and still keeps its place
    // at 50 on the axis.
    EXPECT_EQ(ax.masters[2].position[static_cast<size_t>(i)], 50);
}

namespace {

// Both weight tests read this text. Master B and the Regular instance leave out their weight class
// on purpose, which brings in the default class 400.
const char* const kWeightClasses = R"({
familyName = "Map Test";
fontMaster = (
{id = A; weight = Light; weightValue = 40;},
{id = B; weightValue = 90;},
{id = C; weight = Bold; weightValue = 160;}
);
instances = (
{name = SemiBold; interpolationWeight = 120; weightClass = SemiBold;},
{name = Regular; interpolationWeight = 90;},
{name = Black; interpolationWeight = 150; weightClass = Black;}
);
glyphs = ();
unitsPerEm = 1000;
}
)";

// Skips the pairs before the given index and prints the rest as user value and position; with
// design set, a.value turns the normalised position back into design units. The pairs are sorted
// as text, which matches numeric order only while the user values have the same number of digits,
// as 400, 600 and 900 do. A space follows each pair, the last one included.
std::string userPairs(const ts::Axis& a, size_t from, bool design)
{
    std::vector<std::string> pairs;
    for (size_t i = from; i < a.userMap.size(); ++i)
        pairs.push_back(ts::__vv(a.userMap[i].first, 0) + ":" +
                        ts::__vv(design ? a.value(a.userMap[i].second) : a.userMap[i].second, 3));
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const std::string& p : pairs)
        out += p + " ";
    return out;
}

} // namespace

TEST(GlyphsMasters, WeightClassesMapUserValues)
{
    std::unique_ptr<ts::Package> p = readText(kWeightClasses);
    ASSERT_TRUE(p);
    const ts::Axes& ax = p->style->axes;
    const int i = ax.findAxisName("Weight");
    ASSERT_GE(i, 0);
    const ts::Axis& a = ax.axes[static_cast<size_t>(i)];
    // The masters' weight classes in ascending order with their normalised positions (Regular,
    // weight class 400, is the origin), then one pair per instance in document order.
    ASSERT_EQ(a.userMap.size(), 6u);
    std::string masters;
    for (size_t k = 0; k < 3; ++k)
        masters += ts::__vv(a.userMap[k].first, 0) + ":" + ts::__vv(a.userMap[k].second, 3) + " ";
    // The weights 40, 90 and 160 are normalised around the origin at 90, so the lightest master is
    // at -1 and the boldest at 1.
    EXPECT_EQ(masters, "300:-1 400:0 700:1 ");
    // The instances follow in document order, SemiBold, Regular, Black, and are not sorted by
    // value. The class 400 therefore appears twice in the map, once from a master and once from an
    // instance.
    EXPECT_EQ(a.userMap[3].first, 600);
    EXPECT_EQ(a.userMap[4].first, 400);
    EXPECT_EQ(a.userMap[5].first, 900);
    // No weight class, no pair: the width axis of these masters has none.
    for (const ts::Axis& other : ax.axes)
        if (&other != &a)
            EXPECT_TRUE(other.userMap.empty()) << other.name;
}

TEST(GlyphsMasters, InstanceUserValuesMatchGlyphsLib)
{
    // glyphsLib's designspace maps the instances' weight classes to their design positions.
    char path[] = "/tmp/glyphs_weight_XXXXXX.glyphs";
    const int fd = ::mkstemps(path, 7);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before Python opens it.
    std::ofstream(path) << kWeightClasses;
    std::string out;
    // The script sits in double quotes for the shell, so its own strings use single quotes. Error
    // output is joined to normal output because the check for a missing module below looks for
    // Python's message there.
    const std::string cmd = std::string(ORVANTA_PYTHON) +
                            " -c \"import glyphsLib\nds = glyphsLib.to_designspace(glyphsLib.GSFont('" + path +
                            "'), minimal=True)\nprint(' '.join('%g:%g' % m for m in sorted(ds.axes[0].map)))\" 2>&1";
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // fread adds no terminating zero, so exactly n bytes are appended each time.
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        ::pclose(f);
    }
    // Removing the file before the checks means that neither a skip nor a failed assertion leaves
    // it behind.
    std::remove(path);
    // Only a missing module skips the test. Other Python errors stay in the output and fail the
    // comparison, and no output at all fails the next assertion.
    if (out.find("No module named") != std::string::npos)
        GTEST_SKIP() << "glyphsLib is missing";
    ASSERT_FALSE(out.empty());
    std::unique_ptr<ts::Package> p = readText(kWeightClasses);
    ASSERT_TRUE(p);
    const ts::Axis& a = p->style->axes.axes[static_cast<size_t>(p->style->axes.findAxisName("Weight"))];
    // The first three pairs come from the masters, and the script's map is compared with the
    // instances alone. In design units these give "400:90 600:120 900:150 ".
    std::string ours = userPairs(a, 3, true);
    // Drops the space after the last pair; the loop below trims the line end that Python's print
    // adds, so both texts end at the last digit.
    ours.pop_back();
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    EXPECT_EQ(ours, out);
}
