// The text the Glyphs writer makes, and how it reports what did not reach its files.
#include "glyphs_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/glyphs/GlyphsParser.h"
#include "tessaron/glyphs/GlyphsWriter.h"
#include "tessaron/glyphs/Parser.h"
#include "tessaron/glyphs/Writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process id keeps tests running at the same time apart. The same name gives the same path
// again within a process, so callers clear the folder before use.
std::string scratch(const std::string& name)
{
    return "/tmp/glyphs-writer-" + std::to_string(::getpid()) + "-" + name;
}

// One master "Regular", one glyph "1st" with a box, an anchor, a ghost hint and a guide.
std::unique_ptr<ts::Package> smallPackage()
{
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    style->names.tfn = "Small";
    style->metrics.upm = 1000;
    style->axes.axes.emplace_back("Weight", "wt", "wght", 400, 400);
    style->axes.masters.emplace_back("Regular", 1, ts::DesignPosition(std::vector<double>{400}));
    // The master lists run parallel to the masters by index, so the single master gets one entry
    // in each of them here.
    style->masterNames.emplace_back();
    style->masterMetrics.emplace_back();
    style->masterFlags.emplace_back();
    style->masterDicts.emplace_back();
    font->masterHintings.emplace_back();
    font->masterKernings.emplace_back();

    ts::Glyph* g = new ts::Glyph("1st");
    // Two codes, so that the separator between them shows in both forms.
    g->unicodes = {65, 66};
    g->mark = 120;
    g->advanceWidth = 500;
    ts::Layer layer("Regular");
    layer.advanceWidth = 500;
    layer.hasAdvanceWidth = true;
    ts::Shape shape;
    ts::Contour& c = shape.addContour(ts::Contour());
    for (const ts::Point& p : {ts::Point(0, 0), ts::Point(100, 0), ts::Point(100, 700), ts::Point(0, 700)})
        c.nodes.push_back(ts::Node(ts::Node::On, p));
    layer.shapes.push_back(shape);
    ts::Anchor a;
    a.name = "top";
    // Halves of both signs show the rounding: the position is expected as {11, -11}, away from
    // zero.
    a.x.value = 10.5;
    a.y.value = -10.5;
    layer.anchors.push_back(a);
    // With a position of 700 and a negative width, the writer is expected to give a TopGhost with
    // target "down".
    ts::Hint ghost;
    ghost.v = 700;
    ghost.dv = -20;
    ghost.horizontal = true;
    layer.hints.push_back(ghost);
    ts::Guide guide;
    // The two points differ in y alone, so the guide is upright and must be written with an angle
    // of 90.
    guide.p0 = ts::Point(50, 0);
    guide.p1 = ts::Point(50, 100);
    layer.guides.push_back(guide);
    g->tsDataCreate()->layers.push_back(layer);
    font->addGlyph(g); // the font takes over the glyph's reference
    auto package = std::make_unique<ts::Package>(style, font);
    // Comes after the package has been built from both pointers, as it goes on using the style and
    // the font once this function returns.
    style->remove();
    font->remove();
    return package;
}

// A failed export is recorded but doesn't stop the test, so the caller may get a text that is cut
// short.
std::string written(ts::Package& package, bool legacy)
{
    std::ostringstream out;
    ts::Options options;
    options.exportOptions.legacyFormat = legacy;
    glyphs::Writer writer(&out, std::string());
    EXPECT_TRUE(writer.go(&package, &options)) << writer.lastError();
    return out.str();
}

// A stream that takes `room` bytes and then fails, as a full disk does.
class ShortBuffer : public std::streambuf {
public:
    explicit ShortBuffer(size_t room) : room_(room) {}

protected:
    // The buffer sets up no put area, so every character arrives here and the room counts single
    // bytes. Returning eof makes the stream go bad, which is how a writer can notice the failure.
    int_type overflow(int_type c) override
    {
        if (room_ == 0)
            return traits_type::eof();
        --room_;
        // A plain return of c could equal eof and look like a failure; not_eof rules that out.
        return traits_type::not_eof(c);
    }

private:
    size_t room_;
};

} // namespace

// A plain word stays bare and an empty text writes nothing. A space, a quote, a tab, a byte
// outside ASCII, an "@" or a leading minus brings quotes.
TEST(GlyphsWriterText, StringsAreQuotedAndEscapedOnlyWhenTheReaderNeedsIt)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {{"Regular", "Regular"},          {"Semi Bold", "\"Semi Bold\""}, {"", ""},
                 {"a\"b", "\"a\\\"b\""},        {"caf\xc3\xa9", "\"caf\xc3\xa9\""}, {"@MMK_L_A", "\"@MMK_L_A\""},
                 {"tab\there", "\"tab\\there\""}, {"-40", "\"-40\""}};
    for (const Case& c : cases) {
        std::ostringstream out;
        glyphs::GlyphsWriter w(&out, std::string());
        w.writeString(c.text, true);
        EXPECT_EQ(out.str(), c.expected) << c.text;
        // The reader takes the quoted text back unchanged.
        const std::string s = out.str();
        // The size test makes sure there are two quotes to strip before the inner text is
        // translated back.
        if (s.size() > 1 && s[0] == '"')
            EXPECT_EQ(glyphs::GlyphsParser::translate(s.substr(1, s.size() - 2)), c.text);
    }
}

TEST(GlyphsWriterText, ListsInsideDictionariesTakeCommasAndSemicolons)
{
    std::ostringstream out;
    glyphs::GlyphsWriter w(&out, std::string());
    out << '{';
    // The opening brace was written by hand, so the writer is told here that it is inside a
    // container. The closing dictOut() relies on that entry.
    w.containers.push_back(true);
    w.listIn("stems", true);
    for (const char* v : {"80", "92"}) {
        // Called before each value rather than after it, so that nothing precedes "80", a comma
        // precedes "92" and none trails the last one.
        w.checkComma(true);
        w.writeString(v, false);
    }
    w.listOut(true);
    w.writeArg("name", "", false, true); // an empty value writes nothing
    w.dictOut(true, true);
    EXPECT_EQ(out.str(), "{\nstems = (\n80,\n92\n);\n}");
}

TEST(GlyphsWriterText, FeatureCodeReadsBackAsItWasInBothForms)
{
    for (const char* code : {"sub a by b;\nsub c by d;", "# line\n3 digits\n\t7", "a \"quoted\" \\ back",
                             "caf\xc3\xa9\n"}) {
        for (bool three : {false, true}) {
            const std::string encoded = glyphs::GlyphsWriter::encodeString(code, three);
            EXPECT_EQ(glyphs::GlyphsParser::translate(encoded), code) << code << " form " << (three ? 3 : 2);
            // The older form is expected to hold a raw line break exactly when the code has a line
            // starting with 3. Of the samples, the second alone has one; the others must come out
            // on a single line.
            if (!three)
                EXPECT_EQ(encoded.find('\n') == std::string::npos, std::string(code).find("\n3") == std::string::npos);
        }
    }
}

TEST(GlyphsWriterText, KerningSidesGetTheClassKeysTheGlyphsName)
{
    using Item = glyphs::GlyphsWriter::KerningItem;
    // In an item, 1 marks a group and 0 a glyph. A bare group name gets the prefix of the side
    // asked for, so "O" becomes "@MMK_L_O" as first and "@MMK_R_O" as second. A name that already
    // carries a side keeps it: "L_beh" stays "@MMK_L_beh" even as second. "MMK_X" lacks just the
    // "@", and "@x" is left alone.
    struct Case {
        Item item;
        bool first;
        const char* key;
    } cases[] = {{{0, "A"}, true, "A"},           {{0, "1st"}, false, "_1st"},     {{1, "O"}, true, "@MMK_L_O"},
                 {{1, "O"}, false, "@MMK_R_O"},   {{1, "R_A"}, false, "@MMK_R_A"}, {{1, "L_A"}, true, "@MMK_L_A"},
                 {{1, "L_beh"}, false, "@MMK_L_beh"}, {{1, "MMK_X"}, false, "@MMK_X"}, {{1, "@x"}, true, "@x"}};
    for (const Case& c : cases)
        EXPECT_EQ(glyphs::GlyphsWriter::getKerningObject(c.item, c.first), c.key) << c.item.name;
    // Groups come before glyphs, names byte by byte.
    EXPECT_TRUE((Item{1, "z"} < Item{0, "a"}));
    EXPECT_FALSE((Item{0, "a"} < Item{1, "z"}));
    EXPECT_TRUE((Item{0, "A"} < Item{0, "AB"}));
    // Bytes must compare as unsigned: 0xC3 sorts after "Z", 0x5A, but as a signed char it would be
    // negative and come first.
    EXPECT_TRUE((Item{0, "Z"} < Item{0, "\xc3\xa9"}));
}

TEST(GlyphsWriterText, GlyphEntriesInBothForms)
{
    std::unique_ptr<ts::Package> p = smallPackage();
    const std::string three = written(*p, false);
    const std::string two = written(*p, true);
    // These entries read the same in both forms; the checks after the loop cover where the forms
    // differ.
    for (const std::string* text : {&three, &two}) {
        EXPECT_NE(text->find("\nglyphname = _1st;"), std::string::npos);
        EXPECT_NE(text->find("\n_1st\n"), std::string::npos) << "the glyph order";
        EXPECT_NE(text->find("\ncolor = 5;"), std::string::npos);
        EXPECT_NE(text->find("position = \"{11, -11}\";"), std::string::npos);
        EXPECT_NE(text->find("angle = 90;"), std::string::npos);
    }
    // The compared text is exactly 20 characters long, so the version has to open the file. The
    // older form has no such entry.
    EXPECT_EQ(three.compare(0, 20, "{\n.formatVersion = 3"), 0);
    EXPECT_EQ(two.find(".formatVersion"), std::string::npos);
    // The newer form lists codes in decimal in parentheses, the older one in hexadecimal with four
    // digits: 65 is 0041 and 66 is 0042.
    EXPECT_NE(three.find("\nunicode = (65,66);"), std::string::npos);
    EXPECT_NE(two.find("\nunicode = 0041,0042;"), std::string::npos);
    EXPECT_NE(three.find("place = (700,-20);\ntarget = down;\ntype = TopGhost;"), std::string::npos) << three;
    EXPECT_NE(two.find("place = \"{700, -20}\";\ntarget = down;\ntype = TopGhost;"), std::string::npos);
    EXPECT_NE(three.find("(100,700,l)"), std::string::npos);
    EXPECT_NE(two.find("\"100 700 LINE\""), std::string::npos);
    // A master named Regular has no name in the newer form.
    EXPECT_EQ(three.find("\nname = Regular;"), std::string::npos);
    EXPECT_NE(two.find("\nweight = Regular;"), std::string::npos);

    // Our reader reads both back: the glyph under its own name, with its outline and hint.
    for (const std::string* text : {&three, &two}) {
        std::istringstream in(*text);
        glyphs::Parser reader(&in, std::string());
        ASSERT_TRUE(reader.go(ts::Options())) << reader.lastError();
        // The font belongs to the reader's package, so this pointer is good only within this turn
        // of the loop.
        ts::Font* font = reader.packages().front()->font;
        // A leading digit is not allowed in the format: the name comes back with the "_" it was given.
        ts::Glyph* g = font->findName("_1st");
        ASSERT_TRUE(g);
        EXPECT_EQ(g->unicodes, (std::vector<unsigned>{65, 66}));
        const ts::Layer* l = g->findLayer("Regular");
        ASSERT_TRUE(l);
        EXPECT_EQ(l->countNodes(), 4);
        EXPECT_EQ(l->advanceWidth, 500);
    }
}

TEST(GlyphsWriterFaults, AFailedWriteFailsTheExport)
{
    std::unique_ptr<ts::Package> p = smallPackage();
    ts::Options options;
    // The small package's text is longer than 100 bytes, so the stream fails partway through the
    // export. The writer must then return false and leave a message.
    ShortBuffer buffer(100);
    std::ostream out(&buffer);
    glyphs::Writer writer(&out, std::string());
    EXPECT_FALSE(writer.go(p.get(), &options));
    EXPECT_FALSE(writer.lastError().empty());

    std::ostringstream sink;
    glyphs::Writer none(&sink, std::string());
    // A missing package has to be refused before anything is written, so the stream stays empty.
    EXPECT_FALSE(none.go(nullptr, &options));
    EXPECT_TRUE(sink.str().empty());
}

TEST(GlyphsWriterFaults, PackageFilesThatCannotBeMadeAreReported)
{
    struct Case {
        const char* blocked; // a folder put where the writer wants a file
        const char* named;   // what the error names
    } cases[] = {{"order.plist", "order.plist"}, {"glyphs/1st.glyph", "1st.glyph"}};
    for (const Case& c : cases) {
        const std::string folder = scratch("blocked.glyphspackage");
        // A folder under the file's own name makes opening that file for writing fail, whatever
        // the user's rights. Creating it also makes the parent folders, so fontinfo.plist can
        // still be opened.
        std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/" + c.blocked + "'").c_str());
        std::unique_ptr<ts::Package> p = smallPackage();
        ts::Options options;
        bool ok = true;
        std::string error;
        {
            std::ofstream info(folder + "/fontinfo.plist");
            glyphs::Writer writer(&info, folder);
            ok = writer.go(p.get(), &options);
            // Copied out because the writer ends with this block, which also closes the stream
            // before the folder is removed.
            error = writer.lastError();
        }
        EXPECT_FALSE(ok) << c.blocked;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        std::system(("rm -rf '" + folder + "'").c_str());
    }
}

// A slash can't be part of a file name and becomes "_". Each capital is followed by an extra "_",
// so "a/b" gives "a_b" and "A/B" gives "A__B_". Without that the two files would be one on a file
// system that ignores case.
TEST(GlyphsWriterFaults, GlyphNamesWithSlashesGetSafeFileNames)
{
    std::unique_ptr<ts::Package> p = smallPackage();
    ts::Glyph* g = new ts::Glyph("a/b");
    g->tsDataCreate()->layers.push_back(ts::Layer("Regular"));
    ts::Glyph* h = new ts::Glyph("A/B");
    h->tsDataCreate()->layers.push_back(ts::Layer("Regular"));
    p->font->addGlyph(g);
    p->font->addGlyph(h);
    const std::string folder = scratch("slash.glyphspackage");
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    {
        // The block closes the stream, so fontinfo.plist is complete on disk before the folder is
        // read back below.
        std::ofstream info(folder + "/fontinfo.plist");
        glyphs::Writer writer(&info, folder);
        ts::Options options;
        ASSERT_TRUE(writer.go(p.get(), &options)) << writer.lastError();
    }
    struct stat st {};
    EXPECT_EQ(::stat((folder + "/glyphs/a_b.glyph").c_str(), &st), 0);
    EXPECT_EQ(::stat((folder + "/glyphs/A__B_.glyph").c_str(), &st), 0);
    std::unique_ptr<ts::Package> again = glyphstest::read(folder);
    ASSERT_TRUE(again);
    std::vector<std::string> names;
    for (const ts::Glyph* x : again->font->glyphs)
        names.push_back(x->name);
    // The slashes come back although the file names have none, so the names can't have been taken
    // from the files. The order is that of adding: the package's first glyph, then the two added
    // here.
    EXPECT_EQ(names, (std::vector<std::string>{"_1st", "a/b", "A/B"}));
    std::system(("rm -rf '" + folder + "'").c_str());
}
