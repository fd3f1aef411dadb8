// Queries of a shape as found on a layer.
#include "model/layer/ovshapeinfo.h"

#include <cmath>

bool ovShapeInfo::findNode(const QPointF& point, ovNode& out, const ovNode& skip) const
{
    const QList<ovContour>* list = shape.contours();
    if (!list)
        return false;
    for (const ovContour& c : *list)
        for (const ovNode& n : c.nodes()) {
            if (!n.isOn() || n == skip)
                continue;
            const QPointF p = n.point();
            if (std::fabs(p.x() - point.x()) + std::fabs(p.y() - point.y()) <= 0.1) {
                out = n;
                return true;
            }
        }
    return false;
}
