// Points of a contour that follow an edit proportionally: each free point keeps its relative
// place between the nearest fixed points before and after it, separately on x and on y.
#pragma once

#include "model/contour/ovcontour.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <map>
#include <vector>

// On which axes interpolation may move a point.
enum NodePermission : int32_t { NoMove = 0, MoveX = 1, MoveY = 2, MoveXY = 3 };
enum InterpolatePermission : int32_t { InterpolateExplicit = 0, InterpolateImplicit = 1, InterpolateAll = 2 };

class ContourInterpolator {
public:
    // Classification bits per point.
    enum : uint8_t { RefX = 1, RefY = 2, MovX = 4, MovY = 8 };

    bool shiftOutside = false;
    std::vector<NodePermission> permissions;
    std::vector<uint8_t> classification;
    ovContour edited;
    ovContour reference;
    std::map<int, double> markedX;
    std::map<int, double> markedY;
    bool offOnly = false;
    int32_t count = 0;

    ContourInterpolator(const ovContour& reference, const std::vector<NodePermission>& permissions,
                        const ovContour& edited, bool offOnly);

    void prepareExplicit();
    void prepareImplicit();
    void prepareAll();
    // The explicit classification of one on-curve point: 0 for others, 3 for fixed ones.
    uint8_t getFlag(int i, const ovNode* point = nullptr);
    // Whether a G2 on-curve point's tangent is flat: its x (horizontal) or y equals the previous
    // handle's; true for other on-curve points.
    bool is_flat(const ovNode& point, bool horizontal) const;
    // Whether point i of the reference contour shapes the outline on the axis; marks the point
    // across a segment with an extremum as a reference.
    bool isExtreme(int i, bool horizontal);
    QRectF interpolate(bool horizontal);
    QRectF interpolateRange(bool horizontal, int first, int last, int ref1, int ref2);
    bool isInterpolated(int i, bool horizontal) const;
};

// The changed area; nothing changes when the permissions and the two contours differ in count.
QRectF interpolateContour(const ovContour& reference, const std::vector<NodePermission>& permissions,
                          const ovContour& edited, bool offOnly, InterpolatePermission mode, bool shiftOutside);
NodePermission preparePermission(const QPointF& a, const QPointF& b, bool bothAxes);
double interpolateValue(double original, double current, double new1, double new2, double old1, double old2,
                        bool shiftOutside);
void interpolatePointH(QPointF& point, const QPointF& original, const QPointF& new1, const QPointF& new2,
                       const QPointF& old1, const QPointF& old2, bool shiftOutside);
void interpolatePointV(QPointF& point, const QPointF& original, const QPointF& new1, const QPointF& new2,
                       const QPointF& old1, const QPointF& old2, bool shiftOutside);
