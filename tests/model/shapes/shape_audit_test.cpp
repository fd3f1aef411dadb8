// The outline checks of a shape's contours: one small fixture per check that reports it and a
// near miss that does not, the structural short cuts, excluded checks, placements that rotate,
// the ink-trap length, rounding, and FontForge's validation on open, self-crossing and
// extremum-less outlines.
#include "model/shapes/shapes_helpers.h"

#include "model/preferences/ovrestoreround.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"
#include "model/glyph/scrutelparameters.h"
#include "model/glyph/sxbasic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct P {
    double x, y;
};

// Kinds: 'l' on-curve, 'c' cubic handle, 'q' quadratic off-curve.
ovContour contour(const char* kinds, const std::vector<P>& pts, bool closed)
{
    QVector<ovNode> nodes;
    // Each letter gives the kind of the point at the same position, so the two lists must have
    // equal length.
    EXPECT_EQ(std::strlen(kinds), pts.size()) << kinds;
    for (size_t i = 0; i < pts.size(); ++i) {
        const char k = kinds[i];
        nodes.append(ovNode(pts[i].x, pts[i].y, k == 'l' ? ovNode::On : k == 'q' ? ovNode::Off : ovNode::Curve));
    }
    return ovContour(nodes, closed);
}

// Owns the findings of one audit and keeps them in the order in which they were reported. Pointers
// from first() are borrowed and end with this object, so tests hold the Found in a local variable.
struct Found {
    std::vector<std::unique_ptr<SxBasic>> list;
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& s : list)
            out.push_back(s->id());
        return out;
    }
    bool has(int id) const
    {
        for (const auto& s : list)
            if (s->id() == id)
                return true;
        return false;
    }
    const SxBasic* first(int id) const
    {
        for (const auto& s : list)
            if (s->id() == id)
                return s.get();
        return nullptr;
    }
};

// Runs the checks on a single contour inside a new shape. Without parameters the checks use their
// own default lengths, and the ids in excluded are switched off.
Found audit(const ovContour& c, const QTransform& t = QTransform(), const QList<int>& excluded = {},
            ScrutelParameters* params = nullptr)
{
    ovShape s = ovShape::createInstance();
    // Emptied first, so that index 0 below is certain to be the contour under test.
    s.clearContours();
    s.addContour(c, false);
    QList<SxBasic*> raw;
    s.checkSx(excluded, raw, (*s.contours())[0], t, params);
    Found f;
    // checkSx hands out raw pointers; from here on the unique_ptr deletes them.
    for (SxBasic* b : raw)
        f.list.emplace_back(b);
    return f;
}

// Every id is followed by a space, including the last, so a single finding reads "8 " and none
// reads as an empty string. Order counts in comparisons.
std::string text(const std::vector<int>& ids)
{
    std::string s;
    for (int i : ids)
        s += std::to_string(i) + " ";
    return s;
}

class ShapeAudit : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        // Rounding is switched off, since several fixtures differ from their near miss by
        // fractions of a unit. The user value is put back in TearDown; the zero-handle test turns
        // rounding on for itself.
        savedRound = ovPreferences::_editorRoundCoordinates;
        ovPreferences::_editorRoundCoordinates = 0;
    }
    void TearDown() override { ovPreferences::_editorRoundCoordinates = savedRound; }
    // A member rather than a local variable, so it is in force from before SetUp until after
    // TearDown.
    ovRestoreRound noStrongRound{false};
    int savedRound = 0;
};

// A cubic from (0, 0) to (100, 0) closed by lines under it.
ovContour curveOver(P c1, P c2, P end = {100, 0})
{
    // The curve is segment 0, from node 0. The closing lines run straight down, across and up,
    // exactly vertical and horizontal, so they add no direction findings of their own.
    return contour("lcclll", {{0, 0}, c1, c2, end, {end.x, -200}, {0, -200}}, true);
}

TEST_F(ShapeAudit, EachCheckReportsItsFixtureAndNotItsNearMiss)
{
    // reported must give the finding id, and notReported differs from it by little. A near miss
    // may still trip other checks, so only the one id is looked up: the near miss of "flat" is the
    // reported fixture of "almost flat".
    struct Row {
        const char* name;
        int id;
        ovContour reported;
        ovContour notReported;
    };
    // Some fixtures by their numbers. "vertical" leans 2 over a height of 100. "smooth" turns by
    // about 2 degrees, atan(3.5 / 100), against about 10 in the near miss. In "cusp" both
    // derivatives vanish at t = 0.5; moving one handle from x = 0 to 20 leaves a small speed
    // there. "mergeable" has both handles in line through the node (51.25, 26.875); the near miss
    // moves one to (60, 60) and bends the joint. The near miss of "extremum" ends in its top node,
    // so no extremum lies between nodes.
    const std::vector<Row> rows = {
        {"vertical", 0, contour("llll", {{0, 0}, {100, 0}, {102, 100}, {0, 100}}, true),
         contour("llll", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true)},
        {"horizontal", 1, contour("llll", {{0, 0}, {100, 2}, {100, 100}, {0, 100}}, true),
         contour("llll", {{0, 0}, {100, 10}, {100, 100}, {0, 100}}, true)},
        {"extremum", 2, curveOver({0, 100}, {100, 100}), curveOver({0, 55}, {45, 100}, {100, 100})},
        {"weak extremum", 3, curveOver({-5, 300}, {100, 300}), curveOver({0, 300}, {100, 300})},
        {"cusp", 4, curveOver({100, 100}, {0, 100}), curveOver({100, 100}, {20, 100})},
        {"loop", 5, curveOver({200, 100}, {-100, 100}), curveOver({60, 100}, {40, 100})},
        {"two inflections", 6, curveOver({-100, -100}, {-100, -60}), curveOver({50, 100}, {50, -100})},
        {"weak inflection", 7, curveOver({-60, -80}, {-80, -100}), curveOver({50, 100}, {50, -100})},
        {"flat", 8, curveOver({30, 0}, {70, 0}), curveOver({30, 1}, {70, 1})},
        {"almost flat", 9, curveOver({30, 1}, {70, 1}), curveOver({30, 20}, {70, 20})},
        {"smooth", 10, contour("lllll", {{0, 0}, {100, 0}, {200, 3.5}, {200, 100}, {0, 100}}, true),
         contour("lllll", {{0, 0}, {100, 0}, {200, 17.6}, {200, 100}, {0, 100}}, true)},
        {"zero handle", 11, curveOver({0, 0.5}, {100, 100}), curveOver({0, 5}, {100, 100})},
        {"mergeable", 12,
         contour("lcclcclll", {{0, 0}, {15, 5}, {32.5, 13.75}, {51.25, 26.875}, {70, 40}, {85, 70}, {100, 100},
                              {100, -50}, {0, -50}},
                 true),
         contour("lcclcclll", {{0, 0}, {15, 5}, {32.5, 13.75}, {51.25, 26.875}, {60, 60}, {85, 70}, {100, 100},
                              {100, -50}, {0, -50}},
                 true)},
        {"inflection", 13, curveOver({50, 100}, {50, -100}), curveOver({0, 100}, {100, 100})},
        {"unbalanced", 14, curveOver({0, 3}, {0, 100}, {100, 100}), curveOver({0, 55}, {45, 100}, {100, 100})},
        {"nearly closed", 16, contour("llll", {{0, 0}, {100, 0}, {100, 100}, {0.005, 0}}, false),
         contour("llll", {{0, 0}, {100, 0}, {100, 100}, {0.5, 0}}, false)},
        {"short segment", 17, contour("lllll", {{0, 0}, {100, 0}, {102, 0}, {102, 100}, {0, 100}}, true),
         contour("lllll", {{0, 0}, {100, 0}, {104, 0}, {104, 100}, {0, 100}}, true)},
        {"empty line", 18, contour("lllll", {{0, 0}, {100, 0}, {100.5, 0}, {100.5, 100}, {0, 100}}, true),
         contour("llll", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true)},
        {"empty curve", 19, contour("lccllll", {{0, 0}, {0.1, 0.2}, {0.2, 0.2}, {0.3, 0}, {100, 0}, {100, 100}, {0, 100}}, true),
         contour("lccllll", {{0, 0}, {1, 2}, {2, 2}, {3, 0}, {100, 0}, {100, 100}, {0, 100}}, true)},
        {"orphan node", 20, contour("l", {{5, 5}}, false), contour("ll", {{5, 5}, {50, 5}}, false)},
        {"closepath", 21, contour("lllll", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, true),
         contour("llll", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true)},
        {"collinear", 22, contour("lllll", {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}}, true),
         contour("lllll", {{0, 0}, {50, 1}, {100, 0}, {100, 100}, {0, 100}}, true)},
        {"empty contour", 23, contour("ll", {{0, 0}, {100, 0}}, true),
         contour("lll", {{0, 0}, {100, 0}, {50, 50}}, true)},
        {"open", 24, contour("lll", {{0, 0}, {100, 0}, {50, 50}}, false),
         contour("lll", {{0, 0}, {100, 0}, {50, 50}}, true)},
    };
    for (const Row& r : rows) {
        const Found yes = audit(r.reported), no = audit(r.notReported);
        EXPECT_TRUE(yes.has(r.id)) << r.name << ": " << text(yes.ids());
        EXPECT_FALSE(no.has(r.id)) << r.name << " near miss: " << text(no.ids());
        // Guarded, so that a check that fails to report shows up as one failed expectation above
        // and not as a null access.
        if (const SxBasic* s = yes.first(r.id)) {
            EXPECT_TRUE(s->validate()) << r.name;
            // The unbalanced-handles record keeps no contour of its own.
            EXPECT_EQ(s->contour().isValid(), r.id != 14) << r.name;
            EXPECT_FALSE(s->title().isEmpty()) << r.name;
        }
        // Switched off, a check reports nothing.
        EXPECT_FALSE(audit(r.reported, QTransform(), {r.id}).has(r.id)) << r.name;
    }
}

TEST_F(ShapeAudit, StructuralFindingsStopTheOtherChecks)
{
    struct Row {
        const char* name;
        ovContour c;
        bool ignoreOpen;
        std::vector<int> ids;
    };
    // The full list is compared, in order, so an extra finding fails the row too. An open single
    // node gives two findings, a closed one only the orphan node. A closed contour of two nodes
    // stops at "empty contour", and the property silences each of these.
    const std::vector<Row> rows = {
        {"one node open", contour("l", {{5, 5}}, false), false, {24, 20}},
        {"one node closed", contour("l", {{5, 5}}, true), false, {20}},
        {"two nodes closed", contour("ll", {{0, 0}, {3, 0.1}}, true), false, {23}},
        {"one node ignored", contour("l", {{5, 5}}, false), true, {}},
        {"two nodes ignored", contour("ll", {{0, 0}, {3, 0.1}}, true), true, {}},
        // The nearly closed finding stands whatever the property says; the closing line that
        // has no length is one more.
        {"nearly closed ignored", contour("llll", {{0, 0}, {100, 0}, {100, 100}, {0, 0.001}}, false), true, {16, 21}},
    };
    for (const Row& r : rows) {
        // Set on the contour itself, which carries it into the shape built by audit.
        if (r.ignoreOpen)
            r.c.setProperty("ignore_open_tests", 1);
        EXPECT_EQ(text(audit(r.c).ids()), text(r.ids)) << r.name;
    }
}

TEST_F(ShapeAudit, FlatCurvesSkipTheLaterCurveChecksEvenWhenNotReported)
{
    // A flat curve with an extremum-free, inflection-free shape reports only flatness...
    const ovContour flat = curveOver({30, 0}, {70, 0});
    EXPECT_EQ(text(audit(flat).ids()), "8 ");
    // ...and with the flat check off nothing else reaches it.
    EXPECT_EQ(text(audit(flat, QTransform(), {8}).ids()), "");
    // This curve rises to 3 * 0.25 * 1 = 0.75 at its middle, so it does have a top between its
    // nodes. The empty result shows that the extremum check is skipped for it even while the
    // almost-flat finding is switched off.
    const ovContour almost = curveOver({30, 1}, {70, 1});
    EXPECT_EQ(text(audit(almost, QTransform(), {9}).ids()), "");
}

TEST_F(ShapeAudit, RotatedPlacementsSkipDirectionAndExtremumChecks)
{
    // An arch with its top between the nodes, and a last handle from (100, 100) to (102, 0) that
    // leans by 2. The lines are exactly vertical or horizontal, so the vertical finding comes from
    // that handle.
    const ovContour c = contour("lcclll", {{0, 0}, {0, 100}, {100, 100}, {102, 0}, {102, -200}, {0, -200}}, true);
    const Found straight = audit(c);
    EXPECT_TRUE(straight.has(2));
    EXPECT_TRUE(straight.has(0));
    // After a rotation the axes of the contour are no longer those of the glyph, so directions and
    // extrema measured in the contour would say nothing about the result.
    const Found turned = audit(c, QTransform().rotate(10));
    EXPECT_FALSE(turned.has(0));
    EXPECT_FALSE(turned.has(1));
    EXPECT_FALSE(turned.has(2));
    EXPECT_FALSE(turned.has(3));
    // Loops are still found.
    EXPECT_TRUE(audit(curveOver({200, 100}, {-100, 100}), QTransform().rotate(10)).has(5));
    // A scale alone is no rotation.
    EXPECT_TRUE(audit(c, QTransform::fromScale(2, 3)).has(2));
}

TEST_F(ShapeAudit, ShortSegmentsFollowTheInkTrapLength)
{
    struct Row {
        double gap, inkTrap;
        bool shortOne;
    };
    // The limit is inclusive: a gap of 3 is short at length 3 and 3.01 is not. A longer trap
    // length catches longer segments, as with 5 under 6. A gap of 0 is not short.
    for (const Row& r : {Row{3, 3, true}, Row{3.01, 3, false}, Row{5, 6, true}, Row{0, 3, false}}) {
        const ovContour c = contour("lllll", {{0, 0}, {100, 0}, {100 + r.gap, 0}, {100 + r.gap, 100}, {0, 100}}, true);
        ScrutelParameters p;
        p.inktrapLength = r.inkTrap;
        EXPECT_EQ(audit(c, QTransform(), {}, &p).has(17), r.shortOne) << r.gap << " " << r.inkTrap;
    }
    // Without parameters the length is 3; the node to remove follows the long straight line before.
    const Found f = audit(contour("lllll", {{0, 0}, {100, 0}, {102, 0}, {102, 100}, {0, 100}}, true));
    const auto* s = static_cast<const SxShortSegment*>(f.first(17));
    // Needed before the members are read: first() gives null when nothing was reported. The cast
    // relies on id 17 belonging to SxShortSegment.
    ASSERT_NE(s, nullptr);
    // index names the segment, here from (100, 0) to (102, 0), and node the point to remove, here
    // its end.
    EXPECT_EQ(s->index, 1);
    EXPECT_EQ(s->node, 2);
    EXPECT_EQ(s->side, 1);
    // The first segment of an open contour: its start node goes.
    const Found open = audit(contour("lll", {{0, 0}, {2, 0}, {100, 50}}, false));
    const auto* o = static_cast<const SxShortSegment*>(open.first(17));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->node, 0);
    EXPECT_EQ(o->side, 2);
}

TEST_F(ShapeAudit, RoundingDecidesZeroHandles)
{
    // With rounding off the length of the handle decides: (0.4, 0.4) is about 0.57 from its node
    // and counts as zero, (0.6, 0.6) is about 0.85 away and does not.
    const ovContour c = curveOver({0.4, 0.4}, {100, 100});
    const ovContour far = curveOver({0.6, 0.6}, {100, 100});
    EXPECT_TRUE(audit(c).has(11));
    EXPECT_FALSE(audit(far).has(11));
    // Now the rounded positions decide. (0.4, 0.4) rounds to (0, 0), the position of the node
    // itself, so the finding stays.
    ovPreferences::_editorRoundCoordinates = 1;
    EXPECT_TRUE(audit(c).has(11));
    // (0.6, 0.6) rounds to (1, 1), no longer the node's (0, 0).
    EXPECT_FALSE(audit(far).has(11));
}

TEST_F(ShapeAudit, RecordsLocateTheirFindings)
{
    const Found v = audit(contour("llll", {{0, 0}, {100, 0}, {102, 100}, {0, 100}}, true));
    const auto* vert = static_cast<const SxVertical*>(v.first(0));
    ASSERT_NE(vert, nullptr);
    EXPECT_EQ(vert->index, 1);
    // The finding sits at the middle of the segment from (100, 0) to (102, 100), which is (101,
    // 50). glyphLocation applies the placement on top: 101 + 10 = 111.
    EXPECT_EQ(vert->time(), 0.5);
    EXPECT_EQ(vert->location(), QPointF(101, 50));
    EXPECT_EQ(vert->glyphLocation(QTransform::fromTranslate(10, 0)), QPointF(111, 50));

    const Found e = audit(curveOver({0, 100}, {100, 100}));
    const auto* ex = static_cast<const SxExtremum*>(e.first(2));
    ASSERT_NE(ex, nullptr);
    // The arch is symmetric, so its top is at t = 0.5: x = (3 * 100 + 100) / 8 = 50 and y = (3 *
    // 100 + 3 * 100) / 8 = 75. nodeIndex() gives the node where the curve starts.
    EXPECT_NEAR(ex->t, 0.5, 1e-9);
    EXPECT_NEAR(ex->location().x(), 50, 1e-9);
    EXPECT_NEAR(ex->location().y(), 75, 1e-9);
    EXPECT_EQ(ex->nodeIndex(), 0);
    EXPECT_TRUE(ex->validate());

    const Found o = audit(contour("lll", {{0, 0}, {100, 0}, {100, 100}}, false));
    const auto* open = static_cast<const SxOpenContour*>(o.first(24));
    ASSERT_NE(open, nullptr);
    QLineF gap;
    // The gap runs between the ends (0, 0) and (100, 100), and the finding is placed at its
    // middle. The vector has an x of 10 / sqrt(2), about 7.07, as a vector of length 10 has at 45
    // degrees.
    EXPECT_TRUE(open->hasClosepath(gap));
    EXPECT_EQ(open->location(), QPointF(50, 50));
    EXPECT_NEAR(open->vector().x(), 10 / std::sqrt(2.0), 1e-9);
}

TEST_F(ShapeAudit, TheFactoryKnowsTwentyNineTypes)
{
    // Each id from 0 to 28 must come back from the object made for it. The casts by id in these
    // tests depend on that match.
    for (int id = 0; id < 29; ++id) {
        std::unique_ptr<SxBasic> s(SxBasic::factory(id));
        ASSERT_NE(s, nullptr) << id;
        EXPECT_EQ(s->id(), id);
        EXPECT_FALSE(s->title().isEmpty()) << id;
        EXPECT_GT(s->priority(), 0) << id;
    }
    // Ids on either side of the range give null and not some default type, so callers have to test
    // the result.
    EXPECT_EQ(SxBasic::factory(29), nullptr);
    EXPECT_EQ(SxBasic::factory(-1), nullptr);
    std::unique_ptr<SxBasic> shortOne(SxBasic::factory(17));
    // -1 means that no node has been chosen, since 0 is a valid index.
    EXPECT_EQ(static_cast<SxShortSegment*>(shortOne.get())->node, -1);
    EXPECT_FALSE(std::unique_ptr<SxBasic>(SxBasic::factory(28))->canBeFixed());
    // Blank findings point at nothing and hold no more.
    EXPECT_FALSE(std::unique_ptr<SxBasic>(SxBasic::factory(0))->validate());
    EXPECT_EQ(std::unique_ptr<SxBasic>(SxBasic::factory(2))->location(), QPointF(0, 0));
    SxStems stems;
    // Widths are written with at most one decimal: 81.25 appears as 81.3 and 80 without a
    // fraction.
    stems.width = 81.25;
    stems.target = 80;
    EXPECT_EQ(stems.report(), QStringLiteral("The width of this stem (81.3) is close to other stems (80). Adjust for perfect consistency."));
}

// FontForge's validation of the same outlines: open contours (0x2), self-intersection (0x4) and
// missing extrema (0x20) against our open, loop and extremum findings.
TEST_F(ShapeAudit, FontForgeAgreesOnOpenSelfCrossingAndMissingExtrema)
{
    struct Row {
        const char* name;
        ovContour c;
    };
    // "quarter" is the counterpart of "arch": it ends in its top node and should give no extremum
    // on either side. "open arch" has two findings at once, which shows that the bits are compared
    // independently.
    const std::vector<Row> rows = {
        {"arch", curveOver({0, 100}, {100, 100})},
        {"quarter", curveOver({0, 55}, {45, 100}, {100, 100})},
        {"loop", curveOver({200, 100}, {-100, 100})},
        {"open", contour("lll", {{0, 0}, {100, 0}, {100, 100}}, false)},
        {"square", contour("llll", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true)},
        {"open arch", contour("lccl", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, false)},
    };
    QJsonArray json;
    for (const Row& r : rows) {
        QJsonArray nodes;
        // Two letters are enough, as these rows contain on-curve nodes and cubic handles but no
        // quadratic points.
        for (const ovNode& n : r.c.nodes())
            nodes.append(QJsonArray{n.nodeType() == ovNode::On ? "l" : "c", n.x(), n.y()});
        json.append(QJsonObject{{"nodes", nodes}, {"closed", r.c.isClosed()}});
    }
    // Reads the cases from standard input and prints one mask per glyph, in order. Handles are
    // collected until the next on-curve node, which turns them into a curve, or into a line if
    // there are none. A closed contour gets its first node again at the end, so that its last
    // segment is drawn before closePath. The pen is released before validate, because FontForge
    // completes the outline when the pen goes away.
    const QByteArray script =
        "import json, sys, fontforge\n"
        "f = fontforge.font()\n"
        "for i, case in enumerate(json.load(sys.stdin)):\n"
        "    g = f.createChar(-1, 'g%d' % i)\n"
        "    pen = g.glyphPen()\n"
        "    nodes = case['nodes']\n"
        "    if case['closed']: nodes = nodes + [nodes[0]]\n"
        "    pen.moveTo(tuple(nodes[0][1:]))\n"
        "    handles = []\n"
        "    for k, x, y in nodes[1:]:\n"
        "        if k == 'c': handles.append((x, y)); continue\n"
        "        if handles: pen.curveTo(handles[0], handles[1], (x, y))\n"
        "        else: pen.lineTo((x, y))\n"
        "        handles = []\n"
        "    if case['closed']: pen.closePath()\n"
        "    else: pen.endPath()\n"
        "    pen = None\n"
        "    print(g.validate(True))\n";
    QByteArray out;
    // A failed run stops the test here, with whatever the script printed, since there would be no
    // masks to compare.
    ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), QString::fromLatin1(script)}, &out,
                                    QJsonDocument(json).toJson()),
              0)
        << out.toStdString();
    // FontForge may say more on standard output; the masks are the lines that are numbers.
    QList<int> masks;
    // Lines that are not whole numbers, such as the empty piece after the last line break, fail
    // toInt and are passed over.
    for (const QByteArray& line : out.split('\n')) {
        bool ok = false;
        const int v = line.trimmed().toInt(&ok);
        if (ok)
            masks.append(v);
    }
    // Masks are matched to rows by position alone, so a count that differs would compare a mask
    // with the wrong outline.
    ASSERT_EQ(size_t(masks.size()), rows.size()) << out.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int mask = masks[int(i)];
        const Found f = audit(rows[i].c);
        EXPECT_EQ(f.has(24), bool(mask & 0x2)) << rows[i].name;
        EXPECT_EQ(f.has(5), bool(mask & 0x4)) << rows[i].name;
        // FontForge has one bit for extrema where there are two findings here, the plain and the
        // weak one, so either of them counts as agreement.
        EXPECT_EQ(f.has(2) || f.has(3), bool(mask & 0x20)) << rows[i].name << " " << mask;
    }
}

} // namespace
