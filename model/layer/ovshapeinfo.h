// A shape found or activated on a layer: the shape, its layer, the placed glyph it belongs to, the
// transformation that places it in layer coordinates and the composites that hold it.
#pragma once

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"

#include <QList>
#include <QTransform>

class ovShapeInfo {
public:
    ovShapeInfo() = default;
    ovShapeInfo(const ovShape& shape, const ovLayer& layer, const ovObject& glyphInfo, const QTransform& transform,
                const QList<ovShapeInfo>& owners)
        : shape(shape), layer(layer), glyphInfo(glyphInfo), transform(transform), owners(owners)
    {
    }

    bool isEmpty() const { return !shape.isValid(); }
    // The shape sits inside composites.
    bool hasAboveComposites() const { return !owners.isEmpty(); }
    // The composite that holds the shape directly; null for a shape of the layer's own list.
    ovShape ownerComposite() const { return owners.isEmpty() ? ovShape() : owners.last().shape; }
    // The first on-curve node of the shape, other than skip, within 0.1 of the point in the
    // shape's own coordinates (the sum of the coordinate differences).
    bool findNode(const QPointF& point, ovNode& out, const ovNode& skip = ovNode()) const;

    ovShape shape;
    ovLayer layer;
    ovObject glyphInfo;
    QTransform transform;
    // Outermost first.
    QList<ovShapeInfo> owners;
};
