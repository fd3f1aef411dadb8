// Value records, device tables and anchors: packing, formats, comparison and feature text.
#include "layout_test_support.h"

#include "tessaron/opentype/GPosValue.h"
#include "tessaron/support/FileSystem.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

std::vector<uint16_t> writeDevice(const otl::DeviceTable& d)
{
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    d.dumpBin(&s);
    return words(buf.str());
}

// The words are first size, last size, format, then the packed deltas. The table is returned even
// when reading fails, so a caller that cares passes ok.
otl::DeviceTable readDevice(const std::vector<uint16_t>& w, bool* ok = nullptr)
{
    std::stringstream in(bytesOf(w), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    otl::DeviceTable d;
    const bool r = d.getBin(&s, 0);
    if (ok)
        *ok = r;
    return d;
}

// Deltas are cut to a signed byte, so the records given here must stay within -128 to 127.
otl::DeviceTable device(std::initializer_list<std::pair<int, int>> records)
{
    otl::DeviceTable d;
    for (const auto& r : records)
        d.records.push_back({uint16_t(r.first), int8_t(r.second)});
    return d;
}

std::string fea(const otl::GPosValue& v)
{
    std::ostringstream o;
    v.dumpFea(o);
    return o.str();
}

} // namespace

TEST(DeviceTable, PackingInAllThreeFormats)
{
    // Format 1 packs 2-bit signed fields from the high end: 0x1B is 00 01 10 11, that is 0, 1, -2
    // and -1 for sizes 9 to 12.
    const otl::DeviceTable r = readDevice({9, 12, 1, 0x1B00});
    EXPECT_FALSE(r != device({{9, 0}, {10, 1}, {11, -2}, {12, -1}}));
    // Size 13 has no record and is written as a zero field: 01 00 11 00 gives 0x4C. The next line
    // shows that the writer puts the records in size order itself.
    EXPECT_EQ(writeDevice(device({{12, 1}, {14, -1}})), (std::vector<uint16_t>{12, 14, 1, 0x4C00}));
    EXPECT_EQ(writeDevice(device({{14, -1}, {12, 1}})), (std::vector<uint16_t>{12, 14, 1, 0x4C00}));
    // The narrowest format that holds all deltas is chosen: 2 bits reach from -2 to 1, so 3 needs
    // format 2, and 4 bits reach from -8 to 7, so 8 and -9 need format 3.
    EXPECT_EQ(writeDevice(device({{1, 3}, {2, -1}}))[2], 2);
    EXPECT_EQ(writeDevice(device({{1, 8}}))[2], 3);
    EXPECT_EQ(writeDevice(device({{1, -9}}))[2], 3);
    // Round trips of every width, the last word padded with zero fields.
    for (const otl::DeviceTable& d : {device({{8, -2}, {9, 1}, {10, 0}}), device({{20, -8}, {21, 7}, {25, 3}}),
                                      device({{30, -127}, {31, 127}, {32, 100}})}) {
        // Gaps such as sizes 22 to 24 are written as zeros and may come back as records, so the
        // second trip is compared with the first, and the source records are then looked up by
        // size.
        EXPECT_FALSE(readDevice(writeDevice(d)) != readDevice(writeDevice(readDevice(writeDevice(d)))));
        const otl::DeviceTable back = readDevice(writeDevice(d));
        for (const otl::DeviceTableRecord& rec : d.records) {
            auto it = std::find_if(back.records.begin(), back.records.end(),
                                   [&](const otl::DeviceTableRecord& b) { return b.size == rec.size; });
            ASSERT_NE(it, back.records.end());
            EXPECT_EQ(it->delta, rec.delta);
        }
    }
    // A first size above the last is an empty range and reads successfully with no records,
    // whereas the unknown format 4 below makes reading fail.
    bool ok = true;
    EXPECT_TRUE(readDevice({12, 9, 2}, &ok).records.empty());
    EXPECT_TRUE(ok);
    readDevice({1, 2, 4, 0}, &ok);
    EXPECT_FALSE(ok);
    // With format 0x8000 the first two words are the outer and inner variation index, not sizes,
    // and they are written back unchanged.
    const otl::DeviceTable v = readDevice({1, 5, 0x8000}, &ok);
    EXPECT_TRUE(ok && v.variationIndex && v.outerIndex == 1 && v.innerIndex == 5 && v.records.empty());
    EXPECT_EQ(writeDevice(v), (std::vector<uint16_t>{1, 5, 0x8000}));
}

TEST(GPosValue, FormatsTextAndOrder)
{
    otl::GPosValue adv;
    adv.xAdvance = -50;
    EXPECT_EQ(adv.makeBinFormat(), 0x0004);
    EXPECT_EQ(fea(adv), "-50");
    otl::GPosValue both = adv;
    // A lone xAdvance is written as one number; any other nonzero field calls for the four-number
    // form, placements before advances.
    both.xPlacement = 10;
    EXPECT_EQ(fea(both), "<10 0 -50 0>");
    EXPECT_EQ(fea(otl::GPosValue()), "0");
    // The device adds format bit 0x0040 and makes the value non-empty, but the short text form
    // does not show it.
    otl::GPosValue devOnly;
    devOnly.xAdvanceDevice = new otl::DeviceTable(device({{12, 1}}));
    EXPECT_EQ(fea(devOnly), "0");
    EXPECT_EQ(devOnly.makeBinFormat(), 0x0040);
    EXPECT_FALSE(devOnly.empty());
    otl::GPosValue ya;
    ya.yAdvance = 20;
    EXPECT_EQ(fea(ya), "<0 0 0 20>");
    std::ostringstream all;
    adv.dumpFeaAll(all);
    EXPECT_EQ(all.str(), "<0 0 -50 0 >");

    otl::GPosValue a, b, c, d;
    a.xAdvance = -50;
    b.xAdvance = -40;
    // xPlacement is compared first, so 5 against 0 decides and the three 100s in d have no say.
    c.xPlacement = 5;
    d.yPlacement = d.xAdvance = d.yAdvance = 100;
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(c > d);
    // Devices do not order, but they make values unequal.
    otl::GPosValue e = a;
    e.xAdvanceDevice = new otl::DeviceTable(device({{9, 1}}));
    EXPECT_FALSE(a < e || e < a);
    EXPECT_FALSE(a == e);
    otl::GPosValue f = e;
    EXPECT_TRUE(f == e);
    // Changing the copy's device must not reach e: assignment and copying duplicate the table, and
    // assigning a value without a device clears the pointer.
    f.xAdvanceDevice->records[0].delta = 2;
    EXPECT_FALSE(f == e);
    f = a;
    EXPECT_EQ(f.xAdvanceDevice, nullptr);
}

TEST(GPosValue, TwoPassWritingAndReading)
{
    otl::GPosValue v;
    v.xAdvance = -7;
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    otl::DeviceTablesOffsets offsets;
    // The stale 99 shows that the value pass resets the offset when there is no device. Format
    // 0x0044 still reserves the offset word, so the record is -7 and 0, and the device pass adds
    // nothing.
    offsets.xAdvance = 99;
    v.dumpBinV(&s, 0, 0x0044, offsets);
    EXPECT_EQ(offsets.xAdvance, 0u);
    v.dumpBinD(&s, 0, 0x0044, offsets);
    EXPECT_EQ(words(buf.str()), (std::vector<uint16_t>{uint16_t(-7), 0}));

    // Every field, with a device table behind the record.
    otl::GPosValue w;
    w.xPlacement = 1;
    w.yPlacement = -2;
    w.xAdvance = 3;
    w.yAdvance = -4;
    w.yPlacementDevice = new otl::DeviceTable(device({{10, -1}, {11, 1}}));
    w.ids[1] = 0x1234;
    const uint16_t format = w.makeBinFormat();
    // 0x000F stands for the four numbers, 0x0020 for the yPlacement device and 0x0200 for ids[1].
    EXPECT_EQ(format, 0x020F | 0x0020);
    std::stringstream buf2(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s2(&buf2);
    otl::DeviceTablesOffsets o2;
    w.dumpBinV(&s2, 0, format, o2);
    w.dumpBinD(&s2, 0, format, o2);
    otl::GPosValue back;
    back.getBin(&s2, 0, 0, format);
    EXPECT_TRUE(back == w);
    // Six fields of two bytes make 12: reading ends right behind the record, although the device
    // table further on was read too, so the next record can follow.
    EXPECT_EQ(s2.tellg(), 12);
}

TEST(AnchorTable, FormatsAndText)
{
    auto roundTrip = [](const otl::AnchorTable& a) {
        std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream s(&buf);
        a.dumpBin(&s);
        otl::AnchorTable b;
        b.getBin(&s, 0);
        return std::make_pair(words(buf.str()), b);
    };
    otl::AnchorTable a;
    a.x = 250;
    a.y = -20;
    EXPECT_EQ(roundTrip(a).first[0], 1);
    std::ostringstream t1;
    a.dumpFea(t1);
    EXPECT_EQ(t1.str(), "<anchor 250 -20>");
    a.xDevice = new otl::DeviceTable(device({{12, 1}}));
    a.yDevice = new otl::DeviceTable(device({{13, -1}}));
    auto r3 = roundTrip(a);
    EXPECT_EQ(r3.first[0], 3);
    EXPECT_TRUE(r3.second == a);
    std::ostringstream t3;
    a.dumpFea(t3);
    EXPECT_EQ(t3.str(), "<anchor 250 -20  >");
    // A contour point takes precedence over the devices: format 2 has no room for them, so four
    // words are written and both devices are left out of the binary form.
    a.contourPoint = 4;
    auto r2 = roundTrip(a);
    EXPECT_EQ(r2.first, (std::vector<uint16_t>{2, 250, uint16_t(-20), 4}));
    std::ostringstream t2;
    a.dumpFea(t2);
    EXPECT_EQ(t2.str(), "<anchor 250 -20 contourpoint 4  >");

    std::ostringstream log;
    // The shared log must get its own buffer back before the local one is destroyed, so no ASSERT
    // may stand between here and the restore.
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    std::stringstream in(bytesOf({5, 1, 1}), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    otl::AnchorTable bad;
    // The 9 shows that an unknown format clears the anchor instead of leaving old coordinates in
    // it.
    bad.x = 9;
    bad.getBin(&s, 0);
    ts::eLog.rdbuf(old);
    EXPECT_EQ(bad.x, 0);
    EXPECT_EQ(log.str(), "Layout parsing warning 0006: anchor table format = 5\n");

    otl::MarkClassAnchors m;
    // A null entry is valid in the list: it survives copying and is written as an anchor NULL.
    m.push_back(nullptr);
    m.push_back(new otl::AnchorTable(a));
    otl::MarkClassAnchors copy(m);
    EXPECT_EQ(copy[0], nullptr);
    EXPECT_TRUE(*copy[1] == a);
    std::ostringstream mt;
    copy.dumpFeaClass(mt, 0, "top");
    EXPECT_EQ(mt.str(), "<anchor NULL> mark @top");
}
