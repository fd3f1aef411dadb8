/*
 * Turns a glyph's nodes into contours of a target shape. Nodes enter through node, which
 * transforms them; cubic control points wait in pending until their end point arrives, while other
 * points go to the ToCurve base, whose results come back through the yield overrides. Both routes
 * append to the one contour in progress. A Move node, done or the destructor finishes that
 * contour, so the target must outlive the converter.
 */
#include "tessaron/t1/Convert2Curves.h"

#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/t1/Rounding.h"

namespace t1 {

namespace {

ts::Point rounded(ts::Point const& p) { return ts::Point(ps::roundHalfAway(p.x), ps::roundHalfAway(p.y)); }

}  // namespace

Convert2Curves::Convert2Curves(ts::Shape* target, bool round) : target(target), rounding(round)
{
    init();
}

Convert2Curves::~Convert2Curves()
{
    done();
}

void Convert2Curves::yield(ts::Curve const& c)
{
    if (!contour) return;
    ts::Curve curve = c;
    // Rounding comes before the flatness test, so the test sees the coordinates that will be
    // stored.
    if (rounding) {
        curve.q0 = rounded(curve.q0);
        curve.q1 = rounded(curve.q1);
        curve.q2 = rounded(curve.q2);
        curve.q3 = rounded(curve.q3);
    }
    // A nearly straight curve is reduced to its end point. The start point q0 is not added in
    // either case, because the contour already ends there.
    if (curve.flat(0.1)) {
        contour->addNode(ts::Node::On, curve.q3);
        return;
    }
    contour->addNode(ts::Node::Curve, curve.q1);
    contour->addNode(ts::Node::Curve, curve.q2);
    contour->addNode(ts::Node::On, curve.q3);
}

void Convert2Curves::yield(ts::Point const& p)
{
    if (contour) contour->addNode(ts::Node::On, p);
}

void Convert2Curves::node(ts::Node const& n, ts::Matrix const& matrix)
{
    ts::Point const p = n.point.transformed(matrix);
    switch (n.kind) {
    case ts::Node::Move:
        // The previous contour has to be handed over first, since its closing curve may still need
        // the old contourStart.
        done();
        contour = std::make_unique<ts::Contour>();
        contour->init();
        contour->open = false;
        contourStart = p;
        start(p);
        contour->addNode(ts::Node::Move, p);
        pendingCount = 0;
        break;
    case ts::Node::On:
        // Two waiting controls make a complete cubic, which is stored unchanged.
        if (pendingCount == 2) {
            if (contour) {
                contour->addNode(ts::Node::Curve, pending[0]);
                contour->addNode(ts::Node::Curve, pending[1]);
                contour->addNode(ts::Node::On, p);
            }
            drop(p);
        } else {
            go(p, true, true);
        }
        pendingCount = 0;
        break;
    case ts::Node::Off:
        go(p, false, true);
        pendingCount = 0;
        break;
    case ts::Node::Curve:
        if (pendingCount < 2)
            pending[pendingCount++] = p;
        else
            pending[1] = p;
        break;
    default:
        break;
    }
}

void Convert2Curves::done()
{
    // Controls still waiting belong to a last curve that returns to the start. After the reset
    // below, another call does nothing.
    if (contour && pendingCount == 2) {
        contour->addNode(ts::Node::Curve, pending[0]);
        contour->addNode(ts::Node::Curve, pending[1]);
        contour->addNode(ts::Node::On, contourStart);
    }
    pendingCount = 0;
    if (contour && !contour->nodes.empty() && target) target->addContour(*contour);
    contour.reset();
}

}  // namespace t1
