// Painter paths of node lists: the whole outline, or its selected and unselected segments.
#pragma once

#include "model/shapes/ovnode.h"

#include <QPainterPath>
#include <QVector>

class ovContourView {
public:
    static QPainterPath getPath(const QVector<ovNode>& nodes, bool closed);
    // A segment is selected when the nodes at both of its ends are; each path gets its segments
    // in contour order, joined where they meet.
    static void getPaths(const QVector<ovNode>& nodes, bool closed, QPainterPath* selected, QPainterPath* unselected);
};
