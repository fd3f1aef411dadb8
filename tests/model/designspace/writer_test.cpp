// The designspace writer over a font described by hand: source names and file names, the default
// source, instances, rules and lib, safe stored file names; fontTools' designspaceLib reads the
// whole document back.
#include "model/designspace/designspacewriter.h"
#include "model/designspace/designspaceutils.h"
#include "model/designspace/designspace_helpers.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovinstance.h"
#include "model/font/ovpackage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

// User values 300..700 correspond to design values 30..170. The map pairs are given design value
// first, the reverse of the order in which designspaceLib returns them. No short name is set here,
// yet the locations below use the key "wt".
ovAxis weightAxis()
{
    ovAxis a{QStringLiteral("Weight")};
    a.tag = QStringLiteral("wght");
    a.minimum = 300;
    a.maximum = 700;
    a.defaultValue = 300;
    a.designMinimum = 30;
    a.designMaximum = 170;
    a.setMap({{30, 300}, {170, 700}}, false);
    return a;
}

// Masters at weight design values; the current master moves as the writer asks.
struct Font {
    DesignSpaceFont font;
    QMap<QString, double> weights;
    // Lib entries per master, keyed by the master's name. Tests fill this in before run() to give
    // a master a stored file name.
    QMap<QString, QMap<QString, QVariant>> libs;
    QString current;
    QStringList visited;

    // Stands in for a real font through callbacks. They capture this, so a Font must not be copied
    // or moved after construction: the copied callbacks would still read and change the first
    // object.
    Font(std::initializer_list<std::pair<const char*, double>> masters, const char* def)
    {
        for (const auto& m : masters) {
            font.masterNames << QLatin1String(m.first);
            weights.insert(QLatin1String(m.first), m.second);
        }
        // Each font gets this extra name, which has no weight of its own. Names starting with "#"
        // must not turn into sources.
        font.masterNames << QStringLiteral("#instance");
        font.defaultMaster = QLatin1String(def);
        font.familyName = QStringLiteral("My Family");
        font.axes = {weightAxis()};
        current = font.masterNames.first();
        font.currentMaster = [this] { return current; };
        font.setMaster = [this](const QString& n) {
            current = n;
            visited << n;
        };
        // The style name follows the current master instead of taking a name, so it is right only
        // if the writer has switched to the master it is describing.
        font.styleName = [this] { return current + QStringLiteral(" Style"); };
        font.location = [this](const QString& n) {
            ovLocation l;
            // An empty name means the current master. A name without a weight gives 0, QMap's
            // default value.
            l.insert(QStringLiteral("wt"), LocationValue(weights.value(n.isEmpty() ? current : n)));
            return l;
        };
        font.canInterpolate = [](const QString&) { return true; };
        // A master without stored entries gets an empty map, so the writer has to make up its file
        // name.
        font.masterLib = [this](const QString& n) { return libs.value(n); };
    }
    QDomDocument doc;
    QMap<QString, QString> files;
    // Returns the name of the master the writer took as default. The document and the map from
    // master name to file name stay in this object for the checks, so use a new Font for each
    // independent run.
    QString run(const QString& prefix = QStringLiteral("sources/"), bool variable = false)
    {
        return createDesignSpace(font, doc, prefix, files, variable, {});
    }
    // Lists the source elements in document order, and gives an empty list if the document has no
    // sources.
    QList<QDomElement> sources() const
    {
        QList<QDomElement> out;
        const QDomElement s = doc.documentElement().firstChildElement(QStringLiteral("sources"));
        for (QDomElement e = s.firstChildElement(QStringLiteral("source")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("source")))
            out << e;
        return out;
    }
};

// Visits elements only, so text and comments between them do not affect the result. The order is
// the document's, which lets the tests check where a part was written.
QStringList childNames(const QDomElement& e)
{
    QStringList out;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        out << c.tagName();
    return out;
}

} // namespace

TEST(DesignSpaceWriter, sourcesAndFileNames)
{
    // Light sits at 30, which is both the design minimum and the axis default.
    Font f({{"Light", 30}, {"Bold", 170}}, "Light");
    EXPECT_EQ(f.run(), QStringLiteral("Light"));
    const auto s = f.sources();
    ASSERT_EQ(s.size(), 2); // "#instance" gives none
    EXPECT_EQ(s[0].attribute(QStringLiteral("name")), QStringLiteral("Light"));
    // The file name is the prefix, the family name without its space, a hyphen and the master
    // name: "My Family" and "Light" give MyFamily-Light.ufo.
    EXPECT_EQ(s[0].attribute(QStringLiteral("filename")), QStringLiteral("sources/MyFamily-Light.ufo"));
    EXPECT_EQ(s[0].attribute(QStringLiteral("stylename")), QStringLiteral("Light Style"));
    EXPECT_EQ(s[1].attribute(QStringLiteral("filename")), QStringLiteral("sources/MyFamily-Bold.ufo"));
    EXPECT_EQ(f.files.value(QStringLiteral("Light")), QStringLiteral("sources/MyFamily-Light.ufo"));
    EXPECT_EQ(f.files.value(QStringLiteral("Bold")), QStringLiteral("sources/MyFamily-Bold.ufo"));
    // Only the default source carries the four copy elements, and they come before its location.
    // The other source has a location alone.
    EXPECT_EQ(childNames(s[0]), (QStringList{"lib", "groups", "info", "features", "location"}));
    EXPECT_EQ(childNames(s[1]), QStringList{"location"});
    // With no instances, rules or glyphs held back from export, those sections are left out
    // entirely and not written empty.
    EXPECT_EQ(childNames(f.doc.documentElement()), (QStringList{"axes", "sources"}));
    EXPECT_EQ(f.current, QStringLiteral("Light")); // the current master comes back
    const QDomElement dim = s[1].firstChildElement(QStringLiteral("location")).firstChildElement();
    EXPECT_EQ(dim.attribute(QStringLiteral("name")), QStringLiteral("weight"));
    // Locations are written in design units: Bold shows 170, not the user value 700.
    EXPECT_EQ(dim.attribute(QStringLiteral("xvalue")), QStringLiteral("170"));
}

TEST(DesignSpaceWriter, cleanNamesClashesAndStoredNames)
{
    // The order of the masters decides who keeps a name. Without the slash, "Bold/" becomes "Bold"
    // and takes that name first, so the real "Bold" gets a number and becomes Bold1. The file map
    // still uses the untouched master names, so both can be looked up.
    Font f({{"Bold/Italic", 30}, {"Bold/", 100}, {"Bold", 170}, {"Custom1", 60}, {"Custom2", 80}}, "Bold");
    f.libs[QStringLiteral("Custom1")].insert(QStringLiteral("com.orvanta.masterFilename"), QStringLiteral("Custom"));
    f.libs[QStringLiteral("Custom2")].insert(QStringLiteral("com.orvanta.masterFilename"), QStringLiteral("Custom"));
    EXPECT_EQ(f.run(), QStringLiteral("Bold"));
    EXPECT_EQ(f.files.value(QStringLiteral("Bold/Italic")), QStringLiteral("sources/MyFamily-BoldItalic.ufo"));
    EXPECT_EQ(f.files.value(QStringLiteral("Bold/")), QStringLiteral("sources/MyFamily-Bold.ufo"));
    EXPECT_EQ(f.files.value(QStringLiteral("Bold")), QStringLiteral("sources/MyFamily-Bold1.ufo"));
    EXPECT_EQ(f.files.value(QStringLiteral("Custom1")), QStringLiteral("sources/Custom.ufo"));
    // The stored name "Custom" was already taken by Custom1, so this master falls back to a
    // generated name. The 2 comes from the master's own name and is not a counter.
    EXPECT_EQ(f.files.value(QStringLiteral("Custom2")), QStringLiteral("sources/MyFamily-Custom2.ufo"));
    // The copy elements go on the default source, the third.
    const auto s = f.sources();
    // The name attribute is cleaned in the same way as the file name, so a source cannot be
    // matched to its master by this attribute when the name held a slash.
    EXPECT_EQ(s[0].attribute(QStringLiteral("name")), QStringLiteral("BoldItalic"));
    EXPECT_EQ(childNames(s[2]).first(), QStringLiteral("lib"));
    EXPECT_EQ(childNames(s[0]), QStringList{"location"});
}

TEST(DesignSpaceWriter, storedFileNamesStayInTheExportFolder)
{
    // A stored name is cut down to its last part, with both slash and backslash as separators, and
    // a trailing .ufo is not doubled: "C:\fonts\Old.ufo" becomes "Old" and then sources/Old.ufo.
    // If nothing usable is left, as with an empty text, ".." or "dir/", the generated name is
    // used.
    struct Case {
        const char* stored;
        const char* file;
    } cases[] = {
        {"../../x", "sources/x.ufo"},
        {"/etc/passwd", "sources/passwd.ufo"},
        {"a/b", "sources/b.ufo"},
        {"C:\\fonts\\Old.ufo", "sources/Old.ufo"},
        {"", "sources/MyFamily-A.ufo"},
        {"..", "sources/MyFamily-A.ufo"},
        {"dir/", "sources/MyFamily-A.ufo"},
    };
    for (const Case& c : cases) {
        // A new Font for each case keeps names taken in one case from causing clashes in the next.
        Font f({{"A", 30}, {"B", 170}}, "A");
        f.libs[QStringLiteral("A")].insert(QStringLiteral("com.orvanta.masterFilename"), QLatin1String(c.stored));
        f.run();
        EXPECT_EQ(f.files.value(QStringLiteral("A")), QLatin1String(c.file)) << c.stored;
    }
}

TEST(DesignSpaceWriter, defaultMasterNotAmongTheNames)
{
    // "Regular" is the default but not one of the masters, which forces the fallback.
    Font f({{"#hidden", 30}, {"A", 30}, {"B", 170}}, "Regular");
    // The first name is returned; it gives no source, and the copy elements go to no one.
    EXPECT_EQ(f.run(), QStringLiteral("#hidden"));
    for (const QDomElement& s : f.sources())
        EXPECT_EQ(childNames(s), QStringList{"location"});
    // The same masters with a default that does exist: A is chosen although it is not first. It is
    // also the first source, because "#hidden" is not written.
    Font g({{"#hidden", 30}, {"A", 30}, {"B", 170}}, "A");
    EXPECT_EQ(g.run(), QStringLiteral("A"));
    EXPECT_EQ(childNames(g.sources()[0]).first(), QStringLiteral("lib"));
}

TEST(DesignSpaceWriter, instancesLibAndRules)
{
    Font f({{"Light", 30}, {"Bold", 170}}, "Light");
    // The design range is 30..170, so 100 lies inside it and 500 outside. The instance placed at
    // 500 is expected to be missing from the document.
    ovLocation in, out;
    in.insert(QStringLiteral("wt"), LocationValue(100));
    out.insert(QStringLiteral("wt"), LocationValue(500));
    f.font.instances = {{QStringLiteral("Bold Condensed"), QStringLiteral("Bold"), QString(), in},
                        {QStringLiteral("Too Bold"), QStringLiteral("Black"), QString(), out},
                        {QStringLiteral("Plain"), QString(), QStringLiteral("Other"), in}};
    f.font.noExportGlyphs = QStringList{QStringLiteral("a.draft")};
    // An ASSERT in here leaves only this lambda, not the test, and works because the lambda
    // returns void. After a failure the writer would go on with the rules gathered so far.
    f.font.collectRules = [](const QList<ovAxis>& axes, QList<DesignRule>& rules) {
        DesignRule r;
        ASSERT_TRUE(interpret_rule(QStringLiteral("~wt>100"), r, QStringLiteral("a.bold"), n2id(QStringLiteral("a.bold")),
                                   axes));
        _add_rule(rules, r);
        DesignRule open;
        // The result is not checked and the rule is appended directly, without _add_rule, so it
        // reaches the writer in any case. It is the writer that must leave it out.
        interpret_rule(QStringLiteral("b~wt<0.1234567"), open, QStringLiteral("b.alt"), n2id(QStringLiteral("b.alt")), axes);
        rules << open; // clamped to the range minimum: an empty range, not written
        DesignRule bounded;
        ASSERT_TRUE(interpret_rule(QStringLiteral("~40.123456789<wt<150"), bounded, QStringLiteral("c.alt"),
                                   n2id(QStringLiteral("c.alt")), axes));
        // The tag starts with "~", which does not ask for late processing, so the flag is set by
        // hand.
        bounded.processingLast = true;
        rules << bounded;
    };
    f.run();
    const QDomElement root = f.doc.documentElement();
    // The optional sections follow the sources in a fixed order: lib, instances, rules.
    EXPECT_EQ(childNames(root), (QStringList{"axes", "sources", "lib", "instances", "rules"}));
    const QDomElement instances = root.firstChildElement(QStringLiteral("instances"));
    // Stops the test here if an instance is missing, since the lines below step through both
    // without checking for null elements.
    ASSERT_EQ(childNames(instances).size(), 2);
    const QDomElement first = instances.firstChildElement();
    EXPECT_EQ(first.attribute(QStringLiteral("filename")), QStringLiteral("instances/MyFamily-BoldCondensed.ufo"));
    EXPECT_EQ(first.attribute(QStringLiteral("familyname")), QStringLiteral("My Family"));
    const QDomElement second = first.nextSiblingElement();
    // This instance has an empty second field, and its file name is the family alone. Its own
    // family, "Other", appears in the familyname attribute while the file name keeps the font's
    // family.
    EXPECT_EQ(second.attribute(QStringLiteral("filename")), QStringLiteral("instances/MyFamily.ufo"));
    EXPECT_EQ(second.attribute(QStringLiteral("familyname")), QStringLiteral("Other"));
    const QDomElement rules = root.firstChildElement(QStringLiteral("rules"));
    // Three rules were handed over and two are written, because the one with the empty range is
    // dropped.
    ASSERT_EQ(childNames(rules).size(), 2);
    const QDomElement c1 = rules.firstChildElement().firstChildElement(QStringLiteral("conditionset")).firstChildElement();
    EXPECT_EQ(c1.attribute(QStringLiteral("minimum")), QStringLiteral("100"));
    EXPECT_FALSE(c1.hasAttribute(QStringLiteral("maximum"))); // the design maximum is left out
    const QDomElement r2 = rules.firstChildElement().nextSiblingElement();
    EXPECT_EQ(r2.attribute(QStringLiteral("processing")), QStringLiteral("last"));
    EXPECT_EQ(r2.firstChildElement(QStringLiteral("conditionset")).firstChildElement().attribute(QStringLiteral("minimum")),
              QStringLiteral("40.123456789")); // full precision

    // designspaceLib reads it all back.
    const QString path = dstest::tempDir() + QStringLiteral("/writer.designspace");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The XML declaration is added by hand. A document that already began with one would then have
    // two and could not be parsed.
    file.write("<?xml version='1.0' encoding='utf-8'?>\n" + f.doc.toByteArray(1));
    // Closing flushes the buffered text. Without it Python could read a file that is still
    // incomplete.
    file.close();
    QByteArray json;
    // The script prints one JSON object, and the checks below go by position: each source is file
    // name, location, copyLib, and each rule is substitutions, then condition sets. An exit code
    // of 0 means that designspaceLib accepted the document.
    ASSERT_EQ(dstest::runPython(QStringLiteral(
                  "import json, sys\n"
                  "from fontTools.designspaceLib import DesignSpaceDocument\n"
                  "d = DesignSpaceDocument.fromfile(sys.argv[1])\n"
                  "print(json.dumps(dict(axes=[a.name for a in d.axes],\n"
                  "  sources=[[s.filename, s.location, s.copyLib] for s in d.sources],\n"
                  "  instances=[[i.filename, i.location] for i in d.instances],\n"
                  "  rules=[[r.subs, r.conditionSets] for r in d.rules], last=d.rulesProcessingLast,\n"
                  "  skip=d.lib.get('public.skipExportGlyphs'))))\n"),
              {path}, &json),
              0);
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o[QStringLiteral("axes")].toArray().size(), 1);
    const QJsonArray sources = o[QStringLiteral("sources")].toArray();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].toArray()[0].toString(), QStringLiteral("sources/MyFamily-Light.ufo"));
    // designspaceLib gives source locations in design units too, so Bold is at 170 here as well.
    EXPECT_EQ(sources[1].toArray()[1].toObject()[QStringLiteral("weight")].toDouble(), 170);
    // copyLib is true because Light, the default source, carries the lib copy element.
    EXPECT_TRUE(sources[0].toArray()[2].toBool());
    EXPECT_EQ(o[QStringLiteral("instances")].toArray().size(), 2);
    const QJsonArray rulesBack = o[QStringLiteral("rules")].toArray();
    ASSERT_EQ(rulesBack.size(), 2);
    // Substitutions come back as a list of pairs, source glyph first, so the single a to a.bold
    // pair is a list within a list.
    EXPECT_EQ(QJsonDocument(rulesBack[0].toArray()[0].toArray()).toJson(QJsonDocument::Compact),
              QByteArray("[[\"a\",\"a.bold\"]]"));
    EXPECT_EQ(o[QStringLiteral("skip")].toArray().first().toString(), QStringLiteral("a.draft"));
}

TEST(DesignSpaceWriter, skipExportGlyphsAloneMakeTheLib)
{
    // No rules or instances are set, so the list of glyphs is the only reason for a lib element to
    // exist.
    Font f({{"A", 30}, {"B", 170}}, "A");
    f.font.noExportGlyphs = QStringList{QStringLiteral("x")};
    f.run();
    const QDomElement lib = f.doc.documentElement().firstChildElement(QStringLiteral("lib"));
    ASSERT_FALSE(lib.isNull());
    const QDomElement dict = lib.firstChildElement(QStringLiteral("dict"));
    // This finds the first key in the dict, so the check also fails if another entry is written
    // ahead of it.
    EXPECT_EQ(dict.firstChildElement(QStringLiteral("key")).text(), QStringLiteral("public.skipExportGlyphs"));
    EXPECT_EQ(dict.firstChildElement(QStringLiteral("array")).firstChildElement(QStringLiteral("string")).text(),
              QStringLiteral("x"));
}

TEST(DesignSpaceWriter, variableBuildSkipsMastersOutsideInterpolation)
{
    Font f({{"A", 30}, {"Sketch", 100}, {"B", 170}}, "A");
    f.font.canInterpolate = [](const QString& n) { return n != QLatin1String("Sketch"); };
    // The last argument asks for the variable build. Sketch, which the callback above rejects,
    // must be missing from both the sources and the file map.
    f.run(QStringLiteral("m/"), true);
    const auto s = f.sources();
    ASSERT_EQ(s.size(), 2);
    // A normal run would take "B Style" from the styleName callback, while the variable build
    // writes the master name "B".
    EXPECT_EQ(s[1].attribute(QStringLiteral("stylename")), QStringLiteral("B")); // its own name
    EXPECT_FALSE(f.files.contains(QStringLiteral("Sketch")));
}

TEST(DesignSpaceWriter, fromTheFontObject)
{
    ovGlyph::initStaticData();
    {
        auto* style = new ts::Style;
        auto* fontData = new ts::Font;
        auto package = std::make_unique<ts::Package>(style, fontData);
        // Called after the package has been built from both objects. The font data is still used
        // below, so the package now keeps it alive.
        style->remove();
        fontData->remove();
        for (const char* n : {"a", "a.draft", "b"})
            fontData->addGlyph(new ts::Glyph(n));
        fontData->rebuildMaps();
        (*fontData->findGlyph(std::string("a.draft")))->flags["no_export"] = true;
        const ovPackage p(package.get());
        // Two ways to hold back a glyph are covered: a.draft has the flag set in the font data,
        // and b is marked through the application's glyph wrapper. Both must appear in the skip
        // list.
        ovGlyph(*fontData->findGlyph(std::string("b")), package.get()).setNoExport(true);
        // A stored source name from an opened file stays inside the export folder.
        p.getMasterLib(p.master())->insert(QStringLiteral("com.orvanta.masterFilename"), QStringLiteral("../../up/Kept.ufo"));
        QDomDocument doc;
        QMap<QString, QString> files;
        // This first document is made from the package's own axes and instances. It is checked
        // again at the end for its format and skip list, so it must not be overwritten by the
        // second run.
        createDesignSpace(p, doc, QStringLiteral("s/"), files, false, {});
        EXPECT_EQ(files.value(p.master()), QStringLiteral("s/Kept.ufo"));

        // The font object's axes and instances go into the document as designspaceLib reads it.
        p.axes()->clear();
        p.axes()->append(weightAxis());
        ovLocation at;
        at.insert(QStringLiteral("wt"), LocationValue(100));
        p.instances()->clear();
        p.addInstance(ovInstance(QStringLiteral("Medium"), QStringLiteral("Medium"), at));
        // Puts the current master at design value 30, which the axis map ties to the default user
        // value of 300.
        p.location()->insert(QStringLiteral("wt"), LocationValue(30));
        QDomDocument full;
        QMap<QString, QString> fullFiles;
        // A fresh document and file map are used, so the name taken in the first run does not
        // count as a clash and Kept.ufo is expected again.
        createDesignSpace(p, full, QStringLiteral("s/"), fullFiles, false, {});
        const QString path = dstest::tempDir() + QStringLiteral("/from_font.designspace");
        {
            // The file object lives only in this block. Its destructor closes and flushes the file
            // before Python opens it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(full.toByteArray());
        }
        QByteArray out;
        ASSERT_EQ(dstest::runPython(QStringLiteral("import sys, json\n"
                                                   "from fontTools.designspaceLib import DesignSpaceDocument\n"
                                                   "d = DesignSpaceDocument.fromfile(sys.argv[1])\n"
                                                   "a = d.axes[0]\n"
                                                   "print(json.dumps([a.tag, a.name, a.minimum, a.default, a.maximum,\n"
                                                   "  [list(m) for m in a.map], [s.filename for s in d.sources],\n"
                                                   "  [[i.name, i.styleName, i.location] for i in d.instances]]))\n"),
                                    {path}, &out),
                  0)
            << out.toStdString();
        // The text is compared literally, so the spacing and the ".0" endings of Python's JSON
        // output matter. Axis limits are user values while the instance location is a design
        // value, and each map pair now has the user value first: 300 to 30 and 700 to 170.
        EXPECT_EQ(out.trimmed().toStdString(), std::string("[\"wght\", \"weight\", 300.0, 300.0, 700.0, [[300.0, 30.0], [700.0, 170.0]], "
                                            "[\"s/Kept.ufo\"], [[\"Medium\", \"Medium\", {\"weight\": 100.0}]]]"));
        const QDomElement root = doc.documentElement();
        EXPECT_EQ(root.attribute(QStringLiteral("format")), QStringLiteral("4.0"));
        QStringList skipped;
        const QDomElement array =
            root.firstChildElement(QStringLiteral("lib")).firstChildElement(QStringLiteral("dict")).firstChildElement(
                QStringLiteral("array"));
        for (QDomElement s = array.firstChildElement(); !s.isNull(); s = s.nextSiblingElement())
            skipped << s.text();
        // The order counts as well as the content: a.draft was added to the font before b.
        EXPECT_EQ(skipped, (QStringList{"a.draft", "b"}));
    }
    ovGlyph::destroyStaticData();
}
