// The contour list of shape content: stacking moves, replacing through an id map, sort orders,
// arrangement and direction fixing (the last two against fontTools on real glyphs).
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <functional>
#include <map>

#include <unistd.h>

namespace {

// A rectangle starting at its lower left corner; counter-clockwise (positive) unless asked.
ovContour rect(double x, double y, double w, double h, bool positive = true)
{
    // No open flag is set, so the contour is closed. Width times height gives the size of its
    // area: rect(0, 0, 10, 10) has area 100, and with positive false it has -100.
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    // Both branches start from the node at (x, y) already added, so turning a rectangle changes
    // the sign of its area but not its first node. The first-node sort cases rely on that.
    if (positive) {
        c.addNode(ts::Node::On, ts::Point(x + w, y));
        c.addNode(ts::Node::On, ts::Point(x + w, y + h));
        c.addNode(ts::Node::On, ts::Point(x, y + h));
    } else {
        c.addNode(ts::Node::On, ts::Point(x, y + h));
        c.addNode(ts::Node::On, ts::Point(x + w, y + h));
        c.addNode(ts::Node::On, ts::Point(x + w, y));
    }
    return ovContour(c);
}

ovContour openLine(double x0, double y0, double x1, double y1)
{
    // Two nodes and the open flag: this contour has a first node and a centre but an area of 0, so
    // direction fixing has nothing to turn.
    ts::Contour c;
    c.open = true;
    c.addNode(ts::Node::On, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    return ovContour(c);
}

ovContour oneNode(double x, double y)
{
    // The smallest contour that is not empty. Replacing skips it, and direction fixing leaves it
    // as it is.
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    return ovContour(c);
}

// Adding a contour sets the Changed flag too, so tests clear it just before the call under test.
// Otherwise a later isChanged() would answer for the setup.
void clearMark(const ovObject& o) { o.impl()->setFlag(ObjectImpl::Changed, false); }

// The link is stored on the contour's side: its extra data lists the impls that depend on it. A
// contour without extra data has no dependents, hence the null check.
bool dependsOn(const ovObject& data, const ovContour& c)
{
    const ObjectImpl::ObjectImplExtData* e = c.impl()->extData();
    return e && e->dependents.contains(data.impl());
}

class ContourOrder : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }

    // The labels of the data's contours in list order.
    static std::string order(const ovShapeData& d, const std::map<objId, char>& labels)
    {
        // Contours are told apart by identity, not by geometry. at() throws for an id without a
        // label, so an unexpected contour in the list fails the test instead of being passed over.
        std::string out;
        for (const ovContour& c : *d.contours())
            out += labels.at(c.identity());
        return out;
    }
};

TEST_F(ContourOrder, StackingMovesAndTheirPairing)
{
    // One move on the list "abc". The field moved is both the expected return value and the
    // expected state of the Changed flag: a move that does nothing must also report nothing.
    struct Case {
        const char* op;
        char target; // 'x': a contour not in the list
        bool moved;
        const char* after;
    };
    // Index 0 is the end that sendToBack and goDown move towards, the last index the end for
    // sendToFront and goUp. So goUp on 'a' swaps it with 'b' and gives "bac", while sendToBack on
    // 'c' takes it from index 2 to 0 and gives "cab". At the matching end, a move returns false.
    const std::vector<Case> cases = {
        {"sendToBack", 'c', true, "cab"},  {"sendToBack", 'a', false, "abc"}, {"sendToFront", 'a', true, "bca"},
        {"sendToFront", 'c', false, "abc"}, {"goUp", 'a', true, "bac"},        {"goUp", 'c', false, "abc"},
        {"goDown", 'c', true, "acb"},       {"goDown", 'a', false, "abc"},      {"goUp", 'b', true, "acb"},
        {"goDown", 'b', true, "bac"},       {"sendToBack", 'x', false, "abc"},  {"sendToFront", 'x', false, "abc"},
        {"goUp", 'x', false, "abc"},        {"goDown", 'x', false, "abc"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.op) + " " + k.target);
        ovShapeData d;
        // Built anew for each case, so no case sees the order or owner left by the one before.
        std::map<char, ovContour> byLabel = {{'a', rect(0, 0, 10, 10)}, {'b', rect(20, 0, 10, 10)},
                                             {'c', rect(40, 0, 10, 10)}, {'x', rect(60, 0, 10, 10)}};
        std::map<objId, char> labels;
        for (auto& [l, c] : byLabel)
            labels[c.identity()] = l;
        // 'x' gets a label but is not added, which makes it the valid contour that the list does
        // not hold.
        for (char l : std::string("abc"))
            d.addContour(byLabel[l]);
        const ovContour t = byLabel[k.target];
        clearMark(d);
        bool r = false;
        // The last branch takes whatever is left, so an operation name misspelt in the table would
        // run goDown.
        if (std::string(k.op) == "sendToBack")
            r = d.sendToBack(t);
        else if (std::string(k.op) == "sendToFront")
            r = d.sendToFront(t);
        else if (std::string(k.op) == "goUp")
            r = d.goUp(t);
        else
            r = d.goDown(t);
        EXPECT_EQ(r, k.moved);
        EXPECT_EQ(d.isChanged(), k.moved);
        EXPECT_EQ(order(d, labels), k.after);
        // The panel's buttons: up/top enabled while not front, down/bottom while not back.
        for (const ovContour& c : *d.contours()) {
            // isFront means index 0 and isBack means the last index, the reverse of what the move
            // names suggest. That is why sendToBack is checked with isFront below, and sendToFront
            // with isBack.
            EXPECT_EQ(d.isFront(c), d.contours()->indexOf(c) == 0);
            EXPECT_EQ(d.isBack(c), d.contours()->indexOf(c) == d.contours()->size() - 1);
        }
        if (std::string(k.op) == "sendToBack" && k.moved) {
            EXPECT_TRUE(d.isFront(t));
        }
        if (std::string(k.op) == "sendToFront" && k.moved) {
            EXPECT_TRUE(d.isBack(t));
        }
    }
}

TEST_F(ContourOrder, InsertingAndRemovingKeepOwnerAndDependency)
{
    // An index for inserting 'n' into "ab". Index 1 puts it before 'b' and gives "anb"; -1, the
    // list size 2 and the too large 7 all append and give "abn".
    struct Case {
        int index;
        const char* after;
    };
    for (const Case& k : std::vector<Case>{{-1, "abn"}, {2, "abn"}, {7, "abn"}, {0, "nab"}, {1, "anb"}}) {
        SCOPED_TRACE(k.index);
        ovShapeData d;
        const ovContour a = rect(0, 0, 10, 10), b = rect(20, 0, 10, 10), n = rect(40, 0, 10, 10);
        d.addContour(a);
        d.addContour(b);
        clearMark(d);
        d.insertContour(n, k.index);
        EXPECT_TRUE(d.isChanged());
        EXPECT_EQ(order(d, {{a.identity(), 'a'}, {b.identity(), 'b'}, {n.identity(), 'n'}}), k.after);
        // Inserting sets two separate links, the contour's owner and its entry for the shape data
        // as a dependent. Removing has to undo both.
        EXPECT_EQ(n.owner(), d.impl());
        EXPECT_TRUE(dependsOn(d, n));
    }

    ovShapeData d;
    const ovContour a = rect(0, 0, 10, 10), stranger = rect(5, 5, 1, 1);
    d.addContour(a);
    clearMark(d);
    // Removing a contour that is not held returns false and must leave the Changed flag alone.
    EXPECT_FALSE(d.shapeData()->removeContour(stranger));
    EXPECT_FALSE(d.isChanged());
    EXPECT_TRUE(d.shapeData()->removeContour(a));
    EXPECT_TRUE(d.isChanged());
    // The contour outlives its removal because the test still holds it, so a stale owner or
    // dependent entry would point to shape data it no longer belongs to.
    EXPECT_EQ(a.owner(), nullptr);
    EXPECT_FALSE(dependsOn(d, a));
    EXPECT_EQ(a.nodesCount(), 4) << "a removed contour keeps its nodes";

    // Clearing lets go of owner and dependency, and reports nothing.
    const ovContour b = rect(0, 0, 10, 10);
    d.addContour(b);
    clearMark(d);
    // Unlike removeContour, which sets the Changed flag, clearing leaves it as it was, so code
    // that relies on the flag does not learn of the emptied list from this call.
    d.clearContours();
    EXPECT_FALSE(d.isChanged());
    EXPECT_EQ(b.owner(), nullptr);
    EXPECT_FALSE(dependsOn(d, b));

    // A change of a held contour reaches its shape data through the dependency.
    const ovContour c = rect(0, 0, 10, 10);
    // The clone gets the dependency link, while c itself stays outside the list.
    d.shapeData()->addClones({c});
    ASSERT_EQ(d.contours()->size(), 1);
    EXPECT_NE(d.contours()->first(), c) << "a clone, not the contour itself";
    EXPECT_TRUE(dependsOn(d, d.contours()->first()));
}

TEST_F(ContourOrder, ReplacingThroughAnIdMap)
{
    // Empty on both sides: nothing at all happens.
    ovShapeData empty;
    // The key is the id of an incoming contour, the value the contour that shall take its nodes.
    // The call reads the map and also adds the pairings it makes.
    QMap<objId, ovContour> map;
    clearMark(empty);
    empty.assignContours(QList<ovContour>(), map);
    EXPECT_FALSE(empty.isChanged());

    ovShapeData d;
    const ovContour own1 = rect(0, 0, 10, 10), own2 = rect(20, 0, 10, 10), own3 = rect(40, 0, 10, 10);
    d.addContour(own1);
    d.addContour(own2);
    d.addContour(own3);
    // in1 is mapped to own3; in2 reuses the first left-over no entry names (own1); in3 reuses own2;
    // in4 finds no left-over and is taken itself; the one-node in5 adds nothing.
    const ovContour in1 = rect(100, 0, 5, 5), in2 = rect(200, 0, 5, 5), in3 = rect(300, 0, 5, 5),
                    in4 = rect(400, 0, 5, 5), in5 = oneNode(1, 1);
    map.insert(in1.identity(), own3);
    clearMark(d);
    // The result follows the order of the incoming list, not the old order of the shape's own
    // contours: own3, which was last, comes first because in1 does.
    d.assignContours({in1, in2, in3, in4, in5}, map);
    EXPECT_TRUE(d.isChanged());
    ASSERT_EQ(d.contours()->size(), 4);
    EXPECT_EQ(d.contours()->at(0), own3);
    EXPECT_EQ(d.contours()->at(1), own1);
    EXPECT_EQ(d.contours()->at(2), own2);
    EXPECT_EQ(d.contours()->at(3), in4);
    // own3 began at x 40 to 50 and now spans 100 to 105 like in1, yet it is still the same object,
    // so references to it stay valid.
    EXPECT_EQ(own3.boundingBox(), in1.boundingBox()) << "the mapped contour took the incoming nodes";
    EXPECT_EQ(own1.boundingBox(), in2.boundingBox());
    EXPECT_EQ(map.value(in2.identity()), own1);
    EXPECT_EQ(map.value(in3.identity()), own2);
    // A contour taken in for want of a left-over is recorded as its own partner. The skipped
    // one-node contour gets no entry, so a lookup for it finds nothing.
    EXPECT_EQ(map.value(in4.identity()), in4);
    EXPECT_FALSE(map.contains(in5.identity()));

    // A mapped contour that is also the first left-over is not used twice.
    ovShapeData e;
    const ovContour k1 = rect(0, 0, 10, 10), k2 = rect(20, 0, 10, 10);
    e.addContour(k1);
    e.addContour(k2);
    QMap<objId, ovContour> m2;
    const ovContour j1 = rect(100, 0, 5, 5), j2 = rect(200, 0, 5, 5);
    // j1 comes first and has no entry, and k1 is the first own contour. All entries must therefore
    // be looked at before left-overs are handed out: k1 is kept for j2, and j1 gets k2.
    m2.insert(j2.identity(), k1);
    e.assignContours({j1, j2}, m2);
    ASSERT_EQ(e.contours()->size(), 2);
    EXPECT_EQ(e.contours()->at(0), k2);
    EXPECT_EQ(e.contours()->at(1), k1);
}

TEST_F(ContourOrder, SortOrdersGiveTheListedOrder)
{
    // A labelled recipe for a contour. The contour is made only when its case runs, so the table
    // itself holds none.
    struct Item {
        char label;
        std::function<ovContour()> make;
    };
    struct Case {
        const char* name;
        int choice;
        std::vector<Item> items;
        const char* expected;
    };
    // A contour without nodes has no first node to compare, so the first-node order has to place
    // it last without reading one.
    auto empty = [] { return ovContour(ts::Contour()); };
    // Items stand out of order so that sorting has work to do. For the first-node distance, (-90,
    // 90) lies about 127 from the origin, (-20, 30) about 36 and (1, 1) about 1.4, which gives
    // "abc". For centre y the centres are 5, 25 and 42.5, although 'a' and 'b' both start at y 0.
    const std::vector<Case> cases = {
        {"first node y, open and empty last",
         SortFirstNodeY,
         {{'e', empty}, {'o', [] { return openLine(0, -50, 10, 0); }}, {'c', [] { return rect(0, 30, 5, 5); }},
          {'a', [] { return rect(0, 10, 5, 5); }}, {'b', [] { return rect(0, 20, 5, 5); }}},
         "abcoe"},
        {"first node x, positive before negative",
         SortFirstNodeX,
         {{'n', [] { return rect(0, 0, 5, 5, false); }}, {'b', [] { return rect(30, 0, 5, 5); }},
          {'a', [] { return rect(10, 0, 5, 5); }}},
         "abn"},
        {"first node distance, largest first, no grouping",
         SortFirstNodeDistance,
         {{'c', [] { return rect(1, 1, 5, 5); }}, {'a', [] { return openLine(-90, 90, 0, 0); }},
          {'b', [] { return rect(-20, 30, 5, 5, false); }}},
         "abc"},
        {"centre y",
         SortCenterY,
         {{'b', [] { return rect(0, 0, 5, 50); }}, {'a', [] { return rect(100, 0, 5, 10); }},
          {'c', [] { return rect(0, 40, 5, 5); }}},
         "abc"},
        {"centre x, open last",
         SortCenterX,
         {{'o', [] { return openLine(-100, 0, -90, 0); }}, {'b', [] { return rect(50, 0, 10, 5); }},
          {'a', [] { return rect(0, 0, 100, 5); }}},
         "abo"},
        {"centre distance, largest first",
         SortCenterDistance,
         {{'c', [] { return rect(0, 0, 2, 2); }}, {'a', [] { return rect(-100, -100, 2, 2, false); }},
          {'b', [] { return openLine(40, 0, 60, 0); }}},
         "abc"},
        {"area less-than: larger first",
         SortAreaLessThan,
         {{'b', [] { return rect(0, 0, 10, 10); }}, {'a', [] { return rect(0, 0, 20, 20); }}, {'e', empty}},
         "abe"},
        {"area less-than: within one unit, nearer first",
         SortAreaLessThan,
         {{'b', [] { return rect(50, 50, 10, 10); }}, {'a', [] { return rect(1, 1, 10, 10.025); }}},
         "ab"},
        {"area more-than: smaller first",
         SortAreaMoreThan,
         {{'b', [] { return rect(0, 0, 20, 20); }}, {'a', [] { return rect(0, 0, 10, 10, false); }}},
         "ab"},
        {"area more-than: within one unit, farther first",
         SortAreaMoreThan,
         {{'b', [] { return rect(1, 1, 10, 10.025); }}, {'a', [] { return rect(50, 50, 10, 10); }}},
         "ab"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ovShapeData d;
        std::map<objId, char> labels;
        for (const Item& i : k.items) {
            const ovContour c = i.make();
            labels[c.identity()] = i.label;
            // Appending straight to the list goes past addContour, so the sort gets exactly these
            // items, the empty one included, in the order given.
            d.shapeData()->contours.append(c);
        }
        clearMark(d);
        EXPECT_TRUE(d.sortContours(k.choice));
        EXPECT_TRUE(d.isChanged());
        EXPECT_EQ(order(d, labels), k.expected);
        clearMark(d);
        // The result tells that a sort was run, not that the order changed, and the Changed flag
        // is set again as well. arrangeContours differs: it answers false when nothing needed
        // changing.
        EXPECT_TRUE(d.sortContours(k.choice)) << "an already sorted list still answers true";
        EXPECT_TRUE(d.isChanged());
        EXPECT_EQ(order(d, labels), k.expected);
    }

    // A single contour is refused because there is nothing to order, and a choice outside the
    // known orders is refused even with two contours.
    QList<ovContour> one{rect(0, 0, 5, 5)};
    EXPECT_FALSE(ShapeDataImpl::sortContours(one, SortCenterY));
    QList<ovContour> two{rect(0, 0, 5, 5), rect(10, 0, 5, 5)};
    EXPECT_FALSE(ShapeDataImpl::sortContours(two, 9));
    EXPECT_FALSE(ShapeDataImpl::sortContours(two, -1));

    // Near-equal areas make the area orders intransitive; the sort stays within the list.
    QList<ovContour> many;
    // Heights of 10, 10.02 and 10.04 give areas of 100, 100.2 and 100.4. Positions and heights
    // repeat together every 105 steps, so the list also holds exact duplicates. Only the size is
    // checked afterwards, not the order.
    for (int i = 0; i < 200; ++i)
        many.append(rect(i % 7, i % 5, 10, 10 + (i % 3) * 0.02));
    EXPECT_TRUE(ShapeDataImpl::sortContours(many, SortAreaLessThan));
    EXPECT_EQ(many.size(), 200);
}

TEST_F(ContourOrder, ArrangementAlternatesWithNesting)
{
    // Two nested squares drawn the same way: the inner one turns, and a second call changes nothing.
    ovShapeData d;
    // The areas are 400 and 1600, and the smaller one is added first, so the call has to reorder
    // the list as well as turn the inner square.
    const ovContour inner = rect(10, 10, 20, 20), outer = rect(0, 0, 40, 40);
    d.addContour(inner);
    d.addContour(outer);
    EXPECT_TRUE(d.arrangeContours());
    EXPECT_EQ(d.contours()->at(0), outer) << "largest first";
    EXPECT_GE(outer.area(), 0);
    EXPECT_LT(inner.area(), 0);
    // False here shows that the first result is stable: its order and directions already satisfy
    // the rule.
    EXPECT_FALSE(d.arrangeContours());

    // An inner contour turned by the first step and back by the nesting step is no change.
    QList<ovContour> right{rect(0, 0, 40, 40), rect(10, 10, 20, 20, false)};
    // The result compares the directions at the end with those at the start. Counting single
    // reversals instead would report a change here, where the inner contour is turned twice.
    EXPECT_FALSE(ShapeDataImpl::arrangeContours(right));
    EXPECT_LT(right[1].area(), 0);

    // Three levels all drawn negative: outer and innermost end positive, the middle negative.
    QList<ovContour> three{rect(10, 10, 20, 20, false), rect(15, 15, 5, 5, false), rect(0, 0, 40, 40, false)};
    EXPECT_TRUE(ShapeDataImpl::arrangeContours(three));
    EXPECT_GT(three[0].area(), 0);
    EXPECT_LT(three[1].area(), 0);
    EXPECT_GT(three[2].area(), 0);
    // An area of 25 identifies the innermost square, so this checks the order along with the sign.
    EXPECT_DOUBLE_EQ(std::abs(three[2].area()), 25);

    // An inner contour touching the outer edge still counts as inside.
    QList<ovContour> touching{rect(0, 0, 40, 40), rect(0, 10, 20, 20)};
    EXPECT_TRUE(ShapeDataImpl::arrangeContours(touching));
    EXPECT_LT(touching[1].area(), 0);
}

TEST_F(ContourOrder, DirectionFixingEdgeCases)
{
    // The flag positive is the direction asked for the outermost contours, and changed is the
    // expected return value. The signs are listed by the contours' original positions, since
    // setDirection does not reorder the list.
    struct Case {
        const char* name;
        std::function<QList<ovContour>()> make;
        bool positive;
        bool changed;
        std::vector<int> signs; // expected sign of each contour's area afterwards, 0 for none
    };
    // In the hole case both rectangles start positive and a negative outer is asked for: only the
    // outer one is turned, and the inner one at index 0 already has the opposite sign. The two
    // separate outers do not contain each other, so both get the asked sign and only the first is
    // turned.
    const std::vector<Case> cases = {
        {"single open", [] { return QList<ovContour>{openLine(0, 0, 10, 10)}; }, true, false, {0}},
        {"single negative", [] { return QList<ovContour>{rect(0, 0, 5, 5, false)}; }, true, true, {1}},
        {"single positive asked negative", [] { return QList<ovContour>{rect(0, 0, 5, 5)}; }, false, true, {-1}},
        {"single positive", [] { return QList<ovContour>{rect(0, 0, 5, 5)}; }, true, false, {1}},
        {"only open and one-node", [] { return QList<ovContour>{openLine(0, 0, 1, 1), oneNode(3, 3)}; }, true, false,
         {0, 0}},
        {"open and one-node left alone",
         [] { return QList<ovContour>{openLine(0, 0, 1, 1), rect(0, 0, 5, 5, false), oneNode(3, 3)}; }, true, true,
         {0, 1, 0}},
        {"hole inside outer, TrueType way",
         [] { return QList<ovContour>{rect(10, 10, 5, 5), rect(0, 0, 40, 40)}; }, false, true, {1, -1}},
        {"two separate outers", [] { return QList<ovContour>{rect(0, 0, 5, 5, false), rect(10, 0, 5, 5)}; }, true,
         true, {1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ovShapeData d;
        for (const ovContour& c : k.make())
            d.shapeData()->contours.append(c);
        EXPECT_EQ(d.setDirection(k.positive), k.changed);
        ASSERT_EQ(d.contours()->size(), static_cast<int>(k.signs.size()));
        for (int i = 0; i < d.contours()->size(); ++i) {
            const double a = d.contours()->at(i).area();
            // Reduces the area to its sign. Open and one-node contours give 0, which matches the 0
            // in the table.
            EXPECT_EQ(a > 0 ? 1 : a < 0 ? -1 : 0, k.signs[i]) << i;
        }
    }
}

TEST_F(ContourOrder, SelectionQueriesOfThePlacedShape)
{
    // With no contours, "all selected" holds for want of a counterexample, while "any node" has
    // nothing to find. Callers that need a real selection must check for contours separately.
    ovShape s = ovShape::createInstance();
    EXPECT_TRUE(s.hasSelected(AllContourSelected)) << "no contours: all selected";
    EXPECT_FALSE(s.hasSelected(AnyNodeSelected));
    EXPECT_FALSE(s.hasSelected(2));

    const ovContour a = rect(0, 0, 5, 5), b = rect(10, 0, 5, 5), c = rect(20, 0, 5, 5);
    ovShape t(ovShapeData(), false);
    t.addContours({a, b, c}, false);
    t.addContour(a, true);
    EXPECT_EQ(t.contoursCount(), 3) << "a held contour is skipped";
    // Contour a gets all its nodes selected, b one of its four and c none, so the two modes must
    // give different answers.
    a.setSelectedNodes(true);
    // The flag is written directly into the node, past the contour's own selection methods, so
    // changed() has to follow to announce the edit.
    b.tsContourEdit()->nodes.front().flags |= ts::Node::selected;
    b.changed();
    EXPECT_TRUE(t.hasSelected(AnyNodeSelected));
    EXPECT_FALSE(t.hasSelected(AllContourSelected));
    QList<ovContour> all, any, two;
    EXPECT_TRUE(t.getSelected(all, AllContourSelected));
    EXPECT_EQ(all, QList<ovContour>{a});
    EXPECT_TRUE(t.getSelected(any, AnyNodeSelected));
    EXPECT_EQ(any, (QList<ovContour>{a, b}));
    EXPECT_TRUE(t.getSelected(two, 2));
    EXPECT_EQ(two, any) << "mode 2 behaves as any node selected";
    // Three rectangles of four nodes each; a second copy of a would make it 16.
    EXPECT_EQ(t.nodesCount(), 12);

    const ovContour dead = rect(0, 0, 1, 1);
    dead.release();
    t.insertContour(dead, 0, false);
    EXPECT_EQ(t.contoursCount(), 3) << "a released contour is skipped";
    // The first call takes b out and returns true; the second no longer finds it and returns
    // false.
    EXPECT_TRUE(t.removeContour(b));
    EXPECT_FALSE(t.removeContour(b));
    // The new list replaces the old one instead of adding to it. a is dropped, c stays, b comes
    // back after its removal and the released contour is left out, which makes two.
    t.setContours({c, dead, b});
    EXPECT_EQ(t.contoursCount(), 2);
}

// Real glyphs with nested counters: directions fixed and arranged, checked by fontTools.
class ContourDirectionOracle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_P(ContourDirectionOracle, NestedHolesAlternateAsAreaPenConfirms)
{
    // The parameter is a font path. A font that is not installed skips its run instead of failing
    // it.
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    std::unique_ptr<ts::Package> package = shapestest::openFont(path);
    ASSERT_TRUE(package);
    // A font need not have all these names. Glyphs are picked by walking the font, so an absent
    // name is passed over, and the count checked after the loop keeps the test from passing on too
    // few.
    const std::vector<std::string> table = {"O",     "B",      "eight", "registered", "copyright", "percent",
                                            "a",     "e",      "zero",  "Q",          "Theta",     "uni25CE",
                                            "uni25C9", "ring", "Aring", "g",          "uni2299"};
    // The process id keeps test processes that run at the same time from writing to each other's
    // files.
    const QString base = QString::fromStdString(testing::TempDir()) + QString::number(::getpid());
    QFile fixed(base + "_direction.txt"), arranged(base + "_arranged.txt");
    ASSERT_TRUE(fixed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(arranged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    int glyphs = 0;
    // Writes one line per shape: the glyph index, a tab and the segments of all its contours. The
    // script needs the index to find the same glyph in the font.
    auto dump = [](QFile& f, int index, const ovShapeData& d) {
        QString line;
        QTextStream ts(&line);
        // 17 significant digits are enough to restore any double exactly, so rounding in the text
        // cannot cause a difference.
        ts.setRealNumberPrecision(17);
        ts << index << '\t';
        for (const ovContour& c : *d.contours())
            shapestest::appendSegments(ts, c.path());
        // The stream may still buffer text, so it is flushed before the string is read.
        ts.flush();
        f.write(line.toUtf8() + '\n');
    };
    for (ts::Glyph* g : package->font->glyphs) {
        if (std::find(table.begin(), table.end(), g->name) == table.end())
            continue;
        ts::TessaronData* record = g->tsData();
        if (!record || record->layers.empty())
            continue;
        for (const ts::Shape& source : record->layers.front().shapes) {
            // Nesting needs at least two contours.
            if (source.contours.size() < 2)
                continue;
            ovShapeData d(source);
            // Scramble first, so the fixing has work to do: every other contour turned, order reversed.
            QList<ovContour>& list = d.shapeData()->contours;
            for (int i = 0; i < list.size(); i += 2)
                list[i].reverse();
            std::reverse(list.begin(), list.end());
            d.setDirection(true);
            // Kept before the direction is flipped. Comparing index by index works because
            // setDirection leaves the order alone.
            std::vector<double> areas;
            for (const ovContour& c : list)
                areas.push_back(c.area());
            dump(fixed, g->index, d);
            // The other way gives every contour the opposite sign.
            d.setDirection(false);
            // The tolerance grows with the area but never falls below 1e-6: an area of 500000 may
            // differ by 0.5.
            for (int i = 0; i < list.size(); ++i)
                EXPECT_NEAR(list[i].area(), -areas[i], 1e-6 * std::max(1.0, std::abs(areas[i]))) << g->name;
            // Scrambles again, so that arranging does not start from the directions and order that
            // setDirection left.
            for (const ovContour& c : list)
                c.reverse();
            std::reverse(list.begin(), list.end());
            d.arrangeContours();
            dump(arranged, g->index, d);
            // Counts once for each shape that was dumped, so a glyph with several such shapes
            // counts more than once.
            ++glyphs;
        }
    }
    // Closing writes out what is still buffered. The script opens the files by name and would
    // otherwise read them incomplete.
    fixed.close();
    arranged.close();
    EXPECT_GE(glyphs, 8);
    // The same script checks both files, and the mode tells it which rule applies. Each file must
    // be paired with its own mode.
    for (auto [mode, file] : {std::make_pair("direction", &fixed), std::make_pair("arrange", &arranged)}) {
        SCOPED_TRACE(mode);
        QByteArray out;
        ASSERT_EQ(shapestest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/shapes/contour_direction.py"),
                                         QString::fromUtf8(path), QString::fromUtf8(mode), file->fileName()},
                                        &out),
                  0)
            << out.toStdString();
        // Success is exactly one line starting with "checked ". Any further line fails the test,
        // and the message shows only the first 3000 bytes of the output.
        EXPECT_TRUE(out.startsWith("checked ")) << out.left(3000).toStdString();
        EXPECT_EQ(out.trimmed().split('\n').size(), 1) << out.left(3000).toStdString();
        file->remove();
    }
}

// One font with TrueType outlines and one OpenType font with PostScript outlines, so both
// quadratic and cubic curves go through the area and nesting tests.
INSTANTIATE_TEST_SUITE_P(RealFonts, ContourDirectionOracle,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf"));

} // namespace
