// The handle rules of a node drag.
#include "model/ovmovenodeshelper.h"

#include "model/ovpointutils.h"

#include <QLineF>

#include <cmath>

void ovMoveNodesHelper::interpolatedNudge(QPointF& out1, QPointF& out2, const QPointF& p0, bool interpolatedX,
                                          bool interpolatedY, const QPointF& h1, const QPointF& h2, const QPointF& p1,
                                          const QPointF& delta)
{
    out1 = h1;
    out2 = h2;
    // A move this small returns both handles as they came in.
    if (std::fabs(delta.x()) + std::fabs(delta.y()) < 0.1)
        return;
    // Each axis scales the handle offsets by new extent over old. With p0 at 0, the end going from
    // 100 to 150 and handles at 30 and 80, they land at 45 and 120. If interpolated, h1 stays at
    // 30 and h2 shifts to 130. h2 must still be at its position before the move.
    const QPointF before = p1 - delta;
    auto axis = [&](double p0a, bool interpolated, double h1a, double h2a, double p1a, double beforeA, double da,
                    double& o1, double& o2) {
        const double s = beforeA - p0a;
        // An extent of 0 would collapse both offsets, so 1 is used.
        double n = p1a - p0a;
        if (n == 0)
            n = 1;
        if (interpolated) {
            o1 = h1a;
            o2 = h2a + da;
            return;
        }
        o1 = p0a + (s == 0 ? 0 : (h1a - p0a) / s * n);
        o2 = p1a + (s == 0 ? 0 : (h2a - beforeA) / s * n);
    };
    double x1, x2, y1, y2;
    axis(p0.x(), interpolatedX, h1.x(), h2.x(), p1.x(), before.x(), delta.x(), x1, x2);
    axis(p0.y(), interpolatedY, h1.y(), h2.y(), p1.y(), before.y(), delta.y(), y1, y2);
    out1 = QPointF(x1, y1);
    out2 = QPointF(x2, y2);
}

void ovMoveNodesHelper::interpolatedNudge(QPointF& out1, QPointF& out2, const ovNode& far, const ovNode& h1,
                                          const ovNode& h2, const ovNode& moved, const QPointF& delta)
{
    // A null node leaves out1 and out2 untouched, so the caller must initialise them.
    if (far.isNull() || h1.isNull() || h2.isNull() || moved.isNull())
        return;
    interpolatedNudge(out1, out2, far.point(), far.hasKind(ovNode::InterpolatedX), far.hasKind(ovNode::InterpolatedY),
                      h1.point(), h2.point(), moved.point(), delta);
}

void ovMoveNodesHelper::processAlternative(const ovNode& h, const ovNode& n, const ovNode& o)
{
    if (h.isNull() || n.isNull() || o.isNull())
        return;
    // The G2 state is dropped even when a return below leaves o in place.
    n.setNodeState(n.nodeState() & ~ovNode::G2);
    QPointF target;
    if (n.isSmooth()) {
        target = 2 * n.point() - h.point();
    } else {
        // So short a handle gives no reliable direction.
        if (QLineF(n.point(), h.point()).length() < 0.5)
            return;
        // setAngle() keeps the length: with n at (0,0), h at (10,0) and o at (0,5), o goes to
        // (-5,0).
        QLineF toO(n.point(), o.point());
        toO.setAngle(QLineF(n.point(), h.point()).angle() - 180);
        target = toO.p2();
    }
    if (ovFuzzyEqual(target, o.point()))
        return;
    o.setXY(target, true);
    o.changed();
}
