// Feature code prepared for compiling: ${name} placeholders filled from the current master's
// variables, named font guidelines and metrics (rounded halves away from zero, scanning on after
// each number, the first bad placeholder ending its block with one message), and the classes
// gathered from OpenType classes, tags and kerning groups as the preferences select them; the
// result compiles with fontTools' feaLib on a font fontBuilder makes of the glyphs.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovglyphguideline.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/ClassesToFeaData.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <sstream>

namespace {

// feaLib compiles the text into a font of the named glyphs; the complaint on failure.
const char* const kCompile = "import sys\n"
                             "from fontTools.fontBuilder import FontBuilder\n"
                             "from fontTools.pens.ttGlyphPen import TTGlyphPen\n"
                             "from fontTools.feaLib.builder import addOpenTypeFeaturesFromString\n"
                             "names = ['.notdef'] + sys.argv[2].split(',')\n"
                             "fb = FontBuilder(1000, isTTF=True)\n"
                             "fb.setupGlyphOrder(names)\n"
                             "fb.setupCharacterMap({})\n"
                             "fb.setupGlyf({n: TTGlyphPen(None).glyph() for n in names})\n"
                             "fb.setupHorizontalMetrics({n: (500, 0) for n in names})\n"
                             "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
                             "addOpenTypeFeaturesFromString(fb.font, open(sys.argv[1], encoding='utf-8').read())\n"
                             "print('compiled')\n";

// Gives each test one master with known metrics and collects what the model prints, so a test can
// check both the filled text and the complaint about it.
class FeatureClasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        PackageImpl* p = packageImplOf(font);
        p->masters.clear();
        PackageMaster m(QStringLiteral("Regular"));
        // The metrics all differ, so a placeholder filled from the wrong field shows up as a wrong
        // number.
        m.ascender = 750;
        m.descender = -250;
        m.capsHeight = 700;
        m.xHeight = 500;
        m.lineGap = 90;
        m.measurement = 410;
        p->masters << m;
        p->currentMasterName = QStringLiteral("Regular");
        // The masters were just replaced, so a pointer cached earlier could refer to one that is
        // gone. Clearing it makes the current master be looked up again.
        p->currentMasterCache = nullptr;
        messages.clear();
        // The lambda writes to a member, so TearDown has to disconnect it before the fixture is
        // destroyed.
        connection = QObject::connect(ovModel::instance(), &ovModel::signalOutput,
                                      [this](const QString& text, bool) { messages << text; });
        // The order here is the order TearDown reads back by index: OpenType classes, kerning
        // classes, tags, virtual tags. Change both places together.
        saved = {ovPreferences::_featuresAddOpenTypeClasses, ovPreferences::_featuresAddKerningClasses,
                 ovPreferences::_featuresAddTags, ovPreferences::_featuresAddVirtualTags};
    }
    void TearDown() override
    {
        ovPreferences::_featuresAddOpenTypeClasses = saved[0];
        ovPreferences::_featuresAddKerningClasses = saved[1];
        ovPreferences::_featuresAddTags = saved[2];
        ovPreferences::_featuresAddVirtualTags = saved[3];
        QObject::disconnect(connection);
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Returns a reference, so variables, guidelines and groups added through it land in the font's
    // own master.
    PackageMaster& master() { return packageImplOf(font)->currentMaster(); }
    // A variable is a plain object with a name and a "value" property. Names are not checked here,
    // so a test can add one that collides with a metric.
    void variable(const char* name, double value)
    {
        ovObject v(new ObjectImpl);
        v.setName(QString::fromUtf8(name));
        v.setProperty("value", value);
        master().variables << v;
    }
    // Makes a glyph with an empty Regular layer. The tags are what the class gathering later turns
    // into classes.
    ovGlyph glyph(const char* name, const QStringList& tags)
    {
        auto* tsg = new ts::Glyph(name);
        package->font->addGlyph(tsg);
        package->font->rebuildMaps();
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName("Regular");
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        g.setTags(tags);
        return g;
    }
    // Builds the parameter map anew on each call, so it reflects the master as it is now, then
    // fills the placeholders in a copy of the text.
    std::string filled(const char* text)
    {
        QMap<QString, double> parameters;
        ovPackage::build_parameters_map(parameters, font);
        std::string s = text;
        ovPackage::store_parameters_feature(s, parameters);
        return s;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    QStringList messages;
    QMetaObject::Connection connection;
    QList<bool> saved;
};

} // namespace

TEST_F(FeatureClasses, PlaceholdersTakeRoundedValues)
{
    variable("kern_AV", -35.6);
    // The two halves tell the rounding rules apart: away from zero gives -36 and 36, whereas
    // rounding halves up would give -35 for the first.
    variable("half_down", -35.5);
    variable("half_up", 35.5);
    variable("ascender.font", 1); // the metric comes later and wins
    // A horizontal guideline gives its y, here 700, and the vertical one below gives its x, 120.
    ovGuideLine top(QPointF(0, 700), QPointF(100, 700), slHorizontal, SnapObjectsStyle(gsCustomFontGuideline));
    top.setName("top");
    ovGuideLine side(QPointF(120, 0), QPointF(120, 100), slVertical, SnapObjectsStyle(gsCustomFontGuideline));
    side.setName("side");
    // Named, but not of the font guideline style, so it yields no parameter and ${plain.guide} is
    // reported as missing.
    ovGuideLine plain(QPointF(0, 300), QPointF(100, 300), 0, gsUndefined);
    plain.setName("plain");
    // A measurement line of the font guideline style gives no parameter.
    ovGlyphGuideline measure(QPointF(0, 410), font, GlyphGuidelineImpl::Measurement);
    measure.setName("meas");
    master().guidelines << top << side << plain << measure;
    // A null message means nothing may be printed. Blanks and tabs inside the braces are ignored,
    // and case counts, so KERN_AV is not kern_AV. In the row with ${plain.guide} the first
    // placeholder becomes -36, while the bad one and the valid one after it stay as written.
    const struct {
        const char* text;
        const char* want;
        const char* message;
    } cases[] = {
        {"pos A V ${ kern_AV } ;", "pos A V -36 ;", nullptr},
        {"${half_down} ${half_up}", "-36 36", nullptr},
        {"${ascender.font}${descender.font}", "750-250", nullptr},
        {"${caps_height.font} ${x_height.font} ${line_gap.font} ${m.font}", "700 500 90 410", nullptr},
        {"${top.guide}", "700", nullptr},
        {"${side.guide}", "120", nullptr},
        {"a ${kern_AV} b ${plain.guide} c ${kern_AV}", "a -36 b ${plain.guide} c ${kern_AV}",
         "Feature data error: missing parameter 'plain.guide'\n"},
        {"${  kern_AV\t }", "-36", nullptr},
        {"x ${kern_AV", "x ${kern_AV", "Feature data error: brackets mismatch\n"},
        {"${KERN_AV}", "${KERN_AV}", "Feature data error: missing parameter 'KERN_AV'\n"},
        {"${meas.guide}", "${meas.guide}", "Feature data error: missing parameter 'meas.guide'\n"},
        {"none", "none", nullptr},
    };
    for (const auto& c : cases) {
        // Messages pile up across calls, so they are cleared to check one case at a time.
        // Comparing the whole list also proves there was exactly one message.
        messages.clear();
        EXPECT_EQ(filled(c.text), c.want) << c.text;
        if (c.message)
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)}) << c.text;
        else
            EXPECT_TRUE(messages.isEmpty()) << c.text;
    }
    double v = 0;
    QMap<QString, double> parameters;
    ovPackage::build_parameters_map(parameters, font);
    // The return value says whether the name was found; the number itself comes back through v.
    EXPECT_TRUE(_parameter_value(parameters, "ascender.font", v));
    EXPECT_EQ(v, 750);
    EXPECT_FALSE(_parameter_value(parameters, "nothere", v));
    // Starts with an entry to show that the list is emptied even when there is no data to read and
    // the result is 0.
    std::list<std::string> tags{"old"};
    EXPECT_EQ(ovPackage::featuresFromBin(nullptr, tags), 0);
    EXPECT_TRUE(tags.empty());
}

TEST_F(FeatureClasses, FilledFeatureCodeAndGatheredClassesCompileWithFeaLib)
{
    for (const char* name : {"A", "V", "T", "o"})
        glyph(name, {});
    // One glyph has an ordinary tag plus "noexport", the other only the ordinary one. "lower" must
    // become a class and "noexport" must not.
    glyph("a", {"lower", "noexport"});
    glyph("e", {"lower"});
    variable("kern_AV", -35.6);
    // The group stores glyph ids, so the glyph "o" is created before its id is looked up by name.
    master().kerning.addGroup("round", std::list<unsigned>{otl::_names.id("o")}, ts::KerningBoth);
    otl::LayoutFea* fea = package->font->getLayoutFea();
    ASSERT_TRUE(fea);
    // One placeholder takes a master variable and the other a metric, the latter with blanks
    // inside the braces, so both sources end up in the compiled text.
    fea->setFeaText("languagesystem DFLT dflt;\n@caps = [A V];\n"
                    "feature kern {\n  pos A V ${kern_AV};\n  pos T o ${ x_height.font };\n} kern;\n");

    ovPreferences::_featuresAddOpenTypeClasses = true;
    // Kerning classes are switched off on purpose, to tell classes that are gathered from classes
    // that are written out.
    ovPreferences::_featuresAddKerningClasses = false;
    ovPreferences::_featuresAddTags = true;
    ovPreferences::_featuresAddVirtualTags = false;
    // allClasses holds what was gathered and classesToDump what the preferences select. That is
    // why "round" is in the first and not in the second.
    ts::ClassesToFeaData data;
    ovPackage::getFeaClassesFromClassesPanel(package.get(), data);
    EXPECT_TRUE(data.allClasses.getGroupConst("lower"));
    EXPECT_FALSE(data.allClasses.getGroupConst("noexport"));
    ASSERT_TRUE(data.allClasses.getGroupConst("round")); // gathered, though not selected
    EXPECT_EQ(int(data.allClasses.getGroupConst("round")->type), 1);
    EXPECT_TRUE(data.classesToDump.getGroupConst("lower"));
    EXPECT_FALSE(data.classesToDump.getGroupConst("round"));

    QMap<QString, double> parameters;
    ovPackage::build_parameters_map(parameters, font);
    // Fills the feature code in place, so it has to run before the dump; feaLib cannot read a
    // placeholder that is still there.
    ovPackage::store_parameters_features(*fea, parameters);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("").toStdString();
    std::ostringstream features;
    fea->dumpFeatures(features, false);
    // -35.6 is rounded to -36, and the x-height of 500 is written without decimals.
    EXPECT_NE(features.str().find("pos A V -36;"), std::string::npos) << features.str();
    EXPECT_NE(features.str().find("pos T o 500;"), std::string::npos) << features.str();

    // Puts the selected classes into the prefix, so it must come before the prefix is dumped. The
    // liga feature added below uses @lower and would not compile without its definition.
    fea->includeClassesToPrefix(data, false);
    std::ostringstream prefix;
    fea->dumpFeaPrefix(prefix, true);
    // The prefix goes first because feaLib needs a class to be defined before a feature uses it.
    const std::string text = prefix.str() + "feature liga {\n  sub @lower by A;\n} liga;\n" + features.str();
    // The process id keeps test runs going on at the same time from writing to one file.
    const QString path = modeltest::tempDir() + QStringLiteral("/params_%1.fea").arg(::getpid());
    {
        // The inner scope closes the file, and so flushes it, before Python opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    QByteArray out;
    // The script takes the file and a comma-separated glyph list and adds .notdef itself. Every
    // glyph named in the feature code or its classes must be in that list, or feaLib reports it as
    // missing.
    EXPECT_EQ(modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(kCompile), path,
                                    QStringLiteral("A,V,T,o,a,e")},
                                   &out),
              0)
        << out.toStdString() << "\n" << text;

    // A placeholder without a value stays and feaLib refuses the text rather than compiling it wrongly.
    std::string bad = "feature kern {\n  pos A V ${missing};\n} kern;\n";
    // Uses the same parameter map, which has no entry called "missing", so the text stays as it
    // was and one more message arrives.
    ovPackage::store_parameters_feature(bad, parameters);
    EXPECT_EQ(messages.back(), "Feature data error: missing parameter 'missing'\n");
    {
        QFile f(path);
        // WriteOnly truncates, so nothing of the longer text written before remains in the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad.data(), qint64(bad.size()));
    }
    // Only a non-zero exit is required; the wording of feaLib's complaint is left open.
    EXPECT_NE(modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(kCompile), path,
                                    QStringLiteral("A,V,T,o,a,e")},
                                   &out),
              0);
    QFile::remove(path);
}

TEST_F(FeatureClasses, PrefixWithoutFeaturesKeepsItsPlaceholders)
{
    otl::LayoutFea* fea = package->font->getLayoutFea();
    ASSERT_TRUE(fea);
    // The font has a prefix and no features. The metric exists and could be filled in, yet the
    // placeholder must still be there in the dump.
    fea->setPrefixText("# top ${ascender.font}\n");
    QMap<QString, double> parameters;
    ovPackage::build_parameters_map(parameters, font);
    ovPackage::store_parameters_features(*fea, parameters);
    std::ostringstream prefix;
    fea->dumpFeaPrefix(prefix, false);
    EXPECT_NE(prefix.str().find("${ascender.font}"), std::string::npos) << prefix.str();
}
