// fvar and avar read into the design space: a fontmake-built variable font compared with what
// fontTools reads, and small hand-made tables for the header-driven layout and the failures.
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/Fvar.h"
#include "tests/tessaron/sfnt/sfnt_test_util.h"
#include "tests/tessaron/variation/variation_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace sfnttest;
using namespace variationtest;

namespace {

// Opens a font held in memory. The file reads through a pointer to the stream, so the stream must
// be declared first and live as long. fvar() gives null if the table obtained is not an ot::tFvar.
struct Opened {
    std::istringstream is;
    ot::FontFile file;
    explicit Opened(const std::string& data) : is(data), file(&is) { file.loadTableDirectory(); }
    ot::tFvar* fvar() { return dynamic_cast<ot::tFvar*>(file.getTable(ot::Tag("fvar"), true)); }
};

// Appends one axis record of exactly size bytes. The fields take 20 bytes; a larger size is filled
// up with 0x5A, so a reader that steps by 20 meets wrong values, and a smaller size cuts fields
// off. Coordinates are 16.16 fixed point: 400 becomes 400 * 65536 = 0x01900000. The cast goes
// through int32_t because converting a negative double straight to an unsigned type is undefined.
void axisRecord(std::string& t, const char* tag, double lo, double def, double hi, uint16_t flags, uint16_t nameID,
                size_t size)
{
    const size_t start = t.size();
    t.append(tag, 4);
    be32(t, uint32_t(int32_t(lo * 65536)));
    be32(t, uint32_t(int32_t(def * 65536)));
    be32(t, uint32_t(int32_t(hi * 65536)));
    be16(t, flags);
    be16(t, nameID);
    t.resize(start + size, '\x5A');
}

struct AxisSpec {
    const char* tag;
    double lo, def, hi;
};

// Builds a whole fvar table: eight 16-bit header fields, which is why the axis array starts at
// offset 16, then the axes, then the instances. The sizes are stored as given, even when too small
// for the data, so that the failure tests can build broken tables.
std::string fvarTable(const std::vector<AxisSpec>& axes, size_t axisSize, size_t instanceSize,
                      const std::vector<std::vector<double>>& instances)
{
    std::string t;
    be16(t, 1);
    be16(t, 0);
    be16(t, 16);
    be16(t, 2);
    be16(t, uint16_t(axes.size()));
    be16(t, uint16_t(axisSize));
    be16(t, uint16_t(instances.size()));
    be16(t, uint16_t(instanceSize));
    for (const AxisSpec& a : axes)
        axisRecord(t, a.tag, a.lo, a.def, a.hi, 0, 256, axisSize);
    for (const auto& i : instances) {
        const size_t start = t.size();
        be16(t, 300);
        be16(t, 0);
        for (double v : i)
            be32(t, uint32_t(int32_t(v * 65536)));
        // Pads or cuts the record to the stated size. One coordinate needs 4 + 4 = 8 bytes, so a
        // size of 6 loses half of it.
        t.resize(start + instanceSize, '\x33');
    }
    return t;
}

// Builds an avar table with one segment map for each entry of maps, which may be fewer than the
// axes in fvar. Values are 2.14 fixed point: 0.25 becomes 4096 and 1 becomes 16384.
std::string avarTable(const std::vector<std::vector<std::pair<double, double>>>& maps)
{
    std::string t;
    be16(t, 1);
    be16(t, 0);
    be16(t, 0);
    be16(t, uint16_t(maps.size()));
    for (const auto& m : maps) {
        be16(t, uint16_t(m.size()));
        for (const auto& p : m) {
            be16(t, uint16_t(int16_t(p.first * 16384)));
            be16(t, uint16_t(int16_t(p.second * 16384)));
        }
    }
    return t;
}

} // namespace

TEST(AxisVariations, FontmakeFontAsFontToolsReadsIt)
{
    const std::string font = variableFont();
    ASSERT_FALSE(font.empty()) << "fontmake could not build the fixture";
    int status = -1;
    const std::string dump = run(std::string(ORVANTA_PYTHON) + " " + fixtures() + " dump " + font, status);
    ASSERT_EQ(status, 0) << dump;
    Opened o(bytesOf(font));
    ot::tFvar* fvar = o.fvar();
    ASSERT_NE(fvar, nullptr);
    const ts::Axes& axes = fvar->axes;
    EXPECT_EQ(axes.elidedFallbackName, "Regular");
    std::ostringstream ours;
    ours.precision(17);
    for (const ts::Axis& a : axes.axes)
        ours << "axis " << a.type << ' ' << std::showpoint << a.minValue << ' ' << a.defaultValue << ' ' << a.maxValue
             << std::noshowpoint << ' ' << int(a.hidden) << ' ' << a.name << "\n";
    std::istringstream theirs(dump);
    std::string line;
    size_t axisLines = 0, instanceLines = 0, avarLines = 0;
    // Each line of the dump starts with its kind. Axes, instances and avar maps are counted
    // separately, and each count is the index into our own list, so the order must match as well
    // as the values.
    while (std::getline(theirs, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        if (kind == "axis") {
            std::string tag, name;
            double lo, def, hi;
            int flags;
            l >> tag >> lo >> def >> hi >> flags >> name;
            ASSERT_LT(axisLines, axes.axes.size());
            const ts::Axis& a = axes.axes[axisLines++];
            EXPECT_EQ(a.type, tag);
            EXPECT_DOUBLE_EQ(a.minValue, lo);
            EXPECT_DOUBLE_EQ(a.defaultValue, def);
            EXPECT_DOUBLE_EQ(a.maxValue, hi);
            // Bit 0 of the axis flags marks a hidden axis.
            EXPECT_EQ(a.hidden, (flags & 1) != 0);
            EXPECT_EQ(a.name, name);
        } else if (kind == "instance") {
            std::string name;
            l >> name;
            ASSERT_LT(instanceLines, axes.instances.size());
            const ts::Instance& i = axes.instances[instanceLines++];
            EXPECT_EQ(i.name, name);
            for (double c : i.position) {
                double v;
                l >> v;
                EXPECT_DOUBLE_EQ(c, v) << name;
            }
        } else if (kind == "avar") {
            std::string tag, pair;
            l >> tag;
            const ts::Axis& a = axes.axes[avarLines++];
            EXPECT_EQ(a.type, tag);
            // Every fontTools segment (from -> to) maps back: avarValue(to) is the design value of from.
            while (l >> pair) {
                // A pair reads from:to, both in normalised coordinates.
                const double from = std::stod(pair.substr(0, pair.find(':')));
                const double to = std::stod(pair.substr(pair.find(':') + 1));
                EXPECT_NEAR(a.avarValue(to), a.value(from), 1e-9) << tag << ' ' << pair;
            }
        }
    }
    // The loop checks only lines that are there; these counts catch a dump that lacks some.
    EXPECT_EQ(axisLines, 2u);
    EXPECT_EQ(instanceLines, axes.instances.size());
    EXPECT_EQ(avarLines, 2u);
    EXPECT_EQ(axes.axes[0].shortName, "wt");
    EXPECT_EQ(axes.axes[1].shortName, "wd");
    // A map that changes nothing needs just the pairs for -1, 0 and 1.
    EXPECT_GT(axes.axes[0].avarMap.size(), 3u) << "the weight axis has a real avar map";
}

TEST(AxisVariations, RecordsLocatedByTheHeaderSizes)
{
    // Axis records are 28 bytes instead of 20, and instance records are 18: 4 for the name id and
    // flags, 8 for two coordinates and 6 spare. Values come out right only if the reader steps by
    // the sizes in the header.
    const std::string fvar =
        fvarTable({{"wght", 100, 400, 900}, {"XOPQ", 5, 2000, 10}}, 28, 4 + 8 + 6, {{300, 7}, {900, 5}});
    Opened o(makeSfnt({{"head", headTable()}, {"fvar", fvar}}));
    ot::tFvar* t = o.fvar();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->axes.axes.size(), 2u);
    EXPECT_EQ(t->axes.axes[0].name, "Weight") << "no name table: the name comes from the tag";
    EXPECT_EQ(t->axes.axes[1].name, "Xopq");
    EXPECT_DOUBLE_EQ(t->axes.axes[1].defaultValue, 2000) << "a default outside the range stays as read";
    ASSERT_EQ(t->axes.instances.size(), 2u);
    EXPECT_EQ(t->axes.instances[1].position, (ts::DesignPosition{900, 5}));
    EXPECT_EQ(t->state, ot::Table::StateLoaded);

    // Tag names resolving alike get numbers.
    Opened twice(makeSfnt({{"head", headTable()}, {"fvar", fvarTable({{"wght", 1, 2, 3}, {"wght", 1, 2, 3},
                                                                       {"wght", 1, 2, 3}}, 20, 16, {})}}));
    ASSERT_NE(twice.fvar(), nullptr);
    EXPECT_EQ(twice.fvar()->axes.axes[1].name, "Weight1");
    EXPECT_EQ(twice.fvar()->axes.axes[2].name, "Weight2");
}

TEST(AxisVariations, BrokenRecordsFailTheTable)
{
    struct Case { const char* what; std::string bytes; };
    // The last two cases cut valid tables short. With one axis and one instance the table has 16 +
    // 20 + 8 = 44 bytes, so 30 ends inside the axis record, and 9 ends inside the 16-byte header.
    const Case cases[] = {
        {"axis record below 20 bytes", fvarTable({{"wght", 1, 2, 3}}, 16, 8, {})},
        {"instance record below its coordinates", fvarTable({{"wght", 1, 2, 3}}, 20, 6, {{2}})},
        {"records past the table", fvarTable({{"wght", 1, 2, 3}}, 20, 8, {{2}}).substr(0, 30)},
        {"truncated header", fvarTable({{"wght", 1, 2, 3}}, 20, 8, {}).substr(0, 9)},
    };
    for (const Case& c : cases) {
        Opened o(makeSfnt({{"head", headTable()}, {"fvar", c.bytes}}));
        std::ostringstream log;
        // The log is caught so that expected errors stay out of the test output. The old buffer
        // must be put back before log goes out of scope, or eLog would write to a destroyed
        // buffer.
        std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
        EXPECT_NE(codeOf([&] { o.fvar(); }), -1) << c.what;
        ts::eLog.rdbuf(old);
    }
}

TEST(AxisVariations, AvarMapsAndItsFailures)
{
    const std::string fvar = fvarTable({{"wght", 100, 400, 900}, {"wdth", 50, 100, 200}}, 20, 12, {});
    {
        // Keyed by the mapped coordinate; a repeated one keeps its last pair; an empty map still applies.
        Opened o(makeSfnt({{"head", headTable()}, {"fvar", fvar},
                           {"avar", avarTable({{{-1, -1}, {0, 0}, {0.5, 0.25}, {0.75, 0.25}, {1, 1}}, {}})}}));
        ot::tFvar* t = o.fvar();
        ASSERT_NE(t, nullptr);
        const ts::Axis& w = t->axes.axes[0];
        // Each pair holds the mapped coordinate and the design value of the original one. On an
        // axis of 100, 400, 900, the input 0.5 means 650 and 0.75 means 400 + 0.75 * 500 = 775.
        // Both map to 0.25, and the later 775 wins.
        EXPECT_EQ(w.avarMap, (std::vector<ts::ValuePair>{{-1, 100}, {0, 400}, {0.25, 775}, {1, 900}}));
        EXPECT_EQ(t->axes.axes[1].avarMap.size(), 3u);
    }
    {
        // One map for two axes: avar is rejected with code 9, while fvar still loads and the
        // weight axis keeps a map of three pairs.
        Opened o(makeSfnt({{"head", headTable()}, {"fvar", fvar}, {"avar", avarTable({{{0.5, 0.25}}})}}));
        std::ostringstream log;
        std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
        ot::tFvar* t = o.fvar();
        ts::eLog.rdbuf(old);
        ASSERT_NE(t, nullptr) << "a broken avar does not fail fvar";
        EXPECT_NE(log.str().find("Failed to read 'avar' table (9)"), std::string::npos) << log.str();
        EXPECT_EQ(t->axes.axes[0].avarMap.size(), 3u);
    }
    {
        // The cut at 12 bytes leaves the 8-byte header, the pair count and the first half of the
        // first pair, so reading runs out of data and gives code 2.
        Opened o(makeSfnt({{"head", headTable()}, {"fvar", fvar}, {"avar", avarTable({{{0.5, 0.25}}, {}}).substr(0, 12)}}));
        std::ostringstream log;
        std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
        ot::tFvar* t = o.fvar();
        ts::eLog.rdbuf(old);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(log.str().find("Failed to read 'avar' table (2)"), std::string::npos) << log.str();
    }
    // Called directly with null, get() must fail with code 3.
    ot::tAvar alone;
    EXPECT_EQ(codeOf([&] { alone.get(nullptr); }), 3);
}
