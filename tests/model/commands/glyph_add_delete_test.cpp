// Adding and deleting glyphs: the same glyphs come back on undo at their places with the kerning
// pairs that named them; a deletion decomposes the components other glyphs made of the glyph and
// takes off the metric expressions that named it, and undo gives both back.
#include "command_fixture.h"

#include "model/commglyphs.h"
#include "model/ovlayer.h"
#include "model/ovshapebuilder.h"
#include "model/ovshapedata.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/GlyphNamesEngine.h"

using namespace commtest;

namespace {

int countOf(const QStringList& log, const QString& prefix)
{
    int n = 0;
    for (const QString& l : log)
        n += l.startsWith(prefix);
    return n;
}

QStringList order(const CommandFont& f)
{
    QStringList out;
    for (const ts::Glyph* g : f.tsFont()->glyphs)
        out << QString::fromStdString(g->name);
    return out;
}

ovLayer addLayer(const ovGlyph& g)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QStringLiteral("Regular"));
    g.addLayer(l, true, false, true);
    g.d()->needImport = false;
    return l;
}

ovShape component(const CommandFont& f, const char* name)
{
    ovShape s{ovCompositeShapesBuilder()};
    ovCompositeShapesBuilder b(s.shapeBuilder());
    b.setGlyphName(QString::fromUtf8(name));
    b.setLayerName(QStringLiteral("Regular"));
    b.setPackage(f.font);
    return s;
}

} // namespace

TEST(GlyphAddDeleteCommands, DeletingAGlyphTakesItsPairsAndUndoPutsAllBackInPlace)
{
    CommandFont f;
    const QStringList before = order(f);
    // V is the right side of the group pair and of the exception, in both masters.
    commDeleteGlyph command(f.tsFont()->findName("V"), f.font.tsPackage());
    f.notices.log.clear();
    command.redo();
    EXPECT_FALSE(f.tsFont()->findName("V"));
    EXPECT_EQ(countOf(f.notices.log, QStringLiteral("deleted")), 4) << f.notices.log.join('\n').toStdString();
    EXPECT_EQ(f.kerning("Bold").pairs.size(), 1u);
    f.notices.log.clear();
    command.undo();
    EXPECT_EQ(countOf(f.notices.log, QStringLiteral("changed")), 4);
    EXPECT_EQ(order(f), before);
    expectUndoRestores(f, command);
}

TEST(GlyphAddDeleteCommands, EveryFormUndoesToTheSameBytes)
{
    CommandFont f;
    {
        SCOPED_TRACE("one glyph");
        expectUndoRestores(f, commDeleteGlyph(f.glyph("T"), f.font));
    }
    SCOPED_TRACE("many");
    // The deletion opens every glyph the application knows to look for users; opened first, the
    // bytes show only what the command does.
    for (ts::Glyph* g : f.tsFont()->glyphs)
        ovGlyph(g, f.font.tsPackage()).completeImport();
    expectUndoRestores(f, commDeleteGlyphs({f.tsFont()->findName("A"), f.tsFont()->findName("o")}, f.font.tsPackage()));
    auto* fresh = new ts::Glyph("B");
    fresh->unicodes.push_back(0x42);
    SCOPED_TRACE("added");
    expectUndoRestores(f, commAddGlyphs(QList<ts::Glyph*>{fresh}, f.font.tsPackage()));
    auto* other = new ts::Glyph("C");
    expectUndoRestores(f, commAddGlyph(other, f.font.tsPackage()));
    expectHistoryReplays(f, {
        [&] { return ovCommand(commDeleteGlyphs({f.tsFont()->findName("A")}, f.font.tsPackage())); },
        [&] { return ovCommand(commAddGlyphs(QList<ts::Glyph*>{fresh}, f.font.tsPackage())); },
        [&] { return ovCommand(commDeleteGlyph(f.glyph("V"), f.font)); },
    });
}

TEST(GlyphAddDeleteCommands, PairsThroughAGroupOnlyAreNeitherDeletedNorRestored)
{
    CommandFont f;
    // A kerns against V only through its group A_left.
    SavedPairs pairs;
    _collect_glyph_pairs(otl::_names.id("A"), &f.kerning("Regular"), pairs);
    EXPECT_TRUE(pairs.isEmpty());
    _collect_glyph_pairs(otl::_names.id("Aacute"), &f.kerning("Regular"), pairs);
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs.first().second, -20);
    commDeleteGlyphs command({f.tsFont()->findName("A")}, f.font.tsPackage());
    command.redo();
    double v = 0;
    EXPECT_TRUE(f.kerning("Regular").getKerningValue(groupSide("A_left"), glyphSide("V"), v));
    command.undo();
}

TEST(GlyphAddDeleteCommands, DeletingABaseDecomposesItsUsersAndUndoMakesThemComponentsAgain)
{
    CommandFont f;
    ovGlyph aacute = f.glyph("Aacute");
    ovLayer layer = addLayer(aacute);
    // One component drawing one contour shape of A, one drawing two: the first becomes a plain
    // shape of A's outline in place, the second a group.
    ovShape single = component(f, "A");
    ovShape part = ovShape::createInstance();
    part.setTransform(QTransform::fromTranslate(5, 0));
    single.include(part, 0);
    single.setTransform(QTransform::fromTranslate(100, 0));
    layer.addShape(single);
    ovShape twice = component(f, "A");
    twice.include(ovShape::createInstance(), 0);
    twice.include(ovShape::createInstance(), 0);
    layer.addShape(twice);
    ovShape kept = component(f, "o");
    layer.addShape(kept);
    layer.setMetricsLeft(QStringLiteral("=A"));
    layer.setMetricsRight(QStringLiteral("=o+5"));
    layer.setMetricsWidth(QStringLiteral("600"));

    commDeleteGlyphs command({f.tsFont()->findName("A")}, f.font.tsPackage());
    command.redo();
    EXPECT_FALSE(single.isComponent());
    EXPECT_EQ(single.shapeData().identity(), part.shapeData().identity());
    EXPECT_EQ(single.transform().dx(), 105);
    EXPECT_FALSE(twice.isComponent());
    EXPECT_EQ(twice.shapeBuilder().type(), ovGroupShapesBuilder().type());
    EXPECT_TRUE(kept.isComponent());
    EXPECT_EQ(layer.metricsLeft(), QString());
    EXPECT_EQ(layer.metricsRight(), QStringLiteral("=o+5"));
    EXPECT_EQ(layer.metricsWidth(), QStringLiteral("600"));

    command.undo();
    for (const ovShape& s : {single, twice}) {
        ASSERT_TRUE(s.isComponent());
        EXPECT_EQ(ovCompositeShapesBuilder(s.shapeBuilder()).glyphName(), QStringLiteral("A"));
        EXPECT_EQ(ovCompositeShapesBuilder(s.shapeBuilder()).layerName(), QStringLiteral("Regular"));
    }
    EXPECT_EQ(single.transform().dx(), 100);
    EXPECT_EQ(layer.metricsLeft(), QStringLiteral("=A"));
    EXPECT_TRUE(f.tsFont()->findName("A"));
    // A second round does the same.
    command.redo();
    EXPECT_FALSE(single.isComponent());
    command.undo();
    EXPECT_TRUE(single.isComponent());
}
