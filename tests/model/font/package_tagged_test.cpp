// Tags and programs of hinting items, and the name helpers of the font object.
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/font/ovtagged.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Checks the text form of integer programs, the splitting, joining and matching of tags, the
// narrowing of programs to the font's 16-bit types, and the rules for finding names. The Tagged
// and VariableNames tests work on plain values and need no font. The PackageNames fixture builds a
// package with four named glyphs for each of its tests and rebuilds the font's maps after adding
// them, before names are looked up. Most tests run a table of cases, with the input as the trace
// or message.
TEST(Tagged, ProgramText)
{
    ovTagged t;
    EXPECT_TRUE(t.programText().isEmpty());
    // Each number is written with a blank before it, so the text starts with one. Pairs follow the
    // ascending key order of QMap.
    t.program = {{12, 1}, {14, -1}};
    EXPECT_EQ(t.programText(), QStringLiteral(" 12 1 14 -1"));

    struct Case {
        const char* text;
        QMap<int, int> program;
    };
    // A repeated key keeps its last value, so "12 1 12 3" gives 12 = 3. Reading stops at the first
    // fault and does not pick up again: in "12 1.5 13 2" the first pair is already broken, so the
    // sound pair 13 2 is lost too, and a key without a value is dropped.
    const Case cases[] = {
        {" 12 1", {{12, 1}}},
        {"12 1 12 3", {{12, 3}}},
        {"\t8  2\n9 -4 ", {{8, 2}, {9, -4}}},
        // Broken texts keep the complete pairs before the fault.
        {"12 1 x 4 13 5", {{12, 1}}},
        {"12 1 13", {{12, 1}}},
        {"12 1.5 13 2", {}},
        {"\"12\" 1", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ovTagged item;
        // Old content that must vanish in every case, also when the new text is empty or broken at
        // once.
        item.program = {{99, 99}};
        item.setProgramText(QString::fromUtf8(c.text));
        EXPECT_EQ(item.program, c.program);
    }
}

TEST(Tagged, TagSets)
{
    QSet<QString> out;
    // The result tells whether at least one tag was found; a text made of separators alone gives
    // false and adds nothing.
    EXPECT_TRUE(ovTagged::tagsSet(QStringLiteral("a,b;c\td"), out));
    EXPECT_EQ(out, (QSet<QString>{"a", "b", "c", "d"}));
    QSet<QString> none;
    EXPECT_FALSE(ovTagged::tagsSet(QStringLiteral(" ,;\t"), none));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(ovTagged::tagsSet(QString(), none));

    ovTagged item;
    // The set has no fixed order, so the joined text is sorted to be the same each time.
    item.set_ts_tags({"b", "a"});
    EXPECT_EQ(item.tags, QStringLiteral("a,b"));
    EXPECT_EQ(ovTagged::tagsString({"x"}), QStringLiteral("x"));
    EXPECT_TRUE(ovTagged::tagsString({}).isEmpty());

    struct Case {
        const char* tags;
        QSet<QString> other;
        bool meets;
    };
    // An item without tags meets every set, and an empty set or "*" is met by every item.
    // Otherwise one common tag is needed. A text of separators only, such as " ; ", counts as
    // having no tags.
    const Case cases[] = {
        {"", {"c"}, true},      {"a,b", {"*"}, true},   {"a,b", {}, true},
        {"a,b", {"b"}, true},   {"a,b", {"c"}, false}, {" ; ", {"c"}, true},
    };
    for (const Case& c : cases) {
        ovTagged t;
        t.tags = QString::fromUtf8(c.tags);
        EXPECT_EQ(t.tagsInsersect(c.other), c.meets) << c.tags;
    }
}

TEST(Tagged, FontDataProgramsCutToSixteenBits)
{
    // The entry for key 1 must be gone afterwards: the expected size 2 covers just keys 12 and 5.
    // 70000 is cut to 70000 - 65536 = 4464, and key 65541 is cut to 5, where it collides with the
    // real key 5. Either value may win.
    std::map<unsigned short, short> out{{1, 1}};
    _toProgram({{12, 70000}, {65536 + 5, -3}, {5, 7}}, out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out.at(12), short(70000 & 0xFFFF));
    EXPECT_TRUE(out.at(5) == -3 || out.at(5) == 7) << "keys that cut to the same value overwrite";
    QMap<int, int> back{{1, 1}};
    // The way back also replaces the old content and keeps the limits of both types: the key is
    // unsigned up to 65535, the value signed down to -32768.
    _fromProgram({{65535, -32768}}, back);
    EXPECT_EQ(back, (QMap<int, int>{{65535, -32768}}));
}

class PackageNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovGlyph::initStaticData();
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        style->remove();
        font->remove();
        // Number 1 is taken for "a" but free for "b", so the cases can show that the search starts
        // at 1 and fills gaps.
        for (const char* n : {"a", "a.1", "b.2", "adieresis"}) {
            auto* g = new ts::Glyph(n);
            package->font->addGlyph(g);
        }
        package->font->rebuildMaps();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
    std::unique_ptr<ts::Package> package;
};

TEST_F(PackageNames, NewGlyphNamesAlwaysTakeASuffix)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // A numeric or empty suffix is dropped before counting, so "a.3" becomes base "a", finds "a.1"
    // taken and gives "a.2", while "b.2" falls back to the free "b.1". A suffix like "sc" belongs
    // to the base. Even the unused "c" gets a number.
    const Case cases[] = {{"c", "c.1"}, {"a", "a.2"}, {"a.3", "a.2"}, {"a.", "a.2"}, {"b.2", "b.1"}, {"a.sc", "a.sc.1"}};
    for (const Case& c : cases)
        EXPECT_EQ(ovPackage::_findNewName(package.get(), c.name), c.expected) << c.name;
    // Without a package there is nothing to compare with, and the name comes back unchanged.
    EXPECT_EQ(ovPackage::_findNewName(nullptr, "a"), "a");
}

TEST_F(PackageNames, ShortNames)
{
    struct Case {
        const char* name;
        QString expected;
    };
    // Only adieresis is replaced by its character, U+00E4, with the suffix carried over. Names of
    // digits, signs and the space stay words although they stand for characters as well, and
    // unknown or empty names pass through.
    const Case cases[] = {
        {"adieresis.sc", QString(QChar(0xE4)) + ".sc"},
        {"a", "a"},
        {"one", "one"},
        {"space", "space"},
        {"plus", "plus"},
        {"parenleft.case", "parenleft.case"},
        {"nonexistentname", "nonexistentname"},
        {".notdef", ".notdef"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovPackage::getShortName(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST_F(PackageNames, PresenceTablesAndWeightOrder)
{
    ovPackage font(package.get());
    EXPECT_TRUE(font.hasName(QStringLiteral("a.1"), false));
    EXPECT_FALSE(font.hasName(QStringLiteral("c"), false));
    EXPECT_FALSE(ovPackage().hasName(QStringLiteral("a"), false));

    EXPECT_EQ(font.findTable(QStringLiteral("meta")), -1);
    font.tables()->append({QStringLiteral("meta"), {}, {}, {}, 0, {}});
    // A second table with the same tag shows that the lookup returns the first index, 0. The tag
    // is matched with regard to case, and -1 means not found.
    font.tables()->append({QStringLiteral("meta"), QStringLiteral("second"), {}, {}, 0, {}});
    EXPECT_EQ(font.findTable(QStringLiteral("meta")), 0);
    EXPECT_EQ(font.findTable(QStringLiteral("META")), -1);
    EXPECT_EQ(ovPackage().findTable(QStringLiteral("meta")), -1);

    ovPackage light = ovPackage::createInstance();
    light.set_weight_value(300);
    ovPackage boldB = ovPackage::createInstance();
    boldB.set_weight_value(700);
    boldB.set_ffn(QStringLiteral("B Bold"));
    ovPackage boldA = ovPackage::createInstance();
    boldA.set_weight_value(700);
    boldA.set_ffn(QStringLiteral("A Bold"));
    // Weight decides first, so 300 precedes both 700s; equal weights fall back to the ffn text.
    // The handle without a font starts at the front and has to end up last.
    QList<ovPackage> list{ovPackage(), boldB, light, boldA};
    std::stable_sort(list.begin(), list.end(), PackageWeightSortHelper());
    EXPECT_EQ(list, (QList<ovPackage>{light, boldA, boldB, ovPackage()}));
}

TEST(VariableNames, FreeNamesNumberTheBase)
{
    auto named = [](const QStringList& names) {
        QList<ovObject> out;
        for (const QString& n : names) {
            ovObject o(new ObjectImpl);
            o.setName(n);
            out << o;
        }
        return out;
    };
    // skip is the index of an object left out of the comparison, so that an object can keep its
    // own name: with index 0 skipped, "w" stays "w". Unlike the glyph names above, a free name is
    // returned as it is. A taken one loses its numeric suffix first, so "w.1" next to "w" and
    // "w.1" becomes "w.2".
    const struct {
        QStringList names;
        int skip;
        const char* asked;
        const char* answer;
    } cases[] = {
        {{"w"}, -1, "v", "v"},          {{"w"}, -1, "w", "w.1"},           {{"w", "w.1"}, -1, "w.1", "w.2"},
        {{"w.x"}, -1, "w.x", "w.x.1"},  {{"w"}, 0, "w", "w"},              {{"w", "w.1"}, 1, "w", "w.1"},
        {{"w."}, -1, "w.", "w.1"},      {{"a", "a.1", "a.2"}, -1, "a", "a.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(_check_variable_name(named(c.names), c.skip, QString::fromUtf8(c.asked)), QString::fromUtf8(c.answer));
    }
}

} // namespace
