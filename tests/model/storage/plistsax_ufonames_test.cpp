// The property-list key reader against Python's plistlib, and UFO 2 glyph file names against
// the rule's own examples and fontTools' ufoLib.
#include "model/storage/plistsaxhandler.h"
#include "model/storage/xmlwriterhelper.h"

#include "model/model_test_helpers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

QString plist(const QString& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           body + "</dict>\n</plist>\n";
}

// plistlib's reading of a flat list, narrowed to what the key reader collects: strings and integers.
QHash<QString, QString> plistlibValues(const QString& text)
{
    const char* script = "import sys, json, plistlib\n"
                         "d = plistlib.loads(sys.stdin.buffer.read())\n"
                         "print(json.dumps({k: str(v) for k, v in d.items()\n"
                         "                  if isinstance(v, (str, int)) and not isinstance(v, bool)}))\n";
    QByteArray out;
    EXPECT_EQ(runPython({"-c", script}, &out, text.toUtf8()), 0) << out.toStdString();
    QHash<QString, QString> values;
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        values.insert(it.key(), it.value().toString());
    return values;
}

TEST(PlistKeyReader, FlatListsGiveWhatPlistlibReads)
{
    const QStringList bodies = {
        "<key>creator</key>\n<string>org.example.tool</string>\n<key>formatVersion</key>\n<integer>2</integer>\n",
        "<key>ratio</key>\n<real>0.5</real>\n<key>name</key>\n<string>kept</string>\n",
        "<key>same</key>\n<string>first</string>\n<key>same</key>\n<string>later</string>\n",
        "<key>flag</key>\n<true/>\n<key>neg</key>\n<integer>-12</integer>\n<key>empty</key>\n<string></string>\n",
        "<key>a &amp; b</key>\n<string>x &lt; y &amp; &#233;t&#xE9;</string>\n"
        "<key>cdata</key>\n<string><![CDATA[<raw> & text]]></string>\n",
        QString::fromUtf8("<key>\xc3\xbc</key>\n<string>\xe2\x82\xac line\nbreak</string>\n"),
        "<key>when</key>\n<date>2020-01-02T03:04:05Z</date>\n<key>blob</key>\n<data>AAE=</data>\n",
    };
    for (const QString& body : bodies) {
        const QString text = plist(body);
        PlistSAXHandler handler;
        ASSERT_TRUE(handler.parseString(text)) << body.toStdString();
        EXPECT_EQ(handler.values(), plistlibValues(text)) << body.toStdString();
        EXPECT_TRUE(handler.errorMessage().isEmpty());
    }
}

TEST(PlistKeyReader, FlatDesignAndFailures)
{
    PlistSAXHandler handler;
    // Nested values land in the same map, and the end of the nested dict ends collecting.
    ASSERT_TRUE(handler.parseString(plist("<key>outer</key><dict><key>inner</key><string>i</string></dict>"
                                          "<key>after</key><string>lost</string>"
                                          "<key>list</key><array><string>p</string><integer>3</integer></array>")));
    QHash<QString, QString> expected{{"inner", "i"}};
    EXPECT_EQ(handler.values(), expected);
    ASSERT_TRUE(handler.parseString(plist("<key>list</key><array><string>p</string><integer>3</integer></array>")));
    expected = {{"list", "3"}};
    EXPECT_EQ(handler.values(), expected);

    // A broken list fails with its place, keeping what came before the fault.
    EXPECT_FALSE(handler.parseString(plist("<key>good</key><string>1</string>\n<key>bad</key><string>x</strin>")));
    EXPECT_EQ(handler.values().value("good"), "1");
    EXPECT_TRUE(handler.errorMessage().startsWith("Parse error at line ")) << handler.errorMessage().toStdString();

    const QString dir = tempDir();
    const QString path = dir + "/metainfo.plist";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(plist("<key>creator</key><string>c</string>").toUtf8());
    f.close();
    ASSERT_TRUE(handler.parseFile(path));
    EXPECT_EQ(handler.values().value("creator"), "c");
    EXPECT_FALSE(handler.parseFile(dir + "/missing.plist"));
    EXPECT_TRUE(handler.values().isEmpty());
    EXPECT_TRUE(handler.errorMessage().contains("missing.plist"));
}

TEST(UfoGlyphFileNames, TheUfo2Rule)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a.glif"},
        {"A", "A_.glif"},
        {"A.alt", "A_.alt.glif"},
        {"A.Alt", "A_.Alt.glif"}, // parts after the first period are never marked
        {"AE", "AE_.glif"},       // only the first character of the base name is tested
        {"T_H", "T__H_.glif"},
        {"T_h", "T__h.glif"},
        {"f_f_i", "f_f_i.glif"},
        {".notdef", "_notdef.glif"},
        {"aB", "aB.glif"},
        {"_A", "_A_.glif"},
        {"A__B", "A___B_.glif"},
        {"a..b", "a..b.glif"},
        {"Aacute_V.swash", "Aacute__V_.swash.glif"},
        {"\xc3\x89tude", "\xc3\x89tude.glif"}, // a non-ASCII capital is not marked
        {"", ""},
        // Names that would leave the glyph folder or that file systems refuse stay plain names.
        {"a/../../b", "a_.._.._b.glif"},
        {"..", "_..glif"},
        {"x:y*z?\"<>|\\[]+", "x_y_z_________.glif"},
        {"con", "_con.glif"},
        {"a.PRN", "a._PRN.glif"},
        {"lpt9", "_lpt9.glif"},
        {"COM1", "COM1_.glif"}, // marked first, so no longer a reserved name
        {"tab\tname", "tab_name.glif"},
    };
    XMLWriterHelper helper;
    for (const auto& c : cases)
        EXPECT_EQ(helper.makeGlyphFileNameUFO2(c.first), QByteArray(c.second)) << c.first;
}

// Where the UFO 2 and the UFO 3 rules agree, ufoLib's userNameToFileName gives the same name.
TEST(UfoGlyphFileNames, AgreeWithUfoLibWhereTheRulesAgree)
{
    const QStringList names = {"a",         "A",         "A.alt",  "T_H",     "T_h",   "f_f_i",     ".notdef",
                               "_A",        "A__B",      "a..b",   "uni0041", "a/b",   "a:b*c",     "con",
                               "con.alt",   "a.aux",     "nul",    "clock$",  "com1",  "lpt3",      "x|y",
                               "zero.sups", "A_.b", QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "a\"b", "q<r>s"};
    QByteArray input;
    for (const QString& n : names)
        input += n.toUtf8() + '\n';
    const char* script = "import sys\n"
                         "from fontTools.ufoLib.filenames import userNameToFileName\n"
                         "for line in sys.stdin.buffer.read().decode('utf-8').split('\\n')[:-1]:\n"
                         "    sys.stdout.buffer.write((userNameToFileName(line, suffix='.glif') + '\\n').encode())\n";
    QByteArray out;
    ASSERT_EQ(runPython({"-c", script}, &out, input), 0) << "python3-fonttools is needed";
    const QList<QByteArray> theirs = out.split('\n');
    ASSERT_GE(theirs.size(), names.size());
    XMLWriterHelper helper;
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(helper.makeGlyphFileNameUFO2(names[i].toUtf8()), theirs[i]) << names[i].toStdString();
}

} // namespace
