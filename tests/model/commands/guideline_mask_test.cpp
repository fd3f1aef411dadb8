// Guideline commands: names made unique in their host, the guideline's first state given back by
// every redo, font guidelines of another master, deletion of same-named guidelines across masters
// under the preferences and a host-less entry stopping the deletion; the global mask commands
// making, filling and emptying a master's mask and giving back its shapes.
#include "command_fixture.h"

#include "model/commands/commglobalmask.h"
#include "model/commands/commguidelines.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Shape.h"

using namespace commtest;

namespace {

// The layer's name ties it to a master: Regular and Bold are masters' own layers, and mask.Bold is
// the mask layer of Bold.
ovLayer addLayer(const ovGlyph& g, const char* name)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QString::fromUtf8(name));
    g.addLayer(l, true, false, true);
    g.d()->needImport = false;
    return l;
}

// The result is a handle. A command given a copy works on the same guideline, so the tests read
// new names, owners and positions through their own const variable.
ovGuideLine line(const QString& name, double x = 0)
{
    ovGuideLine g(QPointF(x, 0), QPointF(x, 100), slVertical, gsGlyphGuideline);
    g.setName(name);
    return g;
}

QStringList names(const QList<ovObject>* list)
{
    // A null list gives an empty result, so it compares equal to a host without guidelines.
    QStringList out;
    if (list)
        for (const ovObject& o : *list)
            out << o.name();
    return out;
}

ovShape box(double x)
{
    // Three nodes are enough, as the tests care about which shape it is and not its form. The
    // first node, at (x, 0), is the one an anchor is put on later.
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 10));
    return ovShape(ts::Shape(c));
}

// Editing across masters on or off for one test.
class MatchPreferences {
public:
    MatchPreferences(bool editorMatch, unsigned match)
        : editor(ovPreferences::_editorMatch), variations(ovPreferences::_match)
    {
        ovPreferences::_editorMatch = editorMatch;
        ovPreferences::_match = match;
    }
    // These preferences are static and outlive the test. Restoring them in a destructor also
    // covers a test that leaves early through a failed assertion.
    ~MatchPreferences()
    {
        ovPreferences::_editorMatch = editor;
        ovPreferences::_match = variations;
    }

private:
    bool editor;
    unsigned variations;
};

} // namespace

TEST(GuidelineCommands, AddedNamesCountOnPastTheNamesTheHostHolds)
{
    // A trailing number is split from the name and counting goes on past those in use: x.1 beside
    // x.1 and x.2 gives x.3. The new number is joined with a dot whatever stood there before, so
    // b_2 gives b.3. A free name and an empty one stay as they are.
    const struct {
        QStringList held;
        QString added;
        QString expected;
    } cases[] = {
        {{"stem", "stem.1"}, "stem", "stem.2"},
        {{"stem"}, "stem", "stem.1"},
        {{"a.3"}, "a.3", "a.4"},
        {{"b_2"}, "b_2", "b.3"},
        {{"x.1", "x.2"}, "x.1", "x.3"},
        {{"free"}, "other", "other"},
        {{""}, "", ""},
        {{"_5"}, "_5", "_5.1"}, // the separator first: the name is its own base
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added.toStdString());
        CommandFont f;
        ovLayer l = addLayer(f.glyph("A"), "Regular");
        for (const QString& n : c.held)
            l.appendGuideline(line(n));
        const ovGuideLine g = line(c.added);
        commAddGuideline command(g, ovObject(l));
        // The command names the layer it will change before its first redo.
        EXPECT_EQ(command.objects(), QList<ovObject>{l});
        command.redo();
        EXPECT_EQ(g.name(), c.expected);
        EXPECT_EQ(g.owner(), ovObject(l));
        EXPECT_EQ(l.guidelines()->size(), c.held.size() + 1);
        command.undo();
        // Compares the list with its order, so undo must take out the added guideline and leave
        // the others where they were.
        EXPECT_EQ(names(l.guidelines()), c.held);
    }
}

TEST(GuidelineCommands, EveryRedoGivesBackTheGuidelineAsFirstAdded)
{
    CommandFont f;
    ovLayer l = addLayer(f.glyph("A"), "Regular");
    // Runs from (10, 0) to (10, 100), the two points expected back after the edits.
    const ovGuideLine g = line(QStringLiteral("edge"), 10);
    commAddGuideline command(g, l.guidelinesHost());
    command.redo();
    // Edited after it was added, then undone and redone.
    g.setCenterPoint(QPointF(50, 20), true, false);
    g.setColor(Qt::red);
    command.undo();
    EXPECT_TRUE(l.guidelines()->isEmpty());
    command.redo();
    EXPECT_EQ(g.centerPoint(), QPointF(10, 0));
    EXPECT_EQ(g.vectorPoint(), QPointF(10, 100));
    EXPECT_NE(g.color(), QColor(Qt::red));
    EXPECT_EQ(g.name(), QStringLiteral("edge"));
    // One entry, so the second redo did not add the guideline twice.
    EXPECT_EQ(l.guidelines()->size(), 1);
}

TEST(GuidelineCommands, TargetsOtherThanLayersAndContentAddNowhere)
{
    CommandFont f;
    const ovGuideLine g = line(QStringLiteral("g"));
    // A null object, a glyph and the package itself: none of them takes the guideline, and redo
    // and undo must get through without a host. The same guideline serves all three rounds, so it
    // must come out of each without an owner.
    for (const ovObject& target : {ovObject(), ovObject(f.glyph("A")), ovObject(f.font)}) {
        commAddGuideline command(g, target);
        EXPECT_TRUE(command.objects().isEmpty());
        command.redo();
        command.undo();
        EXPECT_FALSE(g.owner().impl());
    }
    // Element content hosts guidelines of its own.
    ovShape s = box(0);
    commAddGuideline command(g, ovObject(s.shapeData()));
    command.redo();
    EXPECT_EQ(s.shapeData().guidelines().size(), 1);
    command.undo();
    EXPECT_TRUE(s.shapeData().guidelines().isEmpty());
}

TEST(GuidelineCommands, AFontGuidelineGoesToItsMasterAndTheCurrentMasterStays)
{
    CommandFont f;
    const ovGuideLine taken = line(QStringLiteral("cap"));
    // Holds the name cap in Bold only. In Regular it is free, so a check against the wrong
    // master's list would leave the new guideline's name unchanged.
    f.master("Bold").guidelines.append(taken);
    const ovGuideLine g = line(QStringLiteral("cap"));
    commAddGuideline command(g, QStringLiteral("Bold"), f.font);
    const QByteArray before = fontBytes(f);
    command.redo();
    // The guideline goes to a master that is not current, and after redo the font must still be on
    // Regular, as after undo.
    EXPECT_EQ(f.font.master(), QStringLiteral("Regular"));
    EXPECT_TRUE(f.master("Bold").guidelines.contains(g));
    EXPECT_FALSE(f.master("Regular").guidelines.contains(g));
    // Unique among Bold's guidelines, not the current master's.
    EXPECT_EQ(g.name(), QStringLiteral("cap.1"));
    command.undo();
    EXPECT_EQ(f.font.master(), QStringLiteral("Regular"));
    EXPECT_FALSE(f.master("Bold").guidelines.contains(g));
    EXPECT_EQ(fontBytes(f), before);
    command.redo();
    // Counted and not just looked up, so a redo that appended a second copy would show.
    EXPECT_EQ(f.master("Bold").guidelines.count(g), 1);
}

TEST(GuidelineCommands, DeletionReachesTheOtherMasterLayersOnlyUnderThePreferences)
{
    // Deletion crosses masters only with editorMatch on, bit 0x10 set in match and a name that is
    // not empty. 0x13 has the bit among others and crosses, 0x0F lacks it and does not. An empty
    // name would otherwise match unrelated unnamed guidelines.
    const struct {
        bool editorMatch;
        unsigned match;
        const char* name;
        bool across;
    } cases[] = {
        {true, 0x10, "g", true},  {true, 0x13, "g", true},   {false, 0x10, "g", false},
        {true, 0x0F, "g", false}, {true, 0x10, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.editorMatch ? " match" : " no match") + " " +
                     std::to_string(c.match));
        MatchPreferences prefs(c.editorMatch, c.match);
        CommandFont f;
        const ovGlyph glyph = f.glyph("A");
        ovLayer regular = addLayer(glyph, "Regular");
        ovLayer bold = addLayer(glyph, "Bold");
        ovLayer mask = addLayer(glyph, "mask.Bold");
        const QString name = QString::fromUtf8(c.name);
        // The twin shares the name but lies at another x, so it is matched by name and not by
        // position. The other's name only begins the same way, gx against g, and must stay.
        const ovGuideLine own = line(name), twin = line(name, 5), other = line(name + QStringLiteral("x")),
                          masked = line(name, 7);
        regular.appendGuideline(own);
        bold.appendGuideline(other);
        bold.appendGuideline(twin);
        mask.appendGuideline(masked);

        commDeleteGuideline command({CommGuidelineInfo{own, regular, {}, {}}});
        // The second round shows that a redo after an undo finds the same twins again.
        for (int round = 0; round < 2; ++round) {
            // Emptied each round, so the notice checked below can only come from this round's
            // redo.
            f.notices.log.clear();
            command.redo();
            EXPECT_TRUE(regular.guidelines()->isEmpty());
            EXPECT_EQ(bold.guidelines()->contains(twin), !c.across);
            EXPECT_TRUE(bold.guidelines()->contains(other));
            EXPECT_TRUE(mask.guidelines()->contains(masked)) << "mask layers keep theirs";
            EXPECT_EQ(command.objects().contains(bold), c.across);
            EXPECT_TRUE(f.notices.log.contains(QStringLiteral("snap lines 1")));
            command.undo();
            EXPECT_EQ(*regular.guidelines(), QList<ovObject>{own});
            EXPECT_EQ(bold.guidelines()->count(twin), 1);
            // Only the count is checked for Bold, not the order: a restored guideline may come
            // back at the end of the list.
            EXPECT_EQ(bold.guidelines()->size(), 2);
        }
    }
}

TEST(GuidelineCommands, DeletionOfAFontGuidelineTakesItsTwinsInTheOtherMasters)
{
    MatchPreferences prefs(true, 0x10);
    CommandFont f;
    // Same name at different positions, one in each master; the command is given only the first.
    const ovGuideLine own = line(QStringLiteral("x")), twin = line(QStringLiteral("x"), 3);
    f.master("Regular").guidelines.append(own);
    f.master("Bold").guidelines.append(twin);
    const QByteArray before = fontBytes(f);
    commDeleteGuideline command({CommGuidelineInfo{own, f.font, {}, {}}});
    command.redo();
    EXPECT_TRUE(f.master("Regular").guidelines.isEmpty());
    EXPECT_TRUE(f.master("Bold").guidelines.isEmpty());
    EXPECT_EQ(f.font.master(), QStringLiteral("Regular"));
    command.undo();
    EXPECT_EQ(f.master("Regular").guidelines, QList<ovObject>{own});
    EXPECT_EQ(f.master("Bold").guidelines, QList<ovObject>{twin});
    EXPECT_EQ(f.font.master(), QStringLiteral("Regular"));
    // The byte comparison covers the whole font, so nothing besides the two lists may differ after
    // the undo either.
    EXPECT_EQ(fontBytes(f), before);
}

TEST(GuidelineCommands, AnEntryWithoutAHostStopsTheDeletionUnannounced)
{
    CommandFont f;
    ovLayer l = addLayer(f.glyph("A"), "Regular");
    const ovGuideLine first = line(QStringLiteral("a")), second = line(QStringLiteral("b")),
                      third = line(QStringLiteral("c"));
    l.appendGuideline(first);
    l.appendGuideline(second);
    l.appendGuideline(third);
    // The entry in the middle has no host. The one before it is already deleted by then, and the
    // one after it is never reached.
    commDeleteGuideline command({CommGuidelineInfo{first, l, {}, {}}, CommGuidelineInfo{second, ovObject(), {}, {}},
                                 CommGuidelineInfo{third, l, {}, {}}});
    f.notices.log.clear();
    command.redo();
    EXPECT_EQ(names(l.guidelines()), (QStringList{"b", "c"}));
    EXPECT_FALSE(f.notices.log.join(' ').contains(QStringLiteral("snap lines")));
    command.undo();
    // Undo appends what it restores, so a comes back behind b and c and not in its old first
    // place.
    EXPECT_EQ(names(l.guidelines()), (QStringList{"b", "c", "a"}));
}

TEST(GuidelineCommands, DeletionRecordsTheContentAnchoredToTheGuideline)
{
    CommandFont f;
    ovLayer l = addLayer(f.glyph("A"), "Regular");
    ovShape anchored = box(0), free = box(40);
    l.addShape(anchored);
    l.addShape(free);
    const ovGuideLine g = line(QStringLiteral("v"));
    l.appendGuideline(g);
    // Ties one node of the first shape to the guideline; the second shape has no anchor and must
    // not be recorded.
    anchored.appendAnchor(anchored.contours()->front().at(0), g);
    // Without this the check for no anchors after the redo would also pass if none had been made.
    ASSERT_FALSE(anchored.anchors().isEmpty());
    commDeleteGuideline command({CommGuidelineInfo{g, l, {}, {}}});
    command.redo();
    // The layer comes first, then the content of the anchored shape, in the order they were
    // recorded.
    EXPECT_EQ(command.objects(), (QList<ovObject>{l, anchored.shapeData()}));
    // The layer lets the shapes' anchors to a removed guideline go.
    EXPECT_TRUE(anchored.anchors().isEmpty());
    command.undo();
    command.redo();
    EXPECT_EQ(command.objects().size(), 2) << "a later redo records nothing twice";
}

TEST(GlobalMaskCommands, SettingMakesTheMaskOfItsMasterAndUndoLeavesItEmpty)
{
    CommandFont f;
    const ovShape a = box(0), b = box(20);
    // Makes sure Bold has no mask yet, so the one found after redo was made by the command.
    ASSERT_FALSE(f.master("Bold").mask.isLive());
    commSetGlobalMask command(f.font, {a, b}, QStringLiteral("Bold"));
    command.redo();
    EXPECT_EQ(f.font.master(), QStringLiteral("Regular"));
    EXPECT_FALSE(f.master("Regular").mask.isLive());
    const ovLayer mask = f.master("Bold").mask;
    ASSERT_TRUE(mask.isValid());
    EXPECT_EQ(mask.shapes(), (QList<ovShape>{a, b}));
    command.undo();
    // Undo takes the shapes out but leaves the layer it made, and the mask is still the same
    // object, so handles taken before the undo stay good.
    EXPECT_EQ(f.master("Bold").mask, mask);
    EXPECT_TRUE(mask.shapes().isEmpty());
    command.redo();
    EXPECT_EQ(f.master("Bold").mask.shapes(), (QList<ovShape>{a, b}));
}

TEST(GlobalMaskCommands, ClearingGivesBackTheSameShapesInTheirOrder)
{
    CommandFont f;
    const ovShape a = box(0), b = box(20), c = box(40);
    // The command is a temporary and gone after this line; the shapes it put into the mask remain.
    commSetGlobalMask(f.font, {a, b, c}, QStringLiteral("Regular")).redo();
    const ovLayer mask = f.font.mask();
    // What undo will give back is taken now, at construction, and not at the first redo. That is
    // why the fourth shape added below does not return.
    commClearGlobalMask clear(f.font, QStringLiteral("Regular"));
    // Added after the clear was made: undo gives what the mask held when it was made.
    commSetGlobalMask(f.font, {box(60)}, QStringLiteral("Regular")).redo();
    for (int round = 0; round < 2; ++round) {
        clear.redo();
        EXPECT_TRUE(mask.shapes().isEmpty());
        clear.undo();
        // The same three shapes in the same order both times, so clearing again does not lose or
        // replace what was recorded.
        EXPECT_EQ(mask.shapes(), (QList<ovShape>{a, b, c}));
    }
    // A master without a mask gets an empty one.
    commClearGlobalMask other(f.font, QStringLiteral("Bold"));
    other.redo();
    EXPECT_TRUE(f.master("Bold").mask.isValid());
    EXPECT_TRUE(f.master("Bold").mask.shapes().isEmpty());
}
