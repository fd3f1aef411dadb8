// Designspace records read from documents: documents written by fontTools' designspaceLib are
// read field by field, and the reader's defaults and edges on hand-made elements.
#include "model/designspace/designaxis.h"
#include "model/designspace/designrule.h"
#include "model/designspace/designsource.h"
#include "model/designspace/designspacedocument.h"
#include "model/designspace/designspaceutils.h"
#include "model/variations/ovlocation.h"
#include "model/designspace/designspace_helpers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Writes a document with designspaceLib and prints what it holds, as designspaceLib reads it back.
const char* kWriter = R"PY(
import json, sys
from fontTools.designspaceLib import *
from fontTools.designspaceLib import processRules
d = DesignSpaceDocument(); d.formatVersion = "4.1"
def axis(tag, name, lo, df, hi, m, labels):
    a = AxisDescriptor(); a.tag = tag; a.name = name; a.minimum = lo; a.default = df; a.maximum = hi
    a.map = m; a.labelNames = labels; d.addAxis(a)
axis("wght", "weight", 100, 400, 900, [(100, 20), (400, 80), (900, 220)], {"en": "Weight", "fr": "Graisse"})
axis("wdth", "width", 75, 100, 125, [], {})
def source(fn, fam, style, loc, name=None, layer=None, copy=False, muted=()):
    s = SourceDescriptor(); s.filename = fn; s.familyName = fam; s.styleName = style; s.location = loc
    s.name = name; s.layerName = layer; s.copyLib = s.copyInfo = s.copyGroups = s.copyFeatures = copy
    s.mutedGlyphNames = list(muted); d.addSource(s)
source("src/Sans-Light.ufo", "Sans", "Light", {"weight": 20, "width": 100}, copy=True, muted=["a"])
source("src/Sans-Bold.ufo", "Sans", "Bold", {"weight": 220, "width": 100}, name="Sans Bold")
source("src/Sans-Bold.ufo", "Sans", "Bold", {"weight": 150, "width": 75}, name="x", layer="support")
def instance(name, fam, style, loc, fn, smf="", sms="", ps=""):
    i = InstanceDescriptor(); i.name = name; i.familyName = fam; i.styleName = style; i.location = loc
    i.filename = fn; i.styleMapFamilyName = smf or None; i.styleMapStyleName = sms or None
    i.postScriptFontName = ps or None; d.addInstance(i)
instance("Sans Bold", "Sans", "Bold", {"weight": 700, "width": 100}, "instances/Sans-Bold.ufo", "Sans", "bold", "Sans-Bold")
instance("Sans Cond", "Sans", "Condensed", {"weight": 400, "width": 80}, "instances/Sans-Cond.ufo")
def rule(name, sets, subs):
    r = RuleDescriptor(); r.name = name; r.conditionSets = sets; r.subs = subs; d.addRule(r)
rule("bold", [[dict(name="weight", minimum=600, maximum=900)], [dict(name="width", minimum=75, maximum=90)]],
     [("a", "a.bold"), ("b", "b.bold")])
rule("dollar", [[dict(name="weight", minimum=400, maximum=700), dict(name="width", minimum=110, maximum=125)]],
     [("dollar", "dollar.heavy")])
rule("open", [[dict(name="weight", minimum=800)]], [("c", "c.black")])
d.rulesProcessingLast = True
d.write(sys.argv[1])
back = DesignSpaceDocument.fromfile(sys.argv[1])
glyphs = ["a", "b", "c", "dollar"]
locations = [dict(weight=w, width=v) for w in (100, 599.9, 600, 700, 800, 900) for v in (75, 90, 90.5, 110, 125)]
print(json.dumps(dict(
    axes=[dict(tag=a.tag, name=a.name, minimum=a.minimum, maximum=a.maximum, default=a.default,
               map=[list(p) for p in a.map], labels=a.labelNames) for a in back.axes],
    sources=[dict(filename=s.filename, family=s.familyName, style=s.styleName, layer=s.layerName or "",
                  location=s.location, copyLib=s.copyLib, copyInfo=s.copyInfo, muted=s.mutedGlyphNames)
             for s in back.sources],
    instances=[dict(name=i.name, filename=i.filename, family=i.familyName, style=i.styleName,
                    ps=i.postScriptFontName or "", smf=i.styleMapFamilyName or "", sms=i.styleMapStyleName or "",
                    location=i.location) for i in back.instances],
    resolved=[dict(location=l, glyphs=processRules(back.rules, l, glyphs)) for l in locations],
    last=back.rulesProcessingLast)))
)PY";

// Gives an empty string for a missing key or a value that isn't a string, so such an entry equals
// an empty field.
QString js(const QJsonValue& v) { return v.toString(); }

} // namespace

// Compares two readings of one file. The script writes the document to path and prints what
// designspaceLib reads back from it; then DesignSpaceDocument reads the same file. The script has
// to run first, as it creates the file.
TEST(DesignSpaceReader, readsWhatDesignspaceLibWrites)
{
    const QString path = dstest::tempDir() + QStringLiteral("/Sans.designspace");
    QByteArray out;
    ASSERT_EQ(dstest::runPython(QLatin1String(kWriter), {path}, &out), 0);
    const QJsonObject expected = QJsonDocument::fromJson(out).object();
    // Output that isn't valid JSON ends up as an empty object, so this stops the test before the
    // comparisons.
    ASSERT_FALSE(expected.isEmpty());

    DesignSpaceDocument doc;
    QString error;
    ASSERT_TRUE(doc.read(path, &error)) << error.toStdString();
    EXPECT_TRUE(doc.warnings.isEmpty());

    const QJsonArray axes = expected[QStringLiteral("axes")].toArray();
    // The sizes are asserted, here and in the later loops, because the loop indexes both lists
    // with the same i.
    ASSERT_EQ(doc.axes.size(), axes.size());
    for (int i = 0; i < axes.size(); ++i) {
        const QJsonObject e = axes[i].toObject();
        const DesignAxis& a = doc.axes[i];
        EXPECT_EQ(a.tag, js(e[QStringLiteral("tag")]));
        EXPECT_EQ(a.name, js(e[QStringLiteral("name")]));
        EXPECT_DOUBLE_EQ(a.minimum, e[QStringLiteral("minimum")].toDouble());
        EXPECT_DOUBLE_EQ(a.maximum, e[QStringLiteral("maximum")].toDouble());
        EXPECT_DOUBLE_EQ(a.defaultValue, e[QStringLiteral("default")].toDouble());
        const QJsonArray m = e[QStringLiteral("map")].toArray();
        ASSERT_EQ(a.map.size(), m.size());
        // The fallback -1 is not an output in the script's maps (20, 80, 220), so a missing input
        // can't pass unnoticed.
        for (const QJsonValue& p : m)
            EXPECT_DOUBLE_EQ(a.map.value(p.toArray()[0].toDouble(), -1), p.toArray()[1].toDouble());
        const QJsonObject labels = e[QStringLiteral("labels")].toObject();
        // Equal sizes and a match for each expected key together mean that there are no extra
        // labels either.
        EXPECT_EQ(a.labelNames.size(), labels.size());
        for (auto it = labels.begin(); it != labels.end(); ++it)
            EXPECT_EQ(a.labelNames.value(it.key()), it.value().toString());
    }

    const QJsonArray sources = expected[QStringLiteral("sources")].toArray();
    ASSERT_EQ(doc.sources.size(), sources.size());
    for (int i = 0; i < sources.size(); ++i) {
        const QJsonObject e = sources[i].toObject();
        const DesignSource& s = doc.sources[i];
        EXPECT_EQ(s.filename, js(e[QStringLiteral("filename")]));
        EXPECT_EQ(s.familyName, js(e[QStringLiteral("family")]));
        EXPECT_EQ(s.styleName, js(e[QStringLiteral("style")]));
        EXPECT_EQ(s.layer, js(e[QStringLiteral("layer")]));
        EXPECT_EQ(s.copyLib, e[QStringLiteral("copyLib")].toBool());
        EXPECT_EQ(s.copyInfo, e[QStringLiteral("copyInfo")].toBool());
        const QJsonObject loc = e[QStringLiteral("location")].toObject();
        // With equal sizes, an axis name that is missing or misspelt shows up below as a wrong
        // value, since no location in the script holds 0.
        ASSERT_EQ(s.location.size(), loc.size());
        for (auto it = loc.begin(); it != loc.end(); ++it)
            EXPECT_DOUBLE_EQ(s.location.value(it.key()).x(), it.value().toDouble());
        QStringList muted;
        for (const QJsonValue& g : e[QStringLiteral("muted")].toArray())
            muted << g.toString();
        // Compared as lists, so the order counts too; only the first source mutes a glyph.
        EXPECT_EQ(s.mutedGlyphs, muted);
    }
    // Names without the family in front; a layer names its source.
    EXPECT_EQ(doc.sources[0].name(), QStringLiteral("Light")); // from the file name
    // The name "Sans Bold" loses its family "Sans".
    EXPECT_EQ(doc.sources[1].name(), QStringLiteral("Bold"));
    // The layer wins over the name "x" that the script gives this source.
    EXPECT_EQ(doc.sources[2].name(), QStringLiteral("support"));

    const QJsonArray instances = expected[QStringLiteral("instances")].toArray();
    ASSERT_EQ(doc.instances.size(), instances.size());
    for (int i = 0; i < instances.size(); ++i) {
        const QJsonObject e = instances[i].toObject();
        const DesignInstance& d = doc.instances[i];
        EXPECT_EQ(d.name, js(e[QStringLiteral("name")]));
        EXPECT_EQ(d.filename, js(e[QStringLiteral("filename")]));
        EXPECT_EQ(d.familyName, js(e[QStringLiteral("family")]));
        EXPECT_EQ(d.styleName, js(e[QStringLiteral("style")]));
        // The script turns unset names into empty strings, so a missing attribute has to read as
        // an empty string here and in the two style map fields.
        EXPECT_EQ(d.postScriptFontName, js(e[QStringLiteral("ps")]));
        EXPECT_EQ(d.styleMapFamilyName, js(e[QStringLiteral("smf")]));
        EXPECT_EQ(d.styleMapStyleName, js(e[QStringLiteral("sms")]));
        const QJsonObject loc = e[QStringLiteral("location")].toObject();
        ASSERT_EQ(d.location.size(), loc.size());
        for (auto it = loc.begin(); it != loc.end(); ++it)
            EXPECT_DOUBLE_EQ(d.location.value(it.key()).x(), it.value().toDouble());
    }

    // Rules: the same substitutes as designspaceLib's processRules at every location.
    ASSERT_EQ(doc.rules.size(), 3);
    // The processing attribute belongs to the whole rules element, yet each rule carries its own
    // copy of the flag.
    for (const DesignRule& r : doc.rules)
        EXPECT_EQ(r.processingLast, expected[QStringLiteral("last")].toBool());
    // Must hold the same glyphs in the same order as the script's list, because the results are
    // matched by index.
    const QStringList glyphs = {"a", "b", "c", "dollar"};
    // Thirty locations, with values placed on and next to the limits. At width 110, weight 599.9
    // leaves "a" alone and 600 turns it into "a.bold", so limits are inclusive. At weight 100 and
    // width 75 the second condition set is enough by itself: sets are alternatives, while the
    // conditions inside one set must all hold.
    for (const QJsonValue& v : expected[QStringLiteral("resolved")].toArray()) {
        const QJsonObject e = v.toObject();
        // Keyed by full axis names such as "weight", as the rules' conditions are.
        ovLocation loc;
        const QJsonObject l = e[QStringLiteral("location")].toObject();
        for (auto it = l.begin(); it != l.end(); ++it)
            loc.insert(it.key(), LocationValue(it.value().toDouble()));
        const QJsonArray want = e[QStringLiteral("glyphs")].toArray();
        for (int g = 0; g < glyphs.size(); ++g) {
            QString got = DesignRule::findRule(glyphs[g], doc.rules, loc);
            // findRule gives an empty string when no rule applies, whereas processRules gives back
            // the glyph itself; this brings the two into line.
            if (got.isEmpty())
                got = glyphs[g];
            EXPECT_EQ(got, want[g].toString()) << glyphs[g].toStdString() << " at "
                                                << QJsonDocument(l).toJson(QJsonDocument::Compact).toStdString();
        }
    }
}

TEST(DesignSpaceReader, axisDefaultsAndEdges)
{
    QDomDocument d;
    // The first axis has no range at all. The second mixes a malformed number, a repeated
    // language, a label name inside a nested element and a second labels block.
    const QDomElement axes = dstest::parse(d, QStringLiteral(
        "<axes>"
        "<axis tag='wght' name='weight'/>"
        "<axis tag='wdth' name='width' minimum='abc' maximum='200'>"
        " <labelname xml:lang='en'>Width</labelname><labelname xml:lang='en'>Wide</labelname>"
        " <labelname xml:lang='de'><b>x</b></labelname>"
        " <labels><label name='' value='1'/><label name='12pt' value='12'/>"
        "  <label name='Semi Bold' value='600' elidable='TRUE'/><label name='Top' maximum='5'/></labels>"
        " <labels><label name='ignored' value='1'/></labels>"
        "</axis></axes>"));
    QList<DesignAxis> list;
    // Takes index 0, so the axes that were read start at 1; the size of 3 shows that the loader
    // didn't clear the list.
    list.append(DesignAxis()); // the loader appends
    DesignAxis::loadAxes(list, axes);
    ASSERT_EQ(list.size(), 3);
    // An axis without range attributes gets 0 to 1000 with default 0.
    EXPECT_EQ(list[1].minimum, 0);
    EXPECT_EQ(list[1].maximum, 1000);
    EXPECT_EQ(list[1].defaultValue, 0);
    EXPECT_EQ(list[2].minimum, 0); // malformed stays at the default
    // The bad minimum doesn't stop the maximum beside it from being read.
    EXPECT_EQ(list[2].maximum, 200);
    // When a language is repeated, the later text replaces the earlier one.
    EXPECT_EQ(list[2].labelNames.value(QStringLiteral("en")), QStringLiteral("Wide"));
    // Text inside a child element isn't taken, and the language gets no entry at all, not even an
    // empty one.
    EXPECT_FALSE(list[2].labelNames.contains(QStringLiteral("de")));
    // Only the first labels block is read. Its label with the empty name still counts here,
    // although instancesName() leaves it out.
    ASSERT_EQ(list[2].labels.size(), 4);
    // A maximum alone is enough to make the label a range; the missing minimum then reads as 0.
    EXPECT_TRUE(list[2].labels[3].hasRange);
    EXPECT_EQ(list[2].labels[3].minimum, 0);
    EXPECT_FALSE(list[2].labels[1].hasRange);
    // "12pt" and "(Semi Bold)" are quoted while Top is not. The parentheses mark an elidable
    // label, and elidable='TRUE' is accepted in capitals. Top has no value attribute, so it shows
    // 0 and not its maximum, 5.
    EXPECT_EQ(list[2].instancesName(), QStringLiteral("\"12pt\"=12, \"(Semi Bold)\"=600, Top=0"));
}

TEST(DesignSpaceReader, findAxisPrefersShortNames)
{
    QList<DesignAxis> axes{DesignAxis(), DesignAxis()};
    axes[0].name = QStringLiteral("wt");
    axes[1].name = QStringLiteral("Weight");
    axes[1].shortName = QStringLiteral("wt");
    // Axis 0 comes first and its full name is "wt", yet axis 1 is found through its short name:
    // short names are tried across the list before full names. Case is ignored.
    EXPECT_EQ(DesignAxis::find_design_axis(axes, QStringLiteral("WT")), 1);
    EXPECT_EQ(DesignAxis::find_design_axis(axes, QStringLiteral("weight")), 1);
    // Returns -1 when nothing matches, so callers have to check the result before using it as an
    // index.
    EXPECT_EQ(DesignAxis::find_design_axis(axes, QStringLiteral("wght")), -1);
}

TEST(DesignSpaceReader, sourceNames)
{
    // family is what the caller passes in; a familyname attribute takes its place, so "Serif-Bold"
    // gives "Bold" in the last case although the caller passes Sans. A layer wins over the name, a
    // name equal to the family leaves an empty string, and with the name "Master.UFO" the style
    // name is used.
    struct Case {
        const char* xml;
        const char* family;
        const char* name;
    } cases[] = {
        {"<source name='master' layer='support'/>", "Sans", "support"},
        {"<source filename='fonts/Sans-Bold.ufo'/>", "Sans", "Bold"},
        {"<source name='Sans Bold Italic'/>", "Sans", "Bold Italic"},
        {"<source name='Sans'/>", "Sans", ""},
        {"<source name='Master.UFO' stylename='Bold'/>", "", "Bold"},
        {"<source name='Bold'/>", "", "Bold"},
        {"<source/>", "", ""},
        {"<source name='Serif-Bold' familyname='Serif'/>", "Sans", "Bold"},
    };
    for (const Case& c : cases) {
        QDomDocument d;
        const DesignSource s(dstest::parse(d, QLatin1String(c.xml)), QLatin1String(c.family));
        EXPECT_EQ(s.name(), QLatin1String(c.name)) << c.xml;
    }
    QDomDocument d;
    const DesignSource s(dstest::parse(d, QStringLiteral(
        "<source><lib/><lib copy='1'/><info copy='1'/><groups copy='0'/></source>")), QString());
    EXPECT_FALSE(s.copyLib); // only the first lib counts
    EXPECT_TRUE(s.copyInfo);
    // copy='0' reads the same as the missing features element below: both are false.
    EXPECT_FALSE(s.copyGroups);
    EXPECT_FALSE(s.copyFeatures);
}

TEST(DesignSpaceReader, rulesElements)
{
    QDomDocument d;
    const QDomElement rules = dstest::parse(d, QStringLiteral(
        "<rules processing='Last'>"
        " <rule name='both'><condition name='weight' maximum='500'/>"
        "  <conditionset><condition name='width' minimum='1'/></conditionset>"
        "  <sub name='a' with='a.1'/><sub name='a' with='a.2'/></rule>"
        " <rule processing='last'><conditionset/><conditionset><condition name='w' minimum='3'/></conditionset></rule>"
        " <rule><sub name='b' with='b.1'/></rule>"
        "</rules>"));
    QList<DesignRule> list;
    QStringList warnings;
    // Appends one rule for each rule element, including those without conditions or substitutions.
    DesignRule::loadRules(list, rules, &warnings);
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(list[0].processingLast); // "Last" is not "last"
    // A condition placed directly under the rule makes up the only set; the conditionset beside it
    // is not read, so the width condition doesn't appear.
    ASSERT_EQ(list[0].conditionSets.size(), 1);
    ASSERT_EQ(list[0].conditionSets[0].size(), 1);
    EXPECT_EQ(list[0].conditionSets[0][0].name, QStringLiteral("weight"));
    // A missing limit keeps the unset marker. It must stay distinct from 0, which is a real limit.
    EXPECT_EQ(list[0].conditionSets[0][0].minimum, DesignCondition::unset);
    // subs is keyed by the id of the replaced glyph, so the second entry for "a" overwrites the
    // first.
    EXPECT_EQ(list[0].subs.value(n2id(QStringLiteral("a"))), n2id(QStringLiteral("a.2")));
    // A rule's own processing attribute counts too, even though the one on the rules element was
    // not accepted.
    EXPECT_TRUE(list[1].processingLast);
    EXPECT_EQ(list[1].conditionSets.size(), 1); // the empty set is skipped
    // A rule without conditions is kept, with an empty list of sets.
    EXPECT_TRUE(list[2].conditionSets.isEmpty());

    QList<DesignRule> all;
    // The warnings list may be left out. Here the attribute on the rules element reaches both
    // rules, although they are empty.
    DesignRule::loadRules(all, dstest::parse(d, QStringLiteral("<rules processing='last'><rule/><rule/></rules>")));
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].processingLast && all[1].processingLast);
}

TEST(DesignSpaceReader, malformedBoundsAreReported)
{
    const QString path = dstest::tempDir() + QStringLiteral("/bounds.designspace");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<designspace format='4.1'>\n<rules>\n<rule>\n"
            "<condition name='weight' minimum='six hundred' maximum='900'/>\n"
            "<sub name='a' with='a.bold'/></rule></rules></designspace>\n");
    // Closed before reading, so the buffered text is on disk.
    f.close();
    DesignSpaceDocument doc;
    ASSERT_TRUE(doc.read(path));
    ASSERT_EQ(doc.rules.size(), 1);
    // A malformed limit becomes 0, unlike a missing one, which stays unset.
    EXPECT_EQ(doc.rules[0].conditionSets[0][0].minimum, 0); // read as the format's reading gives it
    // Only the minimum is reported, because 900 is a valid number.
    ASSERT_EQ(doc.warnings.size(), 1);
    EXPECT_TRUE(doc.warnings[0].contains(QStringLiteral("line 4"))) << doc.warnings[0].toStdString();
    EXPECT_TRUE(doc.warnings[0].contains(QStringLiteral("six hundred")));
}

TEST(DesignSpaceReader, parseFailuresAndExternalEntities)
{
    const QString secret = dstest::tempDir() + QStringLiteral("/secret.txt");
    {
        // The scope closes the file, so its text is on disk before the document that points to it
        // is read.
        QFile s(secret);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("TOPSECRET");
    }
    const QString path = dstest::tempDir() + QStringLiteral("/entity.designspace");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The entity names the local file just written, and the axis name refers to it. XML does
        // not allow external entities in attribute values, so a parser may reject the whole
        // document.
        f.write(QStringLiteral("<?xml version='1.0'?>\n<!DOCTYPE designspace [<!ENTITY x SYSTEM 'file://%1'>]>\n"
                               "<designspace><axes><axis name='&x;' tag='wght'/></axes></designspace>\n")
                    .arg(secret)
                    .toUtf8());
    }
    DesignSpaceDocument doc;
    // The result is not checked, because rejecting the document and leaving the entity out are
    // both acceptable. What counts is that no axis name holds the file's text; with no axes the
    // loop has nothing to test.
    doc.read(path);
    for (const DesignAxis& a : doc.axes)
        EXPECT_FALSE(a.name.contains(QStringLiteral("TOPSECRET")));

    const QString broken = dstest::tempDir() + QStringLiteral("/broken.designspace");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<designspace>\n<axes>\n<axis name='a'>\n</axes>\n</designspace>\n");
    }
    DesignSpaceDocument bad;
    QString error;
    EXPECT_FALSE(bad.read(broken, &error));
    EXPECT_TRUE(error.startsWith(broken + QStringLiteral(":4:"))) << error.toStdString();
    // Uses the same error string again, so the check below also shows that a file that can't be
    // opened replaces the earlier message.
    EXPECT_FALSE(bad.read(dstest::tempDir() + QStringLiteral("/missing.designspace"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.designspace")));
}

TEST(DesignSpaceReader, registeredAxesLoadOnce)
{
    const QString empty = dstest::tempDir() + QStringLiteral("/empty-axes.xml");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<x><other/><axes/></x>");
    }
    // registeredAxes is shared by the whole program, so this needs a run in which nothing has
    // loaded the axes yet. The axes loaded here stay in place for whatever runs afterwards.
    ASSERT_TRUE(DesignAxis::registeredAxes.isEmpty());
    // A missing file gives false and must not count as loaded, or the real file further down would
    // be refused.
    EXPECT_FALSE(DesignAxis::loadRegisteredAxes(dstest::tempDir() + QStringLiteral("/none.xml")));
    EXPECT_TRUE(DesignAxis::loadRegisteredAxes(empty)); // true, but nothing loaded: the next call loads
    EXPECT_TRUE(DesignAxis::registeredAxes.isEmpty());
    ASSERT_TRUE(DesignAxis::loadRegisteredAxes(QStringLiteral(ORVANTA_DATA_DIR "/axes.xml")));
    const int n = DesignAxis::registeredAxes.size();
    ASSERT_GE(n, 5);
    // Once the list is filled, a further call returns false and adds nothing, so false doesn't
    // always mean that the file couldn't be read. The size check below rules out duplicates.
    EXPECT_FALSE(DesignAxis::loadRegisteredAxes(QStringLiteral(ORVANTA_DATA_DIR "/axes.xml")));
    EXPECT_EQ(DesignAxis::registeredAxes.size(), n);
    // Looked up by short name, then checked by tag, which ties "wt" to the registered "wght".
    const int wt = DesignAxis::find_design_axis(DesignAxis::registeredAxes, QStringLiteral("wt"));
    ASSERT_GE(wt, 0);
    EXPECT_EQ(DesignAxis::registeredAxes[wt].tag, QStringLiteral("wght"));
    // The parentheses mark Regular as the elidable label, as in the instancesName() check above.
    EXPECT_TRUE(DesignAxis::registeredAxes[wt].instancesName().contains(QStringLiteral("(Regular)=400")));
}

TEST(DesignSpaceHelpers, numbersAndWords)
{
    EXPECT_EQ(__ss(100), QStringLiteral("100"));
    // A number this size keeps three decimals, while the small ones below keep four: 0.00005
    // rounds away from zero to 0.0001, and the negative value mirrors it.
    EXPECT_EQ(__ss(123.45678), QStringLiteral("123.457"));
    EXPECT_EQ(__ss(0.00005), QStringLiteral("0.0001"));
    EXPECT_EQ(__ss(-0.00005), QStringLiteral("-0.0001"));
    // Spaces at both ends are dropped and inner runs become a single space.
    EXPECT_EQ(_capitalize_words(QStringLiteral("  optical  size ")), QStringLiteral("Optical Size"));
    // "of" and "the" stay in lower case inside the phrase, "tt" becomes all capitals, and "in" is
    // capitalised as the last word.
    EXPECT_EQ(_capitalize_words(QStringLiteral("width of the tt glyph in")), QStringLiteral("Width of the TT Glyph In"));
    // The two checks place the tolerance between 0.0009 and 0.0011.
    EXPECT_TRUE(closeEnough(1, 1.0009));
    EXPECT_FALSE(closeEnough(1, 1.0011));
    // Id 0 is what an empty name gives, so it can serve as "no glyph".
    EXPECT_EQ(n2id(QString()), 0u);
    // A name with a dot and digits comes back from its id unchanged.
    EXPECT_EQ(id2n(n2id(QStringLiteral("a.ss01"))), QStringLiteral("a.ss01"));
}
