// Glyph recipes of the legacy language: names placed side by side with kerning or entry and exit
// anchors, accents attached with each placement modifier, parts split by "&", comments, quoted
// names, suffix fallbacks, references, default recipes and the glyphs a recipe depends on.
#include "model/model_test_helpers.h"
#include "model/one_master_font.h"

#include "model/font/fontmetrics.h"
#include "model/layer/glyphcomponent.h"
#include "model/font/glyphrecipes.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using modeltest::box;

struct Placed {
    QString name;
    QTransform transform;
    bool anchors;
    bool attached;
};

QString describe(const QList<GlyphComponent>& list)
{
    QStringList out;
    for (const GlyphComponent& c : list) {
        const QTransform& t = c.transform;
        out << QStringLiteral("%1 %2 %3 %4 %5%6%7")
                   .arg(QString::fromStdString(otl::_names.name(c.name_id)))
                   .arg(t.m11())
                   .arg(t.m22())
                   .arg(std::round(t.dx() * 1000) / 1000)
                   .arg(std::round(t.dy() * 1000) / 1000)
                   .arg(c.use_anchors ? QStringLiteral(" anchors") : QString())
                   .arg(c.attached ? QStringLiteral(" attached") : QString());
    }
    return out.join(QStringLiteral("; "));
}

class Recipes : public ::testing::Test, protected modeltest::OneMasterFont {
protected:
    void SetUp() override
    {
        create();

        glyph("A", 600, 0, 0, 600, 700);
        glyph("a", 500, 0, 0, 500, 500);
        glyph("acute", 300, 50, 520, 250, 700);
        glyph("acutecomb", 0, 50, 520, 250, 700);
        glyph("f", 300, 0, 0, 300, 700);
        glyph("i", 250, 0, 0, 250, 600);
        glyph("x+y", 400, 0, 0, 400, 500);
        glyph("space", 250, 0, 0, 0, 0, false);
        own = glyph("Aacute", 600, 0, 0, 600, 900);
        ligature = glyph("f_i", 550, 0, 0, 550, 700);
        package->font->rebuildMaps();
    }
    void TearDown() override
    {
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    ts::Glyph* glyph(const char* name, double advance, double x0, double y0, double x1, double y1, bool ink = true)
    {
        auto* g = new ts::Glyph(name);
        g->advanceWidth = advance;
        package->font->addGlyph(g);
        ovGlyph app(g, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        if (ink)
            l.addShape(box(x0, y0, x1, y1));
        l.setAdvanceWidth(advance);
        app.addLayer(l, false, false, true);
        app.d()->needImport = false;
        layers[QString::fromUtf8(name)] = l;
        return g;
    }
    void anchor(const char* glyph, const char* name, QPointF at)
    {
        ovPinPoint pin(at, FreePosition);
        pin.setName(QString::fromUtf8(name));
        pin.setAnchor(true);
        layers[QString::fromUtf8(glyph)].addAnchor(pin);
    }
    bool generate(const QString& recipe, QList<GlyphComponent>& out, double& advance, QStringList& missing,
                  bool reference = false, ts::Glyph* target = nullptr)
    {
        QMap<QString, QVariant> properties;
        return font.generateGlyph(target, out, advance, reference, recipe, QStringLiteral("Regular"),
                                  FontMetrics(font, QStringLiteral("Regular")), false, missing, properties);
    }
    ts::Glyph* own = nullptr;
    ts::Glyph* ligature = nullptr;
    QMap<QString, ovLayer> layers;
};

} // namespace

TEST_F(Recipes, PlacementsAndAdvances)
{
    impl->currentMaster().kerning.setKerningValue("f", "i", -20, false);
    const struct {
        const char* recipe;
        const char* placed;
        double advance;
        QStringList missing;
    } cases[] = {
        // The accent centred on the letter's advance, raised by caps height - x-height since its
        // ink starts above half the x-height and it is no capital.
        {"A+acute", "A 1 1 0 0; acute 1 1 150 200 anchors attached", 600, {}},
        {"A+^50acute", "A 1 1 0 0; acute 1 1 150 250 anchors attached", 600, {}},
        {"A+~acute", "A 1 1 0 0; acute 1 1 150 0 anchors attached", 600, {}},
        {"A+,acute", "A 1 1 0 0; acute 1 1 150 -250 anchors attached", 600, {}},
        {"A+<acute", "A 1 1 0 0; acute 1 1 -50 200 anchors attached", 600, {}},
        {"A+<20acute", "A 1 1 0 0; acute 1 1 -70 200 anchors attached", 600, {}},
        {"A+>acute", "A 1 1 0 0; acute 1 1 350 200 anchors attached", 600, {}},
        {"A+|-30acute", "A 1 1 0 0; acute 1 1 -30 200 anchors attached", 600, {}},
        {"A+*80acute", "A 1 1 0 0; acute 0.8 0.8 150 200 anchors attached", 600, {}},
        {"A+:%acute", "A 1 1 0 0; acute 1 1 150 200 anchors attached", 600, {}},
        // Joined names: the second at the first's advance plus the pair's kerning.
        {"f_i", "f 1 1 0 0; i 1 1 280 0 anchors", 530, {}},
        {"f_i_f", "f 1 1 0 0; i 1 1 280 0 anchors; f 1 1 530 0 anchors", 830, {}},
        // Parts side by side; a part that places nothing still takes half the em.
        {"A&a", "A 1 1 0 0; a 1 1 600 0", 1100, {}},
        {"missing&a", "a 1 1 500 0", 1000, {"missing"}},
        {"a+acute#the comment", "a 1 1 0 0; acute 1 1 100 0 anchors attached", 500, {}},
        {"'x+y'+acute", "x+y 1 1 0 0; acute 1 1 50 0 anchors attached", 400, {}},
        // A suffix the font lacks falls back on the base name, else the base name is missing.
        {"A.ss01+acute", "A 1 1 0 0; acute 1 1 150 200 anchors attached", 600, {}},
        {"Q.ss01+acute", "acute 1 1 0 0 attached", 300, {"Q"}},
        {"%", "", 500, {""}},
        // An accent without a base stays where it is and gives its width to the advance.
        {"+*50acute", "acute 0.5 0.5 0 0 attached", 150, {""}},
        {"space+acute", "space 1 1 0 0; acute 1 1 -25 0 anchors attached", 250, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        QList<GlyphComponent> out;
        double advance = -1;
        QStringList missing;
        const bool made = generate(QString::fromUtf8(c.recipe), out, advance, missing);
        EXPECT_EQ(describe(out), QString::fromUtf8(c.placed));
        EXPECT_EQ(made, !out.isEmpty());
        EXPECT_DOUBLE_EQ(advance, c.advance);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST_F(Recipes, EntryAndExitAnchorsJoinWithoutKerning)
{
    impl->currentMaster().kerning.setKerningValue("f", "i", -20, false);
    anchor("f", "#exit", QPointF(290, 10));
    anchor("i", "#entry", QPointF(10, 0));
    QList<GlyphComponent> out;
    double advance = 0;
    QStringList missing;
    ASSERT_TRUE(generate(QStringLiteral("f_i_i"), out, advance, missing));
    // Every join uses the first glyph's exit: offset (280, 10) from the advance so far less f's.
    EXPECT_EQ(describe(out), QStringLiteral("f 1 1 0 0; i 1 1 280 10 anchors; i 1 1 510 10 anchors"));
    EXPECT_DOUBLE_EQ(advance, 760);
}

TEST_F(Recipes, RefusedRecipesReferencesAndOwnNames)
{
    QList<GlyphComponent> out;
    double advance = -1;
    QStringList missing;
    for (const char* refused : {"", "  ", "A++acute"}) {
        EXPECT_FALSE(generate(QString::fromUtf8(refused), out, advance, missing)) << refused;
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(missing.isEmpty());
    }
    // Construction recipes need the glyph construction builder.
    EXPECT_FALSE(generate(QStringLiteral("=A+acute"), out, advance, missing));

    // A lone name of another glyph, with the reference flag: that glyph, anchors carried, no advance.
    ASSERT_TRUE(generate(QStringLiteral("a"), out, advance, missing, true));
    EXPECT_EQ(describe(out), QStringLiteral("a 1 1 0 0 anchors"));
    EXPECT_DOUBLE_EQ(advance, 0);
    // Without it, a copy of the glyph at the origin with its advance.
    ASSERT_TRUE(generate(QStringLiteral("a"), out, advance, missing, false));
    EXPECT_EQ(describe(out), QStringLiteral("a 1 1 0 0"));
    EXPECT_DOUBLE_EQ(advance, 500);

    // The generated glyph's own name stands for its default recipe, or for nothing as a reference.
    ASSERT_TRUE(generate(QStringLiteral("Aacute"), out, advance, missing, false, own));
    EXPECT_EQ(describe(out), QStringLiteral("A 1 1 0 0; acutecomb 1 1 150 200 anchors attached"));
    QList<GlyphComponent> part;
    double width = 0;
    EXPECT_FALSE(_process_legacy_recipe(own, part, font, width, true, QStringLiteral("Aacute"), QStringLiteral("Regular"),
                                        FontMetrics(1000), false, missing));
    EXPECT_TRUE(part.isEmpty());
    // A ligature naming the glyph being generated is no reference to itself: it is parsed.
    ASSERT_TRUE(generate(QStringLiteral("f_i"), out, advance, missing, true, ligature));
    EXPECT_EQ(describe(out), QStringLiteral("f 1 1 0 0; i 1 1 300 0 anchors"));
    EXPECT_DOUBLE_EQ(advance, 550);

    // An italic master shifts a centred accent by the slant at its own mid-height.
    impl->currentMaster().italicAngle = 10;
    ASSERT_TRUE(generate(QStringLiteral("A+acute"), out, advance, missing));
    const double s = (520 + 90 + 200) * std::tan(10 * M_PI / 180);
    EXPECT_NEAR(out[1].transform.dx(), 150 - s, 1e-9);
}

TEST_F(Recipes, DefaultRecipesAndDependences)
{
    const struct {
        const char* name;
        bool decompose;
        const char* recipe;
    } cases[] = {
        {"A.ss01", false, "A"},          {"A.ss01", true, "A"},     {"Aacute", true, "A+acutecomb"},
        {"Aacute", false, ""},           {"foo", true, ""},         {"f_i", true, "f_i"},
        {"a_b.alt", false, ""},          {"x.sc", true, "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font.prepareRecipe(QString::fromUtf8(c.name), 0xFFFFFFFFu, c.decompose), QString::fromUtf8(c.recipe))
            << c.name << c.decompose;

    QList<GlyphComponent> out;
    QStringList missing;
    // Each part of several is a reference when the font has a glyph of its name (the ligature f_i).
    ASSERT_TRUE(font.collectGenerateDependences(nullptr, out, false, QStringLiteral("A+acute&a_i&f_i&nothing"),
                                                QStringLiteral("Regular"), FontMetrics(1000), missing));
    QStringList names;
    for (const GlyphComponent& c : out)
        names << QString::fromStdString(otl::_names.name(c.name_id));
    EXPECT_EQ(names, (QStringList{"A", "acute", "a", "i", "f_i"}));
    EXPECT_EQ(missing, QStringList{"nothing"});
}

TEST_F(Recipes, FontMetricsOfAMasterOrLayer)
{
    PackageMaster bold(QStringLiteral("Bold"));
    bold.xHeight = 520;
    bold.capsHeight = 720;
    bold.ascender = 780;
    bold.descender = -230;
    bold.lineGap = 40;
    impl->masters.append(bold);
    const FontMetrics b(font, QStringLiteral("Bold#layer@1"));
    EXPECT_EQ(b.upm, 1000);
    EXPECT_EQ(b.xHeight, 520);
    EXPECT_EQ(b.descender, -230);
    EXPECT_EQ(b.lineGap, 40);
    EXPECT_EQ(FontMetrics(font, QStringLiteral("bold")).xHeight, 500);
    const FontMetrics plain(2048);
    EXPECT_EQ(plain.ascender, 1536);
    EXPECT_EQ(plain.descender, -512);
    EXPECT_EQ(plain.capsHeight, 0.7 * 2048);
    EXPECT_EQ(FontMetrics(ovPackage(), QString()).upm, 1000);
}

TEST_F(Recipes, CutRecipesAndNamesAreReported)
{
    QStringList errors;
    const QMetaObject::Connection c = QObject::connect(ovModel::instance(), &ovModel::signalError,
                                                       [&](const QString& text) { errors << text; });
    QList<GlyphComponent> out;
    double advance = 0;
    QStringList missing;
    // A name over 255 bytes is looked up by its first 255 bytes, and the cut is told.
    const QString longName = QStringLiteral("A") + QString(300, QLatin1Char('q'));
    generate(QStringLiteral("a+") + longName, out, advance, missing);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing.front().size(), 255);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("255"))) << errors.front().toStdString();
    // A recipe over 4095 bytes is parsed as far as the limit.
    errors.clear();
    QString recipe = QStringLiteral("a");
    while (recipe.toUtf8().size() < 5000)
        recipe += QStringLiteral("_a");
    ASSERT_TRUE(generate(recipe, out, advance, missing));
    EXPECT_EQ(out.size(), 2048);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.front().contains(QStringLiteral("4095")));
    QObject::disconnect(c);
}
