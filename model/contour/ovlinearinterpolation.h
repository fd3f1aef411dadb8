// Keeps the nodes of contours spread between nodes anchored to guidelines while the guidelines
// move: each run from one anchored node to the next is stretched between the old and the new
// positions of the two anchors' lines, in x by the vertical lines and in y by the horizontal ones.
// Every interpolation starts again from snapshots taken when it was prepared, so repeated runs
// during a drag do not gather error.
#pragma once

#include "model/shapes/ovanchor.h"
#include "model/contour/ovcontour.h"

#include <QHash>
#include <QLineF>
#include <QList>
#include <QSet>

class LinearInterpolationImpl : public ObjectImpl {
public:
    int type() const override { return -44; }
    void release() override;

    void prepare();
    void interpolate();
    // One pass over a node list: mode 2 works in x with the vertical lines, mode 1 in y with the
    // horizontal ones; results go to the nodes' "__new_x" and "__new_y".
    void interpolateNodes(const QVector<ovNode>& nodes, int mode);
    // The run from the first anchored node at or after index to the next anchored one, wrapping
    // round the list; index becomes the run's last position.
    static bool nodesForInterpolation(const QVector<ovNode>& nodes, QVector<ovNode>& run, int& index,
                                      const QSet<objId>& anchored);
    static void updateSmooth(const QVector<ovNode>& nodes);

    QList<ovAnchor> anchors;
    QList<ovContour> contours;
    QHash<objId, ovContour> snapshots;
    QList<ovAnchor> horzAnchors;
    QList<ovAnchor> vertAnchors;
    QHash<objId, QLineF> initialHorzLines;
    QHash<objId, QLineF> initialVertLines;
    QList<ovGuideLine> guidelines;
    QHash<objId, ovAnchor> anchorByNode;
    bool enabled = true;
};

class ovLinearInterpolation : public ovObject {
public:
    ovLinearInterpolation() = default;
    explicit ovLinearInterpolation(const ovObject& o) : ovObject(o) {}
    explicit ovLinearInterpolation(const QList<ovAnchor>& anchors);

    LinearInterpolationImpl* d() const
    {
        return static_cast<LinearInterpolationImpl*>(isLive() && type() == -44 ? impl() : nullptr);
    }
    void interpolate() const;
    void setEnabled(bool on) const;
    void setAnchors(const QList<ovAnchor>& anchors) const;
    void clearAnchors() const;
    int anchorsCount() const;
};

// x where the line meets the horizontal through the point (the point's x for a horizontal line).
double horzIntersection(const QLineF& line, const QPointF& p);
// y where the line meets the vertical through the point (the point's y for a vertical line).
double vertIntersection(const QLineF& line, const QPointF& p);
// The point moved in x between two lines, l1 and l3 old, l2 and l4 new: proportionally between
// them, or keeping its offset to the nearer line outside them.
QPointF interolateBetweenVertLines(const QLineF& l1, const QLineF& l2, const QLineF& l3, const QLineF& l4,
                                   const QPointF& p);
QPointF interolateBetweenHorzLines(const QLineF& l1, const QLineF& l2, const QLineF& l3, const QLineF& l4,
                                   const QPointF& p);
