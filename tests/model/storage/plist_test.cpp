// Property lists and lib texts, checked against Python's plistlib and json modules.
#include "model/storage/customlib.h"
#include "model/storage/plistparser.h"

#include "model/model_test_helpers.h"

#include <QBuffer>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Checks property lists in both directions against Python's plistlib, and the short texts that
// CustomLib makes for single values. sample() is written by PListSerializer, read and rewritten by
// Python, and read again here through this function, which wraps the bytes in the device the
// parser needs. The other tests pin down how unusual input is read and how values, keys and
// indentation are written. An exit code of 0 from runPython means the script's assertions held.
QVariant readPList(QByteArray text, QString* error = nullptr)
{
    QBuffer b(&text);
    b.open(QIODevice::ReadOnly);
    return PListParser::parsePList(&b, error);
}

// Holds the awkward values: text with XML's special characters and a non-ASCII letter, a leap day
// in UTC, empty containers and an empty key. The byte array starts with a zero byte, so its length
// of 3 is passed; without it the constructor would stop at once and give an empty array.
QVariantMap sample()
{
    return QVariantMap{{"text", QString::fromUtf8("<a & \"b\"> ü")},
                       {"int", -7},
                       {"real", 0.5},
                       {"yes", true},
                       {"no", false},
                       {"when", QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10), Qt::UTC)},
                       {"bytes", QByteArray("\x00\x01\xfe", 3)},
                       {"nested", QVariantMap{{"list", QVariantList{1, "two", QVariantList()}}, {"empty", QVariantMap()}}},
                       {"", QString("")}};
}

TEST(PList, PlistlibReadsWhatWeWriteAndWeReadWhatItWrites)
{
    QString doc = PListSerializer::toPList(sample());
    EXPECT_TRUE(doc.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist"));
    const QString script = QStringLiteral(
        "import plistlib,sys,datetime\n"
        "d=plistlib.loads(sys.stdin.buffer.read())\n"
        "assert d['text']=='<a & \"b\"> \\u00fc', d['text']\n"
        "assert d['int']==-7 and d['real']==0.5 and d['yes'] is True and d['no'] is False\n"
        "assert d['bytes']==b'\\x00\\x01\\xfe'\n"
        "assert d['when']==datetime.datetime(2024,2,29,13,45,10), d['when']\n"
        "assert d['nested']=={'list':[1,'two',[]],'empty':{}}\n"
        "assert d['']==''\n"
        "sys.stdout.buffer.write(plistlib.dumps(d))\n");
    QByteArray theirs;
    ASSERT_EQ(runPython({"-c", script}, &theirs, doc.toUtf8()), 0) << doc.toStdString();
    QVariantMap back = readPList(theirs).toMap();
    QVariantMap expected = sample();
    expected.remove(""); // a value after an empty key is dropped by the reader
    EXPECT_EQ(back.keys(), expected.keys());
    // The real and the date are left to the two checks below, one at single precision and one
    // after conversion to UTC.
    for (const QString& k : {"text", "int", "yes", "no", "bytes", "nested"})
        EXPECT_EQ(back[k], expected[k]) << k.toStdString();
    EXPECT_FLOAT_EQ(back["real"].toFloat(), 0.5f);
    EXPECT_EQ(back["when"].toDateTime().toUTC(), expected["when"].toDateTime());
    // write, read, write is stable
    QString again = PListSerializer::toPList(readPList(doc.toUtf8()));
    // The first text is not compared, because reading it drops the entry with the empty key. From
    // the second text on, nothing more may change.
    EXPECT_EQ(again.toStdString(), PListSerializer::toPList(readPList(again.toUtf8())).toStdString());
}

TEST(PList, ReaderRules)
{
    struct {
        const char* inner;
        QVariant expected;
    } cases[] = {
        {"<integer>4294967296</integer>", 0},
        {"<integer>-7</integer>", -7},
        {"<dict><key>a</key><string>x</string><string>y</string></dict>", QVariantMap{{"a", "y"}}},
        {"<dict><string>x</string><key>a</key><integer>1</integer></dict>", QVariantMap{{"a", 1}}},
        {"<array><foo/></array>", QVariantList{QVariant()}},
    };
    // 4294967296 does not fit in 32 bits and reads as 0. In a dict, a second value after one key
    // replaces the first, and a value with no key before it is dropped. An unknown element in an
    // array keeps its place as an invalid value.
    for (const auto& c : cases) {
        QByteArray doc = QByteArray("<plist version=\"1.0\">") + c.inner + "</plist>";
        EXPECT_EQ(readPList(doc), c.expected) << c.inner;
    }
    EXPECT_FLOAT_EQ(readPList("<plist><real>0.1</real></plist>").toFloat(), 0.1f);
    EXPECT_EQ(readPList("<plist version=\"2.0\"><string>s</string></plist>"), QVariant("s"));
    QString error;
    // The dict closes while its key is still open. The caller gets an empty map, and the error
    // text names the line.
    QVariant bad = readPList("<plist><dict><key>a</dict>", &error);
    EXPECT_EQ(bad, QVariant(QVariantMap()));
    EXPECT_TRUE(error.contains("line 1")) << error.toStdString();
    QDomDocument d;
    // A long long takes the form of a real: 5000000000 is written as 5e+09, not as its ten digits.
    EXPECT_EQ(PListSerializer::serializeElement(d, QVariant(5000000000LL)).text(), QString("5e+09"));
    // Keys follow the map's order, capitals before small letters, and a key whose value is invalid
    // is left out.
    QDomElement keys = PListSerializer::serializeMap(d, QVariantMap{{"b", 1}, {"a", 2}, {"B", 3}, {"bad", QVariant()}});
    QStringList order;
    for (QDomElement k = keys.firstChildElement("key"); !k.isNull(); k = k.nextSiblingElement("key"))
        order << k.text();
    EXPECT_EQ(order, (QStringList{"B", "a", "b"}));
}

TEST(CustomLib, LibTextsReadAsOneValue)
{
    std::map<std::string, std::string> out;
    // Each value becomes its element, indented by two spaces and ended with a line break. An
    // invalid value leaves just the indentation, which lib_value() reads back as no value.
    CustomLib::lib_data(QVariantMap{{"a", "x"}, {"b", 3}, {"c", QVariant()}}, out);
    EXPECT_EQ(out["a"], "  <string>x</string>\n");
    EXPECT_EQ(out["b"], "  <integer>3</integer>\n");
    EXPECT_EQ(out["c"], "  \n");
    EXPECT_FALSE(CustomLib::lib_value(out["c"]).isValid());
    QVariantMap all = sample();
    all.remove("real");
    all.remove("when");
    all.remove("");
    std::map<std::string, std::string> texts;
    CustomLib::lib_data(all, texts);
    for (const auto& kv : texts) {
        QVariant back = CustomLib::lib_value(kv.second);
        EXPECT_EQ(back, all.value(QString::fromStdString(kv.first))) << kv.first;
        // Wraps the text as the value of a single key. A missing or a second value would make
        // plistlib refuse the dict, so success means the text holds exactly one.
        QByteArray check = QByteArray("import plistlib,sys\nt=sys.stdin.read()\n"
                                      "d=plistlib.loads(('<plist version=\"1.0\"><dict><key>k</key>'+t+'</dict></plist>').encode())\n"
                                      "assert list(d)==['k']\n");
        EXPECT_EQ(runPython({"-c", QString::fromUtf8(check)}, nullptr, QByteArray::fromStdString(kv.second)), 0) << kv.second;
    }
    EXPECT_FALSE(CustomLib::lib_value("").isValid());
    EXPECT_FALSE(CustomLib::lib_value("not xml <").isValid());
    // With two elements in one text the last one counts, as with two values after one dict key.
    EXPECT_EQ(CustomLib::lib_value("<string>a</string><string>b</string>"), QVariant("b"));
    EXPECT_EQ(CustomLib::indent("a\nb", 3), "   a\n   b\n");
    EXPECT_EQ(CustomLib::indent("", 2), "  \n");
    // A width of 0 returns the text as it is, without the line break that other widths add.
    EXPECT_EQ(CustomLib::indent("x", 0), "x");
}

TEST(CustomLib, StripJsonDisplayTextParsesAgain)
{
    QString json = "{\n    \"a\": 1,\n    \"b\": {\n        \"c\": true\n    }\n}\n";
    // The outer braces go and the nesting shrinks to two spaces a level: "a" moves from column 4
    // to 0 and "c" from 8 to 2. Putting one pair of braces back must give valid JSON again.
    QString stripped = CustomLib::strip_json(json);
    EXPECT_EQ(stripped.toStdString(), std::string("\"a\": 1,\n\"b\": {\n  \"c\": true\n}"));
    QByteArray wrapped = "{" + stripped.toUtf8() + "}";
    EXPECT_EQ(runPython({"-c", "import json,sys; json.load(sys.stdin)"}, nullptr, wrapped), 0);
    // Input indented by two spaces works as well, and an empty line between entries is kept.
    EXPECT_EQ(CustomLib::strip_json("{\n  \"a\": 1,\n\n  \"b\": 2\n}").toStdString(), std::string("\"a\": 1,\n\n\"b\": 2"));
}

} // namespace
