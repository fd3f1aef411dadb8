// Adding and deleting glyphs: the same glyphs come back on undo at their places with the kerning
// pairs that named them; a deletion decomposes the components other glyphs made of the glyph and
// takes off the metric expressions that named it, and undo gives both back.
#include "command_fixture.h"
#include "model/one_master_font.h"

#include "model/commands/commglyphs.h"
#include "model/object/histobjectimpl.h"
#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovnode.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/GlyphNamesEngine.h"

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

namespace {

// The block snapshot of every object a deletion touches, as the history takes them: the font, its
// kerning and features containers, and every glyph, the deleted ones included; each master's
// kerning is in fontBytes.
struct Blocks {
    QList<QPair<std::string, QByteArray>> objects;
};

QByteArray snapshot(const ovObject& o)
{
    HistObjectImpl* h = HistObjectImpl::cast(o);
    if (!h)
        return QByteArray();
    HistoryStateInfo state(true);
    h->createHistoryStateInfo(state);
    return state.data;
}

Blocks blocks(const CommandFont& f, const QList<ts::Glyph*>& held)
{
    Blocks out;
    out.objects << qMakePair(std::string("font"), snapshot(f.font));
    out.objects << qMakePair(std::string("kerning container"), snapshot(f.font.kerningContainer()));
    out.objects << qMakePair(std::string("features container"), snapshot(f.font.featuresContainer()));
    out.objects << qMakePair(std::string("every master's kerning"), fontBytes(f));
    QList<ts::Glyph*> glyphs(f.tsFont()->glyphs.begin(), f.tsFont()->glyphs.end());
    for (ts::Glyph* g : held)
        if (!glyphs.contains(g))
            glyphs << g;
    for (ts::Glyph* g : glyphs)
        out.objects << qMakePair("glyph " + g->name, snapshot(ovGlyph(g, f.font.tsPackage())));
    return out;
}

void expectSame(const Blocks& got, const Blocks& want, const char* when)
{
    ASSERT_EQ(got.objects.size(), want.objects.size()) << when;
    for (int i = 0; i < got.objects.size(); ++i) {
        EXPECT_EQ(got.objects[i].first, want.objects[i].first) << when;
        EXPECT_TRUE(got.objects[i].second == want.objects[i].second) << when << ": " << want.objects[i].first;
    }
}

QList<QPointF> drawnPoints(const ovShape& s, const QTransform& parent = QTransform())
{
    QList<QPointF> out;
    const QTransform placed = s.transform() * parent;
    if (s.isComponent()) {
        for (const ovShape& part : ovCompositeShapesBuilder(s.shapeBuilder()).getLayer().shapes())
            out << drawnPoints(part, placed);
        return out;
    }
    for (const ovShape& part : s.includesList())
        out << drawnPoints(part, placed);
    if (const QList<ovContour>* cs = s.contours())
        for (const ovContour& c : *cs)
            for (const ovNode& n : c.nodes())
                out << placed.map(n.point());
    return out;
}

// Users of A in both masters, made as the application makes components (the builder names the
// base and draws it; the element holds no shapes of its own): A draws one shape in Regular and
// two in Bold. Another glyph has a metric expression of each kind naming A. A kerns against T
// by itself and against V through its group.
struct UsedBase {
    explicit UsedBase(CommandFont& f)
    {
        for (ts::Glyph* g : f.tsFont()->glyphs)
            ovGlyph(g, f.font.tsPackage()).completeImport();
        const ovGlyph a = f.glyph("A");
        const ovGlyph aacute = f.glyph("Aacute");
        const ovGlyph period = f.glyph("period");
        for (const char* master : {"Regular", "Bold"}) {
            const QString name = QString::fromUtf8(master);
            const bool bold = name == QStringLiteral("Bold");
            ovLayer base = ovLayer::createInstance();
            base.setName(name);
            a.addLayer(base, true, false, true);
            base.addShape(modeltest::box(0, 0, 100, 100));
            if (bold)
                base.addShape(modeltest::box(200, 0, 250, 50));
            ovLayer l = ovLayer::createInstance();
            l.setName(name);
            aacute.addLayer(l, true, false, true);
            ovShape user = component(f, "A");
            ovCompositeShapesBuilder(user.shapeBuilder()).setLayerName(name);
            user.setTransform(QTransform::fromTranslate(40, 0));
            l.addShape(user);
            components << user;
            ovLayer m = ovLayer::createInstance();
            m.setName(name);
            period.addLayer(m, true, false, true);
            m.setMetricsLeft(QStringLiteral("=A"));
            m.setMetricsRight(QStringLiteral("=A+10"));
            m.setMetricsWidth(QStringLiteral("=A*2"));
            metrics << m;
        }
        for (const ovGlyph& g : {a, aacute, period})
            g.d()->needImport = false;
        for (const char* master : {"Regular", "Bold"})
            f.kerning(master).setKerningValue(glyphSide("A"), glyphSide("T"), -35, false);
    }
    QList<ovShape> components;
    QList<ovLayer> metrics;
};

} // namespace

// One deletion, in each form, of a base glyph with users: undo gives back every touched object's
// block exactly, and redo after undo gives exactly what the first redo gave.
TEST(GlyphAddDeleteCommands, DeletingAUsedBaseUndoesEveryTouchedBlockExactly)
{
    for (const bool many : {true, false}) {
        SCOPED_TRACE(many ? "many" : "one");
        CommandFont f;
        UsedBase used(f);
        ts::Glyph* a = f.tsFont()->findName("A");
        const ovCommand command = many ? ovCommand(commDeleteGlyphs({a}, f.font.tsPackage()))
                                       : ovCommand(commDeleteGlyph(a, f.font.tsPackage()));
        const Blocks before = blocks(f, {a});
        command.redo();
        ASSERT_FALSE(f.tsFont()->findName("A"));
        double v = 0;
        EXPECT_FALSE(f.kerning("Bold").getKerningValue(glyphSide("A"), glyphSide("T"), v));
        if (many) {
            for (const ovShape& s : used.components)
                EXPECT_FALSE(s.isComponent()) << "the users are decomposed";
            EXPECT_EQ(used.metrics.front().metricsWidth(), QString()) << "the expressions naming A go";
        }
        const Blocks once = blocks(f, {a});
        command.undo();
        expectSame(blocks(f, {a}), before, "undone");
        EXPECT_EQ(f.tsFont()->findName("A"), a) << "the very glyph comes back";
        for (const ovShape& s : used.components)
            EXPECT_TRUE(s.isComponent());
        for (const ovLayer& l : used.metrics)
            EXPECT_EQ(l.metricsRight(), QStringLiteral("=A+10"));
        command.redo();
        expectSame(blocks(f, {a}), once, "redone after undo");
        command.undo();
        expectSame(blocks(f, {a}), before, "undone twice");
        // Through the history, with the deletion of a glyph that kerns by itself after it.
        expectHistoryReplays(f, {
            [&] {
                return many ? ovCommand(commDeleteGlyphs({a}, f.font.tsPackage()))
                            : ovCommand(commDeleteGlyph(a, f.font.tsPackage()));
            },
            [&] { return ovCommand(commDeleteGlyphs({f.tsFont()->findName("V")}, f.font.tsPackage())); },
        });
    }
}

// What one deletion keeps for its undo, recorded so that growth shows: the deleted glyph itself
// (no copy of it), each pair that named it per master, each decomposed component with the copies
// of the base's shapes it was given, and each expression taken off.
TEST(GlyphAddDeleteCommands, WhatOneDeletionKeepsIsTheGlyphAndItsTraces)
{
    CommandFont f;
    UsedBase used(f);
    ts::Glyph* a = f.tsFont()->findName("A");
    const qsizetype glyphBytes = snapshot(ovGlyph(a, f.font.tsPackage())).size();
    commDeleteGlyphs command({a}, f.font.tsPackage());
    auto* impl = static_cast<commDeleteGlyphsImpl*>(command.impl());
    command.redo();
    ASSERT_EQ(impl->glyphs, QList<ts::Glyph*>{a}) << "the glyph itself is held";
    EXPECT_EQ(impl->pairs.value(QStringLiteral("Regular")).size(), 1);
    EXPECT_EQ(impl->pairs.value(QStringLiteral("Bold")).size(), 1);
    EXPECT_EQ(impl->decomposed.size(), used.components.size());
    EXPECT_EQ(impl->left.size() + impl->right.size() + impl->width.size(), 3 * used.metrics.size());
    int pairs = 0;
    for (const SavedPairs& p : impl->pairs)
        pairs += p.size();
    ::testing::Test::RecordProperty("kept_glyph_block_bytes", int(glyphBytes));
    ::testing::Test::RecordProperty("kept_pairs", pairs);
    int copies = 0;
    for (const commDeleteGlyphsImpl::Made& m : impl->made)
        copies += m.copies.size();
    EXPECT_EQ(copies, 3) << "one shape of A in Regular, two in Bold";
    ::testing::Test::RecordProperty("kept_components", int(impl->decomposed.size()));
    ::testing::Test::RecordProperty("kept_shape_copies", copies);
    command.undo();
}

// Decomposed, a user still draws A where its component drew it: a one-shape base as a plain
// element, a base of several shapes as a group of them; undo makes both components again.
TEST(GlyphAddDeleteCommands, DeletingABaseLeavesItsOutlineDrawnInItsUsers)
{
    CommandFont f;
    UsedBase used(f);
    QList<QList<QPointF>> before;
    for (const ovShape& s : used.components)
        before << drawnPoints(s);
    ASSERT_EQ(before[0].size(), 4);
    ASSERT_EQ(before[1].size(), 8);
    commDeleteGlyphs command({f.tsFont()->findName("A")}, f.font.tsPackage());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        command.redo();
        ASSERT_FALSE(f.tsFont()->findName("A"));
        for (int i = 0; i < used.components.size(); ++i) {
            const ovShape& s = used.components[i];
            EXPECT_FALSE(s.isComponent());
            EXPECT_EQ(drawnPoints(s), before[i]) << i;
        }
        EXPECT_FALSE(used.components[0].shapeBuilder().isLive()) << "one shape: a plain element";
        EXPECT_EQ(used.components[1].shapeBuilder().type(), ovGroupShapesBuilder().type()) << "two: a group";
        command.undo();
        for (int i = 0; i < used.components.size(); ++i) {
            ASSERT_TRUE(used.components[i].isComponent());
            EXPECT_EQ(drawnPoints(used.components[i]), before[i]) << i;
        }
    }
}

// Undo sets the saved pairs again as whole units: a pair kept at a value that rounds to nothing
// (an exception of 0 to its group) does not come back.
TEST(GlyphAddDeleteCommands, UndoSetsThePairsBackInWholeUnits)
{
    const struct {
        double stored;
        bool back;
        double value;
    } rows[] = {{-20, true, -20}, {12.6, true, 13}, {-7.5, true, -8}, {0.4, false, 0}, {0, false, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        CommandFont f;
        // As a file may hold it: the kerning's own setter would round it already.
        const ts::KerningObjectPair kept = pair(glyphSide("period"), glyphSide("T"));
        const auto store = [&] { f.kerning("Regular").pairs[kept] = r.stored; };
        store();
        double v = 1;
        ASSERT_TRUE(f.kerning("Regular").getKerningValue(glyphSide("period"), glyphSide("T"), v));
        ASSERT_EQ(v, r.stored);
        for (int form = 0; form < 2; ++form) {
            ts::Glyph* period = f.tsFont()->findName("period");
            const ovCommand command = form ? ovCommand(commDeleteGlyphs({period}, f.font.tsPackage()))
                                           : ovCommand(commDeleteGlyph(period, f.font.tsPackage()));
            command.redo();
            EXPECT_FALSE(f.kerning("Regular").getKerningValue(glyphSide("period"), glyphSide("T"), v));
            command.undo();
            const bool back = f.kerning("Regular").getKerningValue(glyphSide("period"), glyphSide("T"), v);
            EXPECT_EQ(back, r.back) << form;
            if (back && r.back)
                EXPECT_EQ(v, r.value) << form;
            store();
        }
    }
}

// A layer whose expression a deletion took off and that is released before the undo does not
// get it back; the other layers do.
TEST(GlyphAddDeleteCommands, UndoSkipsALayerReleasedSinceTheDeletion)
{
    CommandFont f;
    UsedBase used(f);
    commDeleteGlyphs command({f.tsFont()->findName("A")}, f.font.tsPackage());
    command.redo();
    ovLayer gone = used.metrics.front();
    ASSERT_EQ(gone.metricsLeft(), QString());
    f.glyph("period").removeLayer(gone);
    gone.release();
    command.undo();
    EXPECT_FALSE(gone.isValid());
    EXPECT_EQ(used.metrics.back().metricsLeft(), QStringLiteral("=A"));
    EXPECT_EQ(used.metrics.back().metricsWidth(), QStringLiteral("=A*2"));
}
