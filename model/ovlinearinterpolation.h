// Keeps the unanchored nodes of anchored contours between their anchored ones while guidelines
// move: a snapshot of each contour is taken when made, and each run re-applies the anchors and
// moves the other nodes proportionally from the snapshot.
#pragma once

#include "model/ovanchor.h"
#include "model/ovcontour.h"

#include <vector>

class LinearInterpolationImpl : public ObjectImpl {
public:
    struct Track {
        ovContour contour;
        ovContour reference;
        std::vector<int> fixed; // 1 where an anchor holds the node
    };
    int type() const override { return -187; }
    void release() override;

    QList<ovAnchor> anchors;
    QList<Track> tracks;
};

class ovLinearInterpolation : public ovObject {
public:
    ovLinearInterpolation() = default;
    explicit ovLinearInterpolation(const ovObject& o) : ovObject(o) {}
    explicit ovLinearInterpolation(const QList<ovAnchor>& anchors);

    LinearInterpolationImpl* d() const
    {
        return static_cast<LinearInterpolationImpl*>(isLive() && type() == -187 ? impl() : nullptr);
    }
    // Re-places the anchored nodes and interpolates the rest; the changed area of the nodes.
    QRectF interpolate() const;
};
