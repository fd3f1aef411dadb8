// The interpolator over anchored nodes.
#include "model/ovlinearinterpolation.h"

#include "model/contourinterpolator.h"

// Clearing the lists gives back the handles they hold on anchors and contours.
void LinearInterpolationImpl::release()
{
    ObjectImpl::release();
    anchors.clear();
    tracks.clear();
}

// Builds one track per distinct live contour, so several anchors on the same contour mark their
// nodes in the same fixed list.
ovLinearInterpolation::ovLinearInterpolation(const QList<ovAnchor>& list) : ovObject(new LinearInterpolationImpl)
{
    LinearInterpolationImpl* li = d();
    li->anchors = list;
    for (const ovAnchor& a : list) {
        const ovNodeToGuidelineCoordsAnchor na(a);
        const ovContour c = na.contour();
        if (!c.isLive())
            continue;
        int t = 0;
        while (t < li->tracks.size() && li->tracks.at(t).contour != c)
            ++t;
        if (t == li->tracks.size()) {
            LinearInterpolationImpl::Track track;
            track.contour = c;
            // The reference is made of new nodes, not handles to the live ones; otherwise it would
            // move along with the contour and no longer serve as a snapshot.
            QVector<ovNode> copies;
            for (const ovNode& n : c.nodes())
                copies.append(ovNode(n.point(), n.nodeType(), n.nodeState()));
            track.reference = ovContour(copies, c.isClosed());
            track.fixed.assign(size_t(c.nodesCount()), 0);
            li->tracks.append(track);
        }
        const int ix = c.nodes().indexOf(na.node());
        if (ix >= 0)
            li->tracks[t].fixed[size_t(ix)] = 1;
    }
}

QRectF ovLinearInterpolation::interpolate() const
{
    LinearInterpolationImpl* li = d();
    if (!li)
        return QRectF();
    // The anchors go first: the nodes they place are the fixed points between which the others are
    // then moved.
    for (const ovAnchor& a : li->anchors)
        a.updateAnchor();
    QRectF changed;
    for (const LinearInterpolationImpl::Track& t : li->tracks) {
        // The fixed flags and the reference go by node index, so a contour that gained or lost
        // nodes since the snapshot is skipped.
        if (!t.contour.isLive() || t.contour.nodesCount() != int(t.fixed.size()))
            continue;
        std::vector<NodePermission> perms;
        perms.reserve(t.fixed.size());
        for (int f : t.fixed)
            perms.push_back(f ? NoMove : MoveXY);
        // Nodes beyond the outermost anchored ones move with the nearest of them.
        changed |= interpolateContour(t.reference, perms, t.contour, false, InterpolateAll, true);
    }
    return changed;
}
