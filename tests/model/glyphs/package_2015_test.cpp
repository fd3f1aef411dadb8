// Package files of format versions 1 to 6, made here byte by byte in their older layout: the
// font's glyphs and guidelines from its record, names and metrics from the font info, groups and
// kerning from their property lists; broken files refused with a reason and no font left open.
#include "project_file_helpers.h"

#include "model/object/ovchangescontroller.h"
#include "model/glyph/ovglyph.h"
#include "model/storage/ovbinpackagereader.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>

#include <cmath>

using namespace projecttest;

namespace {

// Items of the older layout: sign-and-magnitude integers (long forms little-endian), decimals
// with big-endian mantissas, data-stream strings.
class Old {
public:
    Old& version(qint32 v)
    {
        QDataStream s(&m_bytes, QIODevice::Append);
        s << v;
        return *this;
    }
    Old& integer(int v)
    {
        const unsigned sign = v < 0 ? 0x80 : 0;
        const unsigned magnitude = v < 0 ? unsigned(-qint64(v)) : unsigned(v);
        if (magnitude < 64) {
            m_bytes.append(char(sign | magnitude));
            return *this;
        }
        int n = 1;
        while (n < 4 && (magnitude >> (8 * n)) != 0)
            ++n;
        m_bytes.append(char(sign | 0x40 | ((n - 1) << 4)));
        for (int i = 0; i < n; ++i)
            m_bytes.append(char((magnitude >> (8 * i)) & 0xFF));
        return *this;
    }
    // Whole numbers below 64 take one byte; others here a 24-bit mantissa and two decimals.
    Old& decimal(double v)
    {
        const unsigned sign = v < 0 ? 0x80 : 0;
        const double a = std::abs(v);
        if (a == std::floor(a) && a < 64) {
            m_bytes.append(char(sign | unsigned(a)));
            return *this;
        }
        const unsigned m = unsigned(std::lround(a * 100));
        m_bytes.append(char(sign | 0x70 | 2));
        m_bytes.append(char((m >> 16) & 0xFF)).append(char((m >> 8) & 0xFF)).append(char(m & 0xFF));
        return *this;
    }
    Old& text(const QString& s)
    {
        QDataStream d(&m_bytes, QIODevice::Append);
        d << s;
        return *this;
    }
    Old& tag(int t) { return integer(t); }
    // A section: its tag and a length no reader uses.
    Old& section(int t) { return integer(t).integer(0); }
    Old& end() { return integer(0); }
    Old& raw(const QByteArray& b)
    {
        m_bytes += b;
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray glyphRecord(const QString& name, int advance, const QList<int>& codes)
{
    Old o;
    o.tag(-2).integer(62).tag(-3);
    o.tag(-4).text(name).tag(-16).decimal(advance);
    if (!codes.isEmpty()) {
        o.tag(-88).integer(codes.size());
        for (int c : codes)
            o.integer(c);
    }
    // One layer without elements.
    o.section(16).section(8).tag(-2).integer(61).tag(-3).end().end().end();
    o.end().end();
    return o.bytes();
}

struct GlyphSpec {
    const char* name;
    int advance;
    QList<int> codes;
};

// The font's own data: its glyph list.
QByteArray packageData(const QList<GlyphSpec>& glyphs)
{
    Old o;
    o.section(17);
    for (const GlyphSpec& g : glyphs)
        o.section(9).raw(glyphRecord(QString::fromLatin1(g.name), g.advance, g.codes));
    o.end();
    o.end();
    return o.bytes();
}

// Property-list text as the layout stores it: quotes and line feeds escaped.
QString escaped(QString text)
{
    text.replace(QLatin1String("\""), QLatin1String("\\\""));
    text.replace(QLatin1String("\n"), QLatin1String("\\n"));
    return text;
}

QString plist(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\">\n<dict>\n%1</dict>\n</plist>\n")
        .arg(body);
}

const QString kFontInfo = plist(QStringLiteral("<key>familyName</key><string>Oldstyle</string>\n"
                                              "<key>styleName</key><string>Book</string>\n"
                                              "<key>copyright</key><string>The \"Old\" Face</string>\n"
                                              "<key>unitsPerEm</key><integer>1000</integer>\n"
                                              "<key>openTypeOS2WeightClass</key><integer>420</integer>\n"));
const QString kMetaInfo = plist(QStringLiteral("<key>creator</key><string>org.example.maker</string>\n"
                                              "<key>formatVersion</key><integer>2</integer>\n"));
const QString kGroups =
    plist(QStringLiteral("<key>public.kern1.O</key><array><string>O'</string><string>Q</string></array>\n"
                         "<key>public.kern2.A</key><array><string>A</string></array>\n"
                         "<key>round</key><array><string>O</string><string>Q</string></array>\n"
                         "<key>diagonal</key><array><string>V</string></array>\n"
                         "<key>nobody</key><array></array>\n"));
const QString kKerning =
    plist(QStringLiteral("<key>public.kern1.O</key><dict><key>public.kern2.A</key><real>-12.6</real></dict>\n"
                         "<key>O</key><dict><key>V</key><real>12.5</real></dict>\n"
                         "<key>V</key><dict><key>O</key><integer>7</integer><key>diagonal</key><integer>-30</integer></dict>\n"
                         "<key>diagonal</key><dict><key>A</key><integer>-40</integer></dict>\n"));

const QList<GlyphSpec> kGlyphs = {{"A", 600, {0x41}}, {"O", 700, {0x4F}}, {"Q", 710, {0x51}}, {"V", 620, {0x56}}};

QByteArray kerningInfo()
{
    return Old().tag(-91).tag(-92).text(escaped(kGroups)).tag(-93).text(escaped(kKerning)).end().bytes();
}

// Version 4: the font info before the font's data, then metainfo, groups and kerning.
QByteArray version4()
{
    Old o;
    o.version(4);
    o.tag(-90).text(escaped(kFontInfo));
    o.section(30).raw(packageData(kGlyphs));
    o.tag(-89).text(escaped(kMetaInfo));
    o.raw(kerningInfo());
    o.end();
    return o.bytes();
}

// Version 5: two font records (the second one counts), then the texts.
QByteArray version5()
{
    Old o;
    o.version(5);
    o.section(30).tag(-2).integer(66).tag(-3).raw(packageData({{"first", 100, {}}})).end();
    o.section(30).tag(-2).integer(66).tag(-3).raw(packageData(kGlyphs)).end();
    o.tag(-90).text(escaped(kFontInfo));
    o.tag(-89).text(escaped(kMetaInfo));
    o.raw(kerningInfo());
    o.end();
    return o.bytes();
}

struct ReadResult {
    bool ok = false;
    ovObject font;
    QString why;
};

ReadResult readBytes(const QByteArray& bytes, const QString& name = QStringLiteral("old.ykc"),
                     ovObject given = ovObject())
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    StorageInfo info(2);
    auto* reader = new BINPackageReaderImpl(name);
    ovObject hold(reader);
    ReadResult r;
    r.font = given;
    r.ok = reader->readFrom(device, r.font, &info);
    r.why = reader->error;
    return r;
}

class Package2015 : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override
    {
        ovChangesController::instance()->clearChanges();
        ovGlyph::destroyStaticData();
    }
};

double kerning(ts::Font* font, const ts::KerningObject& a, const ts::KerningObject& b)
{
    double v = 0;
    return font->kerning.getKerningValue(a, b, v) ? v : std::nan("");
}

void expectTheFont(const ovObject& object, const char* path)
{
    ovPackage p(object);
    PackageImpl* impl = packageImplOf(p);
    ASSERT_TRUE(impl && impl->package && impl->package->font && impl->package->style);
    ts::Font* font = impl->package->font;
    ts::Style* style = impl->package->style;
    // Glyphs.
    ASSERT_EQ(font->glyphs.size(), 4u);
    std::vector<std::string> names;
    for (ts::Glyph* g : font->glyphs)
        names.push_back(g->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "O", "Q", "V"}));
    ts::Glyph* o = font->findName("O");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->advanceWidth, 700);
    EXPECT_EQ(font->findUnicode(0x56), font->findName("V"));
    ovGlyph a = p.findName(QStringLiteral("A"), false);
    ASSERT_TRUE(a.isLive());
    ASSERT_TRUE(a.layers(false) && a.layers(false)->size() == 1);
    EXPECT_EQ(a.layers(false)->front().name(), QStringLiteral("Regular"));
    // Names, metrics, metainfo and the file as source.
    EXPECT_EQ(style->names.tfn, "Oldstyle");
    EXPECT_EQ(style->names.tsn, "Book");
    EXPECT_EQ(style->names.dict["copyright"], "The \"Old\" Face") << "escaped quotes read as quotes";
    EXPECT_EQ(style->customStrings["ufo_creator"], "org.example.maker");
    EXPECT_EQ(style->customStrings["ufo_formatVersion"], "2");
    EXPECT_EQ(font->source.kind, 20);
    EXPECT_EQ(font->source.path, path);
    EXPECT_EQ(style->source.path, path);
    // Groups: sides from the kerning and the names, key glyphs from the marked member.
    const ts::KerningGlyphGroup* round1 = font->kerning.groups.getGroupConst("public.kern1.O");
    ASSERT_TRUE(round1);
    EXPECT_EQ(round1->mode, ts::KerningLeft);
    EXPECT_EQ(round1->getMainGlyphName(), "O");
    EXPECT_EQ(round1->size(), 2u) << "O' joins as O";
    const ts::KerningGlyphGroup* left2 = font->kerning.groups.getGroupConst("public.kern2.A");
    ASSERT_TRUE(left2);
    EXPECT_EQ(left2->mode, ts::KerningRight);
    const ts::KerningGlyphGroup* both = font->kerning.groups.getGroupConst("diagonal");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->mode, ts::KerningBoth) << "used on both sides";
    EXPECT_FALSE(font->kerning.groups.getGroupConst("round")) << "never kerned: a feature class";
    otl::LayoutFea* fea = font->getLayoutFea();
    ASSERT_TRUE(fea);
    EXPECT_TRUE(fea->getGroup(otl::_names.id("round")));
    EXPECT_FALSE(font->kerning.groups.getGroupConst("nobody"));
    EXPECT_FALSE(fea->getGroup(otl::_names.id("nobody"))) << "a group without members is not made";
    // Kerning: values rounded half away from zero; a key glyph on the first side kerns as its
    // group, on the second side as the glyph.
    const ts::KerningObject gO(ts::groupMode, std::string("public.kern1.O"));
    const ts::KerningObject gA(ts::groupMode, std::string("public.kern2.A"));
    const ts::KerningObject gDiag(ts::groupMode, std::string("diagonal"));
    const ts::KerningObject O(ts::glyphMode, std::string("O")), V(ts::glyphMode, std::string("V"));
    EXPECT_EQ(kerning(font, gO, gA), -13);
    EXPECT_EQ(kerning(font, gO, V), 13);
    EXPECT_EQ(kerning(font, V, O), 7);
    EXPECT_EQ(kerning(font, V, gDiag), -30);
    EXPECT_EQ(kerning(font, gDiag, gA), -40) << "A, key glyph of a second-side group, kerns as it";
}

} // namespace

TEST_F(Package2015, Version4FillsTheFontFromItsDataAndTexts)
{
    const QByteArray bytes = version4();
    saveSeed("package_file", QStringLiteral("old-v4.ykc"), QByteArray(1, '\0') + bytes);
    ReadResult r = readBytes(bytes, QStringLiteral("/fonts/old4.ykc"));
    ASSERT_TRUE(r.ok) << r.why.toStdString();
    ASSERT_TRUE(r.font.isLive());
    expectTheFont(r.font, "/fonts/old4.ykc");
    r.font.release();
}

TEST_F(Package2015, Version5TakesTheLastFontRecord)
{
    const QByteArray bytes = version5();
    saveSeed("package_file", QStringLiteral("old-v5.ykc"), QByteArray(1, '\0') + bytes);
    ReadResult r = readBytes(bytes, QStringLiteral("/fonts/old5.ykc"));
    ASSERT_TRUE(r.ok) << r.why.toStdString();
    expectTheFont(r.font, "/fonts/old5.ykc");
    // A file on disk reads the same through the file reader.
    const QString dir = freshDir("old2015");
    ASSERT_TRUE(writeAll(dir + "/old5.ykc", bytes));
    QString why;
    ovPackage back = open(dir + "/old5.ykc", false, &why);
    ASSERT_TRUE(back.isLive()) << why.toStdString();
    EXPECT_EQ(packageImplOf(back)->package->font->glyphs.size(), 4u);
    back.release();
    r.font.release();
}

// Versions 1 to 3 hold nothing after their number: the caller's font stays as it is and takes
// the file as its source.
TEST_F(Package2015, EarlyVersionsOnlyNameTheirSource)
{
    for (const qint32 v : {1, 2, 3}) {
        SCOPED_TRACE(v);
        ReadResult r = readBytes(Old().version(v).raw("anything").bytes(), QStringLiteral("/fonts/early.ykc"));
        ASSERT_TRUE(r.ok) << r.why.toStdString();
        PackageImpl* impl = packageImplOf(ovPackage(r.font));
        ASSERT_TRUE(impl && impl->package);
        EXPECT_TRUE(impl->package->font->glyphs.empty());
        EXPECT_EQ(impl->package->font->source.kind, 20);
        EXPECT_EQ(impl->package->style->source.path, "/fonts/early.ykc");
        r.font.release();
    }
    // The caller's font is filled, not replaced.
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    const size_t glyphs = f.package->font->glyphs.size();
    ReadResult r = readBytes(Old().version(2).bytes(), QStringLiteral("/fonts/two.ykc"), f.handle);
    ASSERT_TRUE(r.ok) << r.why.toStdString();
    EXPECT_TRUE(r.font == ovObject(f.handle));
    EXPECT_EQ(f.package->font->glyphs.size(), glyphs);
    EXPECT_EQ(f.package->font->source.path, "/fonts/two.ykc");
}

// Broken files fail with a reason, and a font the read made is not left open: every cut of both
// fixtures, wrong versions, entries out of place and texts that are no property lists.
TEST_F(Package2015, BrokenFilesFailWithAReason)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const QByteArray notXml = Old().version(4).tag(-90).text(QStringLiteral("<plist><dict><key>x")).end().bytes();
    const QByteArray keyless =
        Old().version(4).tag(-90).text(escaped(plist(QStringLiteral("<string>x</string>")))).end().bytes();
    const QByteArray groupNoArray =
        Old().version(4).tag(-91).tag(-92).text(escaped(plist(QStringLiteral("<key>g</key><string>A</string>")))).end().end().bytes();
    const QByteArray kerningNoNumber = Old().version(4).tag(-91).tag(-93)
                                           .text(escaped(plist(QStringLiteral("<key>A</key><dict><key>V</key><string>1</string></dict>"))))
                                           .end().end().bytes();
    const Case cases[] = {
        {"version 0", Old().version(0).end().bytes(), "Incorrect BinaryFormatVersion_X: 0"},
        {"negative version", Old().version(-3).end().bytes(), "Incorrect BinaryFormatVersion_X: -3"},
        {"unknown entry in 4", Old().version(4).tag(-7).integer(1).end().bytes(), "unexpected entry -7"},
        {"unknown entry in 5", Old().version(5).tag(-7).integer(1).end().bytes(), "unexpected entry -7"},
        {"texts before the font in 5", Old().version(5).tag(-90).text(escaped(kFontInfo)).end().bytes(), "comes before the font"},
        {"5 without a font", Old().version(5).end().bytes(), "no font in the file"},
        {"record of a glyph in 5", Old().version(5).section(30).raw(glyphRecord("A", 1, {})).end().bytes(), "holds no font"},
        {"font info no XML", notXml, "cannot be read"},
        {"font info entry no key", keyless, "cannot be read"},
        {"group no array", groupNoArray, "cannot be read"},
        {"kerning no number", kerningNoNumber, "cannot be read"},
        {"glyph list holds no glyph", Old().version(4).section(30).section(17).section(10).end().end().end().bytes(), "no glyph"},
        {"unknown value in the font", Old().version(4).section(30).tag(-5).integer(3).end().end().bytes(), "no known kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = readBytes(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.font.isLive()) << "nothing read is handed back";
        EXPECT_TRUE(r.why.contains(QLatin1String(c.reason))) << r.why.toStdString();
    }
    // Every cut of the two fixtures short of their end mark fails; none reads past the end.
    for (const QByteArray& whole : {version4(), version5()}) {
        for (int n = 4; n < whole.size(); ++n) {
            ReadResult r = readBytes(whole.left(n));
            EXPECT_FALSE(r.ok) << "cut at " << n << " of " << whole.size();
            EXPECT_FALSE(r.font.isLive()) << "cut at " << n;
            EXPECT_FALSE(r.why.isEmpty()) << "cut at " << n;
            if (r.ok && r.font.isLive())
                r.font.release();
        }
    }
}
