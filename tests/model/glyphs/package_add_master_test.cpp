// Adding a master from another font: its glyph layers copied into this font's glyphs as layers of
// the new master (missing glyphs made when asked), its kerning taken or only its classes and
// marks, its hinting lists; the new master's own guidelines and variables are copies, its metric
// lines made anew; and a master's named guidelines and variables found by name.
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

ts::Shape box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ts::Shape(c);
}

struct Font {
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
    PackageImpl* impl = nullptr;
};

class AddMaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override
    {
        source.handle = ovPackage();
        target.handle = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Glyphs named by the list, each one box of its own width in a layer of the master's name.
    static void make(Font& f, const char* master, const std::vector<const char*>& names, double advance)
    {
        f.package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        f.package->style->remove();
        f.package->font->remove();
        f.package->style->metrics.init(1000);
        unsigned int code = 0x61;
        for (const char* name : names) {
            auto* g = new ts::Glyph(name);
            g->advanceWidth = advance;
            g->unicodes = {code++};
            ts::TessaronData* record = g->tsDataCreate();
            record->layers.emplace_back(master);
            record->layers.back().advanceWidth = advance;
            record->layers.back().shapes.push_back(box(50, 0, 50 + advance / 2, 700));
            f.package->font->addGlyph(g);
        }
        f.handle = ovPackage(f.package.get());
        f.impl = packageImplOf(f.handle);
    }
    Font source, target;
};

} // namespace

TEST_F(AddMaster, TheSourceLayersBecomeInvisibleLayersOfTheNewMaster)
{
    make(source, "Bold", {"a", "b", "c"}, 600);
    make(target, "Regular", {"a", "b"}, 500);
    ASSERT_EQ(target.handle.findName(QStringLiteral("a"), false).activeLayer().name(), "Regular");
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing);
        AddMasterOptions options;
        options.createGlyphs = true;
        options.createMissingGlyphs = missing;
        QList<ovObject> changed;
        const QString name =
            target.handle.addMaster(QStringLiteral("Bold"), source.handle, QStringLiteral("Bold"), options, nullptr, &changed);
        EXPECT_EQ(name, missing ? "Bold1" : "Bold");
        for (const char* n : {"a", "b"}) {
            SCOPED_TRACE(n);
            const ovGlyph g = target.handle.findName(QLatin1String(n), false);
            ASSERT_TRUE(g.isValid());
            const ovLayer copy = g.findLayerNoLocation(name, Qt::CaseSensitive);
            ASSERT_TRUE(copy.isValid());
            EXPECT_FALSE(copy.isVisible());
            EXPECT_EQ(copy.advanceWidth(), 600) << "the source layer's advance";
            ASSERT_EQ(copy.shapes().size(), 1);
            EXPECT_EQ(copy.shapes()[0].inkBox(QTransform(), false).width(), 300);
            EXPECT_TRUE(g.findLayerNoLocation(QStringLiteral("Regular"), Qt::CaseSensitive).isValid());
            EXPECT_TRUE(changed.contains(g));
        }
        const ovGlyph c = target.handle.findName(QStringLiteral("c"), false);
        EXPECT_EQ(c.isValid(), missing) << "a glyph only the source has is made only when asked";
        if (missing) {
            ASSERT_NE(c.tsGlyphPtr(), nullptr);
            EXPECT_EQ(c.tsGlyphPtr()->unicodes, std::vector<unsigned>{0x63});
            EXPECT_TRUE(c.findLayerNoLocation(name, Qt::CaseSensitive).isValid());
            EXPECT_TRUE(changed.contains(c));
        }
    }
    // Layers of a master already there are not copied again.
    AddMasterOptions options;
    options.createGlyphs = true;
    QList<ovObject> changed;
    target.handle.addMaster(QStringLiteral("Bold"), source.handle, QStringLiteral("Nowhere"), options, nullptr, &changed);
    EXPECT_TRUE(changed.isEmpty()) << "a source master that does not exist copies nothing";
}

TEST_F(AddMaster, KerningIsTakenOrOnlyItsMarksKeptAndTheHintingListsCome)
{
    make(source, "Bold", {"a", "b"}, 600);
    make(target, "Regular", {"a", "b"}, 500);
    PackageMaster& from = source.impl->currentMaster();
    const ts::KerningObject a(ts::glyphMode, 1), b(ts::glyphMode, 2);
    from.kerning.setKerningValue(a, b, -40, false);
    from.kerning.setMark(ts::KerningObjectPair(a, b), 3);
    ovStem stem;
    stem.name = QStringLiteral("h1");
    stem.width = 88;
    from.ttStemsH = {stem};
    target.impl->currentMaster().kerning.setKerningValue(b, a, -10, false);

    const struct {
        bool copyKerning, duplicate;
        size_t pairs, marks;
    } cases[] = {{true, false, 1, 1}, {false, true, 0, 1}, {false, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.copyKerning) + std::to_string(c.duplicate));
        AddMasterOptions options;
        options.copyKerning = c.copyKerning;
        options.duplicateMaster = c.duplicate;
        const QString name =
            target.handle.addMaster(QStringLiteral("K"), source.handle, from.name, options, nullptr, nullptr);
        const PackageMaster* m = target.impl->findMaster(name);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kerning.pairs.size(), c.pairs);
        EXPECT_EQ(m->kerning.marks.size(), c.marks);
        double v = 0;
        if (c.pairs)
            EXPECT_TRUE(m->kerning.findKerningValue(a, b, v) && v == -40);
        EXPECT_FALSE(m->kerning.contains(b, a)) << "the current master's values never come along";
        EXPECT_EQ(m->ttStemsH, QList<ovStem>{stem});
    }
    EXPECT_EQ(target.impl->currentMaster().kerning.pairs.size(), 1u);
}

TEST_F(AddMaster, GuidelinesAndVariablesOfTheNewMasterAreItsOwnAndFoundByName)
{
    make(target, "Regular", {"a"}, 500);
    PackageMaster& current = target.impl->currentMaster();
    ovGuideLine bar(QPointF(0, 420), QPointF(1, 420), slHorizontal, gsGlyphGuideline);
    bar.setName(QStringLiteral("bar"));
    ovGuideLine slanted(QPointF(0, 0), QPointF(1, 1), 0, gsGlyphGuideline);
    slanted.setName(QStringLiteral("slant"));
    current.guidelines << bar << slanted;
    ovPropertyDouble serif(12);
    serif.setName(QStringLiteral("serif"));
    current.variables << serif;
    current.mask = ovLayer::createInstance();
    target.handle.setProperty("weightish", ovObject(serif));
    ASSERT_EQ(target.handle.guidelines(true).size(), 8);

    AddMasterOptions options;
    options.duplicateMaster = true;
    const QString name = target.handle.addMaster(QStringLiteral("Copy"), ovPackage(), QString(), options, nullptr, nullptr);
    PackageMaster* copy = target.impl->findMaster(name);
    ASSERT_TRUE(copy);
    // The direction-bound line is made again by the master, the slanted one is a copy.
    ASSERT_EQ(copy->guidelines.size(), 1);
    EXPECT_EQ(copy->guidelines[0].name(), "slant");
    EXPECT_NE(copy->guidelines[0], slanted);
    ASSERT_EQ(copy->variables.size(), 1);
    EXPECT_NE(copy->variables[0], serif);
    EXPECT_EQ(copy->variables[0].name(), "serif");
    EXPECT_EQ(ovPropertyDouble(copy->variables[0]).value(), 12);
    EXPECT_TRUE(copy->mask.isValid()) << "the mask is copied, not lost";
    EXPECT_NE(copy->mask, current.mask);
    target.handle.allGuidelines();
    EXPECT_EQ(copy->guidelines.size(), 7) << "its six metric lines come with the next refresh";

    const struct {
        const char* master;
        const char* key;
        bool found;
        ovObject expected;
    } cases[] = {
        {"Regular", "bar", true, bar},          {"Regular", "serif", true, serif},
        {"Regular", "slant", false, ovObject()}, {"Regular", "weightish", true, serif},
        {"Regular", "ascender", true, ovObject()}, {"regular", "bar", false, ovObject()},
        {"Nowhere", "bar", false, ovObject()},   {"Copy", "serif", true, copy->variables[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.master) + "/" + c.key);
        ovObject out;
        EXPECT_EQ(target.handle.getMasterProperty(QLatin1String(c.master), QLatin1String(c.key), out), c.found);
        if (c.found && c.expected.isLive())
            EXPECT_EQ(out, c.expected);
        if (c.found && !c.expected.isLive())
            EXPECT_EQ(out.name(), QLatin1String(c.key));
    }
}
