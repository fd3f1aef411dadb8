// The anchors index: marks found for a base anchor and bases for a mark anchor, each with the
// offset that makes the anchors meet (the mean over every matching pair), cursive entry and exit,
// layers of other masters left out, and on Noto Sans the offsets HarfBuzz positions marks with.
#include "model/model_test_helpers.h"
#include "model/opened_font.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/package/packageaccentscontainer.h"
#include "model/package/packageimpl.h"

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

ovPinPoint pin(const char* name, double x, double y)
{
    ovPinPoint p(QPointF(x, y), FreePosition);
    p.setName(QString::fromUtf8(name));
    return p;
}

class Accents : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
    }
    void TearDown() override
    {
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    ovLayer glyph(const char* name, std::initializer_list<ovPinPoint> anchors, const char* layerName = "Regular")
    {
        ts::Glyph* tg = package->font->findName(name);
        if (!tg) {
            tg = new ts::Glyph(name);
            package->font->addGlyph(tg);
            package->font->rebuildMaps();
        }
        ovGlyph app(tg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName(QString::fromUtf8(layerName));
        app.addLayer(l, true, false, true);
        app.d()->needImport = false;
        for (const ovPinPoint& p : anchors)
            l.addAnchor(p);
        return l;
    }
    // "glyph dx dy" for each placement, in the order given.
    QStringList placements(const ovLayer& layer, const char* pinName, bool cursive)
    {
        QList<AccentInfo> out;
        font.getAccentsInfo(layer, layer.findAnchor(QString::fromUtf8(pinName)), out, cursive);
        QStringList list;
        for (const AccentInfo& a : out)
            list << QStringLiteral("%1 %2 %3").arg(a.layer.glyph().name()).arg(a.offset.dx()).arg(a.offset.dy());
        return list;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
};

TEST_F(Accents, MarksForBasesAndBasesForMarks)
{
    const ovLayer a = glyph("a", {pin("top", 250, 500), pin("bottom", 250, 0)});
    const ovLayer acute = glyph("acute", {pin("_top", 100, 0)});
    const ovLayer dot = glyph("dot", {pin("_top", 10, 10), pin("_bottom", 20, -20)});
    glyph("e", {pin("top", 300, 520)});
    glyph("ring", {pin("_top", 0, 0)}, "Bold"); // another master's layer
    EXPECT_TRUE(placements(a, "top", false).isEmpty()); // nothing indexed yet
    font.updateAccents(true);
    // The last indexed first; a mark with two latches takes the mean of both pairs.
    EXPECT_EQ(placements(a, "top", false), QStringList({"dot 235 255", "acute 150 500"}));
    EXPECT_EQ(placements(acute, "_top", false), QStringList({"e -200 -520", "a -150 -500"}));
    EXPECT_EQ(placements(dot, "_bottom", false), QStringList({"a -235 -255"}));
    const ovLayer lone = glyph("lone", {pin("zzz", 1, 1)});
    font.updateAccents(true);
    EXPECT_TRUE(placements(lone, "zzz", false).isEmpty());
    // The index is as fresh as its last rebuild.
    const ovLayer late = glyph("late", {pin("_top", 0, 0)});
    EXPECT_EQ(placements(a, "top", false).size(), 2);
    font.updateAccents(true);
    EXPECT_EQ(placements(a, "top", false).size(), 3);
    (void)late;
}

TEST_F(Accents, CursiveEntryAndExit)
{
    const ovLayer k = glyph("k", {pin("#exit", 500, 100)});
    const ovLayer l = glyph("l", {pin("#entry", 0, 80)});
    font.updateAccents(true);
    EXPECT_EQ(placements(l, "#entry", true), QStringList({"k -500 -20"}));
    // Without the cursive flag the only pair is not one, so nothing is placed.
    EXPECT_TRUE(placements(l, "#entry", false).isEmpty());
}

TEST(AccentNames, Kinds)
{
    using C = PackageAccentsContainer;
    EXPECT_TRUE(C::isAccentName("#entry", true));
    EXPECT_FALSE(C::isAccentName("#entry", false));
    EXPECT_TRUE(C::isClassName("#exit", true));
    EXPECT_FALSE(C::isClassName("#exit", false));
    EXPECT_FALSE(C::isClassName("_top", true));
    EXPECT_EQ(C::matchingClass("#entry", true), "#exit");
    EXPECT_EQ(C::matchingAccent("#exit", true), "#entry");
    EXPECT_EQ(C::matchingClass("_top", false), "top");
    EXPECT_EQ(C::matchingAccent("#exit", false), "_#exit");
}

// Noto Sans's anchors come from its mark attachment lookups: the offset of a mark on a base is
// where HarfBuzz draws it (its offset after the base's advance).
TEST(AccentsOnNoto, OffsetsMatchHarfBuzz)
{
    const char* path = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    ovGlyph::initStaticData();
    modeltest::OpenedFont f;
    ASSERT_TRUE(modeltest::openFont(path, f));
    f.handle.ensureQuenariData();
    f.handle.updateAccents(false);
    struct Case {
        const char* base;
        unsigned baseCode;
        const char* mark;
        unsigned markCode;
    };
    // Bases without a precomposed form with the mark, so HarfBuzz attaches rather than composes.
    const Case cases[] = {{"x", 'x', "acutecomb", 0x301}, {"q", 'q', "tildecomb", 0x303}, {"f", 'f', "dotbelowcomb", 0x323}};
    int compared = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const ovGlyph base = f.handle.findName(QString::fromUtf8(c.base), false);
        ASSERT_TRUE(base.isValid());
        const ovLayer layer = base.activeLayer(true);
        // The anchors carry the names of the lookups' mark classes: the mark is found at one of them.
        QList<AccentInfo> out;
        ASSERT_TRUE(layer.anchors());
        for (const ovObject& o : *layer.anchors()) {
            QList<AccentInfo> at;
            f.handle.getAccentsInfo(layer, ovPinPoint(o), at, false);
            for (const AccentInfo& a : at)
                if (a.layer.glyph().name() == QLatin1String(c.mark))
                    out << a;
        }
        ASSERT_EQ(out.size(), 1);
        const AccentInfo* found = &out.front();
        QByteArray json;
        ASSERT_EQ(modeltest::runProgram(QStringLiteral("hb-shape"),
                                        {QString::fromUtf8(path), QStringLiteral("--output-format=json"),
                                         QStringLiteral("--unicodes=U+%1,U+%2")
                                             .arg(c.baseCode, 4, 16, QLatin1Char('0'))
                                             .arg(c.markCode, 4, 16, QLatin1Char('0'))},
                                        &json, QByteArray()),
                  0)
            << json.toStdString();
        const QJsonArray glyphs = QJsonDocument::fromJson(json).array();
        ASSERT_EQ(glyphs.size(), 2) << json.toStdString();
        ASSERT_EQ(glyphs[1].toObject().value("g").toString(), QLatin1String(c.mark));
        const double advance = glyphs[0].toObject().value("ax").toDouble();
        EXPECT_NEAR(found->offset.dx(), glyphs[1].toObject().value("dx").toDouble() + advance, 1e-6);
        EXPECT_NEAR(found->offset.dy(), glyphs[1].toObject().value("dy").toDouble(), 1e-6);
        ++compared;
    }
    EXPECT_EQ(compared, 3);
    f = modeltest::OpenedFont();
    ovGlyph::destroyStaticData();
}

} // namespace
