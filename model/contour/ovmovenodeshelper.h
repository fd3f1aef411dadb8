// One step of an interactive node drag: which neighbouring handles follow a moved node so that
// smooth, G2 and line-tangent relations survive. Stateless; the caller owns the moved set.
#pragma once

#include "model/contour/ovcontourinfo.h"
#include "model/shapes/ovnode.h"
#include "model/shapes/ovnodeinfo.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <QPointF>

class ovMoveNodesHelper {
public:
    // The key of a node object in the moved set and the stored-position map.
    static unsigned long long nodeKey(const ovNode& n);
    // One drag step of the listed nodes by offset (canvas coordinates). moved: the nodes done in
    // this step, in and out; stored: the positions when the drag began (may be null; a missing
    // entry reads as the origin). Only nodes found through one of the contour infos move.
    static void moveNodes(const QList<ovNodeInfo>& nodes, const QPointF& offset, QSet<unsigned long long>& moved,
                          const QMap<unsigned long long, QPointF>* stored, bool alternative, bool interpolate,
                          bool keepCurvature, bool unused, const QList<ovContourInfo>& contours);
    // Marks the contours changed and grows each shape content's "rect_to_update" by what must be
    // repainted: the whole content (grown by 25) or the contour's changed nodes.
    static void collectChanges(const QList<ovContourInfo>& contours, bool wholeShape);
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
