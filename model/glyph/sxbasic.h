// The outline audit's findings: one object per problem found on a glyph layer, which knows its
// type, texts and priority, where it sits and where its mark points, and whether it still holds.
#pragma once

#include "model/contour/curveex.h"
#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"

#include <QLineF>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <vector>

class ovGlyph;

// Base of the findings, with harmless answers for what a type leaves out. The defaults do not
// agree about repairs: canBeFixed() says yes while fix() does nothing and returns false, so a type
// without a repair must override canBeFixed(), as SxKink does. Types are told apart by id() rather
// than by a cast, because the classes inherit from each other to share fields and code: a nearly
// smooth node, for example, is also an SxHorizontal.
class SxBasic {
public:
    // Virtual because factory() hands derived objects out through this type; deleting one through
    // the base pointer must also release the contours, layers and pairs it holds.
    virtual ~SxBasic() = default;
    // A blank finding of the type, owned by the caller; null for a number outside 0 to 28.
    static SxBasic* factory(int id);

    virtual QString title() const { return QString(); }
    // -1 means that the finding names no node. Where it is overridden, the number may be a
    // segment's, counted by the node it starts at.
    virtual int nodeIndex() const { return -1; }
    virtual QString report() const { return QString(); }
    // Tests nothing here, so a type that does not override it counts as holding for good.
    // Overrides check that the contour and the index or parameter can still be used, not that the
    // problem is still there.
    virtual bool validate() const { return true; }
    // The result tells whether anything was done; the base has no repair and reports false.
    virtual bool fix(const ovGlyph&, const ovLayer&) { return false; }
    virtual bool canBeFixed() const { return true; }
    // A fixed slanting direction for findings without a tangent of their own; stems and invalid
    // components keep it.
    virtual QPointF vector() const { return QPointF(-1, 2); }
    // The overrides in this header run from 2, for stems, kinks and curvature, to 30, for cusps,
    // loops and empty segments. A derived class that leaves it out takes its parent's number, not
    // this 0.
    virtual int priority() const { return 0; }
    virtual QPointF location() const { return QPointF(0, 0); }
    // Where the mark sits on the layer: the location mapped, on whole units when coordinates are
    // rounded.
    virtual QPointF glyphLocation(const QTransform& t) const;
    // Only SxVertical and the classes below it give a value of their own. The extremum family
    // leaves this at 0 and keeps its place in t.
    virtual double time() const { return 0; }
    // -1 is no factory number, so factory(-1) gives null.
    virtual int id() const { return -1; }
    // A default-made contour for findings that have no single one, such as a stem with its two
    // edges; test it with isValid() before use.
    virtual ovContour contour() const { return ovContour(); }
};

// Node and segment findings.
class SxVertical : public SxBasic {
public:
    // The segment's number here and in the line and curve findings; from SxSmooth down the same
    // field holds a node's number. Code that reads it has to know which kind it deals with.
    int index = 0;
    // The contour that index counts in. A blank from factory() holds a default-made one until it
    // is set.
    ovContour contourRef;
    // Chooses the part of the segment that is meant: below 0.5 the handle at the start, from 0.5
    // to below 0.7 the whole segment, from 0.7 the handle at the end. The default 0.5 means the
    // whole.
    double timeValue = 0.5;

    QString title() const override { return QStringLiteral("Not vertical"); }
    QString report() const override
    {
        return QStringLiteral("This line or handle is nearly vertical. Fix will align it.");
    }
    int id() const override { return 0; }
    int priority() const override { return 7; }
    int nodeIndex() const override { return index; }
    double time() const override { return timeValue; }
    ovContour contour() const override { return contourRef; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    bool validate() const override;
    // Between two points of the segment chosen by the time: the line or handle meant.
    QPointF location() const override;
    QPointF vector() const override;
};

// Shares the fields, the mark and the priority of SxVertical; only the texts, the number and the
// repair differ. It is also the parent of the flat, short-segment and single-node findings, so a
// change to its inherited behaviour reaches all of them.
class SxHorizontal : public SxVertical {
public:
    QString title() const override { return QStringLiteral("Not horizontal"); }
    QString report() const override
    {
        return QStringLiteral("This line or handle is nearly horizontal. Fix will align it.");
    }
    int id() const override { return 1; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
};

// With the time left at 0.5 the inherited location() gives the middle of the chord between the
// segment's ends, which is close to the outline because the curve is flat.
class SxFlat : public SxHorizontal {
public:
    QString title() const override { return QStringLiteral("Flat curve"); }
    QString report() const override { return QStringLiteral("This curve is flat. Fix will replace it by a line."); }
    int id() const override { return 8; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
};

// Has no repair of its own: fix() is the one of SxFlat, so a change there alters both findings.
class SxAlmostFlat : public SxFlat {
public:
    QString title() const override { return QStringLiteral("Nearly flat curve"); }
    QString report() const override
    {
        return QStringLiteral("This curve is nearly flat. Fix will replace it by a line.");
    }
    int id() const override { return 9; }
};

// Marks the middle of the segment itself, at fraction 0.5, and ignores the time that the parent's
// location() goes by.
class SxShortSegment : public SxHorizontal {
public:
    // Separate from index, which stays the number of the segment and is what location() and
    // nodeIndex() use. It is -1 until set, and side then tells which end of the segment it is.
    int node = -1;
    int side = 0; // 1: node ends the short segment, 2: it starts it

    QString title() const override { return QStringLiteral("Short segment"); }
    QString report() const override { return QStringLiteral("Segment is too short and can be removed."); }
    int id() const override { return 17; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    QPointF location() const override;
    QPointF glyphLocation(const QTransform& t) const override;
};

// Findings at one node.
class SxSmooth : public SxHorizontal {
public:
    QString title() const override { return QStringLiteral("Nearly smooth"); }
    QString report() const override
    {
        return QStringLiteral("The connection between segments is nearly smooth. Fix will make the node smooth.");
    }
    int id() const override { return 10; }
    int priority() const override { return 10; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    // Reads index as a node and gives the node itself, in place of the parent's point between two
    // points of a segment.
    QPointF location() const override;
    // The direction from the previous node to this one, not the tangent of a curve.
    QPointF vector() const override;
    // A node is itself a point of the outline, so mapping and rounding it is enough; no segment
    // has to be rebuilt as for findings that lie between nodes.
    QPointF glyphLocation(const QTransform& t) const override { return SxBasic::glyphLocation(t); }
};

// The mark sits on the node that index names, since a handle of no length has no place of its own
// to show.
class SxZeroCurve : public SxSmooth {
public:
    QString title() const override { return QStringLiteral("Zero-length handles"); }
    QString report() const override
    {
        return QStringLiteral("The curve handle has zero length. Fix will extend the handle a bit.");
    }
    int id() const override { return 11; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
};

class SxGenius : public SxSmooth {
public:
    QString title() const override { return QStringLiteral("Curvature"); }
    QString report() const override
    {
        return QStringLiteral("The node curvature is nearly smooth. Fix will move the node to harmonize the curvature.");
    }
    int id() const override { return 15; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 2; }
};

// Reports a difference between masters, so looking at the node in one layer alone does not show
// the cause.
class SxKink : public SxSmooth {
public:
    QString title() const override { return QStringLiteral("Kink in variation"); }
    QString report() const override
    {
        return QStringLiteral("The handles have different proportions and angles across masters. Adjust to avoid "
                              "non-smooth kinks in variation.");
    }
    int id() const override { return 28; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 2; }
    // False although fix() is overridden, so a caller that asks first will not offer the repair.
    bool canBeFixed() const override { return false; }
};

class SxEmptyCurve : public SxSmooth {
public:
    QString title() const override { return QStringLiteral("Empty curve"); }
    QString report() const override { return QStringLiteral("This curve is empty. Fix will remove it."); }
    int id() const override { return 19; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 30; }
};

// For an open contour whose ends meet; SxOpenContour is the finding for ends that need a joining
// line. The mark sits on the node in index.
class SxNotClosed : public SxSmooth {
public:
    QString title() const override { return QStringLiteral("Nearly closed contour"); }
    QString report() const override
    {
        return QStringLiteral(
            "This contour is not closed, but the start and end points meet. Fix will close the contour.");
    }
    int id() const override { return 16; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 12; }
};

class SxMergeCurves : public SxSmooth {
public:
    // Both handles start at (0, 0), which cannot be told from a real handle at the origin, so
    // whoever makes the finding has to set them together with index.
    QPointF handle1;
    QPointF handle2;

    QString title() const override { return QStringLiteral("Remove node"); }
    QString report() const override
    {
        return QStringLiteral("This node can be removed without affecting the curve. Fix will remove it.");
    }
    int id() const override { return 12; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 9; }
};

// Parent of the findings on lines and whole contours that can be dropped or closed. SxClosepath
// and Sx2Vectors run its fix() unchanged, while the empty, open and single-node contours bring
// their own; a change to this repair must suit all three users.
class SxEmptyVector : public SxSmooth {
public:
    QString title() const override { return QStringLiteral("Empty line"); }
    QString report() const override { return QStringLiteral("This line is empty. Fix will remove it."); }
    int id() const override { return 18; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 30; }
};

// Differs from its parent in texts, number and priority only. The repair is the parent's, working
// on the node in index.
class SxClosepath : public SxEmptyVector {
public:
    QString title() const override { return QStringLiteral("Closepath"); }
    QString report() const override
    {
        return QStringLiteral("This line may be removed and replaced by a closepath.");
    }
    int id() const override { return 21; }
    int priority() const override { return 25; }
};

class SxEmptyContour : public SxEmptyVector {
public:
    QString title() const override { return QStringLiteral("Empty contour"); }
    QString report() const override
    {
        return QStringLiteral("This contour is empty and invisible. Fix will remove it.");
    }
    int id() const override { return 23; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 15; }
};

// The mark depends on the gap between the ends: over 20 units it sits in the middle of the gap and
// points along it, otherwise it sits on the first segment. A contour of a single node falls back
// to the position of the node in index.
class SxOpenContour : public SxEmptyVector {
public:
    QString title() const override { return QStringLiteral("Open contour"); }
    QString report() const override
    {
        return QStringLiteral("This contour is not closed, may conflict with some font formats. Fix will join the "
                              "ends with a line and close the contour.");
    }
    int id() const override { return 24; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 10; }
    // The gap from the first to the last node of an open contour of several nodes; true when it
    // is longer than 20 units.
    bool hasClosepath(QLineF& line) const;
    QPointF location() const override;
    QPointF vector() const override;
};

// The node in index is the one between the two lines. The repair is inherited from SxEmptyVector,
// and the vector, taken from the previous node, runs along the first of the lines.
class Sx2Vectors : public SxEmptyVector {
public:
    QString title() const override { return QStringLiteral("Collinear lines"); }
    QString report() const override
    {
        return QStringLiteral("Two line segments are collinear. Fix will remove the node.");
    }
    int id() const override { return 22; }
    int priority() const override { return 7; }
};

// There is no segment to evaluate with a single node, so the mark is the node's own position,
// inherited from SxSmooth.
class SxEmptyMove : public SxEmptyVector {
public:
    QString title() const override { return QStringLiteral("Orphan node"); }
    QString report() const override
    {
        return QStringLiteral("This contour has a single node and is not visible. Fix will remove it.");
    }
    int id() const override { return 20; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 30; }
};

// Findings at a point of the contour given by its parameter.
class SxExtremum : public SxBasic {
public:
    // The contour that t runs along; validate() asks it whether t can still be used.
    ovContour contourRef;
    ovShape shape;
    // Segment number plus the fraction along it: 3.25 is a quarter of the way, by parameter and
    // not by length, through segment 3. Adding or removing a node before that segment shifts the
    // numbering, so the value is tied to the contour as it was measured.
    double t = 0;

    QString title() const override { return QStringLiteral("Extremum"); }
    QString report() const override { return QStringLiteral("Fix will insert a node at this extremum point."); }
    int id() const override { return 2; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 10; }
    // The node that starts the segment, so 3.25 gives 3. The cast cuts toward zero and agrees with
    // the floor() used in glyphLocation() as long as t is not negative.
    int nodeIndex() const override { return int(t); }
    ovContour contour() const override { return contourRef; }
    bool validate() const override;
    QPointF location() const override;
    QPointF vector() const override;
    // Evaluates the curve after its points are mapped and rounded. Mapping the finished point
    // instead could leave the mark slightly off the outline that is drawn.
    QPointF glyphLocation(const QTransform& transform) const override;
};

// Uses the repair of SxExtremum at t, so the node goes in at the cusp just as it would at an
// extremum.
class SxCusp : public SxExtremum {
public:
    QString title() const override { return QStringLiteral("Cusp"); }
    QString report() const override { return QStringLiteral("Cusp point on the curve. Fix will insert a node here."); }
    int id() const override { return 4; }
    int priority() const override { return 30; }
};

// Carries one parameter only, although a crossing is passed twice by the curve; the mark and the
// inherited repair both work from that t.
class SxLoop : public SxExtremum {
public:
    QString title() const override { return QStringLiteral("Loop"); }
    QString report() const override
    {
        return QStringLiteral("The curve is self-intersecting. Fix will insert a node here.");
    }
    int id() const override { return 5; }
    int priority() const override { return 30; }
};

// Has its own repair because it reshapes curves instead of inserting a node. That needs a cubic on
// both sides of the nearer node, hence getCurves() and the narrower canBeFixed().
class SxWeakExtremum : public SxExtremum {
public:
    QString title() const override { return QStringLiteral("Weak extremum"); }
    QString report() const override
    {
        return QStringLiteral(
            "Unnecessary extremum point. Fix will reconfigure the curve. You may also insert a node here.");
    }
    int id() const override { return 3; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    // The two segments meeting at the node nearer the point; true when both are cubic.
    bool getCurves(CurveEx& a, CurveEx& b) const;
    int priority() const override { return 20; }
    // Only where both curves at the nearest node are cubic.
    bool canBeFixed() const override;
};

// The repair is the inherited one at t. It is refused within 2 units of either end of the segment,
// where a new node would cut off a tiny piece.
class Sx2Inflections : public SxExtremum {
public:
    QString title() const override { return QStringLiteral("Two inflections"); }
    QString report() const override
    {
        return QStringLiteral(
            "This curve has two inflection points. Fix will insert a node. You may also shorten the handles.");
    }
    int id() const override { return 6; }
    int priority() const override { return 20; }
    // Only where the point lies away from both ends of its segment.
    bool canBeFixed() const override;
};

class SxWeakInflection : public SxExtremum {
public:
    QString title() const override { return QStringLiteral("Weak inflection"); }
    QString report() const override
    {
        return QStringLiteral("Unnecessary inflection point. Reconfigure the curve or insert a node here.");
    }
    int id() const override { return 7; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 20; }
};

// Repaired by the inherited fix() at t, unlike SxWeakInflection, which has one of its own.
class SxInflection : public SxExtremum {
public:
    QString title() const override { return QStringLiteral("Inflection"); }
    QString report() const override
    {
        return QStringLiteral("Inflection point of a curve. Fix will insert a node here.");
    }
    int id() const override { return 13; }
    int priority() const override { return 9; }
};

// Concerns a whole curve, so it keeps a segment number and places the mark at its middle, index +
// 0.5. validate() is the base's and tests nothing; location() and vector() therefore check the
// contour themselves and give (0, 0) when it fails.
class SxTunni : public SxBasic {
public:
    int index = 0;
    ovContour contourRef;

    QString title() const override { return QStringLiteral("Unbalanced"); }
    QString report() const override
    {
        return QStringLiteral(
            "This curve has disproportional handles. Fix will balance the handles to make them proportional.");
    }
    int id() const override { return 14; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    int priority() const override { return 4; }
    QPointF location() const override;
    QPointF vector() const override;
};

// A coordinate of the outline now and the one it should move to.
struct MorphPair {
    // The shift at this coordinate is to - from: 180 going to 176 moves by -4. A pair with equal
    // values holds its coordinate in place.
    double from = 0;
    double to = 0;
};

// A stem is described by two edges, each made of a contour, a node and a transform that belong
// together: contour1, node1 and transform1 for one, the same with 2 for the other. valid() asks
// whether both edges are set and is not an override of validate(), which stays the base's.
// location() also copes with a single edge and then returns that one.
class SxStems : public SxBasic {
public:
    ovLayer layer;
    bool sameShape = false;
    bool horizontal = false;
    // morphPoint() relies on the order to find the end pairs and the two that enclose a
    // coordinate, so a new pair has to be inserted in its place, not just appended.
    std::vector<MorphPair> pairs; // sorted by from
    ovContour contour1;
    ovContour contour2;
    // -1 means that the edge is not set; the position functions and valid() all test for it.
    int node1 = -1;
    int node2 = -1;
    // The measured width and, in target, the width it should have. The report shows both, and
    // target - width is the change wanted: 82 against 80 means 2 units less.
    double width = 0;
    double target = 0;
    // Identity until set, in which case location1() gives the node's position in the contour's own
    // coordinates.
    QTransform transform1;
    QTransform transform2;

    QString title() const override { return QStringLiteral("Irregular stem"); }
    QString report() const override;
    int id() const override { return 25; }
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    // Only where both edges lie on one shape that is no component, of a layer built by hand.
    bool canBeFixed() const override;
    int priority() const override { return 2; }
    QPointF location() const override;
    // Looks at the contours and the sign of the node numbers only; whether a node still exists in
    // its contour is found out in location1() and location2().
    bool valid() const;
    QPointF location1() const;
    QPointF location2() const;
};

// The same edges, pairs and repair as SxStems, but target is a stem of the font and not one of the
// other stems.
class SxUncommonStem : public SxStems {
public:
    QString title() const override { return QStringLiteral("Uncommon stem"); }
    QString report() const override;
    int id() const override { return 26; }
    int priority() const override { return 4; }
};

// Has no contour or node to point at, so nodeIndex() stays -1 and the mark goes to a fixed place
// near the origin, scaled by the font's units per em.
class SxMissingComponent : public SxBasic {
public:
    // Supplies the units per em that location() scales the mark by; it must be set before the mark
    // is asked for.
    ovPackage package;
    ovLayer layer;
    ovShape shape;

    QString title() const override { return QStringLiteral("Invalid component"); }
    int id() const override { return 27; }
    QString report() const override;
    // The component finds its glyph's layer, or a glyph of the same character has a layer to use.
    bool canBeFixed() const override;
    bool fix(const ovGlyph& glyph, const ovLayer& layer) override;
    // The glyph of the code point the name (or its part before a dot suffix) stands for.
    ovGlyph replacementGlyph() const;
    int priority() const override { return 15; }
    QPointF location() const override;
};
