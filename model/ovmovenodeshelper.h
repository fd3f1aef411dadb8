// One step of an interactive node drag: which neighbouring handles follow a moved node so that
// smooth, G2 and line-tangent relations survive. Stateless; the caller owns the moved set.
#pragma once

#include "model/ovnode.h"

#include <QPointF>

class ovMoveNodesHelper {
public:
    // Rescales the two handles of a segment whose end went from p1 - delta to p1 while its far
    // node p0 stayed; an axis in which p0 is interpolated is not rescaled.
    static void interpolatedNudge(QPointF& out1, QPointF& out2, const QPointF& p0, bool interpolatedX,
                                  bool interpolatedY, const QPointF& h1, const QPointF& h2, const QPointF& p1,
                                  const QPointF& delta);
    static void interpolatedNudge(QPointF& out1, QPointF& out2, const ovNode& far, const ovNode& h1, const ovNode& h2,
                                  const ovNode& moved, const QPointF& delta);
    // After handle h of node n moved: n's other handle o mirrors it (smooth n) or turns to stay
    // opposite at its own length (corner n).
    static void processAlternative(const ovNode& h, const ovNode& n, const ovNode& o);
};
