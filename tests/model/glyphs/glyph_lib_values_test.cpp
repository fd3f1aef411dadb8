// A glyph's lib against its font-data glyph's dictionary: property-list texts become typed values
// and leave the dictionary, plain texts, the note and the metric expressions stay, and writing
// the font-data glyph gives texts that Python's plistlib reads as the same values.
#include "model/glyph/ovglyph.h"
#include "model/object/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <mutex>

namespace {

// Each key's text read by plistlib inside a plist dictionary, printed as JSON with sorted keys.
QByteArray pythonValues(const std::map<std::string, std::string>& info)
{
    // Each text is wrapped in a property list of its own under the key k, so plistlib parses a
    // whole document. Loading and dumping again removes differences of layout: an array spread
    // over several lines and the same array on one line print the same JSON.
    QString script = QStringLiteral(
        "import json, plistlib, sys\n"
        "out = {}\n"
        "items = json.load(sys.stdin)\n"
        "for k, v in sorted(items.items()):\n"
        "    doc = '<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>k</key>' + v + "
        "'</dict></plist>'\n"
        "    out[k] = plistlib.loads(doc.encode('utf-8'))['k']\n"
        "print(json.dumps(out, sort_keys=True))\n");
    // The JSON object is put together by hand, with a comma before each entry but the first. An
    // empty map gives {}.
    QByteArray input = "{";
    bool first = true;
    for (const auto& e : info) {
        if (!first)
            input += ",";
        first = false;
        // Escapes quotes, backslashes and line breaks, and passes other bytes through as they are.
        // Texts given to this helper must therefore hold no other control characters, such as
        // tabs, which JSON does not accept raw inside a string.
        auto quote = [](const std::string& s) {
            QByteArray q = "\"";
            for (char ch : s) {
                if (ch == '"' || ch == '\\')
                    q += '\\';
                if (ch == '\n') {
                    q += "\\n";
                    continue;
                }
                q += ch;
            }
            return q + "\"";
        };
        input += quote(e.first) + ":" + quote(e.second);
    }
    input += "}";
    QProcess p;
    p.start(QStringLiteral(ORVANTA_PYTHON), {QStringLiteral("-c"), script});
    p.write(input);
    // json.load reads until its input ends. With the channel left open the script would wait for
    // more, and the call below would sit out its 30 seconds.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    // Error output is appended so that a Python traceback appears in the message of the failing
    // comparison instead of an empty string.
    return p.readAllStandardOutput().trimmed() + p.readAllStandardError();
}

class GlyphLibValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        // ovModel is one instance for the whole process, so the factory is registered for the
        // first test only. The static data below, in contrast, is set up and destroyed around each
        // test.
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override
    {
        ovGlyph::destroyStaticData();
        for (ts::Glyph* g : owned)
            g->remove();
    }
    // Glyphs a test makes with new are noted here at once, so that TearDown removes them even when
    // an ASSERT leaves the test early.
    std::vector<ts::Glyph*> owned;
};

// The first five entries are property-list values: an integer, a real, an array with line breaks
// between its elements, a dictionary with a boolean and a negative number, and a string with a
// non-ASCII letter and an entity. The last three are plain texts.
const std::map<std::string, std::string> kSource{
    {"com.example.int", "<integer>42</integer>"},
    {"com.example.real", "<real>1.5</real>"},
    {"com.example.list", "<array>\n  <string>x</string>\n  <real>2.25</real>\n</array>"},
    {"com.example.dict", "<dict><key>k</key><true/><key>n</key><integer>-3</integer></dict>"},
    {"com.example.text", "<string>wörd &amp; more</string>"},
    {"note", "a note"},
    {"lsb", "=n"},
    {"plain", "not a value"},
};

} // namespace

TEST_F(GlyphLibValues, PropertyListTextsBecomeTypedValuesAndLeaveTheDictionary)
{
    auto* tsg = new ts::Glyph("a");
    owned.push_back(tsg);
    tsg->info = kSource;
    ovGlyph g(tsg, nullptr);
    ASSERT_TRUE(g.isValid());
    const QMap<QString, QVariant>& lib = g.lib();
    EXPECT_EQ(lib.value("com.example.int").toInt(), 42);
    EXPECT_EQ(lib.value("com.example.real").toDouble(), 1.5);
    EXPECT_EQ(lib.value("com.example.list").toList(), (QVariantList{QStringLiteral("x"), 2.25}));
    const QVariantMap dict = lib.value("com.example.dict").toMap();
    EXPECT_EQ(dict.value("k"), QVariant(true));
    EXPECT_EQ(dict.value("n").toInt(), -3);
    EXPECT_EQ(lib.value("com.example.text").toString(), QStringLiteral("wörd & more"));
    EXPECT_FALSE(lib.contains("plain")) << "a text that is no value stays in the dictionary";
    EXPECT_FALSE(lib.contains("note"));
    EXPECT_EQ(g.note(), QStringLiteral("a note"));
    EXPECT_EQ(g.glyphMetricsLeft(), QStringLiteral("=n"));
    // The whole map is compared, so a value that was read but left behind fails as well: eight
    // entries go in and three remain.
    EXPECT_EQ(tsg->info, (std::map<std::string, std::string>{{"note", "a note"}, {"lsb", "=n"}, {"plain", "not a value"}}));
}

TEST_F(GlyphLibValues, WrittenBackTheTextsReadAsTheSameValues)
{
    // With outline data the font-data glyph is handed out as it is, its lib written back all the same.
    for (bool withData : {false, true}) {
        SCOPED_TRACE(withData);
        auto* tsg = new ts::Glyph("a");
        owned.push_back(tsg);
        tsg->info = kSource;
        if (withData) {
            auto* record = new ts::TessaronData(nullptr);
            record->init();
            tsg->setData(record);
        }
        ovGlyph g(tsg, nullptr);
        // One value is added and another taken out before writing, so handing back the source
        // texts untouched could not pass.
        g.lib().insert("com.example.added", QVariantList{1, QStringLiteral("two")});
        g.lib().remove("com.example.real");
        ts::Glyph* out = g.tsGlyph(false, 0);
        ASSERT_TRUE(out);
        // This is a copy, so the erasing below leaves the glyph's own dictionary alone.
        std::map<std::string, std::string> values = out->info;
        // Uses count because operator[] would insert the missing key and so add an empty text to
        // the comparison below.
        EXPECT_EQ(values.count("com.example.real"), 0u) << "a value taken out of the lib leaves";
        EXPECT_EQ(values["plain"], "not a value");
        EXPECT_EQ(values["note"], "a note");
        // The plain texts are no property-list elements, and plistlib could not load them as
        // values. They are taken out of both maps.
        values.erase("plain");
        values.erase("note");
        values.erase("lsb");
        std::map<std::string, std::string> expected = kSource;
        expected.erase("plain");
        expected.erase("note");
        expected.erase("lsb");
        expected.erase("com.example.real");
        expected["com.example.added"] = "<array><integer>1</integer><string>two</string></array>";
        // Values are compared, not texts, so the writer is free in its spacing and line breaks.
        EXPECT_EQ(pythonValues(values).toStdString(), pythonValues(expected).toStdString());
        // Two runs of Python that fail in the same way would compare equal above. This check needs
        // real output; com.example.added sorts before the other keys and so comes first.
        EXPECT_TRUE(pythonValues(values).startsWith("{\"com.example.added\": [1, \"two\"]")) << pythonValues(values).toStdString();
    }
}
