// The font info block: names, version, creation date, coding ranges and embedding, through both
// forms, against fontTools' reading of a real font and over a table of edge cases.
#include "model/package_blocks_helpers.h"

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <map>
#include <memory>

using namespace blocktest;

namespace {

// Reads one whole info entry under tag 202. The result is kept first, so the dictionary is closed
// whether or not readInfo accepted the entries.
bool readInfoBlock(PackageImpl* impl, BlockReader& r)
{
    int tag = 0;
    if (!r.readTag(tag) || tag != 202 || !r.dictOpen())
        return false;
    const bool ok = impl->readInfo(r);
    r.dictClose();
    return ok;
}

// Spreads a number of up to 128 bits, given as two 64-bit halves, into flags with the lowest bit
// first: low = 5 and size = 3 give true, false, true. The halves are handled apart because
// shifting a 64-bit value by 64 or more is undefined; for the same reason size must not exceed
// 128.
std::vector<bool> bitsOf(unsigned long long low, unsigned long long high, size_t size)
{
    std::vector<bool> out(size, false);
    for (size_t i = 0; i < size; ++i)
        out[i] = i < 64 ? ((low >> i) & 1) : ((high >> (i - 64)) & 1);
    return out;
}

// What fontTools reads from the font's OS/2, head and name tables.
std::map<std::string, std::string> fontToolsInfo(const char* path)
{
    // The script prints each value as a string, since the 64-bit ranges would lose digits as JSON
    // doubles and toString below gives nothing for a number. The head table counts seconds from
    // 1904, so 2082844800 is taken off to reach the 1970 epoch gmtime uses. Names are looked up as
    // Windows, Unicode, US English.
    const char* script = R"(
import sys
from fontTools.ttLib import TTFont
import time
f = TTFont(sys.argv[1])
os2 = f['OS/2']
n = f['name']
def name(i):
    r = n.getName(i, 3, 1, 0x409)
    return r.toUnicode() if r else ''
out = {}
out['cp1'] = str(os2.ulCodePageRange1)
out['cp2'] = str(os2.ulCodePageRange2)
out['u1'] = str(os2.ulUnicodeRange1 | (os2.ulUnicodeRange2 << 32))
out['u2'] = str(os2.ulUnicodeRange3 | (os2.ulUnicodeRange4 << 32))
out['fsType'] = str(os2.fsType)
t = time.gmtime(f['head'].created - 2082844800)
out['created'] = '%04d/%02d/%02d %02d:%02d:%02d' % (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)
out['copyright'] = name(0)
out['trademark'] = name(7)
out['tfn'] = name(1)
import json
print(json.dumps(out))
)";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), QString::fromUtf8(path)});
    py.waitForFinished(60000);
    std::map<std::string, std::string> out;
    // If Python or fontTools fails there is no JSON to parse, and the map comes back empty instead
    // of raising an error; the caller has to check for that.
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        out[it.key().toStdString()] = it.value().toString().toStdString();
    return out;
}

TEST(InfoBlock, LiberationSansSurvivesTheBlock)
{
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    const auto expected = fontToolsInfo(path);
    // This has to stop the test before the at() calls below, which throw on a missing key.
    ASSERT_EQ(expected.count("fsType"), 1u) << "fontTools read nothing";
    modeltest::initStorage();
    ovGlyph::initStaticData();
    auto* style = new ts::Style;
    auto* tsfont = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, tsfont);
    // From here on the style and font are reached through the package, and the two local pointers
    // are not used again.
    style->remove();
    tsfont->remove();
    {
        // The inner scope ends the parser and closes the stream before the package is wrapped and
        // written.
        std::ifstream is(path, std::ios::binary);
        ot::Parser parser(*package, &is, 0, 0);
        ASSERT_TRUE(parser.go({}));
        package->style->autoCorrection();
    }
    ovPackage source(package.get());
    PackageImpl* impl = packageImplOf(source);
    ASSERT_TRUE(impl);
    // A copy, not a reference, so the later checks compare with the style as it was before
    // writeInfo ran.
    const ts::Style before = *package->style;
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        const QByteArray bytes = binary ? writeBinary([&](BlockWriter& w) { impl->writeInfo(w); })
                                        : writeJson([&](BlockWriter& w) { impl->writeInfo(w); });
        if (!binary)
            expectWellFormedJson(bytes);
        // A new font for each form, so that the JSON pass cannot succeed on values the binary pass
        // left behind.
        Font target;
        const auto body = [&](BlockReader& r) { return readInfoBlock(target.impl, r); };
        ASSERT_TRUE(binary ? readBinary(bytes, body) : readJson(bytes, body));
        const ts::Style& s = *target.handle.tsPackage()->style;
        EXPECT_EQ(s.names.tfn, expected.at("tfn"));
        EXPECT_EQ(s.names.dict.at("copyright"), expected.at("copyright"));
        EXPECT_EQ(s.names.dict.at("trademark"), expected.at("trademark"));
        EXPECT_EQ(s.names.version, before.names.version);
        // The two 32-bit code page words fit in the low half: the first gives flags 0 to 31, the
        // second is shifted to 32 to 63. The Unicode ranges need both halves, which the script has
        // already joined in pairs.
        EXPECT_EQ(s.coding.codepageRanges,
                  bitsOf(std::stoull(expected.at("cp1")) | (std::stoull(expected.at("cp2")) << 32), 0, 64));
        EXPECT_EQ(s.coding.unicodeRanges, bitsOf(std::stoull(expected.at("u1")), std::stoull(expected.at("u2")), 128));
        EXPECT_EQ(s.flags.embedding.fsType(), std::stoi(expected.at("fsType")));
        const std::tm& t = target.handle.tsPackage()->font->created;
        char date[64];
        // tm_year counts from 1900 and tm_mon from 0, hence the additions. The layout has to match
        // the script's own format, because the dates are compared as strings.
        std::snprintf(date, sizeof date, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        EXPECT_EQ(std::string(date), expected.at("created"));
        // Names that were empty or absent in the source must have no entry at all in the target,
        // rather than an empty one.
        for (const char* key : {"copyright", "trademark", "designer", "url_designer", "license", "url_license",
                                "source", "url_vendor", "description"}) {
            auto it = before.names.dict.find(key);
            if (it != before.names.dict.end() && !it->second.empty())
                EXPECT_EQ(s.names.dict.at(key), it->second) << key;
            else
                EXPECT_EQ(s.names.dict.count(key), 0u) << key;
        }
    }
    ovGlyph::destroyStaticData();
}

TEST(InfoBlock, EdgeCases)
{
    Font font;
    ts::Style& s = *font.handle.tsPackage()->style;
    // Starts from cleared ranges, so the one bit set next is the only one. 128 bits make 32 hex
    // digits with the lowest bit last, which gives 31 zeros and a 1 in the JSON below.
    s.coding.init();
    s.coding.unicodeRanges[0] = true;
    s.flags.embedding.level = 0;
    // True is also what a block without this entry reads back as, so the writer leaves it out, and
    // the JSON must not mention it.
    s.flags.fsSelection.useTypoMetrics = true;
    s.names.dict.erase("trademark");
    std::tm& t = font.handle.tsPackage()->font->created;
    t = std::tm{};
    // 116 years after 1900 is 2016, and month 4 counted from 0 is May, so the text reads
    // 2016/05/04 with the single digits padded.
    t.tm_year = 116;
    t.tm_mon = 4;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writeInfo(w); });
    EXPECT_TRUE(json.contains("\"unicodeRange\":\"00000000000000000000000000000001\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"embedding\":\"0000\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"creationDate\":\"2016/05/04 09:05:00\"")) << json.toStdString();
    EXPECT_FALSE(json.contains("useTypoMetrics"));
    EXPECT_FALSE(json.contains("trademark"));
    EXPECT_FALSE(font.impl->masters.isEmpty()) << "writing made the default master";

    // One row holds the entries of an info block and the state expected after reading it. Fields
    // the entries do not touch are expected at their defaults: level 2, "Version 1.000",
    // "Untitled", typo metrics on, no range bits.
    struct Case {
        const char* entries;
        int level;
        std::string version;
        std::string tfn;
        bool typo;
        int rangeBits;
    };
    // An embedding that is not hex, "zz", gives level 2 like a missing one. Major and minor
    // numbers count only when the version text is present but empty: 2 and 5 then make "Version
    // 2.005", the minor padded to three digits. In the last row the eight leading f digits lie
    // beyond the 128 bits and are ignored, which leaves one bit.
    const Case cases[] = {
        {R"("embedding":"0008")", 3, "Version 1.000", "Untitled", true, 0},
        {R"("embedding":"0001")", 2, "Version 1.000", "Untitled", true, 0},
        {R"("embedding":"zz")", 2, "Version 1.000", "Untitled", true, 0},
        {R"("embedding":"0304")", 2, "Version 1.000", "Untitled", true, 0},
        {R"("versionMajor":2,"versionMinor":5)", 2, "Version 1.000", "Untitled", true, 0},
        {R"("versionMajor":2,"versionMinor":5,"version":"")", 2, "Version 2.005", "Untitled", true, 0},
        {R"("tfn":"Fam","useTypoMetrics":false)", 2, "Version 1.000", "Fam", false, 0},
        {R"("unicodeRange":"1")", 2, "Version 1.000", "Untitled", true, 1},
        {R"("unicodeRange":"ffffffff00000000000000000000000000000001")", 2, "Version 1.000", "Untitled", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const QByteArray text = QByteArray(R"({"info":{)") + c.entries + "}}";
        expectWellFormedJson(text);
        // The rows share one font, so they also show that reading clears what came before: "Fam"
        // from one row has to be "Untitled" again in the next.
        ASSERT_TRUE(readJson(text, [&](BlockReader& r) { return readInfoBlock(font.impl, r); }));
        EXPECT_EQ(s.flags.embedding.level, c.level);
        EXPECT_EQ(s.names.version, c.version);
        EXPECT_EQ(s.names.tfn, c.tfn);
        EXPECT_EQ(s.flags.fsSelection.useTypoMetrics, c.typo);
        int set = 0;
        for (bool b : s.coding.unicodeRanges)
            set += b;
        EXPECT_EQ(set, c.rangeBits);
        if (c.rangeBits)
            EXPECT_TRUE(s.coding.unicodeRanges[0]);
        // The flag list keeps its full length whether the hex text was short, too long or absent.
        EXPECT_EQ(s.coding.unicodeRanges.size(), 128u);
    }
}

TEST(InfoBlock, SgnComesFromTheCurrentMaster)
{
    Font font;
    font.impl->masters = {PackageMaster("Regular"), PackageMaster("Bold")};
    // The short name is set on Bold alone and never in this font's style, so finding it in the
    // other font shows that writeInfo took it from the current master.
    font.impl->masters[1].sgn = "Fam Bold";
    font.impl->currentMasterName = "Bold";
    // The list and the current name were just replaced directly, so a master cached earlier would
    // be stale; clearing the cache forces a new lookup by name.
    font.impl->currentMasterCache = nullptr;
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writeInfo(w); });
    Font other;
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) { return readInfoBlock(other.impl, r); }));
    EXPECT_EQ(other.handle.tsPackage()->style->names.sgn, "Fam Bold");
}

} // namespace
