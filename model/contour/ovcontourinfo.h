// A contour as a canvas search finds it: the object it was found in, the shape content that holds
// it and the mapping from its coordinates to the canvas.
#pragma once

#include "model/contour/ovcontour.h"
#include "model/object/ovobject.h"
#include "model/shapes/ovshapedata.h"

#include <QTransform>

class ovContourInfo {
public:
    ovContourInfo() = default;
    ovContourInfo(const ovContour& contour, const ovObject& owner, const ovShapeData& shapeData,
                  const QTransform& transform = QTransform());

    const ovContour& contour() const { return m_contour; }
    // The object the search found the contour in (a shape, a component, a layer).
    const ovObject& owner() const { return m_owner; }
    const ovShapeData& shapeData() const { return m_shapeData; }
    // Contour coordinates to canvas coordinates.
    const QTransform& transform() const { return m_transform; }
    bool isEmpty() const { return !m_contour.isValid(); }
    // The same contour found in the same object.
    bool operator==(const ovContourInfo& other) const
    {
        return m_contour == other.m_contour && m_owner == other.m_owner;
    }
    bool operator!=(const ovContourInfo& other) const { return !(*this == other); }

private:
    ovContour m_contour;
    ovObject m_owner;
    ovShapeData m_shapeData;
    QTransform m_transform;
};
