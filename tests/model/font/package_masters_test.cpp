// The font object's master list: current and default master, lookup, adding, removing, renaming,
// reordering, the location filter and the weight and width tests.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Lets the tables of cases below be written with plain numbers. Each one is wrapped in a
// LocationValue, the form the font object works with.
ovLocation locationOf(const QMap<QString, double>& values)
{
    ovLocation out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key(), LocationValue(it.value()));
    return out;
}

std::unique_ptr<ts::Package> newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    // The package goes on using both objects after this, so remove() gives up just the hold of the
    // code that created them. It has to come after the package has been made.
    style->remove();
    font->remove();
    return package;
}

// A font object whose masters are exactly the names given (weights by position when given).
ovPackage fontWith(ts::Package* package, const QStringList& names, const QList<double>& weights = {})
{
    ovPackage font(package);
    PackageImpl* p = packageImplOf(font);
    p->masters.clear();
    for (int i = 0; i < names.size(); ++i) {
        PackageMaster m(names[i]);
        if (i < weights.size())
            m.weight = weights[i];
        p->masters.append(m);
    }
    // The list was replaced behind the object's back, so a cached pointer could still lead to a
    // record that is gone. Null makes the next look-up search by name.
    p->currentMasterCache = nullptr;
    // The first name becomes both current and default. For an empty list both are empty, the state
    // the tests of the fallback to "Regular" start from.
    p->currentMasterName = names.isEmpty() ? QString() : names.front();
    p->defaultMasterName = p->currentMasterName;
    return font;
}

// The static glyph data lives for one test at a time. Packages and fonts are locals of the test
// bodies and are gone before TearDown.
class PackageMasters : public ::testing::Test {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_F(PackageMasters, CurrentMasterOfAnEmptyListIsOneRegular)
{
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font = fontWith(package.get(), {});
    PackageImpl* p = packageImplOf(font);
    // Asking for the current master of an empty list puts a "Regular" into it. The address is kept
    // to show that the second call returns the same record and does not add another.
    PackageMaster* first = &p->currentMaster();
    EXPECT_EQ(first->name, QStringLiteral("Regular"));
    EXPECT_EQ(p->masters.size(), 1);
    EXPECT_EQ(&p->currentMaster(), first);
    EXPECT_EQ(font.masters(true), (QStringList{"Regular"}));
}

TEST_F(PackageMasters, LookupStripsOnlyTheExactTempPrefix)
{
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font = fontWith(package.get(), {"Light", "Bold"});
    PackageImpl* p = packageImplOf(font);
    // The prefix is compared with case even when the name is not. So "|temp|light" without case
    // loses its prefix and finds "Light" at 0, while "|TEMP|Bold" keeps it and finds nothing in
    // either mode.
    const struct {
        const char* name;
        Qt::CaseSensitivity cs;
        int index;
    } cases[] = {{"Bold", Qt::CaseSensitive, 1},     {"|temp|Bold", Qt::CaseSensitive, 1},
                 {"|TEMP|Bold", Qt::CaseSensitive, -1}, {"|TEMP|Bold", Qt::CaseInsensitive, -1},
                 {"bold", Qt::CaseSensitive, -1},     {"bold", Qt::CaseInsensitive, 1},
                 {"|temp|light", Qt::CaseInsensitive, 0}, {"Heavy", Qt::CaseInsensitive, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p->findMasterIndex(QString::fromUtf8(c.name), c.cs), c.index);
        EXPECT_EQ(font.hasMaster(QString::fromUtf8(c.name), c.cs), c.index >= 0);
    }
}

TEST_F(PackageMasters, SettingTheKeyLayerFallsBackToTheDefaultThenTheFirst)
{
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font = fontWith(package.get(), {"Light", "Regular", "Bold"});
    font.setDefaultMaster(QStringLiteral("Regular"));
    font.setMaster(QStringLiteral("Bold"), false);
    EXPECT_EQ(font.master(), QStringLiteral("Bold"));
    // There is no "Heavy", so the default master, "Regular", is taken and not the first one,
    // "Light".
    font.setMaster(QStringLiteral("Heavy"), false);
    EXPECT_EQ(font.master(), QStringLiteral("Regular"));
    // The default may name a master that does not exist. The next change then finds neither
    // "Heavy" nor "Gone" and ends at the first in the list.
    font.setDefaultMaster(QStringLiteral("Gone"));
    font.setMaster(QStringLiteral("Heavy"), false);
    EXPECT_EQ(font.master(), QStringLiteral("Light"));

    std::unique_ptr<ts::Package> empty = newPackage();
    ovPackage none = fontWith(empty.get(), {});
    // With no masters at all there is no first one either, so a "Regular" is made and becomes
    // current and default. The name asked for is not used.
    none.setMaster(QStringLiteral("Anything"), false);
    EXPECT_EQ(none.masters(false), (QStringList{"Regular"}));
    EXPECT_EQ(none.defaultMaster(), QStringLiteral("Regular"));
    EXPECT_EQ(none.master(), QStringLiteral("Regular"));
}

TEST_F(PackageMasters, ChangingMasterWithNoticeKeepsOnlyPrivateProperties)
{
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font = fontWith(package.get(), {"Light", "Bold"});
    // One name begins with two underscores and the other does not. The first survives a change of
    // master with notice and the second is dropped.
    font.setProperty("__round_coordinates", 1);
    font.setProperty("stem", 80.0);
    font.setMaster(QStringLiteral("Bold"), true);
    EXPECT_TRUE(font.impl()->hasProperty("__round_coordinates"));
    EXPECT_FALSE(font.impl()->hasProperty("stem"));
}

TEST_F(PackageMasters, RenameMasterNumbersAClashAndFollowsTheCurrentAndDefault)
{
    const struct {
        const char* from;
        const char* to;
        const char* result;
        // A clash is solved by adding a number to the new name, counting up until it is free.
        // "Bold" to "Light" skips the existing "Light1" and gives "Light2"; "Light" to "Light1"
        // gives "Light11". An empty result means nothing was renamed: the name stayed the same or
        // the master is unknown.
        QStringList after;
    } cases[] = {
        {"Bold", "Heavy", "Heavy", {"Light", "Heavy", "Light1"}},
        {"Bold", "Light", "Light2", {"Light", "Light2", "Light1"}},
        {"Bold", "Bold", "", {"Light", "Bold", "Light1"}},
        {"Unknown", "Heavy", "", {"Light", "Bold", "Light1"}},
        {"Light", "Light1", "Light11", {"Light11", "Bold", "Light1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "→" + c.to);
        std::unique_ptr<ts::Package> package = newPackage();
        ovPackage font = fontWith(package.get(), {"Light", "Bold", "Light1"});
        // The order of these two calls matters for "Unknown". The default is still "Light" when
        // the master is set, so the current one falls back to "Light"; after that the default is
        // named "Unknown".
        font.setMaster(QString::fromUtf8(c.from), false);
        font.setDefaultMaster(QString::fromUtf8(c.from));
        const QString before = font.master();
        EXPECT_EQ(font.renameMaster(QString::fromUtf8(c.from), QString::fromUtf8(c.to)), QString::fromUtf8(c.result));
        EXPECT_EQ(font.masters(false), c.after);
        // After a rename the current and default names both follow it. Without one, the current
        // master stays what it was and the default keeps the name set above, even "Unknown".
        const QString expected = *c.result ? QString::fromUtf8(c.result) : before;
        EXPECT_EQ(font.master(), expected);
        EXPECT_EQ(font.defaultMaster(), *c.result ? expected : QString::fromUtf8(c.from));
    }
}

TEST_F(PackageMasters, ReorderMovesNamedMastersFirstAndKeepsTheRest)
{
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font = fontWith(package.get(), {"A", "B", "C"});
    // Asking for the order the list already has returns false, so a caller can tell that nothing
    // changed.
    EXPECT_FALSE(font.reorderMasters({"A", "B", "C"}));
    font.setMaster(QStringLiteral("B"), false);
    // "X" is no master and is passed over. "B" is not named, so it goes behind the named ones and
    // is not lost.
    EXPECT_TRUE(font.reorderMasters({"C", "X", "A"}));
    EXPECT_EQ(font.masters(false), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(font.master(), QStringLiteral("B")) << "the cached record is looked up again";
}

TEST_F(PackageMasters, RemovingTheOnlyMasterLeavesRegularAndTakesTheLayers)
{
    std::unique_ptr<ts::Package> package = newPackage();
    auto* tsg = new ts::Glyph("a");
    package->font->addGlyph(tsg);
    ovPackage font = fontWith(package.get(), {"Light"});
    ovGlyph g(tsg, package.get());
    ovLayer light = ovLayer::createInstance();
    // The layer belongs to the master by having its name. "Sketch" below is the name of no master,
    // so it must survive the removal.
    light.setName(QStringLiteral("Light"));
    g.addLayer(light, true, false, true);
    ovLayer other = ovLayer::createInstance();
    other.setName(QStringLiteral("Sketch"));
    g.addLayer(other, true, false, false);

    QList<ovObject> changed;
    font.removeMaster(QStringLiteral("Light"), changed, true);
    // The list is not left empty: with its one master removed, a "Regular" takes the place and
    // becomes current.
    EXPECT_EQ(font.masters(false), (QStringList{"Regular"}));
    EXPECT_EQ(font.master(), QStringLiteral("Regular"));
    EXPECT_FALSE(g.findLayer(QStringLiteral("Light"), Qt::CaseSensitive).isValid());
    EXPECT_TRUE(g.findLayer(QStringLiteral("Sketch"), Qt::CaseSensitive).isValid());
    // The glyph that lost a layer is reported once, so the caller knows which objects to refresh.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.front(), g);
}

TEST_F(PackageMasters, AddMasterNumbersTheNameAndOverwritesTheInstance)
{
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font = fontWith(package.get(), {"X", "X1", "#instance"});
    AddMasterOptions options;
    // "X" and "X1" are taken, so the new master becomes "X2" and goes to the end of the list.
    EXPECT_EQ(font.addMaster(QStringLiteral("X"), ovPackage(), QString(), options, nullptr, nullptr), QStringLiteral("X2"));
    const ovLocation at = locationOf({{QStringLiteral("wt"), 550}});
    // The name "#instance" is not numbered on a clash. The existing record is used again at its
    // place in the list and gets the new location.
    EXPECT_EQ(font.addMaster(QStringLiteral("#instance"), ovPackage(), QString(), options, &at, nullptr),
              QStringLiteral("#instance"));
    EXPECT_EQ(font.masters(false), (QStringList{"X", "X1", "#instance", "X2"}));
    // Four masters are listed but three are counted: the instance is left out of the count.
    EXPECT_EQ(font.mastersCount(), 3);
    EXPECT_EQ(*font.location(QStringLiteral("#instance")), at);
}

TEST_F(PackageMasters, AddMasterDuplicatesOrStartsEmpty)
{
    for (bool duplicate : {true, false}) {
        SCOPED_TRACE(duplicate);
        std::unique_ptr<ts::Package> package = newPackage();
        ovPackage font = fontWith(package.get(), {"Regular"});
        // The reference is used just before addMaster. Adding can move the records of the list, so
        // the copy is looked up by name afterwards.
        PackageMaster& current = packageImplOf(font)->currentMaster();
        current.note = QStringLiteral("kept");
        current.otherData.insert(QStringLiteral("HintingMinH"), 30);
        AddMasterOptions options;
        options.duplicateMaster = duplicate;
        const QString name = font.addMaster(QStringLiteral("Copy"), ovPackage(), QString(), options, nullptr, nullptr);
        PackageMaster* copy = packageImplOf(font)->findMaster(name);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->note, duplicate ? QStringLiteral("kept") : QString());
        EXPECT_EQ(copy->otherData.contains(QStringLiteral("HintingMinH")), duplicate);
        // Adding a master does not switch to it, whether it is a duplicate or empty.
        EXPECT_EQ(font.master(), QStringLiteral("Regular"));
    }
}

TEST_F(PackageMasters, AddMasterWithMetricsFromAnotherFontTakesWeightWidthAndSlopeFromTheLocation)
{
    // The first and third case have the same location and differ in the name alone, so "Italic" in
    // the master's name is what gives the slope. At 650 the weight name is "SemiBold" and the bold
    // flag stays off; at 700 it is on.
    const struct {
        double wt;
        const char* name;
        bool bold;
        const char* slope;
        bool italic;
        const char* weightName;
    } cases[] = {{700, "Bold", true, "Plain", false, "Bold"},
                 {650, "Semi", false, "Plain", false, "SemiBold"},
                 {700, "Bold Italic", true, "Italic", true, "Bold"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ts::Package> sourcePackage = newPackage();
        ovPackage source = fontWith(sourcePackage.get(), {"Regular"});
        // The source is italic on purpose. The first two cases expect an upright master all the
        // same, so the flag must not be copied over with the metrics.
        packageImplOf(source)->currentMaster().italic = true;
        std::unique_ptr<ts::Package> package = newPackage();
        package->style->names.tfn = "Sample";
        ovPackage font = fontWith(package.get(), {"Regular"});
        AddMasterOptions options;
        options.copyMetrics = true;
        const ovLocation at = locationOf({{QStringLiteral("wt"), c.wt}, {QStringLiteral("wd"), 100}});
        const QString name = font.addMaster(QString::fromUtf8(c.name), source, QString(), options, &at, nullptr);
        PackageMaster* m = packageImplOf(font)->findMaster(name);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->weight, c.wt);
        // The location gives the width as 100, while the master stores it as a class, where 5 is
        // the normal width.
        EXPECT_EQ(m->width, 5);
        EXPECT_EQ(m->bold, c.bold);
        EXPECT_EQ(m->slopeName, QString::fromUtf8(c.slope));
        EXPECT_EQ(m->italic, c.italic);
        EXPECT_EQ(m->location, at);
        EXPECT_TRUE(m->psn.startsWith(QStringLiteral("Sample"))) << m->psn.toStdString();
        EXPECT_EQ(m->weightName, QString::fromUtf8(c.weightName));
        EXPECT_TRUE(m->tsn.contains(m->weightName)) << m->tsn.toStdString();
    }
}

TEST_F(PackageMasters, LocationFilterKeepsWeightAndWidthOnlyWhereTheFontVaries)
{
    // In the first case both masters have weight 400 and the location says 400 too, so "wt" adds
    // nothing and goes. In the second it says 700, which no master has, and stays. In the third
    // the masters differ, so even a matching 400 is kept. The last drops both weight and width.
    const struct {
        QList<double> weights;
        QMap<QString, double> location;
        QMap<QString, double> expected;
    } cases[] = {
        {{400, 400}, {{"wt", 400}, {"opsz", 12}}, {{"opsz", 12}}},
        {{400, 400}, {{"wt", 700}}, {{"wt", 700}}},
        {{400, 700}, {{"wt", 400}}, {{"wt", 400}}},
        {{400}, {{"wd", 100}, {"wt", 400}}, {}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ts::Package> package = newPackage();
        QStringList names;
        for (int i = 0; i < c.weights.size(); ++i)
            names << QStringLiteral("M%1").arg(i);
        ovPackage font = fontWith(package.get(), names, c.weights);
        ovLocation location = locationOf(c.location);
        font.filterLocation(location);
        EXPECT_EQ(location, locationOf(c.expected));
    }
}

TEST_F(PackageMasters, WeightVariesOnlyAmongInterpolatingMasters)
{
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font = fontWith(package.get(), {"Regular", "Bold"}, {400, 700});
    EXPECT_TRUE(font.hasWeightAxis());
    EXPECT_FALSE(font.hasWidthAxis());
    // With "Bold" out of the interpolation just the weight 400 of "Regular" is left, and a single
    // value makes no axis.
    font.set_interpolate(false, QStringLiteral("Bold"));
    EXPECT_FALSE(font.hasWeightAxis());
    package->style->axes.axes.emplace_back("Weight");
    EXPECT_TRUE(font.hasWeightAxis()) << "an axis named weight, in any case";
}

TEST_F(PackageMasters, AutohintingLimitsScaleWithTheEm)
{
    std::unique_ptr<ts::Package> package = newPackage();
    package->style->metrics.upm = 2048;
    ovPackage font = fontWith(package.get(), {"Regular"});
    // The options are filled in place. ratioH is set beforehand to show that fields other than the
    // four limits are left alone.
    ts::Options::T1Autohint options;
    options.ratioH = 0.5;
    font.setAutohintingOptions(options);
    // The limits follow the units per em: 41 is a fiftieth of 2048, rounded from 40.96, and 512 is
    // a quarter of it.
    EXPECT_EQ(options.minHWidth, 41);
    EXPECT_EQ(options.minVWidth, 41);
    EXPECT_EQ(options.maxHWidth, 512);
    EXPECT_EQ(options.maxVWidth, 512);
    EXPECT_EQ(options.ratioH, 0.5) << "nothing else changes";
    // A value stored under this name in the master's other data wins over the one worked out from
    // the em, so 300 replaces 512.
    font.other_data()->insert(QStringLiteral("HintingMaxV"), 300);
    font.setAutohintingOptions(options);
    EXPECT_EQ(options.maxVWidth, 300);
}

TEST_F(PackageMasters, ResetEmptiesTheFont)
{
    std::unique_ptr<ts::Package> package = newPackage();
    package->font->addGlyph(new ts::Glyph("a"));
    package->style->metrics.upm = 2048;
    ovPackage font = fontWith(package.get(), {"Light", "Bold"});
    // Makes this data exist first, so that the reset runs on a font that has it.
    font.ensureQuenariData();
    font.resetPackage();
    EXPECT_TRUE(package->font->glyphs.empty());
    EXPECT_EQ(package->style->metrics.upm, 1000);
    // The list has to be checked before master() is called, because that call puts a "Regular"
    // into an empty list.
    EXPECT_TRUE(font.masters(false).isEmpty());
    EXPECT_EQ(font.master(), QStringLiteral("Regular")) << "the next look-up makes one";
}

} // namespace
