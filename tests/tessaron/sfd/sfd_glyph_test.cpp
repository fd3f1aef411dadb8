// SFD glyph blocks: indexes, layers, references, anchors, guides, images and programs.
#include "sfd_test_support.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <set>
#include <thread>

using fontforge_sfd::SfdParserImpl;
using fontforge_sfd::SplineChar;
using fontforge_sfd::SplineFont;

namespace {

// Feeds small SFD texts, assembled from strings, to the reader and checks what becomes of each
// kind of glyph record. There are two ways in: Read runs the reader alone and keeps its messages
// and its intermediate font open to inspection, while sfdtest::readText returns the finished
// package. Several tests use both, because raw values such as device tables are checked on the
// intermediate glyphs and layers or components on the model. The text helpers supply the fixed
// header and glyph frame, so a test spells out only the records it is about.
struct Read {
    // Kept after the read so that a test can count the messages it collected.
    SfdParserImpl reader;
    SplineFont font;

    explicit Read(const std::string& text)
    {
        // The input has to be set before SFDRead, which fills the font from it.
        reader.setInput(text);
        reader.SFDRead(font);
    }
    // Searches by name and returns the first match, or null. Tests that use the result directly
    // rely on the glyph having been read.
    ts::Glyph* glyph(const std::string& name) const
    {
        for (ts::Glyph* g : font.converted_glyphs)
            if (g->name == name)
                return g;
        return nullptr;
    }
};

// Wraps glyph blocks into a complete two-layer font. Extra header lines land before "BeginChars:"
// and must bring their own line ends. The announced count stays 4 however many glyphs are passed.
std::string file(const std::string& glyphs, const std::string& header = "")
{
    return "SplineFontDB: 3.2\nFontName: T\nAscent: 800\nDescent: 200\nLayerCount: 2\n" + header +
           "BeginChars: 256 4\n" + glyphs + "EndChars\nEndSplineFont\n";
}

// The encoding holds the slot, the code point and, if given, the glyph index. The body follows the
// standard width, so a "Width:" line in it comes second and can replace the 500.
std::string glyph(const std::string& name, const std::string& encoding, const std::string& body = "")
{
    return "\nStartChar: " + name + "\nEncoding: " + encoding + "\nWidth: 500\n" + body + "EndChar\n";
}

// Returns null for a missing glyph or one without data, so a test can check the result once
// instead of checking every step.
const ts::Layer* layer(const ts::Glyph* g, const std::string& name)
{
    return g && g->tsData() ? g->tsData()->findLayer(name, true) : nullptr;
}

} // namespace

// One usable index, then a duplicate, a missing, a negative, a huge and a moderately large one.
// All six glyphs must survive, each at its own place in the vector.
TEST(SfdGlyph, IndexesFromTheFileNeverIndexPastTheGlyphVector)
{
    Read r(file(glyph("a", "97 97 3") + glyph("b", "98 98 3") + glyph("c", "99 99") + glyph("d", "100 100 -5") +
                glyph("e", "101 101 2000000000") + glyph("f", "102 102 70000")));
    const SplineFont& f = r.font;
    ASSERT_EQ(f.converted_glyphs.size(), 6u);
    auto index = [&r](const char* n) { return r.glyph(n)->index; };
    EXPECT_EQ(index("a"), 3);
    // "BeginChars:" made room for five glyphs; a colliding or refused index takes the next place.
    EXPECT_EQ(index("b"), 5);
    EXPECT_EQ(index("c"), 6);
    EXPECT_EQ(index("d"), 7);
    EXPECT_EQ(index("e"), 8);
    EXPECT_EQ(index("f"), 9);
    // The bound shows that the vector was not stretched to hold index 70000 or 2000000000.
    EXPECT_LE(f.glyphs.size(), 20u);
    for (int i : {3, 5, 6, 7, 8, 9})
        ASSERT_NE(f.glyphs[size_t(i)], nullptr) << i;
    // Three messages, as many as there are out-of-range indexes: -5, 2000000000 and 70000.
    EXPECT_EQ(r.reader.messages().size(), 3u);
}

TEST(SfdGlyph, RunningNumberWithoutAnIndexDoesNotGrowTheVector)
{
    // Written out by hand because file() announces four glyphs and would make more room. Here one
    // glyph is announced and two follow, and the vector must end with exactly two entries.
    Read r("SplineFontDB: 3.2\nBeginChars: 256 1\n" + glyph("a", "97 97") + glyph("b", "98 98") + "EndChars\n");
    EXPECT_EQ(r.glyph("a")->index, 0);
    EXPECT_EQ(r.glyph("b")->index, 1);
    EXPECT_EQ(r.font.glyphs.size(), 2u);
    EXPECT_EQ(r.font.glyph_count, 2);
}

// Covers one-line values on both sides: as read into the intermediate glyph and as carried over to
// the model.
TEST(SfdGlyph, ScalarValues)
{
    Read r(file(glyph("a", "97 97 0",
                      "Width: -20\nVWidth: 900\nGlyphClass: 0\nTeX: 0 0\nFlags: HW\nComment: \"note\"\nAltUni2: 00e0.fe00.0 00e1.ffffffff.0\n") +
                glyph("b", "98 98 1", "GlyphClass: 3\nTeX: 0 0 1 2\n")));
    const SplineChar* a = r.font.glyphs[0];
    ts::Glyph* ga = r.glyph("a");
    // The intermediate glyph keeps the negative width from the file, while the model is expected
    // to hold 0.
    EXPECT_EQ(a->advance_width, -20);
    EXPECT_EQ(ga->advanceWidth, 0);
    EXPECT_EQ(ga->advanceHeight, 900);
    // The model's class is the file's number less one: 0 becomes -1, and 3 in glyph "b" becomes 2.
    EXPECT_EQ(ga->otGlyphClass, -1);
    EXPECT_EQ(a->tex_height, 0);
    EXPECT_TRUE(a->width_set);
    // The alternates follow the main code point in file order. The part after the first dot of an
    // entry, such as fe00, does not enter this list.
    EXPECT_EQ(ga->unicodes, (std::vector<unsigned>{97, 0xe0, 0xe1}));
    EXPECT_EQ(r.glyph("b")->otGlyphClass, 2);
    // A four-number TeX line starting with two zeros gives 0x7fff for both values, whereas the
    // two-number line of glyph "a" keeps its zeros.
    EXPECT_EQ(r.font.glyphs[1]->tex_height, 0x7fff);
    EXPECT_EQ(r.font.glyphs[1]->tex_depth, 0x7fff);
    auto p = sfdtest::readText(file(glyph("a", "97 97 0", "Comment: \"note\"\n")));
    EXPECT_EQ(layer(p->glyph("a"), "Body")->note, "note");
}

// Layer 3 lies beyond the two layers the header declares but is accepted and named by its number.
// Layers -1 and 100000 must each be refused with a message.
TEST(SfdGlyph, LayerNumbersMapToNamedLayersAndAreRefusedOutsideTheRange)
{
    Read r(file(glyph("a", "97 97 0",
                      "Layer: 3\nSplineSet\n0 0 m 1\n 10 0 l 1\n 10 10 l 1\n 0 0 l 1\nEndSplineSet\n"
                      "Layer: -1\nLayer: 100000\nFore\n")));
    const SplineChar* a = r.font.glyphs[0];
    // Room is made for numbers 0 to 3, yet the glyph's own layer count stays at the declared 2.
    EXPECT_EQ(a->layers.size(), 4u);
    EXPECT_EQ(a->layer_count, 2);
    const ts::Layer* three = layer(r.glyph("a"), "3");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->countContours(), 1);
    const ts::Layer* mask = layer(r.glyph("a"), "mask");
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->service);
    EXPECT_TRUE(mask->wireframe);
    EXPECT_EQ(r.reader.messages().size(), 2u);
}

TEST(SfdGlyph, ReferencesBecomeComponentsNamedByTheirGlyph)
{
    // The four references show how a target is found. "12 65" gives A, because code point 65 goes
    // before index 12. "12 0" has no code point, so index 12 gives B. "Ref: 7" means encoding slot
    // 7, which holds slot7. Nothing sits in slot 99, so that component stays in the list with an
    // empty name.
    auto p = sfdtest::readText(file(
        glyph("A", "65 65 0") + glyph("B", "66 66 12") + glyph("slot7", "7 -1 2") +
        glyph("C", "67 67 3",
              "Refer: 12 65 N 1 0 0 1 10 20 2\nRefer: 12 0 S 0.5 0 0 0.5 0 0 2\nRef: 7 N 1 0 0 -1 0 0\nRef: 99 N 1 0 0 1 0 0\n")));
    const ts::Layer* body = layer(p->glyph("C"), "Body");
    ASSERT_NE(body, nullptr);
    std::vector<std::string> names;
    for (const ts::Component& c : body->components)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "slot7", ""}));
    EXPECT_EQ(body->components.front().matrix, ts::Matrix(1, 0, 0, 1, 10, 20));
}

// "Back" opens the background, and the contours stay there, but the reference after them must end
// up in "Body". The test looks at counts and not at the target's name.
TEST(SfdGlyph, AReferenceAfterBackContoursGoesToTheForeground)
{
    Read r(file(glyph("A", "65 65 0") +
                glyph("B", "66 66 1", "Back\n0 0 m 1\n 10 0 l 1\n 0 0 l 1\nEndSplineSet\nRef: 0 N 1 0 0 1 0 0\n")));
    const ts::Glyph* b = r.glyph("B");
    EXPECT_EQ(layer(b, "Body")->components.size(), 1u);
    EXPECT_EQ(layer(b, "mask")->components.size(), 0u);
    EXPECT_EQ(layer(b, "mask")->countContours(), 1);
}

TEST(SfdGlyph, AnchorsNeedADeclaredClassAndAKnownKind)
{
    // Two of the four anchors survive: "nope" is not a declared class and "base" is not a known
    // kind, whereas "basechar" and "mark" are.
    auto p = sfdtest::readText(file(
        glyph("a", "97 97 0",
              "AnchorPoint: \"top\" 250 700 basechar 0\nAnchorPoint: \"nope\" 1 1 mark 0\n"
              "AnchorPoint: \"top\" 2 2 base 0\nAnchorPoint: \"top\" 3 4 mark 0 {12-14 1,0,-1} {} 7\n"),
        "AnchorClass2: \"top\" \"\"\n"));
    const ts::Layer* body = layer(p->glyph("a"), "Body");
    ASSERT_EQ(body->anchors.size(), 2u);
    EXPECT_EQ(body->anchors[0].name, "top");
    EXPECT_EQ(body->anchors[0].x.value, 250);
    EXPECT_EQ(body->anchors[0].y.value, 700);
    EXPECT_EQ(body->anchors[1].x.value, 3);
    // The same record is read again without the model, since the device table is checked on the
    // intermediate anchor. The range 12-14 covers three sizes and so takes three corrections, the
    // empty braces leave the y table empty, and the last number is the point.
    Read r(file(glyph("a", "97 97 0", "AnchorPoint: \"top\" 3 4 mark 0 {12-14 1,0,-1} {} 7\n"), "AnchorClass2: \"top\" \"\"\n"));
    const auto& ap = r.font.glyphs[0]->anchor_points.front();
    EXPECT_EQ(ap.x_device.first_ppem, 12);
    EXPECT_EQ(ap.x_device.last_ppem, 14);
    EXPECT_EQ(ap.x_device.corrections, (std::vector<int8_t>{1, 0, -1}));
    EXPECT_TRUE(ap.y_device.corrections.empty());
    EXPECT_TRUE(ap.has_tt_point);
    EXPECT_EQ(ap.tt_point, 7);
}

TEST(SfdGlyph, GuidelinesAndTheirColours)
{
    auto p = sfdtest::readText(file(glyph(
        "a", "97 97 0",
        "Guideline: \"v\" \"id\" 10 20 90 0 0\nGuideline: \"w\" \"\" 0 0 0 1 0\nGuideline: \"x\" \"\" 0 0 0 -1 0\n")));
    const ts::Layer* body = layer(p->glyph("a"), "Body");
    ASSERT_EQ(body->guides.size(), 3u);
    EXPECT_EQ(body->guides[0].name, "v");
    // The second point lies 100 units from the first along the angle: from (10, 20) at 90 degrees
    // to (10, 120). The tolerance absorbs the rounding of sine and cosine.
    EXPECT_NEAR(body->guides[0].p1.x, 10, 1e-9);
    EXPECT_NEAR(body->guides[0].p1.y, 120, 1e-9);
    EXPECT_EQ(body->guides[0].color, ts::Color(1, 0, 0, 1));
    // The number after the angle selects the colour: 0 and 1 both give (1, 0, 0, 1), and -1 gives
    // (0, 0, 0, 1).
    EXPECT_EQ(body->guides[1].color, ts::Color(1, 0, 0, 1));
    EXPECT_EQ(body->guides[2].color, ts::Color(0, 0, 0, 1));
}

TEST(SfdGlyph, ImagesLandInTheMaskLayerOfAnOutlineFont)
{
    // Two rows of a 10-pixel bitmap, two bytes per row, in ASCII85.
    auto p = sfdtest::readText(file(glyph("a", "97 97 0", "Fore\nImage: 10 2 0 2 0 0 5 6 2 3\nJ,fQL\nEndImage\n")));
    const ts::Layer* mask = layer(p->glyph("a"), "mask");
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->shapes.size(), 1u);
    const ts::Shape& s = mask->shapes.front();
    EXPECT_EQ(s.picture.width, 10u);
    EXPECT_EQ(s.picture.bpp, 1u);
    // The last four numbers of the header are the offset 5, 6 and the scale 2, 3. The vertical
    // scale changes sign in the matrix.
    EXPECT_EQ(s.matrix, ts::Matrix(2, 0, 0, -3, 5, 6));
    // "Fore" was the current layer, and still the image must not appear among the body shapes.
    EXPECT_TRUE(layer(p->glyph("a"), "Body")->shapes.empty());
    // A header that asks for gigabytes of pixels gets no pixel memory.
    auto big = sfdtest::readText(file(glyph("a", "97 97 0", "Image: 100000 100000 3 400000 0 0 0 0 1 1\nEndImage\n")));
    // Passes if no shape was made or if the shape has an empty picture. The header asks for 100000
    // rows of 400000 bytes, about 40 GB.
    for (const ts::Shape& sh : layer(big->glyph("a"), "mask")->shapes)
        EXPECT_TRUE(sh.picture.empty());
}

TEST(SfdGlyph, TrueTypeProgramsReachTheGlyph)
{
    auto p = sfdtest::readText(file(glyph("a", "97 97 0", "TtInstrs:\nPUSHB_1\n 3\nSRP0\nEndTTInstrs\n") +
                                    glyph("b", "98 98 1", "TtInstrs:\nNPUSHB\n 0\nEndTTInstrs\n") +
                                    glyph("c", "99 99 2", "TtfInstrs: 4\n!<<*\"\nEndTtf\n")));
    ASSERT_NE(p->glyph("a")->ttData(), nullptr);
    // The mnemonics assemble to PUSHB with one value (0xb0), the value 3 and SRP0 (0x10). The cast
    // is needed because 0xb0 does not fit a signed char inside braces.
    EXPECT_EQ(p->glyph("a")->ttData()->instructions, (std::vector<char>{char(0xb0), 3, 0x10}));
    // A push of zero values leaves nothing to run, so the glyph must get no TrueType data at all.
    EXPECT_EQ(p->glyph("b")->ttData(), nullptr);
    ASSERT_NE(p->glyph("c")->ttData(), nullptr);
    // Five ASCII85 characters carry the four bytes announced in the header.
    EXPECT_EQ(p->glyph("c")->ttData()->instructions.size(), 4u);
}

TEST(SfdGlyph, CutOffGlyphsAreDroppedAndTheFontKeepsWhatCameBefore)
{
    auto p = sfdtest::readText(file(glyph("a", "97 97 0")));
    EXPECT_EQ(p->font->glyphs.size(), 1u);
    const std::string text = file(glyph("a", "97 97 0") + glyph("b", "98 98 1"));
    // The inner search finds where "b" starts and the outer one its EndChar, so the text breaks
    // off inside the second glyph and not the first.
    auto cut = sfdtest::readText(text.substr(0, text.find("EndChar", text.find("StartChar: b"))));
    ASSERT_EQ(cut->font->glyphs.size(), 1u);
    EXPECT_EQ(cut->font->glyphs.front()->name, "a");
    // A glyph with an empty name is dropped as well, even though its block is complete.
    auto empty = sfdtest::readText(file("\nStartChar: \"\"\nEncoding: 1 1 1\nEndChar\n"));
    EXPECT_TRUE(empty->font->glyphs.empty());
}

// Each thread has its own reader, stream and package, so what the two reads can still share is
// state behind the classes themselves. The second text has one glyph more, which makes a mix-up of
// results visible.
TEST(SfdGlyph, TwoFilesReadAtOnceOnTwoThreads)
{
    std::string glyphs;
    for (int i = 0; i < 300; ++i)
        glyphs += glyph("g" + std::to_string(i), std::to_string(i) + " " + std::to_string(0x100 + i) + " " + std::to_string(i),
                        "SplineSet\n0 0 m 1\n 100 0 l 1\n 100 100 l 1\n 0 0 l 1\nEndSplineSet\n");
    const std::string textA = file(glyphs);
    const std::string textB = file(glyph("only", "65 65 0") + glyphs);
    sfdtest::OwnedPackage a, b;
    bool okA = false, okB = false;
    std::thread ta([&] {
        SfdParserImpl r;
        std::istringstream in(textA);
        okA = r.go(&in, a.package);
    });
    std::thread tb([&] {
        SfdParserImpl r;
        std::istringstream in(textB);
        okB = r.go(&in, b.package);
    });
    // Both threads are joined before the first check: the flags and packages may be read only
    // then, and returning early from an ASSERT with a thread still joinable would terminate the
    // program.
    ta.join();
    tb.join();
    EXPECT_TRUE(okA && okB);
    ASSERT_EQ(a.font->glyphs.size(), 300u);
    ASSERT_EQ(b.font->glyphs.size(), 301u);
    EXPECT_EQ(b.font->glyphs.front()->name, "only");
    int i = 0;
    // The fixture numbers its glyphs from 0 to 299, so index and name both follow the position.
    for (ts::Glyph* g : a.font->glyphs) {
        EXPECT_EQ(g->index, i);
        EXPECT_EQ(g->name, "g" + std::to_string(i));
        ++i;
    }
    // Glyph ids must be distinct across both fonts, not just within one. A repeated id would make
    // the set smaller than 300 + 301 = 601.
    std::set<unsigned> ids;
    for (ts::Font* f : {a.font, b.font})
        for (ts::Glyph* g : f->glyphs)
            ids.insert(g->id);
    EXPECT_EQ(ids.size(), 601u);
}

namespace {

// ASCII85 of the bytes in whole groups of five characters, the last group padded with zeros.
std::string ascii85(const std::string& bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t v = 0;
        // Bytes are packed high byte first. The cast to uint8_t keeps values from 128 up from
        // being sign-extended into the other bytes.
        for (size_t k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < bytes.size() ? uint8_t(bytes[i + k]) : 0);
        char group[5];
        // Remainders come out lowest digit first, so the group is filled from its end. The bytes
        // 0, 0, 0, 1 give four "!" and then the next character, a double quote.
        for (int k = 4; k >= 0; --k) {
            group[k] = char('!' + v % 85);
            v /= 85;
        }
        out.append(group, 5);
        if (out.size() % 75 == 0)
            out += '\n';
    }
    return out;
}

} // namespace

TEST(SfdGlyph, PngImagesDecodeIntoPictures)
{
    // Two by two pixels of four bytes each: red, green, blue, and white with zero alpha.
    unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
    std::ostringstream png;
    ASSERT_TRUE(xml::PngWriterImpl().go(pixels, int(sizeof pixels), 2, 2, &png));
    const std::string data = png.str();
    // The header states the number of PNG bytes, not of ASCII85 characters, so the zero padding of
    // the last group is not counted as data. The GIF record after it is of a type that must be
    // passed over without a shape.
    auto p = sfdtest::readText(file(glyph("a", "97 97 0",
                                          "Back\nImage2: image/png " + std::to_string(data.size()) +
                                              " 10 20 5 5\n" + ascii85(data) + "\nEndImage2\n"
                                              "Image2: image/gif 4 0 0 1 1\nnot read\nEndImage2\n")));
    const ts::Layer* mask = layer(p->glyph("a"), "mask");
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->shapes.size(), 1u);
    const ts::Shape& s = mask->shapes.front();
    EXPECT_EQ(s.picture.width, 2u);
    EXPECT_EQ(s.picture.height, 2u);
    EXPECT_EQ(s.matrix, ts::Matrix(5, 0, 0, -5, 10, 20));
    ts::Color c = s.picture.getPixel(0, 0);
    // Summing the channels accepts red, green or blue alike, so this shows that colour arrived
    // without settling the channel order.
    EXPECT_GT(c.r + c.g + c.b, 0.9);
    // A PNG that does not decode adds nothing.
    auto bad = sfdtest::readText(file(glyph("a", "97 97 0", "Back\nImage2: image/png 8 0 0 1 1\n" + ascii85("notapng!") +
                                                                "\nEndImage2\n")));
    EXPECT_TRUE(layer(bad->glyph("a"), "mask")->shapes.empty());
}

TEST(SfdGlyph, AlternateUnicodeValuesGetEncodingSlotsUnlessTheFileListsItsOwn)
{
    // "A" has the alternate code point 913, which the file's own encoding lines do not list as a
    // slot.
    const std::string glyphs = glyph("A", "65 65 0", "AltUni: 913\n") + glyph("B", "66 66 1");
    Read plain("SplineFontDB: 3.2\nEncoding: UnicodeBmp\nBeginChars: 65536 2\n" + glyphs + "EndChars\nEndSplineFont\n");
    ASSERT_TRUE(plain.font.encoding_map);
    EXPECT_EQ(plain.font.encoding_map->map[65], 0);
    EXPECT_EQ(plain.font.encoding_map->map[913], 0);
    // Two slots lead to glyph 0, but the way back from the glyph still gives its main slot, 65.
    EXPECT_EQ(plain.font.encoding_map->backmap[0], 65);
    Read dup("SplineFontDB: 3.2\nEncoding: UnicodeBmp\nBeginChars: 65536 2\n" + glyphs +
             "EndChars\nDupEnc: 200 1\nEndSplineFont\n");
    // One DupEnc line is enough to stop the slots made from alternates: 913 stays empty, and slot
    // 200 leads to glyph 1, whose main slot remains 66.
    EXPECT_EQ(dup.font.encoding_map->map[913], -1);
    EXPECT_EQ(dup.font.encoding_map->map[200], 1);
    EXPECT_EQ(dup.font.encoding_map->backmap[1], 66);
}

TEST(SfdGlyph, LookupRecordsOfAGlyph)
{
    // Seven lines give nine records, because the old "Ligature:" form lists three alternatives
    // separated by semicolons and each becomes a record of its own.
    Read r(file(glyph("f_i", "0 -1 0",
                      "Position2: \"pos\" dx=10 dy=-5 dh=0 dv=0 [ddx={12-13 1,-1}]\n"
                      "PairPos2: \"pair\" V dx=0 dy=0 dh=-40 dv=0 dx=1 dy=2 dh=3 dv=4\n"
                      "Ligature2: \"lig\" f i\n"
                      "Substitution2: \"sub\" f_i.alt\n"
                      "AlternateSubs2: \"alt\" a b c\n"
                      "LCarets2: 2 300 600\n"
                      "Ligature: 0 0 'liga' a;b;c\n")));
    const SplineChar* sc = r.font.glyphs[0];
    ASSERT_NE(sc, nullptr);
    std::vector<std::string> got;
    // Flattens a record to "kind:subtable:text". Each of these kinds fills at most one of the four
    // text fields, so joining them shows the one in use.
    for (const fontforge_sfd::PST& p : sc->pst_list)
        got.push_back(std::to_string(p.kind) + ":" + p.subtable_name + ":" + p.components + p.variant + p.alternates +
                      p.pair_glyph);
    // The old ligature's parts are expected as a, c, b: the list does not follow the order in the
    // file there.
    EXPECT_EQ(got, (std::vector<std::string>{"1:pos:", "2:pair:V", "6:lig:f i", "3:sub:f_i.alt", "4:alt:a b c", "7::",
                                             "6::a", "6::c", "6::b"}));
    auto it = sc->pst_list.begin();
    EXPECT_EQ(it->position.x_placement, 10);
    EXPECT_EQ(it->position.y_placement, -5);
    ASSERT_TRUE(it->position.value_devices);
    EXPECT_EQ(it->position.value_devices->x_adjust.corrections, (std::vector<int8_t>{1, -1}));
    ++it;
    EXPECT_EQ(it->pair_values[0].x_advance, -40);
    EXPECT_EQ(it->pair_values[1].y_advance, 4);
    // From the pair record at place 1 to the caret record at place 5; this depends on the order
    // checked above.
    std::advance(it, 4);
    EXPECT_EQ(it->carets, (std::vector<int16_t>{300, 600}));
    ++it;
    // The tag is the four ASCII letters of 'liga' packed high byte first: 6c 69 67 61.
    EXPECT_EQ(it->feature_tag, 0x6c696761u);
    EXPECT_EQ(it->lig_glyph, sc);
}
