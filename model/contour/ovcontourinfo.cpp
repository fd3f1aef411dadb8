// A contour as a canvas search finds it.
#include "model/contour/ovcontourinfo.h"

ovContourInfo::ovContourInfo(const ovContour& contour, const ovObject& owner, const ovShapeData& shapeData,
                             const QTransform& transform)
    : m_contour(contour), m_owner(owner), m_shapeData(shapeData), m_transform(transform)
{
}
