// A node's name and values by position, kept while contours are rebuilt and given back to the
// nodes nearest to where they stood.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>

struct NamedNodeData {
    // Layer coordinates: mapped through the shape's transformation.
    QPointF position;
    // The node's flag word; its low three bits are the node type.
    unsigned short flags = 0;
    QString name;
    // 0 when the node has no thickness.
    double thickness = 0;
    // -1 when the node has no proportion.
    double proportion = -1;
};
