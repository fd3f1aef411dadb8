// Ikarus fonts built word by word from the record layout: header metrics and byte order, point
// types from coordinate signs, the curves rebuilt through the digitised points, damaged counts, and
// the character tables that rename the glyphs.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/ik/Exception.h"
#include "tessaron/ik/Parser.h"
#include "tessaron/support/FileSystem.h"

#include "tessaron/fresh_package.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Fresh = testpkg::FreshPackage;

// The four point types that `stored` turns into pairs of signs.
enum Kind { Curve, Start, Corner, Tangent };

// A digitised point in file units, relative to the character's origin and not yet scaled.
struct Pt {
    int x, y;
    Kind kind;
};

// The stored words of a point at (x, y) of the character's origin: magnitudes one above the
// coordinate, signs for the type.
std::pair<int16_t, int16_t> stored(const Pt& p)
{
    // Adding one makes coordinate 0 a stored 1, which can carry a sign where 0 could not. A corner
    // at (200, 0) is stored as (-201, -1). The scheme holds only for coordinates of 0 or more,
    // because below that the sum is no longer positive and its sign would change the type.
    const int m = p.x + 1, n = p.y + 1;
    switch (p.kind) {
    case Curve: return {int16_t(m), int16_t(n)};
    case Start: return {int16_t(-m), int16_t(n)};
    case Corner: return {int16_t(-m), int16_t(-n)};
    case Tangent: return {int16_t(m), int16_t(-n)};
    }
    return {0, 0};
}

// A count the builder works out from the contours.
constexpr int16_t Auto = INT16_MIN;

// One character to be written. Distances are in file units, and the two counts at the end can be
// set against the real contours to build damaged records.
struct Character {
    uint16_t number = 1;
    int16_t advance = 500;
    int16_t xOrigin = 0, yOrigin = 0;
    std::vector<std::vector<Pt>> contours;
    // Length of the contour index in words, 2 + 6 for each contour, or 0 without contours, unless
    // set by the test.
    int16_t indexLength = Auto;
    int16_t pointCount = Auto;
};

// Header values as they are stored: the metrics in file units, `units` as the size of the em they
// refer to, the descender as a positive depth and the italic angle in tenths of a degree.
struct Header {
    std::string name = "URWTestSans-Regular";
    int16_t day = 12, month = 5, year = 1994;
    int16_t ascender = 700, units = 1000, xHeight = 500, descender = 200, stem = 80, italic = 0;
    int16_t count = Auto;
};

// Writes an Ikarus file into `bytes`. The buffer stays available after `build`, so a test can
// overwrite single words in it and take the changed file from there.
class IkFile {
public:
    bool bigEndian = true;
    std::vector<uint8_t> bytes;

    // Stores a 16-bit word at a byte offset, in the chosen byte order. The buffer grows when
    // needed, and words skipped on the way are 0. Negative values are stored in two's complement,
    // so -2 becomes 0xFFFE.
    void word(size_t at, int v)
    {
        if (bytes.size() < at + 2)
            bytes.resize(at + 2);
        const uint16_t w = uint16_t(v);
        bytes[at] = bigEndian ? uint8_t(w >> 8) : uint8_t(w);
        bytes[at + 1] = bigEndian ? uint8_t(w) : uint8_t(w >> 8);
    }

    // Lays out 144 bytes of header, a table of 6 bytes for each character, and then one record
    // after the other. Each record has fixed words, an index of 12 bytes for each contour and the
    // points. `bigEndian` has to be set before the call.
    std::string build(const Header& h, const std::vector<Character>& chars)
    {
        // The table gets its full size first, because each record is placed at the current end of
        // the buffer. This also removes what an earlier call left.
        bytes.assign(144 + 6 * chars.size(), 0);
        // The second word tells the byte order: read low byte first, more than 512 means high byte
        // first (a small word written high byte first reads as 0x0300); 512 itself is low first.
        word(2, bigEndian ? 3 : 512);
        // The name field is 80 bytes long and filled up with spaces. A longer name is cut.
        for (size_t i = 0; i < 80; ++i)
            bytes[18 + i] = i < h.name.size() ? uint8_t(h.name[i]) : ' ';
        word(100, h.day);
        word(102, h.month);
        word(104, h.year);
        word(116, h.count != Auto ? h.count : int(chars.size()));
        word(118, h.ascender);
        word(120, h.units);
        word(122, h.xHeight);
        word(124, h.descender);
        word(128, h.stem);
        word(130, h.italic);
        for (size_t c = 0; c < chars.size(); ++c) {
            const Character& ch = chars[c];
            // Records must start at an even offset, since their position is given in words.
            const size_t at = (bytes.size() + 1) & ~size_t(1);
            word(144 + 6 * c, ch.number);
            word(146 + 6 * c, 1);
            // Positions count words from 1. With one character the record starts at byte 150, so
            // the stored word is 150 / 2 + 1 = 76.
            word(148 + 6 * c, int(at / 2 + 1));
            size_t points = 0;
            for (const auto& k : ch.contours)
                points += k.size();
            word(at + 14, ch.pointCount != Auto ? ch.pointCount : int(points));
            word(at + 16, ch.advance);
            word(at + 18, ch.xOrigin);
            word(at + 28, ch.yOrigin);
            const size_t n = ch.contours.size();
            word(at + 36, ch.indexLength != Auto ? ch.indexLength : n == 0 ? 0 : int(2 + 6 * n));
            // The points start right after the index: 19 fixed words and 6 more for each contour.
            const size_t p = at + 2 * (19 + 6 * n);
            size_t data = p;
            for (size_t k = 0; k < n; ++k) {
                const size_t rec = at + 38 + 12 * k;
                // Block 0: the word is counted from just before the end of the index.
                word(rec, 0);
                // Also counted from 1, so the first contour has 1 here. After a square of five
                // points, 20 bytes, the second contour has (20 + 2) / 2 = 11.
                word(rec + 2, int((data - p + 2) / 2));
                word(rec + 10, int(ch.contours[k].size()));
                for (const Pt& q : ch.contours[k]) {
                    const auto s = stored(q);
                    word(data, s.first);
                    word(data + 2, s.second);
                    data += 4;
                }
            }
            if (bytes.size() < data)
                bytes.resize(data);
        }
        return std::string(bytes.begin(), bytes.end());
    }
};

// Runs the reader in its normal order, first `validate` and then `go`. False can come from either
// of them, and an `ik::Exception` passes through to the test.
bool read(const std::string& file, Fresh& f)
{
    std::istringstream in(file);
    ik::Parser reader(*f.package, &in);
    ts::Options::IkarusImport o;
    o.init();
    return reader.validate() && reader.go(o);
}

// Five points, the last of which repeats the start. That repetition is what closes the contour
// when it is read.
std::vector<Pt> square(int x0, int y0, int x1, int y1)
{
    return {{x0, y0, Start}, {x1, y0, Corner}, {x1, y1, Corner}, {x0, y1, Corner}, {x0, y0, Corner}};
}

// Returns the shape only if the glyph has a body layer with exactly one shape. In all other cases,
// a missing glyph included, it returns null, which the tests also use to see that a character has
// no outline.
const ts::Shape* onlyShape(const ts::Glyph* g)
{
    const ts::TessaronData* d = g ? g->tsData() : nullptr;
    const ts::Layer* body = d ? d->bodyLayer() : nullptr;
    return body && body->shapes.size() == 1 ? &body->shapes.front() : nullptr;
}

// Walks through the glyphs with an iterator, and gives null for an index past the end. Tests that
// use the result directly rely on the glyph being there.
ts::Glyph* glyphAt(const ts::Font& f, size_t i) { return i < f.glyphs.size() ? *std::next(f.glyphs.begin(), long(i)) : nullptr; }

// Copies the nodes into a vector so that they can be reached by index.
std::vector<ts::Node> nodesOf(const ts::Contour& c) { return std::vector<ts::Node>(c.nodes.begin(), c.nodes.end()); }

} // namespace

// Units of 500 give a scale of 1000 / 500 = 2, so 351 becomes 702 and the stem 41 becomes 82. The
// descender also changes its sign, 120 to -240, and the italic angle goes from tenths to degrees,
// -125 to -12.5. The odd values show that nothing is rounded before scaling.
TEST(Ikarus, HeaderGivesNamesMetricsAndStemsInEitherByteOrder)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Header h;
        h.units = 500;
        h.descender = 120;
        h.italic = -125;
        h.ascender = 351;
        h.xHeight = 251;
        h.stem = 41;
        Character c;
        c.advance = 301;
        IkFile file;
        file.bigEndian = big;
        Fresh f;
        ASSERT_TRUE(read(file.build(h, {c}), f));
        EXPECT_EQ(f.style().names.psn, "URWTestSans-Regular");
        EXPECT_DOUBLE_EQ(f.style().metrics.upm, 1000);
        EXPECT_DOUBLE_EQ(f.style().metrics.ascender, 702);
        EXPECT_DOUBLE_EQ(f.style().metrics.xHeight, 502);
        EXPECT_DOUBLE_EQ(f.style().metrics.descender, -240);
        EXPECT_DOUBLE_EQ(f.style().metrics.italicAngle, -12.5);
        // The header holds a single stem width, which is entered for both directions.
        ASSERT_EQ(f.font().hinting.stemsH.size(), 1u);
        ASSERT_EQ(f.font().hinting.stemsV.size(), 1u);
        EXPECT_DOUBLE_EQ(f.font().hinting.stemsH[0].value, 82);
        EXPECT_DOUBLE_EQ(f.font().hinting.stemsV[0].value, 82);
        ASSERT_EQ(f.font().glyphs.size(), 1u);
        EXPECT_DOUBLE_EQ(glyphAt(f.font(), 0)->advanceWidth, 602);
    }
}

// An advance of 1 gives 2.5 and must become 3, so a rounding to the even neighbour, 2, would be
// noticed.
TEST(Ikarus, ScaledValuesRoundHalvesAwayFromZero)
{
    // Units 400 make the scale 2.5: 3 gives 7.5, rounded to 8; -3 gives -8; a negative advance is 0.
    const struct {
        int16_t advance;
        double expected;
    } cases[] = {{3, 8}, {1, 3}, {-3, 0}, {0, 0}};
    for (const auto& k : cases) {
        Header h;
        h.units = 400;
        // -3 * 2.5 = -7.5 is rounded to -8, and the change of sign that descenders get makes it 8.
        h.descender = -3;
        Character c;
        c.advance = k.advance;
        Fresh f;
        ASSERT_TRUE(read(IkFile().build(h, {c}), f));
        EXPECT_DOUBLE_EQ(glyphAt(f.font(), 0)->advanceWidth, k.expected) << k.advance;
        EXPECT_DOUBLE_EQ(f.style().metrics.descender, 8);
    }
}

// The rows sit on both sides of the limits: day 32 passes and 33 does not, month 12 passes and 13
// does not, year 0 passes and -1 does not. Years of two digits and a day of -4 are accepted too.
TEST(Ikarus, DatesOutOfRangeThrowBeforeTheMetricsAreRead)
{
    const struct {
        int16_t day, month, year;
        bool accepted;
    } cases[] = {
        {12, 5, 1994, true}, {12, 5, 94, true},   {12, 5, 2100, true},  {32, 12, 0, true},  {-4, 5, 1994, true},
        {33, 5, 1994, false}, {12, 13, 1994, false}, {12, 5, 2901, false}, {12, 5, -1, false},
    };
    for (const auto& k : cases) {
        Header h;
        h.day = k.day;
        h.month = k.month;
        h.year = k.year;
        h.units = 500;
        Fresh f;
        if (k.accepted) {
            EXPECT_TRUE(read(IkFile().build(h, {Character()}), f)) << k.day << "." << k.month << "." << k.year;
            continue;
        }
        try {
            read(IkFile().build(h, {Character()}), f);
            // Coming back without an exception is a failure as well, whatever the result of the
            // read was.
            ADD_FAILURE() << "no exception for " << k.day << "." << k.month << "." << k.year;
        } catch (const ik::Exception& e) {
            EXPECT_EQ(e.code, 2003);
        }
        // The name was already stored when the date was refused, but no stems and no glyphs were,
        // so the caller is left with a font that is only partly filled.
        EXPECT_EQ(f.style().names.psn, "URWTestSans-Regular");
        EXPECT_TRUE(f.font().glyphs.empty());
        EXPECT_TRUE(f.font().hinting.stemsH.empty());
    }
}

TEST(Ikarus, ReaderWithoutFontThrows2001AndSaysIt)
{
    // A package with neither font nor style. The stream holds a well-formed file, so the missing
    // font is the only reason for the exception.
    ts::Package empty(nullptr, nullptr);
    std::istringstream in(IkFile().build(Header(), {}));
    ik::Parser reader(empty, &in);
    ts::Options::IkarusImport o;
    try {
        reader.go(o);
        ADD_FAILURE() << "no exception";
    } catch (const ik::Exception& e) {
        EXPECT_EQ(e.code, 2001);
        std::ostringstream log;
        // Sends the error log into a string. The old buffer is put back before `log` goes out of
        // scope, or the global stream would be left with a pointer to a destroyed buffer.
        std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
        e.say();
        ts::eLog.rdbuf(old);
        EXPECT_EQ(log.str(), "Error while opening Ikarus font: 2001\n");
    }
}

// The origin is added before scaling by 2: the corner (0, 0) becomes ((0 + 50) * 2, (0 - 10) * 2)
// = (100, -20), and (300, 400) becomes (700, 780).
TEST(Ikarus, CornerPointsGiveStraightClosedContoursAtTheOrigin)
{
    Character c;
    c.number = 7;
    c.xOrigin = 50;
    c.yOrigin = -10;
    c.contours = {square(0, 0, 300, 400), square(100, 100, 200, 300)};
    Header h;
    h.units = 500;
    Fresh f;
    ASSERT_TRUE(read(IkFile().build(h, {c}), f));
    ASSERT_EQ(f.font().glyphs.size(), 1u);
    const ts::Glyph* g = glyphAt(f.font(), 0);
    EXPECT_EQ(g->name, "ik007");
    const ts::Shape* s = onlyShape(g);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->contours.size(), 2u);
    const ts::Contour& outer = s->contours.front();
    EXPECT_FALSE(outer.open);
    const std::vector<ts::Node> n = nodesOf(outer);
    // Five points were stored, but the last one falls on the start and is dropped when the contour
    // is closed.
    ASSERT_EQ(n.size(), 4u);
    const double expected[4][2] = {{100, -20}, {700, -20}, {700, 780}, {100, 780}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(n[i].kind, i == 0 ? ts::Node::Move : ts::Node::On);
        EXPECT_DOUBLE_EQ(n[i].point.x, expected[i][0]);
        EXPECT_DOUBLE_EQ(n[i].point.y, expected[i][1]);
    }
}

TEST(Ikarus, CoordinateSignsGiveThePointTypes)
{
    // Stored (-1, 1) is a start at the origin, (-m, -n) a corner, (m, -n) a tangent point; the last
    // point repeats the start, which the closed contour drops.
    Character c;
    c.xOrigin = 40;
    c.yOrigin = 60;
    c.contours = {{{0, 0, Start}, {200, 0, Corner}, {200, 200, Corner}, {0, 200, Tangent}, {0, 0, Corner}}};
    // Checks the helper itself first, so that a mistake in the test's own sign scheme is not taken
    // for one in the reader.
    ASSERT_EQ(stored({0, 0, Start}), std::make_pair(int16_t(-1), int16_t(1)));
    ASSERT_EQ(stored({0, 0, Corner}), std::make_pair(int16_t(-1), int16_t(-1)));
    ASSERT_EQ(stored({0, 0, Curve}), std::make_pair(int16_t(1), int16_t(1)));
    Fresh f;
    ASSERT_TRUE(read(IkFile().build(Header(), {c}), f));
    const ts::Shape* s = onlyShape(glyphAt(f.font(), 0));
    ASSERT_NE(s, nullptr);
    const std::vector<ts::Node> n = nodesOf(s->contours.front());
    ASSERT_EQ(n.size(), 4u);
    const double at[4][2] = {{40, 60}, {240, 60}, {240, 260}, {40, 260}};
    // At 1000 units the scale is 1, so only the origin (40, 60) is added. The tangent point lies
    // between two straight lines here and comes out as a plain on-curve node like the corners.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(n[i].kind, i == 0 ? ts::Node::Move : ts::Node::On) << i;
        EXPECT_DOUBLE_EQ(n[i].point.x, at[i][0]) << i;
        EXPECT_DOUBLE_EQ(n[i].point.y, at[i][1]) << i;
    }
}

// The number of contours follows (length - 2) / 6 in integer division. 14 gives 2, 7 gives 0, and
// -3 also gives 0 because -5 / 6 is cut towards zero. Only -4 reaches -1, and a negative number
// ends the read.
TEST(Ikarus, ContourIndexLengthsDecideTheContours)
{
    const struct {
        int16_t length;
        size_t contours;
        bool ok;
    } cases[] = {{Auto, 1, true}, {0, 0, true}, {7, 0, true}, {-3, 0, true}, {14, 2, true}, {-4, 0, false}};
    for (const auto& k : cases) {
        Character c;
        // Two squares are written in each case, so a result of 0 or 1 contours comes from the
        // length word and not from a lack of data.
        c.contours = {square(0, 0, 100, 100), square(200, 0, 300, 100)};
        if (k.length == Auto)
            c.contours.resize(1);
        else
            c.indexLength = k.length;
        Fresh f;
        ASSERT_EQ(read(IkFile().build(Header(), {c}), f), k.ok) << k.length;
        if (!k.ok)
            continue;
        ASSERT_EQ(f.font().glyphs.size(), 1u);
        const ts::Shape* s = onlyShape(glyphAt(f.font(), 0));
        // No shape at all counts as 0 contours. The glyph itself must exist even then.
        EXPECT_EQ(s ? s->contours.size() : 0u, k.contours) << k.length;
    }
}

// Shorter numbers are filled with zeros to three digits and longer ones are kept whole. 65535 also
// shows that the number is read as unsigned, since a signed word would give -1.
TEST(Ikarus, GlyphNamesHaveAtLeastThreeDigits)
{
    std::vector<Character> chars(3);
    chars[0].number = 7;
    chars[1].number = 1234;
    chars[2].number = 65535;
    Fresh f;
    ASSERT_TRUE(read(IkFile().build(Header(), chars), f));
    ASSERT_EQ(f.font().glyphs.size(), 3u);
    EXPECT_EQ(glyphAt(f.font(), 0)->name, "ik007");
    EXPECT_EQ(glyphAt(f.font(), 1)->name, "ik1234");
    EXPECT_EQ(glyphAt(f.font(), 2)->name, "ik65535");
    // Characters without contours still become glyphs, without an outline.
    EXPECT_EQ(onlyShape(glyphAt(f.font(), 0)), nullptr);
}

// A count below zero makes the read return false and does not throw. The first half has it as the
// number of characters in the header, the second as the number of points in an otherwise correct
// record.
TEST(Ikarus, NegativeCountsEndTheRead)
{
    Header h;
    h.count = -2;
    Fresh f;
    EXPECT_FALSE(read(IkFile().build(h, {Character()}), f));
    Character c;
    c.contours = {square(0, 0, 10, 10)};
    c.pointCount = -2;
    Fresh g;
    EXPECT_FALSE(read(IkFile().build(Header(), {c}), g));
}

TEST(Ikarus, ReadsPastTheEndGiveZeros)
{
    // The first character's record lies beyond the file: no advance, no contours. The second one's
    // contour is cut after its second point: the rest read as curve points at (origin - 1).
    std::vector<Character> chars(2);
    chars[1].xOrigin = 20;
    chars[1].yOrigin = 30;
    chars[1].contours = {square(0, 0, 100, 100)};
    IkFile file;
    file.build(Header(), chars);
    // Overwrites the position in the first character's table entry. Word 30000 is near byte 60000,
    // far behind the end of this small file.
    file.word(144 + 4, 30000);
    std::string bytes(file.bytes.begin(), file.bytes.end());
    // 12 bytes are three points of 4 bytes each, so two of the square's five points are left.
    bytes.resize(bytes.size() - 12);
    Fresh f;
    ASSERT_TRUE(read(bytes, f));
    ASSERT_EQ(f.font().glyphs.size(), 2u);
    EXPECT_DOUBLE_EQ(glyphAt(f.font(), 0)->advanceWidth, 0);
    EXPECT_EQ(onlyShape(glyphAt(f.font(), 0)), nullptr);
    EXPECT_DOUBLE_EQ(glyphAt(f.font(), 1)->advanceWidth, 500);
    const ts::Shape* s = onlyShape(glyphAt(f.font(), 1));
    ASSERT_NE(s, nullptr);
    const ts::Contour& k = s->contours.front();
    EXPECT_DOUBLE_EQ(k.nodes.front().point.x, 20);
    EXPECT_DOUBLE_EQ(k.nodes.front().point.y, 30);
    // A missing word reads as 0, which stands for coordinate -1, so the point lands at (20 - 1, 30
    // - 1). It differs from the start, and therefore it is not dropped as a closing point.
    EXPECT_DOUBLE_EQ(k.nodes.back().point.x, 19);
    EXPECT_DOUBLE_EQ(k.nodes.back().point.y, 29);
}

TEST(Ikarus, RecordsNamingTheSamePointsOverAndOverAreRefused)
{
    // 5000 contours of 32000 points each, all at one place in a 60 KB file: the points this asks
    // for grow with the claimed counts, not with the file.
    Character c;
    c.contours = {square(0, 0, 10, 10)};
    IkFile file;
    file.build(Header(), {c});
    // With one character the record follows its single table entry directly.
    const size_t at = 144 + 6;
    const int contours = 5000;
    // 2 + 6 * 5000 = 30002 still fits in a signed word, so the length is a legal value by itself.
    file.word(at + 36, 2 + 6 * contours);
    // Each entry names the same first word and 32000 points, which adds up to 160 million points.
    // The new index also overwrites the points of the square that was built.
    for (int k = 0; k < contours; ++k) {
        file.word(at + 38 + 12 * size_t(k), 0);
        file.word(at + 40 + 12 * size_t(k), 1);
        file.word(at + 48 + 12 * size_t(k), 32000);
    }
    Fresh f;
    EXPECT_FALSE(read(std::string(file.bytes.begin(), file.bytes.end()), f));
}

namespace {

// A circle of radius r around (cx, cy) digitised as n curve points after a start point, the last
// point repeating the start.
Character circle(int cx, int cy, int r, int n)
{
    Character c;
    std::vector<Pt> pts;
    // Runs up to and including n, so the last point has the angle of a full turn and, after
    // rounding, the same coordinates as the first. That makes n + 1 points in all.
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * i / n;
        // Rounding to whole units moves each point slightly off the circle, which is one reason
        // for the tolerances in the test below.
        pts.push_back({int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a))),
                       i == 0 ? Start : Curve});
    }
    c.contours = {pts};
    return c;
}

// The largest distance of the closed cubic contour from the circle, and how many of its on-curve
// nodes sit at the circle's horizontal and vertical extremes.
double worstDistanceFromCircle(const ts::Contour& k, const ts::Point& centre, double r, int* extremes)
{
    // Expects a start node followed by groups of two handles and an on-curve node. The result is
    // the largest distance found, inside or outside the circle. `extremes` is only counted up, so
    // the caller has to set it to 0.
    double worst = 0;
    const std::vector<ts::Node> n = nodesOf(k);
    for (size_t i = 1; i + 1 < n.size(); i += 3) {
        // The last segment of a closed contour ends at the start node, which is not repeated in
        // the list, so the index wraps round to 0.
        const ts::Point to = n[(i + 2) % n.size()].point;
        const ts::Curve curve(n[i - 1].point, n[i].point, n[i + 1].point, to);
        // Samples 21 places on each cubic, both ends included.
        for (int s = 0; s <= 20; ++s)
            worst = std::max(worst, std::fabs((curve.point(s / 20.0) - centre).len() - r));
        // An on-curve node counts as an extreme when it is within 1.5 units of one axis through
        // the centre and its distance along the other is within 1.5 of the radius.
        const ts::Point d = to - centre;
        if ((std::fabs(d.x) < 1.5 && std::fabs(std::fabs(d.y) - r) < 1.5)
            || (std::fabs(d.y) < 1.5 && std::fabs(std::fabs(d.x) - r) < 1.5))
            ++*extremes;
    }
    return worst;
}

} // namespace

TEST(Ikarus, CurvePointsOfACircleGiveCubicsOnTheCircle)
{
    // With 24 points, one each 15 degrees, all four extremes are digitised. With 18 points the
    // step is 20 degrees, so none falls on 90 or 270 degrees, and the top and bottom nodes have to
    // be found by the reader.
    for (int n : {18, 24}) {
        SCOPED_TRACE(n);
        Header h;
        h.units = 2000;
        Fresh f;
        ASSERT_TRUE(read(IkFile().build(h, {circle(1000, 1000, 800, n)}), f));
        const ts::Shape* s = onlyShape(glyphAt(f.font(), 0));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->contours.size(), 1u);
        const ts::Contour& k = s->contours.front();
        EXPECT_FALSE(k.open);
        const std::vector<ts::Node> nodes = nodesOf(k);
        ASSERT_GE(nodes.size(), 6u);
        EXPECT_EQ(nodes[0].kind, ts::Node::Move);
        // Apart from the start, the order must be handle, handle, on-curve node throughout.
        // `worstDistanceFromCircle` steps through the nodes on that assumption.
        for (size_t i = 1; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i].kind, i % 3 == 0 ? ts::Node::On : ts::Node::Curve) << i;
        int extremes = 0;
        // Scale 0.5: the circle is of radius 400 around (500, 500) in the font.
        EXPECT_LT(worstDistanceFromCircle(k, ts::Point(500, 500), 400, &extremes), 2.5);
        // Split at the arcs' extremes: on-curve nodes at the top, bottom and left, and the start.
        EXPECT_GE(extremes, 4);
    }
}

TEST(Ikarus, TangentPointsJoinLinesSmoothlyToCurves)
{
    // A D shape: a corner, a line up to a tangent point, a half circle, a tangent point and the
    // line back down.
    Character c;
    // Starts with the lower line, from the corner at (100, 0) to the tangent point at (300, 0)
    // where the bow begins.
    std::vector<Pt> pts = {{100, 0, Start}, {300, 0, Tangent}};
    // Seven curve points at steps of 22.5 degrees around (300, 350). The angles at both ends are
    // left out because the tangent points stand there.
    for (int i = 1; i < 8; ++i) {
        const double a = -M_PI / 2 + M_PI * i / 8;
        pts.push_back({int(std::lround(300 + 350 * std::cos(a))), int(std::lround(350 + 350 * std::sin(a))), Curve});
    }
    pts.push_back({300, 700, Tangent});
    pts.push_back({100, 700, Corner});
    c.contours = {pts};
    Fresh f;
    ASSERT_TRUE(read(IkFile().build(Header(), {c}), f));
    const ts::Shape* s = onlyShape(glyphAt(f.font(), 0));
    ASSERT_NE(s, nullptr);
    const std::vector<ts::Node> n = nodesOf(s->contours.front());
    // The handles next to each tangent point lie on the line it ends.
    ASSERT_GE(n.size(), 6u);
    ASSERT_EQ(n[1].kind, ts::Node::On);
    EXPECT_DOUBLE_EQ(n[1].point.x, 300);
    // The line arriving at (300, 0) is horizontal, so the first handle of the bow must also be at
    // y 0 and further to the right. Otherwise the join would have a bend.
    EXPECT_NEAR(n[2].point.y, 0, 1e-6);
    EXPECT_GT(n[2].point.x, 300);
    // The last node is the corner at (100, 700), as this contour does not repeat its start, so the
    // upper tangent point is the one before it. The node before that is the handle leading into
    // it.
    const size_t top = n.size() - 2;
    ASSERT_EQ(n[top].kind, ts::Node::On);
    EXPECT_NEAR(n[top].point.x, 300, 1e-6);
    EXPECT_NEAR(n[top].point.y, 700, 1e-6);
    EXPECT_NEAR(n[top - 1].point.y, 700, 1e-6);
    EXPECT_GT(n[top - 1].point.x, 300);
    EXPECT_TRUE(n[1].smooth);
    // The rightmost point of the bow is an on-curve node at x 650.
    double right = 0;
    // Only on-curve nodes are compared, because handles may lie outside the curve. The expected
    // value is the centre 300 plus the radius 350.
    for (const ts::Node& k : n)
        if (k.isOn())
            right = std::max(right, k.point.x);
    EXPECT_NEAR(right, 650, 1.5);
}

// Drives the steps of the parser one by one on points that leave a straight line by no more than
// 0.1 over 400 units.
TEST(Ikarus, NearlyStraightRunsAreSampledAtTheirPointsOnly)
{
    Fresh f;
    std::istringstream none;
    ik::IkarusParser p(&f.font(), &f.style(), &none);
    const double pts[][2] = {{0, 0}, {100, 0}, {200, 0.05}, {300, 0.1}, {400, 0.1}};
    for (size_t i = 0; i < 5; ++i) {
        ik::IkPoint q;
        q.x = pts[i][0];
        q.y = pts[i][1];
        q.type = i == 0 ? ik::IkPoint::Start : i == 4 ? ik::IkPoint::Corner : ik::IkPoint::Curve;
        p.points.push_back(q);
    }
    // `renderCurve` is called only after these two steps have worked through the points.
    p.calculateVectors();
    p.interpolate();
    // Empties both lists, so that what is checked afterwards comes from the one call of
    // `renderCurve`.
    p.rendered.clear();
    p.markers.clear();
    p.renderCurve(0, 4);
    // The run from point 0 to point 4 gives points 1 to 4. The start is not repeated, and no extra
    // samples are put in between.
    ASSERT_EQ(p.rendered.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(p.rendered[i].x, pts[i + 1][0]);
        EXPECT_DOUBLE_EQ(p.rendered[i].y, pts[i + 1][1]);
        // `markers` runs parallel to `rendered`, and 0 means that the point is not an extreme.
        EXPECT_EQ(p.markers[i], 0);
    }
}

// All arcs are taken around (0, 0) with radius 100. The first goes from upper left to upper right
// over the top, so (0, 100) has to be put in. The third ends on the top itself, so nothing is
// inserted and the marker 2 belongs to its end point.
TEST(Ikarus, ArcStepsInsertTheirExtremes)
{
    const struct {
        ts::Point from, to;
        bool inserted;
        ts::Point extreme;
        int16_t marker; // of the extreme when inserted, else of `to`
    } cases[] = {
        {{-70.7, 70.7}, {70.7, 70.7}, true, {0, 100}, 2},
        {{0, 100}, {100, 0}, false, {}, 0},
        {{-70.7, 70.7}, {0, 100}, false, {}, 2},
        {{70.7, 70.7}, {70.7, -70.7}, true, {100, 0}, -1},
        {{-70.7, -70.7}, {-70.7, 70.7}, true, {-100, 0}, 1},
        {{70.7, 70.7}, {100, 0}, false, {}, -1},
        {{10, 20}, {30, 40}, false, {}, 0},
    };
    for (const auto& k : cases) {
        ts::Point got;
        // 99 is not expected in any row, so a marker that was never written would be noticed.
        int16_t marker = 99;
        EXPECT_EQ(ik::IkarusParser::isExtremum(k.from, k.to, ts::Point(0, 0), 100, got, marker), k.inserted);
        EXPECT_EQ(marker, k.marker) << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y;
        if (k.inserted) {
            EXPECT_DOUBLE_EQ(got.x, k.extreme.x);
            EXPECT_DOUBLE_EQ(got.y, k.extreme.y);
        }
        Fresh f;
        ik::IkarusParser p(&f.font(), &f.style(), nullptr);
        // The radius is negative here and positive in the direct call above, yet the same extremes
        // are expected.
        p.addPoint(k.from, k.to, ts::Point(0, 0), -100);
        // The extreme is stored before the end point. It then carries the marker, and the end
        // point gets 0. Without an extreme, the end point is stored alone with its own marker.
        ASSERT_EQ(p.rendered.size(), k.inserted ? 2u : 1u);
        EXPECT_DOUBLE_EQ(p.rendered.back().x, k.to.x);
        EXPECT_EQ(p.markers.back(), k.inserted ? 0 : k.marker);
        if (k.inserted) {
            EXPECT_EQ(p.markers.front(), k.marker);
        }
    }
}

TEST(Ikarus, BiarcTestNeedsOppositeTurnsOfUsefulSize)
{
    // Both parts of a unit vector at 45 degrees.
    const double s = std::sqrt(0.5);
    const struct {
        ts::Point v, w;
        int sense;
    } cases[] = {
        {{s, s}, {s, -s}, -1},         // bulging left of the chord
        {{s, -s}, {s, s}, 1},          // bulging right
        {{s, s}, {s, s}, 0},           // an S: both tangents on one side
        {{1, 0.001}, {1, -0.001}, 0},  // nearly straight
        {{0.05, 1}, {0.05, -1}, 0},    // turning back
    };
    for (const auto& k : cases) {
        ts::Point a, b;
        // The first argument is the chord, followed by the directions at its start and end. Only
        // directions on opposite sides of the chord, neither almost along it nor turned back, give
        // a sense other than 0.
        EXPECT_EQ(ik::Draik(ts::Point(1, 0), k.v, k.w, a, b), k.sense) << k.v.x << "," << k.v.y;
    }
    ts::Point a, b;
    // In this symmetrical case `a` equals the start direction (s, s), and the y of `b` is positive
    // although the end direction points down.
    ik::Draik(ts::Point(1, 0), ts::Point(s, s), ts::Point(s, -s), a, b);
    EXPECT_NEAR(a.x, s, 1e-12);
    EXPECT_NEAR(a.y, s, 1e-12);
    EXPECT_NEAR(b.y, s, 1e-12);
    // Filled beforehand, because with these arguments the function returns 0 and x must still be 3
    // afterwards.
    ts::Point out(3, 4);
    EXPECT_EQ(ik::Ausgl(1, 2, 3, 4, 5, out), 0);
    EXPECT_DOUBLE_EQ(out.x, 3);
}

// Only the last row comes back to its start point. Its contour is closed and loses the repeated
// point, so four points give three nodes. The other rows stay open and keep all their points.
TEST(Ikarus, ShortOrUnendedContoursAreOpen)
{
    const struct {
        std::vector<Pt> points;
        bool open;
        size_t nodes;
    } cases[] = {
        {{{0, 0, Start}, {100, 0, Corner}}, true, 2},
        {{{0, 0, Start}, {100, 0, Corner}, {100, 100, Corner}}, true, 3},
        {{{0, 0, Start}, {100, 0, Corner}, {100, 100, Corner}, {0, 0, Corner}}, false, 3},
    };
    for (const auto& k : cases) {
        Fresh f;
        std::istringstream none;
        ik::IkarusParser p(&f.font(), &f.style(), &none);
        for (const Pt& q : k.points) {
            ik::IkPoint i;
            i.x = q.x;
            i.y = q.y;
            // The rows hold only starts and corners, so anything that is not a start can be taken
            // as a corner.
            i.type = q.kind == Start ? ik::IkPoint::Start : ik::IkPoint::Corner;
            p.points.push_back(i);
        }
        ts::Shape shape;
        ASSERT_EQ(p.convert(shape), 1);
        EXPECT_EQ(shape.contours.front().open, k.open) << k.points.size();
        EXPECT_EQ(shape.contours.front().nodes.size(), k.nodes) << k.points.size();
    }
    // A last node half a unit from the first leaves the contour open.
    Fresh f;
    ik::IkarusParser p(&f.font(), &f.style(), nullptr);
    // Scaled by 0.5, the last point (1, 0) lies at (0.5, 0). That is near the start but not on it,
    // so all four nodes stay.
    p.scale = 0.5;
    for (const Pt& q : std::vector<Pt>{{0, 0, Start}, {100, 0, Corner}, {100, 100, Corner}, {1, 0, Corner}}) {
        ik::IkPoint i;
        i.x = q.x;
        i.y = q.y;
        i.type = q.kind == Start ? ik::IkPoint::Start : ik::IkPoint::Corner;
        p.points.push_back(i);
    }
    ts::Shape shape;
    ASSERT_EQ(p.convert(shape), 1);
    EXPECT_TRUE(shape.contours.front().open);
    EXPECT_EQ(shape.contours.front().nodes.size(), 4u);
}

namespace {

// One table with the irregularities a reader must cope with: text before the marker, both kinds of
// line end, comment lines, an empty line, spaces and a tab around the columns. The rows 201, 101,
// 301 and 999 count. The row with number 0 is dropped, and 102 comes after the end marker.
const char* const kTable = "Some notes\r\n"
                           "STARTTABLE of URW numbers\r\n"
                           "C a comment before the header\r\n"
                           "\r\n"
                           "URWNum;  PSName;\tUNINum\n"
                           "201; Adieresis; x00C4\n"
                           "C 1; comma; x002C\n"
                           "101;A;x0041\n"
                           "301; ; x0000\n"
                           "999; notthere; x1234\n"
                           "0; zero; x0030\n"
                           "endtable\n"
                           "102; B; x0042\n";

// Returns the rows even if the table was refused, so that a test can also check that none were
// left behind. `ok` is optional and receives the reader's result.
std::vector<ik::IkarusCharacter> tableOf(const std::string& text, bool* ok = nullptr)
{
    std::istringstream in(text);
    std::vector<ik::IkarusCharacter> t;
    const bool read = ik::Parser::readIKCharTable(&in, t);
    if (ok)
        *ok = read;
    return t;
}

} // namespace

TEST(Ikarus, CharacterTablesAreReadBetweenTheirMarkers)
{
    bool ok = false;
    const std::vector<ik::IkarusCharacter> t = tableOf(kTable, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].number, 201);
    EXPECT_EQ(t[0].unicode, 0xC4);
    EXPECT_EQ(t[0].name, "Adieresis");
    EXPECT_EQ(t[1].number, 101);
    EXPECT_EQ(t[1].name, "A");
    EXPECT_EQ(t[2].number, 301);
    // The name column holds just spaces, which are trimmed to an empty name. The row is kept all
    // the same.
    EXPECT_EQ(t[2].name, "");
    EXPECT_EQ(t[2].unicode, 0);
    EXPECT_EQ(t[3].number, 999);

    // Columns in another order, names in other case.
    const std::vector<ik::IkarusCharacter> u = tableOf("starttable\nuninum;psname;urwnum\nx20AC;Euro;515\n");
    // The header line decides which column is which, and here the number comes last.
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].number, 515);
    EXPECT_EQ(u[0].unicode, 0x20AC);
    EXPECT_EQ(u[0].name, "Euro");
}

// The texts fail for different reasons: nothing at all, no start marker, a marker with its last
// letter missing, no header after the comments, no column called URWNum, and a space in front of
// that name at the start of the header line.
TEST(Ikarus, CharacterTablesWithoutMarkerOrNumberColumnAreRefused)
{
    const char* const refused[] = {
        "",
        "URWNum;PSName;UNINum\n201;Adieresis;x00C4\n",
        "Starttabl\nURWNum;PSName\n",
        "Starttable\nC only comments\n",
        "Starttable\nNumber;PSName;UNINum\n201;Adieresis;x00C4\n",
        "Starttable\n URWNum;PSName\n201;Adieresis\n",
    };
    for (const char* text : refused) {
        // Starts as true, so that only a false written by the reader passes the test.
        bool ok = true;
        EXPECT_TRUE(tableOf(text, &ok).empty()) << text;
        EXPECT_FALSE(ok) << text;
    }
    std::vector<ik::IkarusCharacter> t;
    EXPECT_FALSE(ik::Parser::readIKCharTable(nullptr, t));
}

// The row with number 999 has no glyph in this font and must have no effect on the others.
TEST(Ikarus, AppliedTablesRenameAndRecodeTheirGlyphs)
{
    std::vector<Character> chars(3);
    chars[0].number = 201;
    chars[1].number = 101;
    chars[2].number = 301;
    Fresh f;
    ASSERT_TRUE(read(IkFile().build(Header(), chars), f));
    // Gives the glyph a code first, as otherwise an empty list at the end would prove nothing.
    glyphAt(f.font(), 2)->setUnicode(0x61);
    ik::Parser::applyIKCharTable(tableOf(kTable), &f.font());
    EXPECT_EQ(glyphAt(f.font(), 0)->name, "Adieresis");
    EXPECT_EQ(glyphAt(f.font(), 0)->unicodes, std::vector<unsigned>{0xC4});
    EXPECT_EQ(glyphAt(f.font(), 1)->name, "A");
    EXPECT_EQ(glyphAt(f.font(), 1)->unicodes, std::vector<unsigned>{0x41});
    // An empty name keeps the glyph's; Unicode 0 empties its list.
    EXPECT_EQ(glyphAt(f.font(), 2)->name, "ik301");
    EXPECT_TRUE(glyphAt(f.font(), 2)->unicodes.empty());
    // The glyph must be found under its new name, so a change of the name alone, without the
    // font's lookup knowing it, is not enough.
    EXPECT_EQ(f.font().findName("Adieresis"), glyphAt(f.font(), 0));
    // A missing font must simply be ignored.
    ik::Parser::applyIKCharTable(tableOf(kTable), nullptr);
}

TEST(Ikarus, DefaultTableFollowsTheUrwNumbering)
{
    // The name table is global and shared by the tests in this program, so it is loaded only if
    // that has not happened yet. It has to be filled before the default table is read.
    if (ts::Nametable::T.empty()) {
        std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
        ASSERT_TRUE(ts::Nametable::T.load(nam));
    }
    std::vector<ik::IkarusCharacter> t;
    ASSERT_TRUE(ik::Parser::readIKDefaultTable(t));
    // Returns a pointer into `t`, or null when the number is missing. It stays valid because the
    // table is not changed any more.
    auto find = [&](unsigned n) -> const ik::IkarusCharacter* {
        for (const auto& c : t)
            if (c.number == n)
                return &c;
        return nullptr;
    };
    // Samples from several number ranges: capitals from 101, accented capitals from 201, small
    // letters from 301, figures from 501 and signs from 601. 510 is the zero, after the nine other
    // figures.
    const struct {
        unsigned number;
        const char* name;
        unsigned unicode;
    } rows[] = {{101, "A", 0x41},        {126, "Z", 0x5A},          {201, "Adieresis", 0xC4}, {301, "a", 0x61},
                {208, "Aring", 0xC5},     {501, "one", 0x31},      {510, "zero", 0x30},      {515, "Euro", 0x20AC},
                {601, "period", 0x2E},    {933, "Eng", 0x14A},     {1016, "bullet", 0x2022}};
    for (const auto& r : rows) {
        const ik::IkarusCharacter* c = find(r.number);
        ASSERT_NE(c, nullptr) << r.number;
        EXPECT_EQ(c->name, r.name);
        EXPECT_EQ(c->unicode, r.unicode) << r.name;
    }
}

TEST(Ikarus, TheDispatcherOpensIkFilesWithTheirCharacterTable)
{
    // Must be a writable array, because `mkdtemp` replaces the six X with the name it has chosen.
    char tmpl[] = "/tmp/ik_XXXXXX";
    const std::string dir = std::string(::mkdtemp(tmpl)) + "/";
    std::vector<Character> chars(2);
    chars[0].number = 201;
    chars[0].contours = {square(0, 0, 100, 100)};
    chars[1].number = 101;
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before a parser opens them. Only font.ik has a table with the same base name beside it.
    std::ofstream(dir + "font.ik", std::ios::binary) << IkFile().build(Header(), chars);
    std::ofstream(dir + "other.ik", std::ios::binary) << IkFile().build(Header(), chars);
    std::ofstream(dir + "font.cha", std::ios::binary) << kTable;
    std::ofstream(dir + "shared.cha", std::ios::binary) << "Starttable\nURWNum;PSName\n101;Alpha\n";
    Header bad;
    // Month 14 makes the reader throw its exception 2003 for the date.
    bad.month = 14;
    std::ofstream(dir + "bad.ik", std::ios::binary) << IkFile().build(bad, chars);

    ts::Options o;
    {
        io::Parser parser;
        parser.setFileName(dir + "font.ik");
        // Both tables are available here. Glyph 101 becomes "A" from font.cha and not "Alpha" from
        // shared.cha, so the font's own table comes first.
        parser.setIkChaFileName(dir + "shared.cha");
        ASSERT_TRUE(parser.go(&o, true));
        ASSERT_EQ(parser.packages.size(), 1u);
        const ts::Font* font = parser.packages[0]->font;
        ASSERT_EQ(font->glyphs.size(), 2u);
        EXPECT_EQ(glyphAt(*font, 0)->name, "Adieresis");
        EXPECT_EQ(glyphAt(*font, 0)->unicodes, std::vector<unsigned>{0xC4});
        EXPECT_EQ(glyphAt(*font, 1)->name, "A");
        parser.done();
    }
    {
        // Without its own table the request's is used.
        io::Parser parser;
        parser.setFileName(dir + "other.ik");
        parser.setIkChaFileName(dir + "shared.cha");
        ASSERT_TRUE(parser.go(&o, true));
        ASSERT_EQ(parser.packages.size(), 1u);
        // The shared table has no row for 201, so this glyph keeps the name made from its number.
        EXPECT_EQ(glyphAt(*parser.packages[0]->font, 0)->name, "ik201");
        EXPECT_EQ(glyphAt(*parser.packages[0]->font, 1)->name, "Alpha");
        parser.done();
    }
    {
        io::Parser parser;
        parser.setFileName(dir + "bad.ik");
        std::ostringstream log;
        // The log is caught only around the call, and the old buffer is back before the first
        // check can leave the block.
        std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
        const bool ok = parser.go(&o, true);
        ts::eLog.rdbuf(old);
        // The dispatcher turns the reader's exception into a false result and a line in the log,
        // and it keeps no package for the file.
        EXPECT_FALSE(ok);
        EXPECT_TRUE(parser.packages.empty());
        EXPECT_NE(log.str().find("Error while opening Ikarus font: 2003"), std::string::npos) << log.str();
        parser.done();
    }
    ts::removedirectoryrecursively(dir);
}
