// head dates and flags, and the glyf record details: flag runs, component flags, boxes, instructions.
#include "sfnt_test_util.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/sfnt/ByteReader.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Loca.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sfnttest;

TEST(Head, DatesFlagsAndTheAdjustmentPlace)
{
    std::string h = headTable();
    // Dates are 64-bit counts of seconds since the start of 1904, written here as two 32-bit
    // halves. The 2024 value is 43830 days * 86400 and still fits the lower half.
    put32(h, 20, 0);
    put32(h, 24, 0);              // created: 1904-01-01
    put32(h, 28, 0);
    put32(h, 32, 3786912000u);    // modified: 2024-01-01 00:00:00 UTC
    h[16] = char(0xC0);
    h[17] = char(0x4F);           // flags 0xC04F
    h[44] = char(0x01);
    h[45] = char(0x81);           // macStyle 0x0181
    put32(h, 8, 1234);            // checkSumAdjustment
    std::istringstream is(h);
    ot::Stream in(&is);
    ot::tHead head;
    // Set by hand because no table directory was read; 54 bytes is the full size of a head table.
    head.length = 54;
    head.get(&in);
    // std::tm counts years from 1900 and months from 0, so 1904 reads as 4, January as 0 and 2024
    // as 124.
    EXPECT_EQ(head.created.tm_year, 4);
    EXPECT_EQ(head.created.tm_mon, 0);
    EXPECT_EQ(head.created.tm_mday, 1);
    EXPECT_EQ(head.modified.tm_year, 124);
    EXPECT_EQ(head.checkSumAdjustment, 1234u);

    std::istringstream none;
    ot::FontFile f(&none);
    head.file = &f;
    std::ostringstream os;
    // Four bytes in front separate file positions from table positions: the adjustment field at
    // offset 8 of the table must be recorded as 4 + 8 = 12.
    os << "pad!";
    ot::Stream out(&os);
    head.put(&out);
    std::string w = os.str().substr(4);
    EXPECT_EQ(f.adjustmentPos, 12u);
    // The 1234 read earlier is not written back. The field goes out as zero, since the adjustment
    // can be worked out only after the rest of the file is summed.
    EXPECT_EQ(get32(w, 8), 0u);
    EXPECT_EQ(get32(w, 20), 0u);
    EXPECT_EQ(get32(w, 24), 0u);
    EXPECT_EQ(get32(w, 32), 3786912000u);
    // Of 0xC04F only bits 0 to 3 survive; bits 6, 14 and 15 are dropped.
    EXPECT_EQ(get16(w, 16), 0x000F);
    // Bits 7 and 8 of 0x0181 are dropped and bit 0 stays.
    EXPECT_EQ(get16(w, 44), 0x0001);

    // Copied first, because recalc must leave the creation date alone while it moves the
    // modification date to a later year than 2024.
    std::tm created = head.created;
    head.recalc();
    EXPECT_EQ(ot::tHead::toMacTime(head.created), ot::tHead::toMacTime(created));
    EXPECT_GT(head.modified.tm_year, 124);

    std::string bad = headTable(0x00010001);
    std::istringstream bi(bad);
    ot::Stream bs(&bi);
    ot::tHead b;
    EXPECT_EQ(codeOf([&] { b.get(&bs); }), 8);
}

namespace {

// A font file with head, maxp and loca, and a glyf table holding the given glyphs.
struct GlyfFile {
    // Declared before file, whose constructor takes its address, since members are initialised in
    // the order of declaration.
    std::istringstream none;
    ot::FontFile file{&none};
    ot::tGlyf* glyf;
    GlyfFile()
    {
        // Recalculating and writing glyf also fills in maxp and loca, so these tables have to
        // exist beforehand.
        file.addTable(ot::Tag("head"));
        file.addTable(ot::Tag("maxp"));
        file.addTable(ot::Tag("loca"));
        glyf = dynamic_cast<ot::tGlyf*>(file.addTable(ot::Tag("glyf")));
    }
    ts::Glyph* add(std::string const& name)
    {
        auto* g = new ts::Glyph;
        g->name = name;
        ts::TrueTypeData* tt = g->ttDataCreate();
        tt->state = ts::TrueTypeData::sValid;
        // The position in this list is the glyph index, so the order of add calls decides which
        // number a component refers to.
        glyf->glyphs.push_back(g);
        return g;
    }
    // The record of glyph i after recalc and put.
    std::string record(size_t i)
    {
        glyf->recalc();
        std::ostringstream os;
        ot::Stream out(&os);
        glyf->put(&out);
        auto* loca = dynamic_cast<ot::tLoca*>(file.getTable(ot::Tag("loca"), false));
        // The stream holds nothing but the glyf table, so loca offsets can be used on it directly.
        // The length includes the padding of the record.
        return os.str().substr(loca->locations[i].offset, loca->locations[i].length);
    }
};

// Appends one contour of n on-curve points along y = 0, dx apart. The end point is an index into
// all points so far, so further calls add further contours. With no points at all, size() - 1
// would wrap to 65535, so the first call needs n of at least 1.
void line(ts::TrueTypeData* tt, int n, int dx)
{
    for (int i = 0; i < n; ++i) {
        ts::TrueTypePoint p;
        p.x = int16_t(i * dx);
        p.y = 0;
        p.flags = ts::TrueTypePoint::onCurve;
        tt->points.push_back(p);
    }
    tt->endpoint.push_back(uint16_t(tt->points.size() - 1));
}

} // namespace

TEST(GlyfRecords, FlagRunsAreCutAfter255Repeats)
{
    GlyfFile f;
    ts::TrueTypeData* tt = f.add("a")->ttData();
    // With dx = 0 all 300 points coincide at the origin, so every flag is the same and no
    // coordinate bytes follow the flags.
    line(tt, 300, 0);
    std::string r = f.record(0);
    // header 10, one end point, instruction length 0, then the flags.
    size_t flags = 10 + 2 + 2;
    uint8_t const flag = 0x01 | 0x10 | 0x20 | 0x08;
    EXPECT_EQ(uint8_t(r[flags]), flag);
    // The first flag and its 255 repeats cover 256 points. The remaining 44 need a second flag
    // with 43 repeats.
    EXPECT_EQ(uint8_t(r[flags + 1]), 255);
    EXPECT_EQ(uint8_t(r[flags + 2]), flag);
    EXPECT_EQ(uint8_t(r[flags + 3]), 43);
    EXPECT_EQ(r.size(), (flags + 4 + 3) / 4 * 4);
    // In memory every point of the run but the last carries the repeat bit.
    EXPECT_TRUE(tt->points[298].flags & ts::TrueTypePoint::repeat);
    EXPECT_FALSE(tt->points[299].flags & ts::TrueTypePoint::repeat);
}

TEST(GlyfRecords, ComponentFlagsFollowTheTransform)
{
    // Each expected value has 0x0002 (arguments are offsets) and 0x1000 (offsets not scaled).
    // 0x0008 marks one common scale, 0x0040 separate x and y scales and 0x0080 a full two-by-two
    // matrix. An offset of 128 exceeds the signed byte maximum of 127, so it needs 0x0001 for
    // 16-bit arguments.
    struct Case {
        ts::Matrix m;
        uint16_t flags;
    } cases[] = {
        {ts::Matrix(-1, 0, 0, 1, 10, 0), 0x0002 | 0x1000 | 0x0040},
        {ts::Matrix(0, 1, -1, 0, 0, 0), 0x0002 | 0x1000 | 0x0080},
        {ts::Matrix(1, 0, 0, 1, 128, 0), 0x0002 | 0x1000 | 0x0001},
        {ts::Matrix(0.5, 0, 0, 0.5, 0, 0), 0x0002 | 0x1000 | 0x0008},
        {ts::Matrix(), 0x0002 | 0x1000},
    };
    for (auto const& c : cases) {
        GlyfFile f;
        line(f.add("base")->ttData(), 3, 100);
        ts::Glyph* comp = f.add("comp");
        comp->components.emplace_back("base", c.m);
        std::string r = f.record(1);
        EXPECT_EQ(int16_t(get16(r, 0)), -1);
        // The component starts after the 10-byte glyph header, with its flags first and the glyph
        // index two bytes later.
        EXPECT_EQ(get16(r, 10), c.flags) << c.m.xScale << ' ' << c.m.xyScale << ' ' << c.m.xOffset;
        EXPECT_EQ(get16(r, 12), 0); // glyph index of "base"
    }
}

TEST(GlyfRecords, DegenerateLastComponentIsLeftOut)
{
    GlyfFile f;
    line(f.add("base")->ttData(), 3, 100);
    ts::Glyph* comp = f.add("comp");
    comp->components.emplace_back("base", ts::Matrix());
    comp->components.emplace_back("base", ts::Matrix(0, 0, 0, 0, 5, 5));
    std::string r = f.record(1);
    EXPECT_EQ(get16(r, 10), 0x0002 | 0x1000); // no "more components"
    // Header 10, flags 2, index 2 and two one-byte offsets make 16, which needs no padding.
    EXPECT_EQ(r.size(), 16u);
}

TEST(GlyfRecords, MirroredComponentGivesItsFullExtent)
{
    GlyfFile f;
    ts::TrueTypeData* base = f.add("base")->ttData();
    line(base, 3, 100);
    // The box is set by hand and its y range differs from the points, which all lie at y = 0, so
    // the result shows that recalc works from the component's stored box.
    base->xMin = 0;
    base->xMax = 200;
    base->yMin = -10;
    base->yMax = 50;
    ts::Glyph* comp = f.add("comp");
    comp->components.emplace_back("base", ts::Matrix(-1, 0, 0, 1, 300, 0));
    f.glyf->recalc();
    ts::TrueTypeData* tt = comp->ttData();
    // x becomes 300 - x, so 0 maps to 300 and 200 maps to 100: mirroring swaps the ends, and
    // minimum and maximum must be taken anew.
    EXPECT_EQ(tt->xMin, 100);
    EXPECT_EQ(tt->xMax, 300);
    EXPECT_EQ(tt->yMin, -10);
    EXPECT_EQ(tt->yMax, 50);
    auto* maxp = dynamic_cast<ot::tMaxp*>(f.file.getTable(ot::Tag("maxp"), false));
    EXPECT_EQ(maxp->maxComponentDepth, 1);
    EXPECT_EQ(maxp->maxCompositePoints, 3);
    EXPECT_EQ(maxp->numGlyphs, 2);
}

TEST(GlyfRecords, UnknownComponentNameFails)
{
    GlyfFile f;
    f.add("comp")->components.emplace_back("missing", ts::Matrix());
    EXPECT_EQ(codeOf([&] { f.record(0); }), 23);
}

TEST(GlyfRecords, EmptyGlyphHasAZeroLengthRecord)
{
    GlyfFile f;
    f.add("space");
    line(f.add("a")->ttData(), 2, 10);
    EXPECT_EQ(f.record(0), "");
    auto* loca = dynamic_cast<ot::tLoca*>(f.file.getTable(ot::Tag("loca"), false));
    // loca has one entry more than there are glyphs, so that the last record's end is known too.
    ASSERT_EQ(loca->locations.size(), 3u);
    EXPECT_TRUE(loca->shortOffsets);
}
