// The search for pairs of inner corners that mark where stems meet, along the stem edges an
// autohinter found in a glyph layer.
#pragma once

#include "model/shapes/ovnode.h"
#include "model/layer/ovshapeinfo.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QSet>
#include <QVector>

namespace ts {
class Layer;
class Shape;
} // namespace ts

class DisconnectStems {
public:
    // Collects the corners of the shape and pairs them along the hinted edges of the layer;
    // fontDataShape is the shape's exported form in hintedLayer, whose hints name their nodes.
    DisconnectStems(const ovShapeInfo& shape, ts::Layer& hintedLayer, ts::Shape& fontDataShape, bool horizontal,
                    bool vertical, double scale);
    ~DisconnectStems();

    // Pairs corners that lie on the edge line through edgePoint, nearest first, while they are
    // less than maxDistance apart.
    void process(const QPointF& edgePoint, bool horizontalMode, double maxDistance);

    // The corner pairs in the order found, the corner met first first.
    QList<QPair<QPointF, QPointF>> pairs;
    QVector<ovNode> corners;
    // Node identities already paired: a corner is paired once.
    QSet<unsigned long long> used;
    // How far a corner may lie off an edge line.
    double tolerance = 0.5;
    // Units per em / 1000: the search distances grow with the em.
    double scale = 1;

private:
    bool isUsed(const ovNode& n) const { return used.contains(n.identity()); }
    void use(const ovNode& c, const ovNode& d);
};
