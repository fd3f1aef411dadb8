// Formulas of numeric properties in project files: a master's variables keep their formulas
// (empty ones, texts typed with spaces, one formula shared by two variables) through both forms,
// and a binary project with formulas reads and writes the same bytes again.
#include "project_file_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/shapes/ovpropertydouble.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace projecttest;

namespace {

class ProjectExpressions : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// One row of the table: typed is what goes into the formula, stored is what must be read back
// after a save.
struct Variable {
    const char* name;
    double value;
    // Null: a property made from its value alone, which has no formula object.
    const char* typed;
    // Not null even where typed is, because expectVariables reads its first character.
    const char* stored;
};

// The rows cover a formula without spaces, one whose spaces are dropped, an empty one, none at
// all, and one with non-ASCII text, quotes and markup characters. In the last, the p ends the hex
// escape before it; a letter from a to f there would be read as part of it.
const Variable kVariables[] = {
    {"stem", 80, "stem.base*2", "stem.base*2"},
    {"half", 35, "(stem - 10) / 2", "(stem-10)/2"},
    {"plain", 5, "", ""},
    {"bare", -3.5, nullptr, ""},
    {"label", 1, "\xc3\xa9paisseur+\"q\"<&1", "\xc3\xa9paisseur+\"q\"<&1"},
};

// Appends the table's rows in order and then the two sharing variables; expectVariables finds them
// by these positions.
void addVariables(PackageMaster& m)
{
    for (const Variable& v : kVariables) {
        // Tests for null, not for empty text, so "plain" gets a formula object set to an empty
        // string while "bare" gets none.
        if (v.typed) {
            const ovPropertyDouble p(QString::fromUtf8(v.name), v.value, QString::fromUtf8(v.name), ovObject());
            p.expression().setExpression(QString::fromUtf8(v.typed));
            m.variables << p;
        } else {
            ovPropertyDouble p(v.value);
            p.setName(QString::fromUtf8(v.name));
            m.variables << p;
        }
    }
    // Two variables that follow one formula.
    const ovPropertyDouble a("shareA", 1, "shareA", ovObject());
    const ovPropertyDouble b("shareB", 2, "shareB", ovObject());
    a.expression().setExpression("top + 1");
    // Hands over a's formula object rather than its text, which the impl() comparison after
    // reading depends on.
    b.d()->setExpression(a.expression());
    m.variables << a << b;
}

// A failed ASSERT here returns from this helper only, and the calling test goes on.
void expectVariables(const PackageMaster& m)
{
    // Five rows and two sharing variables make 7, so the font's first master must bring no
    // variables of its own.
    ASSERT_EQ(m.variables.size(), int(std::size(kVariables)) + 2);
    for (int i = 0; i < int(std::size(kVariables)); ++i) {
        const Variable& want = kVariables[i];
        SCOPED_TRACE(want.name);
        const ovPropertyDouble p(m.variables[i]);
        ASSERT_TRUE(p.d());
        EXPECT_EQ(p.name(), QString::fromUtf8(want.name));
        // Compared without tolerance; the table's values, such as -3.5, are exact in binary.
        EXPECT_EQ(p.value(), want.value);
        EXPECT_EQ(p.expression().expression(), QString::fromUtf8(want.stored));
        // True when stored has a first character, so "plain" and "bare" must both report no
        // formula.
        EXPECT_EQ(p.expression().hasExpression(), *want.stored != 0);
    }
    const ovPropertyDouble a(m.variables[std::size(kVariables)]);
    const ovPropertyDouble b(m.variables[std::size(kVariables) + 1]);
    ASSERT_TRUE(a.d() && b.d());
    EXPECT_EQ(a.expression().expression(), QString("top+1"));
    // From "top+1" only the name is listed, not the number.
    EXPECT_EQ(a.expression().variables(), QStringList({"top"}));
    EXPECT_EQ(a.expression().impl(), b.expression().impl()) << "one formula, read back once";
}

} // namespace

TEST_F(ProjectExpressions, MasterVariablesKeepTheirFormulasThroughBothForms)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    ASSERT_FALSE(f.impl->masters.isEmpty());
    // Added once, before the loop, since both forms are saved from this same font.
    addVariables(f.impl->masters.first());
    const QString dir = freshDir("expressions");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const auto format = json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary;
        const QString ext = json ? ".ykj" : ".ykc";
        const QString first = dir + "/first" + ext, second = dir + "/second" + ext, third = dir + "/third" + ext;
        ASSERT_TRUE(save(f.handle, first, format));
        const QByteArray bytes = readAll(first);
        if (json) {
            EXPECT_EQ(jsonProblem(bytes), "");
            EXPECT_TRUE(bytes.contains("\"expr\":\"(stem-10)/2\"")) << "stored without its spaces";
        }
        // The seed is the file with one byte in front that tells the form: 1 for JSON, 0 for
        // binary.
        saveSeed("package_file", "expressions" + ext, QByteArray(1, json ? '\1' : '\0') + bytes);

        QString why;
        const ovPackage back = open(first, json, &why);
        ASSERT_TRUE(back.isLive()) << why.toStdString();
        PackageImpl* impl = packageImplOf(back);
        ASSERT_TRUE(impl);
        ASSERT_FALSE(impl->masters.isEmpty());
        expectVariables(impl->masters.first());

        ASSERT_TRUE(save(back, second, format));
        const ovPackage again = open(second, json, &why);
        ASSERT_TRUE(again.isLive()) << why.toStdString();
        ASSERT_TRUE(packageImplOf(again));
        expectVariables(packageImplOf(again)->masters.first());
        ASSERT_TRUE(save(again, third, format));
        // The second and third files are compared because both are written from a reopened
        // project, while the first comes from the font as opened from its TrueType file.
        EXPECT_TRUE(readAll(second) == readAll(third)) << "a project read writes the bytes it was read from";
        back.release();
        again.release();
    }
}
