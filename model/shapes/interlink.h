// One link of an interpolation builder, attached to a node: where the link point lies.
#pragma once

#include <QPointF>

struct InterLink {
    // 0: the base point moved by delta; 1: delta itself; any other value: the base point.
    int mode = 0;
    QPointF delta;

    QPointF p1(const QPointF& base) const { return mode == 0 ? base + delta : mode == 1 ? delta : base; }
    bool operator==(const InterLink& o) const { return mode == o.mode && delta == o.delta; }
};
