// STAT read into, and written from, the design space: a variable font made by fontmake with a STAT
// built by fontTools, compared with what fontTools reads and written back for fontTools and OTS;
// small hand-made tables for the reading rules, the failures and the writing rules.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Stat.h"
#include "tests/tessaron/sfnt/sfnt_test_util.h"
#include "tests/tessaron/variation/variation_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace sfnttest;
using namespace variationtest;

namespace {

// Member order matters: members are built in declaration order, so the stream holds the bytes
// before the font file takes a pointer to it. The bytes stay in memory for as long as the struct
// lives, whatever happens to the file they came from. The table getters return null when the table
// is of another type.
struct Opened {
    std::istringstream is;
    ot::FontFile file;
    explicit Opened(const std::string& data) : is(data), file(&is) { file.loadTableDirectory(); }
    ot::tFvar* fvar() { return dynamic_cast<ot::tFvar*>(file.getTable(ot::Tag("fvar"), true)); }
    ot::tStat* stat() { return dynamic_cast<ot::tStat*>(file.getTable(ot::Tag("STAT"), false)); }
    ot::tName* name() { return dynamic_cast<ot::tName*>(file.getTable(ot::Tag("name"), true)); }
    // Loads STAT into the record, as the glyph-variations reader does.
    void readStat(ts::Axes& axes)
    {
        // The ASSERT leaves only this method, not the test that called it, so a missing table
        // shows as a failure here and the caller goes on with an unfilled record. setDataForGet
        // must come before get, which fails with code 3 when it has no record.
        ot::tStat* s = stat();
        ASSERT_NE(s, nullptr);
        s->setDataForGet(&axes);
        s->get(nullptr);
    }
};

// Windows English records, UTF-16BE.
std::string nameTable(const std::vector<std::pair<uint16_t, std::string>>& names)
{
    std::string t, strings;
    be16(t, 0);
    be16(t, uint16_t(names.size()));
    // String storage starts after the 6-byte header and one 12-byte record per name: two names
    // give 6 + 24 = 30. Each record's own offset counts from there, so with "Weight" first (12
    // bytes) the second name has offset 12.
    be16(t, uint16_t(6 + 12 * names.size()));
    for (const auto& n : names) {
        be16(t, 3);
        be16(t, 1);
        be16(t, 0x409);
        be16(t, n.first);
        be16(t, uint16_t(n.second.size() * 2));
        be16(t, uint16_t(strings.size()));
        for (char c : n.second) {
            // A zero high byte makes UTF-16BE of plain ASCII only, so the test names must stay
            // within ASCII.
            strings.push_back('\0');
            strings.push_back(c);
        }
    }
    return t + strings;
}

// 16.16 fixed point, rounded to the nearest step: 400 gives 0x01900000. The cast goes through
// int32_t because converting a negative double straight to an unsigned type is undefined; this way
// it becomes two's complement.
uint32_t fixed(double v) { return uint32_t(int32_t(std::lround(v * 65536))); }

struct Value {
    uint16_t format;
    uint16_t axisIndex; // axis count for format 4
    uint16_t flags;
    uint16_t nameID;
    std::vector<double> numbers; // value [min max | linked]; format 4: index, value pairs
};

// Builds a STAT table in the order header, axis records, value offsets, values, with nothing
// between them, so tests can compute byte positions. Each axis is a tag and its ordering; nameIDs
// runs parallel to axes and needs at least as many entries. No field is checked, which lets tests
// pass bad formats and axis indexes.
std::string statTable(uint16_t minor, uint16_t elided, const std::vector<std::pair<const char*, uint16_t>>& axes,
                      const std::vector<uint16_t>& nameIDs, const std::vector<Value>& values)
{
    std::string t;
    be16(t, 1);
    be16(t, minor);
    be16(t, 8);
    be16(t, uint16_t(axes.size()));
    // Minor version 0 has no elided fallback ID, so its header is two bytes shorter and the elided
    // argument is ignored.
    const uint32_t axesAt = minor ? 20 : 18;
    be32(t, axesAt);
    be16(t, uint16_t(values.size()));
    // The value offsets follow the 8-byte axis records directly: with minor version 1 and two axes
    // they start at 20 + 16 = 36. The offset is written even when there are no values.
    be32(t, uint32_t(axesAt + 8 * axes.size()));
    if (minor)
        be16(t, elided);
    for (size_t i = 0; i < axes.size(); ++i) {
        t.append(axes[i].first, 4);
        be16(t, nameIDs[i]);
        be16(t, axes[i].second);
    }
    const size_t arrayAt = t.size();
    // Room for the offsets is reserved first and filled in as each value's place becomes known.
    // They count from the start of this array, not of the table: with three values the first
    // offset is 6.
    t.append(2 * values.size(), '\0');
    for (size_t i = 0; i < values.size(); ++i) {
        const uint16_t off = uint16_t(t.size() - arrayAt);
        t[arrayAt + 2 * i] = char(off >> 8);
        t[arrayAt + 2 * i + 1] = char(off);
        const Value& v = values[i];
        be16(t, v.format);
        be16(t, v.axisIndex);
        be16(t, v.flags);
        be16(t, v.nameID);
        for (size_t k = 0; k < v.numbers.size(); ++k) {
            // From format 4 on, even entries are 16-bit axis indexes and odd ones fixed-point
            // values, so {0, 700, 1, 75} takes 12 bytes. Lower formats write every number as fixed
            // point.
            if (v.format >= 4 && k % 2 == 0)
                be16(t, uint16_t(v.numbers[k]));
            else
                be32(t, fixed(v.numbers[k]));
        }
    }
    return t;
}

// The record STAT is read into, with weight at index 0 and width at index 1. Axes are matched by
// name, so the spelling here matters, and the fallback name is set so that a test can tell whether
// reading replaced it.
ts::Axes twoAxes()
{
    ts::Axes a;
    a.axes.emplace_back("Weight", "wt", "wght", 100, 900);
    a.axes.emplace_back("Width", "wd", "wdth", 50, 100);
    a.elidedFallbackName = "Regular";
    return a;
}

// "width" is in lower case on purpose, to be matched with the record's "Width". "Slant" names an
// axis that the two-axis record does not have.
const std::vector<std::pair<uint16_t, std::string>> kNames = {
    {256, "Weight"}, {257, "width"}, {258, "Thin"}, {259, "Regular"}, {260, "Bold"},
    {261, "Condensed"}, {262, "Bold Condensed"}, {263, "Fallback"}, {264, "Slant"}};

// The same font, its STAT built by fontTools with every value format.
const char* kAddStat = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.otlLib.builder import buildStatTable
f = TTFont(sys.argv[1])
buildStatTable(f, [
    dict(tag="wght", name="Weight", ordering=1, values=[
        dict(value=400, name="Regular", flags=2, linkedValue=700),
        dict(value=100, name="Thin"),
        dict(nominalValue=700, rangeMinValue=600, rangeMaxValue=900, name="Bold")]),
    dict(tag="wdth", name="Width", ordering=0, values=[
        dict(value=75, name="Condensed"), dict(value=100, name="Normal", flags=2)])],
    locations=[dict(name="Bold Condensed", location=dict(wght=700, wdth=75))],
    elidedFallbackName="Regular")
f.save(sys.argv[2])
)";

// Every axis value as fontTools reads it; with a third argument that file's bytes become the
// STAT table first, and the font is saved to the fourth.
const char* kDumpStat = R"(
import sys
from fontTools.ttLib import TTFont, newTable
f = TTFont(sys.argv[1])
if len(sys.argv) > 2:
    t = newTable("STAT")
    t.decompile(open(sys.argv[2], "rb").read(), f)
    f["STAT"] = t
    f.save(sys.argv[3])
    f = TTFont(sys.argv[3])
s = f["STAT"].table
name = f["name"]
print("header", s.Version, name.getDebugName(s.ElidedFallbackNameID))
for a in s.DesignAxisRecord.Axis:
    print("axis", a.AxisTag, name.getDebugName(a.AxisNameID), a.AxisOrdering)
for v in s.AxisValueArray.AxisValue:
    n = name.getDebugName(v.ValueNameID)
    if v.Format == 4:
        print("multi", v.Flags, n.replace(" ", "_"), " ".join("%d:%r" % (r.AxisIndex, r.Value) for r in v.AxisValueRecord))
        continue
    lo = hi = linked = v.Value if v.Format != 2 else v.NominalValue
    if v.Format == 2:
        lo, hi = v.RangeMinValue, v.RangeMaxValue
    if v.Format == 3:
        linked = v.LinkedValue
    print("value", v.Format, v.AxisIndex, v.Flags, n, repr(lo if v.Format != 2 else v.NominalValue), repr(lo), repr(hi), repr(linked))
)";

} // namespace

TEST(StyleAttributes, FontToolsStatReadAndWrittenBack)
{
    const std::string plain = variableFont();
    ASSERT_FALSE(plain.empty()) << "fontmake could not build the fixture";
    // The process ID keeps test processes that run at the same time from overwriting each other's
    // font.
    const std::string font = std::string(ORVANTA_BINARY_DIR) + "/variation_fixtures/stat_" +
                             std::to_string(::getpid()) + ".ttf";
    runPython(kAddStat, plain + " " + font);
    const std::string theirs = runPython(kDumpStat, font);
    // The comparison loop below passes over multi-axis lines, so their presence is checked here.
    ASSERT_NE(theirs.find("multi"), std::string::npos) << theirs;

    Opened o(bytesOf(font));
    ot::tFvar* fvar = o.fvar();
    ASSERT_NE(fvar, nullptr);
    // Reading fills a copy, so the record inside the fvar table keeps its own state.
    ts::Axes axes = fvar->axes;
    o.readStat(axes);
    EXPECT_EQ(o.stat()->state, ot::Table::StateLoaded);
    EXPECT_EQ(axes.axisOrder, (std::vector<int32_t>{1, 0})) << "width comes first by its ordering";
    EXPECT_EQ(axes.elidedFallbackName, "Regular");

    // Every single-axis value fontTools sees is an instance of its axis with the same fields.
    std::istringstream lines(theirs);
    std::string line;
    size_t single = 0;
    while (std::getline(lines, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        if (kind == "value") {
            int format, index, flags;
            std::string name;
            double value, lo, hi, linked;
            // The fields come in the order the dump script prints them. Splitting at blanks works
            // because the single-axis names are one word each.
            l >> format >> index >> flags >> name >> value >> lo >> hi >> linked;
            // The table's axis index can be used on the record because both list weight first and
            // width second.
            ASSERT_LT(size_t(index), axes.axes.size());
            const ts::Axis& a = axes.axes[size_t(index)];
            const int k = a.findInstance(value);
            ASSERT_GE(k, 0) << line;
            const ts::AxisInstance& i = a.instances[size_t(k)];
            EXPECT_EQ(i.name, name) << line;
            EXPECT_EQ(i.flags, uint32_t(flags)) << line;
            EXPECT_EQ(i.axisIndex, uint32_t(index)) << line;
            EXPECT_DOUBLE_EQ(i.rangeMin, lo) << line;
            EXPECT_DOUBLE_EQ(i.rangeMax, hi) << line;
            EXPECT_DOUBLE_EQ(i.linkedValue, linked) << line;
            ++single;
        }
    }
    // Three weights and two widths; the count also keeps the loop from passing when the dump has
    // no value lines.
    EXPECT_EQ(single, 5u);
    ASSERT_EQ(axes.axes[0].instances.size(), 4u) << "three weights and the multi-axis value";
    // A multi-axis value is kept under the weight axis with the value 0, so it sorts ahead of Thin
    // at 100. Its real coordinates are in axisValues.
    const ts::AxisInstance& multi = axes.axes[0].instances[0];
    EXPECT_EQ(multi.name, "Bold Condensed");
    EXPECT_EQ(multi.value, 0.0);
    ASSERT_EQ(multi.axisValues.size(), 2u);
    EXPECT_DOUBLE_EQ(multi.axisValues[0].value, 700);
    EXPECT_DOUBLE_EQ(multi.axisValues[1].value, 75);
    EXPECT_EQ(axes.axes[0].instances[1].name, "Thin") << "sorted by value";

    // Written back: fontTools reads every value in format 2 with the same name, value and range,
    // and OTS accepts the font.
    ts::Axes out = axes;
    // The multi-axis value is written as a single-axis value of weight 0.
    ot::tStat writer;
    writer.file = &o.file;
    // This has to come before put, which fails without a record. It also looks up or makes the
    // name IDs and stores them in the instances of the record it is given.
    writer.setDataForPut(&out, o.name());
    std::ostringstream bytes;
    ot::Stream st(&bytes);
    writer.put(&st);
    EXPECT_EQ(writer.state, ot::Table::StateWritten);
    const std::string statFile = tempFile(bytes.str());
    const std::string saved = font + ".written.ttf";
    // The script replaces only the STAT table, so the names it prints are looked up in the name
    // table already in the font. An ID newly made by the writer would not be found there.
    const std::string back = runPython(kDumpStat, font + " " + statFile + " " + saved);
    std::ostringstream expected;
    // 65537 is 0x00010001, version 1.1. The axes are written with orderings 0 and 1, not the 1 and
    // 0 of the table that was read, as reading puts that order into axisOrder instead.
    expected << "header 65537 Regular\naxis wght Weight 0\naxis wdth Width 1\n";
    for (size_t a = 0; a < out.axes.size(); ++a)
        for (const ts::AxisInstance& i : out.axes[a].instances) {
            std::ostringstream num;
            num.precision(17);
            num << i.value << ' ' << i.rangeMin << ' ' << i.rangeMax;
            std::string v = num.str(), fixedText;
            // fontTools prints floats with repr: 400.0, not 400.
            std::istringstream parts(v);
            for (double d; parts >> d;) {
                std::ostringstream r;
                // The stream's default six digits are enough for the fixture's values: 700 becomes
                // "700" and then "700.0". A value needing more digits would not match repr.
                r << d;
                std::string s = r.str();
                if (s.find('.') == std::string::npos)
                    s += ".0";
                fixedText += (fixedText.empty() ? "" : " ") + s;
            }
            std::ostringstream r0;
            r0 << i.value;
            std::string nominal = r0.str();
            if (nominal.find('.') == std::string::npos)
                nominal += ".0";
            // Regular gives "value 2 0 2 Regular 400.0 400.0 400.0 400.0": its link to 700 is
            // gone, since format 2 has no field for it.
            expected << "value 2 " << a << ' ' << i.flags << ' ' << i.name << ' ' << fixedText << ' ' << nominal
                     << "\n";
        }
    // The dump prints nominal value, range and (for format 2) the nominal value again as linked.
    std::string expectedText = expected.str();
    expectSameLines(back, expectedText, "written STAT");
    int status = -1;
    const std::string ots = run("ots-sanitize " + saved + " " + saved + ".ots", status);
    EXPECT_EQ(status, 0) << ots;
    std::remove(statFile.c_str());
    std::remove(font.c_str());
    std::remove(saved.c_str());
    std::remove((saved + ".ots").c_str());
}

TEST(StyleAttributes, ReadingRules)
{
    // The values are out of order to show the sorting: Bold is first here and last in the result.
    // Thin has to stand before 100.0004, because the earlier of two close values is the one kept.
    const std::vector<Value> values = {
        {1, 0, 0, 260, {700}},
        {3, 0, 2, 259, {400, 700}},
        {2, 0, 0, 258, {100, 50, 150}},
        {1, 0, 0, 264, {100.0004}},           // within 0.001 of Thin: dropped
        {1, 5, 0, 258, {1}},                  // axis index past the records: dropped
        {4, 2, 0, 262, {0, 700, 1, 75}},
        {1, 1, 0, 261, {75}},
        {7, 0, 0, 263, {}},                   // format 7 read as format 4: weight 0, beside the other
    };
    // Version 1.0: no elided fallback ID, the earlier name stays.
    const std::string names = nameTable(kNames);
    {
        Opened o(makeSfnt({{"head", headTable()}, {"name", names},
                           {"STAT", statTable(0, 0, {{"wght", 3}, {"wdth", 1}, {"slnt", 0}}, {256, 257, 264}, values)}}));
        ts::Axes axes = twoAxes();
        axes.axes[0].instances.resize(1); // emptied by the record that matches
        o.readStat(axes);
        EXPECT_EQ(axes.elidedFallbackName, "Regular");
        const ts::Axis& w = axes.axes[0];
        ASSERT_EQ(w.instances.size(), 4u);
        EXPECT_EQ(w.instances[0].name, "Bold Condensed");
        EXPECT_EQ(w.instances[0].axisValues.size(), 2u);
        // The second pair has axis index 1 in the table but 0 here, the index of the weight axis
        // that holds the instance.
        EXPECT_EQ(w.instances[0].axisValues[1].axisIndex, 0) << "pairs take their axis's index";
        EXPECT_EQ(w.instances[1].name, "Thin");
        EXPECT_DOUBLE_EQ(w.instances[1].rangeMin, 50);
        EXPECT_DOUBLE_EQ(w.instances[1].rangeMax, 150);
        // Without a link in the table the linked value equals the value itself; likewise, without
        // a range both ends equal the value, as for Regular below.
        EXPECT_DOUBLE_EQ(w.instances[1].linkedValue, 100);
        EXPECT_EQ(w.instances[2].name, "Regular");
        EXPECT_EQ(w.instances[2].flags, 2u);
        EXPECT_DOUBLE_EQ(w.instances[2].linkedValue, 700);
        EXPECT_DOUBLE_EQ(w.instances[2].rangeMin, 400);
        EXPECT_EQ(w.instances[3].name, "Bold");
        const ts::Axis& d = axes.axes[1];
        ASSERT_EQ(d.instances.size(), 1u) << "the axis name matches without case";
        EXPECT_EQ(d.instances[0].name, "Condensed");
        EXPECT_EQ(d.instances[0].axisIndex, 1u);
        // The orderings 3 and 1 put width before weight. The slant axis has the lowest ordering,
        // but it matches nothing in the record and gets no entry.
        EXPECT_EQ(axes.axisOrder, (std::vector<int32_t>{1, 0}));
        // The ordering field does not take the table's 3 for weight; both fields equal the axis's
        // position in the record.
        EXPECT_EQ(w.ordering, 0u);
        EXPECT_EQ(d.ordering, 1u);
    }
    {
        // Version 1.1 reads the elided fallback name.
        Opened o(makeSfnt({{"head", headTable()}, {"name", names},
                           {"STAT", statTable(1, 263, {{"wght", 0}}, {256}, {})}}));
        ts::Axes axes = twoAxes();
        o.readStat(axes);
        EXPECT_EQ(axes.elidedFallbackName, "Fallback");
    }
    {
        ot::tStat s;
        EXPECT_EQ(codeOf([&] { s.get(nullptr); }), 3) << "no record";
    }
}

TEST(StyleAttributes, TruncatedOrHostileTablesFail)
{
    const std::string names = nameTable(kNames);
    // Layout of the sound table, on which the edits below rely: header 0 to 19, axis records 20 to
    // 35, value offsets 36 to 41, then values at 42, 62 and 82, 98 bytes in all.
    const std::string good =
        statTable(1, 259, {{"wght", 0}, {"wdth", 1}}, {256, 257},
                  {{2, 0, 0, 258, {100, 50, 150}}, {4, 2, 0, 262, {0, 700, 1, 75}}, {3, 1, 0, 261, {75, 100}}});
    std::string badAxisOffset = good;
    // So close to the 32-bit limit that adding the 16 bytes of axis records wraps to 0; a bounds
    // check done in 32 bits would let it through.
    put32(badAxisOffset, 8, 0xFFFFFFF0u);
    std::string badValueArray = good;
    put32(badValueArray, 14, 0x7FFFFFFFu);
    std::string badValueOffset = good;
    // The first value offset becomes 0xFFF0, which points to 36 + 65520 = 65556 in a table of 98
    // bytes.
    badValueOffset[36] = char(0xFF);
    badValueOffset[37] = char(0xF0);
    std::string manyPairs = good;
    // The format-4 value's count: its pairs run past the table.
    const size_t multiAt = 36 + (uint8_t(good[38]) << 8 | uint8_t(good[39]));
    // The high byte of the pair count turns 2 into 0x4002, or 16386 pairs of 6 bytes each.
    manyPairs[multiAt + 2] = char(0x40);
    std::string shortRecords = good;
    // The axis record size drops from 8 to 4, too small for tag, name ID and ordering. This has
    // its own code, 1, where reading past the end gives 2.
    shortRecords[4] = 0;
    shortRecords[5] = 4;
    struct Case { const char* what; std::string bytes; int code; };
    const Case cases[] = {
        {"truncated header", good.substr(0, 12), 2},
        {"axis records past the end", badAxisOffset, 2},
        {"value offsets past the end", badValueArray, 2},
        {"a value past the end", badValueOffset, 2},
        {"format-4 pairs past the end", manyPairs, 2},
        {"cut inside the last value", good.substr(0, good.size() - 3), 2},
        {"design axis records below their fields", shortRecords, 1},
    };
    for (const Case& c : cases) {
        Opened o(makeSfnt({{"head", headTable()}, {"name", names}, {"STAT", c.bytes}}));
        ts::Axes axes = twoAxes();
        EXPECT_EQ(codeOf([&] { o.readStat(axes); }), c.code) << c.what;
    }
    // The unchanged table must load, which shows that the failures above come from the edits.
    // Weight gets Thin and the multi-axis value; the third value belongs to width.
    Opened o(makeSfnt({{"head", headTable()}, {"name", names}, {"STAT", good}}));
    ts::Axes axes = twoAxes();
    o.readStat(axes);
    EXPECT_EQ(axes.axes[0].instances.size(), 2u);
}

TEST(StyleAttributes, WritingRules)
{
    // "Weight" exists only below 256: a new ID is made for it in both platforms.
    Opened o(makeSfnt({{"head", headTable()}, {"name", nameTable({{17, "Weight"}, {256, "Light"}, {300, "x"}})}}));
    ot::tName* names = o.name();
    ASSERT_NE(names, nullptr);
    ts::Axes axes = twoAxes();
    axes.elidedFallbackName.clear();
    ts::AxisInstance light;
    // init also sets the range, so rangeMax stays 300 when only rangeMin is changed; the bytes
    // checked at the end of the table show it.
    light.init(300);
    light.name = "Light";
    light.rangeMin = 250;
    light.linkedValue = 500; // not written
    axes.axes[0].instances.push_back(light);
    axes.axes[1].ordering = 4;
    ot::tStat s;
    s.file = &o.file;
    s.setDataForPut(&axes, names);
    // New IDs take the first free numbers from 256 up: 256 is in use, so 257 and 258 are given
    // out, although 300 is taken too. "Light" already has an ID in that range and keeps it.
    EXPECT_EQ(s.axisNameIDs["Weight"], 257);
    EXPECT_EQ(s.axisNameIDs["Width"], 258);
    EXPECT_EQ(axes.axes[0].instances[0].nameId, 256u);
    EXPECT_EQ(names->getName(1, 0, 0, 257)->text, "Weight");
    EXPECT_EQ(names->getName(3, 1, 0x409, 257)->text, "Weight");
    EXPECT_EQ(names->state, ot::Table::StateRecalculated);

    std::ostringstream bytes;
    bytes << "pad"; // offsets count from the table's first byte, not the stream's
    ot::Stream st(&bytes);
    s.put(&st);
    const std::string t = bytes.str().substr(3);
    // Header, two axis records of 8 bytes, one value offset, and one format-2 value of 20 bytes.
    ASSERT_EQ(t.size(), 20u + 16 + 2 + 20);
    EXPECT_EQ(get16(t, 2), 1);
    EXPECT_EQ(get16(t, 4), 8);
    EXPECT_EQ(get16(t, 6), 2);
    EXPECT_EQ(get32(t, 8), 20u);
    EXPECT_EQ(get16(t, 12), 1);
    EXPECT_EQ(get32(t, 14), 36u);
    EXPECT_EQ(get16(t, 18), 2) << "empty elided fallback name";
    EXPECT_EQ(t.substr(20, 4), "wght");
    EXPECT_EQ(get16(t, 24), 257);
    EXPECT_EQ(get16(t, 34), 4) << "ordering of the width axis";
    // The only value starts right after the one 2-byte offset, at 38. Its name ID is then at 44,
    // followed by nominal value, minimum and maximum.
    EXPECT_EQ(get16(t, 36), 2);
    EXPECT_EQ(get16(t, 38), 2) << "format";
    EXPECT_EQ(get16(t, 44), 256);
    EXPECT_EQ(get32(t, 46), 300u << 16);
    EXPECT_EQ(get32(t, 50), 250u << 16);
    EXPECT_EQ(get32(t, 54), 300u << 16);

    // No axes: no records, no values.
    ts::Axes none;
    ot::tStat empty;
    empty.file = &o.file;
    empty.setDataForPut(&none, names);
    std::ostringstream b2;
    ot::Stream st2(&b2);
    empty.put(&st2);
    const std::string e = b2.str();
    ASSERT_EQ(e.size(), 20u);
    // With no axes the record size is written as 0 too, not 8.
    EXPECT_EQ(get16(e, 4), 0);
    EXPECT_EQ(get16(e, 6), 0);
    EXPECT_EQ(get16(e, 12), 0);

    ot::tStat unset;
    unset.file = &o.file;
    EXPECT_EQ(codeOf([&] { unset.put(&st2); }), 3);
    EXPECT_EQ(codeOf([&] { unset.putTStatUsedNameIDsToTName(names); }), 3);
    Opened nameless(makeSfnt({{"head", headTable()}}));
    ot::tStat noName;
    noName.file = &nameless.file;
    // The writer now has a record, so put gets past the check that gives 3 and fails on the absent
    // name table instead.
    noName.setDataForGet(&axes);
    EXPECT_EQ(codeOf([&] { noName.put(&st2); }), 20);
}
