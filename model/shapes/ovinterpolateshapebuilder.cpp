/*
 * Refills content from the shapes it includes: source contours are copied, linked nodes placed,
 * and interpolation adjusts the rest. Both update() and setTime() lead to _build_shape(), which
 * empties the destination and lets applyToShapeData() add the contours source by source. Links are
 * keyed by the identity of a source node, so a copied node carries that identity in "_oid" to find
 * its link.
 */
#include "model/shapes/ovinterpolateshapebuilder.h"

#include "model/contour/contourinterpolator.h"
#include "model/contour/ovcontour.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/preferences/ovpreferences.h"

#include <cmath>
#include <vector>

namespace {

// A relative test: zero matches only zero, and 0.010001 does not match 0.01.
bool fuzzyEqual(double a, double b) { return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b)); }

NodePermission permissionOf(const InterLink& link)
{
    switch (link.mode) {
    case 0: {
        // An axis with an offset is fixed by the link, the other stays free for interpolation:
        // (10, 0) gives MoveY. The marker 0.01 counts as an offset, so (0.01, 5) gives NoMove.
        const bool x = link.delta.x() != 0, y = link.delta.y() != 0;
        return x && y ? NoMove : !x && y ? MoveX : x && !y ? MoveY : MoveXY;
    }
    case 1:
    case 2:
        return NoMove;
    case 3:
        return MoveY;
    case 4:
        return MoveX;
    default:
        return MoveXY;
    }
}

} // namespace

bool InterpolateShapeBuilderImpl::update()
{
    // Links keyed by node index would match no identity, so nothing is built until the keys are
    // remapped.
    if (remapped)
        _build_shape();
    return remapped;
}

ovObject InterpolateShapeBuilderImpl::clone() const { return ovObject(new InterpolateShapeBuilderImpl); }

void InterpolateShapeBuilderImpl::_build_shape()
{
    const ovShapeData dest = destShapeData;
    if (!dest.isLive())
        return;
    const QList<ovShape> sources = dest.includesList();
    dest.clearContours();
    static const QMap<unsigned long long, InterLink> none;
    for (const ovShape& s : sources)
        if (s.isValid())
            ovInterpolateShapeBuilder::applyToShapeData(s, dest, deactivated ? none : links, time);
}

void ovInterpolateShapeBuilder::setTime(double t) const
{
    InterpolateShapeBuilderImpl* b = i();
    if (!b || b->time == t)
        return;
    b->time = t;
    // Time only scales link offsets, so without links the content would come out the same.
    if (!b->links.isEmpty())
        b->_build_shape();
}

bool ovInterpolateShapeBuilder::applyToShapeData(const ovShape& source, const ovShapeData& dest,
                                                 const QMap<unsigned long long, InterLink>& links, double time)
{
    const QList<ovContour>* contours = source.isValid() ? source.contours() : nullptr;
    if (!contours || contours->isEmpty())
        return false;
    const bool round = ovPreferences::editorStrongRound();
    QList<ovContour> made;
    for (const ovContour& c : *contours) {
        if (!c.isLive())
            continue;
        QVector<ovNode> nodes;
        nodes.reserve(c.nodesCount());
        for (const ovNode& n : c.nodes()) {
            // Nodes are cloned so that the source shape keeps its own points.
            const ovNode copy(n.impl()->clone());
            copy.setProperty("_oid", static_cast<unsigned long long>(n.identity()));
            nodes << copy;
        }
        const ovContour out(nodes, c.isClosed());
        std::vector<NodePermission> permissions(static_cast<size_t>(nodes.size()), MoveXY);
        for (int k = 0; k < nodes.size(); ++k) {
            const ovNode& n = nodes[k];
            unsigned long long oid = 0;
            if (!n.getProperty("_oid", oid, 0))
                continue;
            const auto link = links.constFind(oid);
            if (link == links.cend())
                continue;
            // Taken from the stored delta, before the marker is zeroed below; afterwards a held
            // axis would look free.
            permissions[static_cast<size_t>(k)] = permissionOf(*link);
            QPointF p = n.point();
            if (link->mode == 0) {
                QPointF d = link->delta;
                // 0.01 marks a coordinate held in place, not a move.
                if (fuzzyEqual(d.x(), 0.01))
                    d.setX(0);
                else if (fuzzyEqual(d.y(), 0.01))
                    d.setY(0);
                // An offset of (10, 0) at time 0.5 moves the node by (5, 0).
                p += d * time;
            } else if (link->mode == 1) {
                p = link->delta;
            }
            n.setXY(p, round);
        }
        // Runs once the linked nodes are in place, with the untouched source contour as reference.
        interpolateContour(c, permissions, out, false, InterpolateAll, true);
        made << out;
    }
    dest.addContours(made);
    return true;
}
