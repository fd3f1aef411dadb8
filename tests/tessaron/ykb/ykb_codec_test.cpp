// The small codecs of the legacy binary format: the picture run-length code, class definitions
// and class statements, and the font options record.
#include "ykb_test_support.h"

#include "tessaron/geometry/Packed.h"
#include "tessaron/ykb/FontOptionsCodec.h"
#include "tessaron/ykb/ImportYkb.h"
#include "tessaron/ykb/PackedImage.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ykbtest;

namespace {

using ByteList = std::vector<int>;

// Runs the packer and widens its bytes to int, so results compare directly with the brace lists of
// the cases.
ByteList packed(ByteList const& in)
{
    std::vector<unsigned char> bytes(in.begin(), in.end());
    std::vector<unsigned char> const out = ykb::PackedImage::pack(bytes.data(), bytes.size());
    ByteList r;
    for (unsigned char c : out) r.push_back(c);
    return r;
}

ByteList repeat(int n, int v) { return ByteList(size_t(n), v); }

ByteList cat(ByteList a, ByteList const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Turns a signed control value into the byte stored in the stream: -3 becomes 253 and -128 becomes
// 128.
int ctl(int c) { return c & 255; }

} // namespace

// A control byte n from 0 up is followed by n + 1 literal bytes; a negative n is followed by one
// byte to repeat 1 - n times. So -3 stands for four bytes and -128 for 129, the longest run. 260
// ones make two runs of 129, and the two left over join the 2 in a literal of three. Two equal
// bytes alone stay a literal too.
TEST(YkbCodec, PictureRunLengthCode)
{
    struct Case {
        char const* what;
        ByteList in;
        ByteList out;
    } const cases[] = {
        {"runs and literals", {0, 0, 0, 0, 0xFF, 1, 1, 1}, {ctl(-3), 0, 0, 0xFF, ctl(-2), 1}},
        {"130 equal bytes", repeat(130, 7), {ctl(-128), 7, 0, 7}},
        {"260 then another", cat(repeat(260, 1), {2}), {ctl(-128), 1, ctl(-128), 1, 2, 1, 1, 2}},
        {"two equal bytes", {9, 9}, {1, 9, 9}},
        {"nothing", {}, {}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(packed(c.in), c.out) << c.what;
        std::vector<unsigned char> const in(c.out.begin(), c.out.end());
        // Filled with 0xEE, a value none of the cases contains, so a byte that unpack fails to
        // write shows up in the comparison.
        std::vector<unsigned char> back(c.in.size(), 0xEE);
        ykb::PackedImage::unpack(in.data(), in.size(), back.data(), back.size());
        EXPECT_EQ(ByteList(back.begin(), back.end()), c.in) << c.what;
    }
    // 200 different bytes: a literal of 128 and one of 72.
    ByteList ramp;
    for (int i = 0; i < 200; ++i) ramp.push_back(i);
    ByteList const out = packed(ramp);
    // The 200 bytes plus one control byte for each of the two literals. The second control byte
    // sits at 1 + 128 = 129, and 127 and 71 are the literal lengths less one.
    ASSERT_EQ(out.size(), 202u);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[129], 71);
}

// A segment is written whole or not at all, and decoding ends at the first one that lacks room in
// the output or bytes in the input. Output past that point keeps what the caller put there, so
// callers must fill it beforehand.
TEST(YkbCodec, PictureDecodingStopsAtTheFirstSegmentThatDoesNotFit)
{
    unsigned char const repeat128[] = {0x80, 0x55};
    std::vector<unsigned char> out(129, 0);
    ykb::PackedImage::unpack(repeat128, 2, out.data(), out.size());
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x55), 129) << "-128 repeats 129 times";

    // The first segment fills two of the four output bytes. The next needs five, so not even the
    // two that would fit are written.
    unsigned char const literal[] = {1, 0xAA, 0xBB, 4, 1, 2, 3, 4, 5};
    std::vector<unsigned char> small(4, 0);
    ykb::PackedImage::unpack(literal, sizeof literal, small.data(), small.size());
    EXPECT_EQ(small, (std::vector<unsigned char>{0xAA, 0xBB, 0, 0}));
    // The control byte asks for six literal bytes and only two follow, so nothing is written.
    unsigned char const cut[] = {5, 1, 2};
    std::vector<unsigned char> rest(8, 0);
    ykb::PackedImage::unpack(cut, sizeof cut, rest.data(), rest.size());
    EXPECT_EQ(rest, std::vector<unsigned char>(8, 0));
}

// Follows class text through three steps: splitting a definition at its colon, splitting the
// members, and writing feature syntax.
TEST(YkbCodec, ClassDefinitionsAndClassStatements)
{
    ykb::ClassList classes;
    for (char const* text : {"lc: a b c", "tab:\ta", ":x y", "no colon", "", "@X: a 1bad c", "_A: a b'"})
        ykb::ImportYkb::addClassDefinition(text, classes);
    // Blanks and tabs after the colon are dropped. Entries with no name or no colon add nothing.
    // Members are not checked yet, so "1bad" and the quote mark stay as they are.
    EXPECT_EQ(classes, (ykb::ClassList{{"lc", "a b c"}, {"tab", "a"}, {"@X", "a 1bad c"}, {"_A", "a b'"}}));

    std::list<std::string> names;
    bool key = false;
    EXPECT_EQ(ykb::ImportYkb::parseClass("a, b' ;c", names, key), 3);
    // The member marked with a quote loses the mark, moves to the front and sets key; the others
    // keep their order. Commas, semicolons and blanks all separate.
    EXPECT_EQ(names, (std::list<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(key);
    EXPECT_EQ(ykb::ImportYkb::parseClass("'", names, key), 1);
    // A quote with no name before it is kept as a name and sets no key. The list and the flag from
    // the call before are replaced, not added to.
    EXPECT_EQ(names, (std::list<std::string>{"'"}));
    EXPECT_FALSE(key);
    EXPECT_EQ(ykb::ImportYkb::parseClass("", names, key), 0);

    std::ostringstream fea;
    ykb::ImportYkb::addClassesToFea(ykb::ClassList{{"_A", "a b'"}, {"@X", "a 1bad c"}, {"empty", ""}}, fea);
    // An @ is added only where the name lacks one, the marked member leads, a member starting with
    // a digit becomes a numbered placeholder, and a class without members is left out.
    EXPECT_EQ(fea.str(), "@_A = [b a];\n@X = [a _nonexistentGlyph0  c];\n");
}

TEST(YkbCodec, FontOptions)
{
    // Decodes a hand-made record into options the caller owns. The reader gets the exact byte
    // count, although the buffer has one byte more.
    auto read = [](Bytes const& b, ts::Options::Font& o) {
        ts::Packed p;
        p.init(unsigned(b.data.size()) + 1);
        std::copy(b.data.begin(), b.data.end(), p.data);
        ykb::PackedIn in(p, uint32_t(b.data.size()));
        return ykb::readFontOptions(in, o);
    };
    ts::Options::Font o;
    // The same object serves the next three reads, so this value shows that a field no key
    // mentions is kept and not reset.
    o.fitAscender = 5;
    EXPECT_TRUE(read(Bytes().u8(100), o));
    EXPECT_EQ(o.fitAscender, 5);
    // Key 12 holds the ratio times 10000, so 1234 reads as 0.1234.
    EXPECT_TRUE(read(Bytes().u8(12).num(1234).u8(52).num(1).u8(1).num(9), o));
    EXPECT_DOUBLE_EQ(o.t1Autohint.ratioH, 0.1234);
    EXPECT_EQ(o.fitAscender, 5) << "key 52 ends the record";
    EXPECT_TRUE(read(Bytes().u8(14).num(70000).u8(20).num(0x2100).u8(100), o));
    // Only the low 16 bits of the number reach x: 70000 is 0x11170, which leaves 0x1170, or 4464.
    EXPECT_EQ(o.placeDuplicate.x, int16_t(70000 & 0xFFFF));
    EXPECT_TRUE(o.ttAutohint.allow3Stems);
    EXPECT_TRUE(o.ttAutohint.hintSidebearing);
    EXPECT_FALSE(o.ttAutohint.allowDeltas);

    // The writer scales by 10000 and rounds halves away from zero: 0.00005 becomes 0.5 and then 1,
    // and the negative twin becomes -1. Plain truncation would store 0 for both.
    for (auto const& c : std::vector<std::pair<double, int>>{{0.00005, 1}, {-0.00005, -1}, {0.1234, 1234}}) {
        ts::Options::Font w;
        w.t1Autohint.ratioH = c.first;
        ts::Packed p;
        p.init(64);
        // Lets the buffer grow when the record needs more than the 64 bytes set up above.
        p.autoExpand = true;
        ykb::writeFontOptions(p, w);
        std::string const bytes(reinterpret_cast<char const*>(p.data), size_t(p.used()));
        std::string const key12 = Bytes().u8(12).num(c.second).data;
        // Looks for the key byte and its number together, anywhere in the record, so the test does
        // not depend on the order of keys.
        EXPECT_NE(bytes.find(key12), std::string::npos) << c.first;
        ts::Options::Font r;
        Bytes b;
        b.raw(bytes);
        EXPECT_TRUE(read(b, r));
        // The rounded value is what returns: 0.00005 was stored as 1 and reads as 0.0001.
        EXPECT_DOUBLE_EQ(r.t1Autohint.ratioH, c.second / 10000.0);
    }
}
