// MVAR: the deltas of each master of a fontmake-built font compared with what fontTools works out,
// and small hand-made tables for the record layout, repeated tags and truncation.
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Mvar.h"
#include "tests/tessaron/sfnt/sfnt_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

using namespace sfnttest;

namespace {

std::string tool() { return std::string(ORVANTA_SOURCE_DIR) + "/tools/mvar_fixture.py"; }

// Made once per build directory; parallel test processes wait on one lock.
std::string mvarFont()
{
    const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/variation_fixtures";
    const std::string font = dir + "/mvar.ttf";
    if (std::system(("mkdir -p " + dir).c_str()) != 0)
        return std::string();
    // The lock has a file of its own because it must exist before the font does.
    const int lock = ::open((dir + "/.mvar.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock < 0)
        return std::string();
    ::flock(lock, LOCK_EX);
    // The check is made under the lock, so a process that had to wait finds the finished font and
    // skips the build. The exit code is ignored because the access check at the end decides. A
    // font already present is reused even after the script changes, so it must be deleted to be
    // rebuilt.
    if (::access(font.c_str(), R_OK) != 0)
        (void)std::system((std::string(ORVANTA_PYTHON) + " " + tool() + " build " + dir + " >/dev/null 2>&1").c_str());
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ::access(font.c_str(), R_OK) == 0 ? font : std::string();
}

// The stream is declared before the file because members are initialised in that order and the
// file is given the stream's address. The stream must also live as long as tables are read from
// it.
struct Opened {
    std::istringstream is;
    ot::FontFile file;
    explicit Opened(const std::string& data) : is(data), file(&is) { file.loadTableDirectory(); }
    ot::tMvar* mvar() { return dynamic_cast<ot::tMvar*>(file.getTable(ot::Tag("MVAR"), true)); }
};

// One axis, one region peaking at +1; one delta row per item.
ot::ItemVariationStore oneAxisStore(const std::vector<int32_t>& itemDeltas)
{
    ot::ItemVariationStore st;
    st.axisCount = 1;
    ot::VariationRegion r;
    // The three numbers are start, peak and end, so the influence grows evenly from 0 at the
    // default to 1 at the end of the axis; at 0.5 half of each delta applies.
    r.axes.push_back({0, 1, 1});
    st.regions.push_back(r);
    ot::ItemVariationData d;
    // With a single region each row is one number wide, so a record's inner index picks its delta
    // straight from the flat list.
    d.regionIndexes = {0};
    d.deltas = itemDeltas;
    d.itemCount = uint32_t(itemDeltas.size());
    st.data.push_back(d);
    return st;
}

struct Rec {
    const char* tag;
    uint16_t outer, inner;
};

std::string mvarTable(const std::vector<Rec>& recs, size_t recordSize, const ot::ItemVariationStore& st)
{
    std::string t;
    be16(t, 1);
    be16(t, 0);
    be16(t, 0);
    be16(t, uint16_t(recordSize));
    be16(t, uint16_t(recs.size()));
    // The header is six 16-bit fields, 12 bytes, and the store follows the records directly: four
    // records of 12 bytes put it at 12 + 48 = 60. Without records the offset is 0 and no store is
    // written.
    be16(t, recs.empty() ? 0 : uint16_t(12 + recs.size() * recordSize));
    for (const Rec& r : recs) {
        const size_t start = t.size();
        t.append(r.tag, 4);
        be16(t, r.outer);
        be16(t, r.inner);
        // A record's own content is 8 bytes. A larger size is padded with filler, so a reader that
        // stepped by 8 would take filler for a tag.
        t.resize(start + recordSize, '\x77');
    }
    if (!recs.empty()) {
        std::ostringstream out;
        ot::Stream s(&out);
        st.put(&s);
        t += out.str();
    }
    return t;
}

std::string text(const std::map<ot::Tag, double>& m)
{
    // The map yields the tags in sorted order, so the expected strings list hasc before xhgt
    // whatever the order of the records. Each item starts with a space, and an empty map gives an
    // empty string.
    std::ostringstream s;
    for (const auto& kv : m)
        s << " " << kv.first.text() << "=" << kv.second;
    return s.str();
}

ts::Axes oneAxisWithMasters(const std::vector<double>& normalised)
{
    ts::Axes axes;
    axes.axes.emplace_back("wght");
    for (size_t i = 0; i < normalised.size(); ++i) {
        axes.masters.emplace_back("m" + std::to_string(i), i + 1, ts::DesignPosition{normalised[i]});
        // The normalised position is set directly, so the deltas do not depend on any mapping from
        // design coordinates.
        axes.masters.back().normalizedPosition = {normalised[i]};
    }
    return axes;
}

} // namespace

TEST(MetricsVariations, FontmakeMastersAsFontToolsWorksThemOut)
{
    const std::string font = mvarFont();
    ASSERT_FALSE(font.empty()) << "fontmake could not build the fixture";
    const std::string expected = runPython("import subprocess,sys\n"
                                           "sys.stdout.write(subprocess.run([sys.executable, '" + tool() +
                                           "', 'dump', '" + font + "'], capture_output=True, text=True,"
                                           " check=True).stdout)\n");
    ASSERT_FALSE(expected.empty());
    Opened o(readFile(font));
    ot::tMvar* mvar = o.mvar();
    ASSERT_NE(mvar, nullptr);
    ASSERT_EQ(mvar->state, ot::Table::StateLoaded);
    std::istringstream lines(expected);
    std::vector<double> locations;
    std::string line;
    std::ostringstream want;
    while (std::getline(lines, line)) {
        std::istringstream l(line);
        std::string word;
        double n = 0;
        // A line holds a word, a location and then tag=value items. The word is dropped and the
        // rest is written in the form that text() produces, so both sides can be compared as whole
        // strings.
        l >> word >> n;
        locations.push_back(n);
        want << n;
        std::string kv;
        while (l >> kv)
            want << " " << kv;
        want << "\n";
    }
    ASSERT_EQ(locations.size(), 3u);
    const ts::Axes axes = oneAxisWithMasters(locations);
    mvar->prepareDeltaValues(axes);
    ASSERT_EQ(mvar->masterDeltas.size(), 3u);
    EXPECT_EQ(mvar->masterDeltas[1], nullptr) << "the default master moves no metric";
    std::ostringstream got;
    for (size_t i = 0; i < locations.size(); ++i)
        got << locations[i] << (mvar->masterDeltas[i] ? text(*mvar->masterDeltas[i]) : std::string()) << "\n";
    EXPECT_EQ(got.str(), want.str());
    // The comparison above would also pass if neither side had any deltas, so one known value is
    // required.
    EXPECT_NE(got.str().find("xhgt=40"), std::string::npos) << "fontmake's table should vary the x-height";
}

TEST(MetricsVariations, NoRecordsLoadsWithNoDeltas)
{
    Opened o(makeSfnt({{"head", headTable()}, {"MVAR", mvarTable({}, 8, ot::ItemVariationStore())}}));
    ot::tMvar* mvar = o.mvar();
    ASSERT_NE(mvar, nullptr);
    EXPECT_EQ(mvar->state, ot::Table::StateLoaded);
    mvar->prepareDeltaValues(oneAxisWithMasters({-1, 0, 1}));
    // The list still has one entry for each master, null where nothing moves, so it can be indexed
    // by master.
    ASSERT_EQ(mvar->masterDeltas.size(), 3u);
    for (const auto& m : mvar->masterDeltas)
        EXPECT_EQ(m, nullptr);
}

TEST(MetricsVariations, RecordsAtTheirSizeLaterTagWinsAndAxisCountMustMatch)
{
    // Records wider than the published eight bytes are stepped over by their size; the second
    // "xhgt" record replaces the first, a zero delta is left out.
    const ot::ItemVariationStore st = oneAxisStore({10, 0, 25, -7});
    Opened o(makeSfnt({{"head", headTable()},
                       {"MVAR", mvarTable({{"xhgt", 0, 0}, {"cpht", 0, 1}, {"xhgt", 0, 2}, {"hasc", 0, 3}}, 12, st)}}));
    ot::tMvar* mvar = o.mvar();
    ASSERT_NE(mvar, nullptr);
    ASSERT_EQ(mvar->state, ot::Table::StateLoaded);
    ASSERT_EQ(mvar->valueRecords.size(), 4u);
    std::map<ot::Tag, double> d;
    mvar->getDeltaValues({1.0}, d);
    EXPECT_EQ(text(d), " hasc=-7 xhgt=25");
    // Halves round away from zero: 25 × 0.5 = 12.5 gives 13 and -7 × 0.5 = -3.5 gives -4.
    mvar->getDeltaValues({0.5}, d);
    EXPECT_EQ(text(d), " hasc=-4 xhgt=13");
    // Two coordinates do not match the store's single axis. The map still holds the values of the
    // previous call, so it has to be emptied as well.
    mvar->getDeltaValues({1.0, 0.0}, d);
    EXPECT_TRUE(d.empty());
    mvar->prepareDeltaValues(oneAxisWithMasters({0, 1}));
    ASSERT_EQ(mvar->masterDeltas.size(), 2u);
    EXPECT_EQ(mvar->masterDeltas[0], nullptr);
    ASSERT_NE(mvar->masterDeltas[1], nullptr);
    EXPECT_EQ(text(*mvar->masterDeltas[1]), " hasc=-7 xhgt=25");
    mvar->done();
    EXPECT_TRUE(mvar->masterDeltas.empty());

    // This table was never read from a file, and filling its store by hand is not enough to make
    // it give deltas.
    ot::tMvar unloaded;
    unloaded.store = st;
    unloaded.valueRecords = mvar->valueRecords;
    unloaded.getDeltaValues({1.0}, d);
    EXPECT_TRUE(d.empty());
}

TEST(MetricsVariations, TruncatedOrHostileTablesFail)
{
    const std::string good = mvarTable({{"xhgt", 0, 0}, {"cpht", 0, 1}}, 8, oneAxisStore({10, 20}));
    // Every cut inside the records or the store runs into the table's end; the bytes after it in
    // the file (another table) must not be read in their place.
    for (size_t cut = 10; cut < good.size(); ++cut) {
        Opened o(makeSfnt({{"head", headTable()}, {"MVAR", good.substr(0, cut)}, {"zzzz", std::string(256, '\x01')}}));
        ot::Table* t = o.file.findTable(ot::Tag("MVAR")) != o.file.tables.end() ? *o.file.findTable(ot::Tag("MVAR"))
                                                                                 : nullptr;
        ASSERT_NE(t, nullptr);
        // The table's get is called directly, so that its failure reaches codeOf with its code.
        EXPECT_EQ(codeOf([&] { t->get(nullptr); }), 2) << "cut at " << cut;
    }
    // Code 1 stands for a header that contradicts itself, such as records of 6 bytes where 8 are
    // needed, and code 2 for running past the table's end: 200 records of 8 bytes would need 1600
    // bytes.
    struct Case {
        const char* what;
        size_t at;
        uint16_t value;
        int code;
    } cases[] = {
        {"record size below the record", 6, 6, 1},
        {"no store behind records", 10, 0, 1},
        {"store offset past the end", 10, 0xFFF0, 2},
        {"record count past the end", 8, 200, 2},
    };
    for (const Case& c : cases) {
        std::string t = good;
        // The field is overwritten high byte first, as the table stores its numbers big-endian.
        t[c.at] = char(c.value >> 8);
        t[c.at + 1] = char(c.value);
        Opened o(makeSfnt({{"head", headTable()}, {"MVAR", t}, {"zzzz", std::string(256, '\x01')}}));
        ot::Table* mv = *o.file.findTable(ot::Tag("MVAR"));
        EXPECT_EQ(codeOf([&] { mv->get(nullptr); }), c.code) << c.what;
    }
    ot::tMvar orphan;
    // A table that belongs to no file has nothing to read from, which has a code of its own.
    EXPECT_EQ(codeOf([&] { orphan.get(nullptr); }), 3);
}

TEST(MetricsVariations, PutWritesNothing)
{
    Opened o(makeSfnt({{"head", headTable()}, {"MVAR", mvarTable({{"xhgt", 0, 0}}, 8, oneAxisStore({10}))}}));
    ot::tMvar* mvar = o.mvar();
    ASSERT_NE(mvar, nullptr);
    std::ostringstream out;
    ot::Stream s(&out);
    mvar->put(&s);
    EXPECT_TRUE(out.str().empty());
    // The state advances although no bytes were written, so code that follows the states sees the
    // table as handled.
    EXPECT_EQ(mvar->state, ot::Table::StateWritten);
    mvar->recalc();
    EXPECT_EQ(mvar->state, ot::Table::StateRecalculated);
}
