// The masters' values through both project forms: every field, PANOSE value, measure, other value
// and lib entry of every master of a real font reads back as it was written, the font's own hhea
// values and switches included, and values that are not whole numbers too.
#include "project_file_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/storage/blockreaderqjson.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

using namespace projecttest;

namespace {

class ProjectMasterValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// The binary form keeps other values as texts, the JSON form as numbers and truth values: both
// are the same value when they give the same text.
QMap<QString, QString> asTexts(const QMap<QString, QVariant>& values)
{
    QMap<QString, QString> out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

struct NumberField {
    const char* name;
    std::function<double(const PackageMaster&)> get;
};

const NumberField kNumbers[] = {
    {"ascender", [](const PackageMaster& m) { return m.ascender; }},
    {"descender", [](const PackageMaster& m) { return m.descender; }},
    {"xHeight", [](const PackageMaster& m) { return m.xHeight; }},
    {"capsHeight", [](const PackageMaster& m) { return m.capsHeight; }},
    {"measurement", [](const PackageMaster& m) { return m.measurement; }},
    {"weight", [](const PackageMaster& m) { return m.weight; }},
    {"width", [](const PackageMaster& m) { return m.width; }},
    {"italicAngle", [](const PackageMaster& m) { return m.italicAngle; }},
    {"lineGap", [](const PackageMaster& m) { return m.lineGap; }},
    {"safeTop", [](const PackageMaster& m) { return m.safeTop; }},
    {"safeBottom", [](const PackageMaster& m) { return m.safeBottom; }},
    {"underlineThickness", [](const PackageMaster& m) { return m.underlineThickness; }},
    {"underlinePosition", [](const PackageMaster& m) { return m.underlinePosition; }},
    {"caretOffset", [](const PackageMaster& m) { return m.caretOffset; }},
    {"curveTension", [](const PackageMaster& m) { return m.curveTension; }},
    {"cornerTension", [](const PackageMaster& m) { return m.cornerTension; }},
    {"inktrapLen", [](const PackageMaster& m) { return m.inktrapLen; }},
};

void expectSameValues(const PackageMaster& want, const PackageMaster& have)
{
    for (const NumberField& f : kNumbers)
        // The binary form keeps reals in single precision.
        EXPECT_NEAR(f.get(have), f.get(want), 1e-4 * std::max(1.0, std::abs(f.get(want)))) << f.name;
    EXPECT_EQ(have.tsn, want.tsn);
    EXPECT_EQ(have.ffn, want.ffn);
    EXPECT_EQ(have.psn, want.psn);
    EXPECT_EQ(have.sgn, want.sgn);
    EXPECT_EQ(have.weightName, want.weightName);
    EXPECT_EQ(have.widthName, want.widthName);
    EXPECT_EQ(have.slopeName, want.slopeName);
    EXPECT_EQ(have.otherName, want.otherName);
    EXPECT_EQ(have.bold, want.bold);
    EXPECT_EQ(have.italic, want.italic);
    EXPECT_EQ(have.monospaced, want.monospaced);
    EXPECT_EQ(have.ascenderLocked, want.ascenderLocked);
    EXPECT_EQ(have.xHeightLocked, want.xHeightLocked);
    EXPECT_EQ(have.panose, want.panose);
    EXPECT_EQ(have.measures, want.measures);
    EXPECT_EQ(asTexts(have.otherData), asTexts(want.otherData));
    EXPECT_EQ(have.lib, want.lib);
    EXPECT_EQ(have.location, want.location);
}

} // namespace

TEST_F(ProjectMasterValues, EveryMasterValueReadsBackFromBothForms)
{
    const char* fonts[] = {
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    const QString dir = freshDir("master-values");
    for (const char* path : fonts) {
        SCOPED_TRACE(path);
        OpenedFont f;
        ASSERT_TRUE(openFont(path, f));
        ASSERT_FALSE(f.impl->masters.isEmpty());
        PackageMaster& m = f.impl->masters.front();
        // The file's own line spacing reaches the master: the values that got lost.
        ASSERT_TRUE(m.otherData.value(QStringLiteral("hhea_use_custom")).toBool());
        ASSERT_TRUE(m.otherData.contains(QStringLiteral("hhea_ascender")));
        // Values a font does not bring: reals, negative and text other values, a switch on and one
        // off, every lock and flag.
        m.lineGap = 67.25;
        m.caretOffset = -3.5;
        m.safeTop = 2100;
        m.safeBottom = -510.5;
        m.otherData.insert(QStringLiteral("OpticalLeft"), 12.5);
        m.otherData.insert(QStringLiteral("subscript_x_offset"), -37.75);
        m.otherData.insert(QStringLiteral("OS2UseTypoMetrics"), true);
        m.otherData.insert(QStringLiteral("TtaSharpGray"), false);
        m.otherData.insert(QStringLiteral("TtHinter"), QStringLiteral("ttfautohint"));
        m.measures = {{1, 90.5}, {7, -88}};
        m.ascenderLocked = m.xHeightLocked = true;
        m.monospaced = true;
        m.lib.insert(QStringLiteral("com.example.value"), QStringLiteral("kept"));
        const PackageMaster want = m;
        const QString base = dir + QLatin1Char('/') + QFileInfo(QString::fromLatin1(path)).completeBaseName();
        for (const bool json : {false, true}) {
            SCOPED_TRACE(json ? "ykj" : "ykc");
            const QString project = base + (json ? QStringLiteral(".ykj") : QStringLiteral(".ykc"));
            QString why;
            ASSERT_TRUE(save(f.handle, project, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary,
                             nullptr, &why))
                << why.toStdString();
            ovPackage back = open(project, json, &why);
            ASSERT_TRUE(back.isLive()) << why.toStdString();
            PackageImpl* impl = packageImplOf(back);
            ASSERT_TRUE(impl);
            ASSERT_EQ(impl->masters.size(), f.impl->masters.size());
            for (int i = 0; i < impl->masters.size(); ++i) {
                SCOPED_TRACE(impl->masters[i].name.toStdString());
                EXPECT_EQ(impl->masters[i].name, f.impl->masters[i].name);
                expectSameValues(i == 0 ? want : f.impl->masters[i], impl->masters[i]);
            }
            back.release();
        }
    }
}

// The document reader reads a bare number or truth value where a text is asked for as the text the
// token reader sees.
TEST(ProjectDocumentReader, ScalarsReadAsTheirText)
{
    const struct {
        const char* json;
        const char* text;
    } cases[] = {
        {"1854", "1854"},   {"-434", "-434"},   {"0", "0"},         {"0.1", "0.1"},         {"-37.75", "-37.75"},
        {"1e21", "1e+21"},  {"true", "true"},   {"false", "false"}, {"\"1854\"", "1854"},   {"\"text\"", "text"},
        {"\"\"", ""},       {"null", ""},       {"[1]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        StorageInfo info(5);
        BlockReaderQJSON r(QByteArray("{\"key\": ") + c.json + "}", &info);
        ASSERT_FALSE(r.hasErrorMsg());
        ASSERT_TRUE(r.dictOpen());
        QString key;
        ASSERT_TRUE(r.readToken(key));
        EXPECT_EQ(key, QStringLiteral("key"));
        QString text = QStringLiteral("unread");
        r.readValue(text);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
}
