// XML, property-list and text forms of hinting commands, zones and stems.
#include "hinting_test_helpers.h"

#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/support/XmlParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace ts;
using namespace hintingtest;

namespace {

// Reads the ttc elements of a document into the interpreter, the way the source readers do.
class CommandReader : public xml::XmlParser {
public:
    // Interpreter and layer are borrowed, so both must outlive the reader.
    CommandReader(ttInterpreter& in, Layer* layer) : interpreter(in), layer(layer) {}
    void startElement(const char* name, const char** attributes) override
    {
        // Other elements, such as the enclosing ttProgram, pass without effect. The attributes are
        // a flat list of names and values ended by a null pointer.
        if (!std::strcmp(name, "ttc"))
            interpreter.parseCommandXML(attributes, layer);
    }

private:
    ttInterpreter& interpreter;
    Layer* layer;
};

// Six nodes take indices 0 to 5, so 6 and 7 are the left and right phantom points. The third name
// holds all five characters that XML has to escape.
Layer namedLayer()
{
    Layer layer;
    Shape shape;
    Contour c;
    const char* names[] = {"a", "b", "c<&\"'>", "d", "e", "f"};
    for (int i = 0; i < 6; ++i) {
        Node n(i == 0 ? Node::Move : Node::On, Point(i * 10, i * 20));
        n.name = names[i];
        c.nodes.push_back(n);
    }
    shape.contours.push_back(c);
    layer.shapes.push_back(shape);
    return layer;
}

// Stem and zone names carry markup characters to test escaping, and the second vertical stem has
// no name at all. A stem's pairs are a width and the size it starts at, a zone's pairs a size and
// a shift.
void sendHinting(ttInterpreter& in)
{
    in.font_begin("f", 1);
    in.font_value(0, 1000);
    in.stem(80, true, false, "h<1>", {{2, 20}, {3, 31}});
    in.stem(90.5, false, false, "v&1", {});
    in.stem(70, false, false, "", {});
    in.zone(0, 12.5, false, false, false, "base\"line", {{12, -3}});
    in.zone(700, 15, true, false, false, "cap's", {});
}

// Flattens each command to its code followed by its parameters, so that two lists can be compared
// by value and not by pointer.
std::vector<std::vector<int32_t>> rows(const ttInterpreter& in)
{
    std::vector<std::vector<int32_t>> out;
    for (const ttCommand* c : in.commands) {
        std::vector<int32_t> r{c->code};
        r.insert(r.end(), c->params.begin(), c->params.end());
        out.push_back(r);
    }
    return out;
}

} // namespace

TEST(TtForms, EveryCommandKindRoundTripsThroughXML)
{
    Layer layer = namedLayer();
    ttInterpreter in;
    sendHinting(in);
    // One command of each of the sixteen kinds, with -1 and -2 among the stems and alignments and
    // the phantom points 6 and 7 among the nodes, so the optional attributes and special names
    // make the trip as well.
    in.commands = {new ttCommandAlignTop(2, 0),
                   new ttCommandAlignBottom(1, 0),
                   new ttCommandSingleLinkH(0, 1, 0, 2),
                   new ttCommandSingleLinkV(1, 2, -2, -1),
                   new ttCommandDoubleLinkH(2, 3, -1),
                   new ttCommandDoubleLinkV(3, 4, 0),
                   new ttCommandAlignH(4, 4),
                   new ttCommandAlignV(5, -1),
                   new ttCommandInterpolateH(0, 6, 7, 3),
                   new ttCommandInterpolateV(1, 2, 3, -1),
                   new ttCommandSmartLinkH,
                   new ttCommandSmartLinkV,
                   new ttCommandMiddleDeltaH(2, -5, 9, 20),
                   new ttCommandMiddleDeltaV(3, 8, 30, 40),
                   new ttCommandFinalDeltaH,
                   new ttCommandFinalDeltaV};
    // The smart links and final deltas are built without arguments, so their parameters are filled
    // in by position in the list above.
    in.commands[10]->params = {4, 5, -2};
    in.commands[11]->params = {5, 0, 0};
    in.commands[14]->params = {1, 2, 12, 13};
    in.commands[15]->params = {7, -1, 9, 9};
    // The XML refers to nodes by name, so the names have to be set before rendering.
    in.prepareNodeNames(&layer);
    std::ostringstream xml;
    in.renderInstructionsXML(xml, 2);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(xml.str().rfind("  <ttProgram>\n    <ttc code=\"alignt\" point=\"c&lt;&amp;&quot;&apos;&gt;\" zone=\"cap&apos;s\"/>\n", 0), 0u)
        << xml.str();

    ttInterpreter back;
    // Stems and zones are stored by name too, so the reading interpreter needs the same ones
    // before it parses the commands.
    sendHinting(back);
    CommandReader reader(back, &layer);
    std::istringstream is(xml.str());
    ASSERT_TRUE(reader.go(&is)) << xml.str();
    EXPECT_EQ(rows(back), rows(in)) << xml.str();
}

TEST(TtForms, StemRoundAndUnknownNames)
{
    Layer layer = namedLayer();
    ttInterpreter in;
    sendHinting(in);
    // The stem codes cover three outcomes: -2 is written as round="true", -1 writes no attribute,
    // and vertical stem 1 has an empty name, so it writes none either and cannot be told from -1
    // when read back.
    in.commands = {new ttCommandSingleLinkV(0, 1, -2, -1), new ttCommandSingleLinkV(0, 1, -1, -1),
                   new ttCommandSingleLinkH(0, 1, 1, -1)};
    in.prepareNodeNames(&layer);
    std::ostringstream xml;
    in.renderInstructionsXML(xml, 0);
    EXPECT_NE(xml.str().find("point2=\"b\" round=\"true\"/>"), std::string::npos) << xml.str();
    EXPECT_NE(xml.str().find("code=\"singlev\" point1=\"a\" point2=\"b\"/>"), std::string::npos) << xml.str();
    EXPECT_NE(xml.str().find("code=\"singleh\" point1=\"a\" point2=\"b\"/>"), std::string::npos) << xml.str();

    ttInterpreter back;
    sendHinting(back);
    // An attribute the parser does not know is ignored and the command is still added, with -1 for
    // the absent stem and alignment.
    const char* unnamedStem[] = {"code", "singleh", "point1", "a", "point2", "b", "colour", "red", nullptr};
    back.parseCommandXML(unnamedStem, &layer);
    // A node name that the layer does not have drops the whole command.
    const char* missingNode[] = {"code", "alignv", "point", "zz", nullptr};
    back.parseCommandXML(missingNode, &layer);
    const char* unknownCode[] = {"code", "wiggle", "point", "a", nullptr};
    back.parseCommandXML(unknownCode, &layer);
    // The attribute delta is given twice, and the later -2 is the one that counts.
    const char* finalDelta[] = {"code", "fdelta", "point", "d", "delta", "3x", "ppm1", "12", "ppm2", "14", "delta", "-2", nullptr};
    back.parseCommandXML(finalDelta, &layer);
    // A size range this large is refused and adds no command.
    const char* hugeRange[] = {"code", "mdeltav", "point", "d", "delta", "1", "ppm1", "9", "ppm2", "2000000000", nullptr};
    back.parseCommandXML(hugeRange, &layer);
    // Of the five elements two leave a command: the link with the unknown attribute, and the final
    // delta, whose name "fdelta" stands for the vertical code 22.
    EXPECT_EQ(rows(back), (std::vector<std::vector<int32_t>>{{3, 0, 1, -1, -1}, {22, 3, -2, 12, 14}}));
}

TEST(TtForms, EmptyListAndTextForm)
{
    ttInterpreter in;
    std::ostringstream xml, text;
    in.renderInstructionsXML(xml, 4);
    in.renderHintingXML(xml, 4);
    in.renderHintingPlist(xml, 4);
    // With no commands, zones or stems the three renderers write nothing, not even empty enclosing
    // elements.
    EXPECT_EQ(xml.str(), "");
    in.writeText(text);
    // The text form does write its header for an empty list, with the count 0 and a closing blank
    // line.
    EXPECT_EQ(text.str(), "0 PROGRAM\n\n");
    in.commands = {new ttCommandSmartLinkH, new ttCommandFinalDeltaV, new ttCommandAlignTop(3, 1)};
    in.commands[0]->params = {1, 2, -2};
    std::ostringstream listing;
    in.writeText(listing);
    // Each line is the short suffix of the command and its raw parameters. Nodes and zones appear
    // as indices, so no names need preparing, and the final delta shows the zeros it was created
    // with.
    EXPECT_EQ(listing.str(), "3 PROGRAM\npgxy 1 2 -2\ndv 0 0 0 0\nat 3 1\n\n");
    std::istringstream none("1 PROGRAM\nat 1 0\n");
    EXPECT_FALSE(in.readText(none));
}

TEST(TtForms, ZonesAndStemsXML)
{
    ttInterpreter in;
    sendHinting(in);
    std::ostringstream xml;
    in.renderHintingXML(xml, 2);
    // Bottom zones come before top zones and horizontal stems before vertical ones. An entry
    // without deltas or rounding steps closes itself, and an empty stem name is still written.
    EXPECT_EQ(xml.str(),
              "  <zones>\n"
              "    <zone location=\"bottom\" position=\"0\" width=\"12.5\" name=\"base&quot;line\">\n"
              "      <delta ppm=\"12\" value=\"-3\"/>\n"
              "    </zone>\n"
              "    <zone location=\"top\" position=\"700\" width=\"15\" name=\"cap&apos;s\"/>\n"
              "  </zones>\n"
              "  <stems>\n"
              "    <stem orientation=\"horizontal\" width=\"80\" name=\"h&lt;1&gt;\">\n"
              "      <round ppm=\"20\" width=\"2\"/>\n"
              "      <round ppm=\"31\" width=\"3\"/>\n"
              "    </stem>\n"
              "    <stem orientation=\"vertical\" width=\"90.5\" name=\"v&amp;1\"/>\n"
              "    <stem orientation=\"vertical\" width=\"70\" name=\"\"/>\n"
              "  </stems>\n");
    xml::XmlParser parser;
    // The output has two elements side by side, while a document may have just one root, so it is
    // wrapped before parsing.
    std::istringstream is("<root>" + xml.str() + "</root>");
    EXPECT_TRUE(parser.go(&is));
}

TEST(TtForms, PropertyListReadsBackInPython)
{
    ttInterpreter in;
    sendHinting(in);
    std::ostringstream plist;
    // The renderer writes only the entries of a dictionary, so the test supplies the header and
    // the outer dict.
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    in.renderHintingPlist(plist, 4);
    plist << "</dict>\n</plist>\n";
    const std::string path = tempPath(".plist");
    {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(plist.str().c_str(), f);
        std::fclose(f);
    }
    // repr keeps integers and reals apart, and the defaults for delta and round stand in for keys
    // that are left out when empty.
    const ProcessResult r = python(R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
for name, z in d['zones'].items():
    print('zone', repr(name), repr(z['position']), repr(z['width']), z['top'], sorted(z.get('delta', {}).items()))
for name, s in d['stems'].items():
    print('stem', repr(name), repr(s['width']), s['horizontal'], sorted(s.get('round', {}).items()))
)",
                                   {path});
    // The file is removed before the comparison, so a mismatch does not leave it behind.
    std::remove(path.c_str());
    // Whole numbers come back as integers (0, 15, 80) and the others as reals (12.5, 90.5). The
    // sizes are dictionary keys and therefore strings, and the names return with their markup
    // characters restored.
    EXPECT_EQ(r.out, "zone 'base\"line' 0 12.5 False [('12', -3)]\n"
                     "zone \"cap's\" 700 15 True []\n"
                     "stem 'h<1>' 80 True [('20', 2), ('31', 3)]\n"
                     "stem 'v&1' 90.5 False []\n"
                     "stem '' 70 False []\n");
}
