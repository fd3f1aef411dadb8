// How a layer shows and behaves in the editor: the record a font gives its instance layers.
#pragma once

#include <QColor>

struct ovLayerAttributes {
    bool visible = true;
    bool service = true;
    bool wireframe = false;
    bool locked = false;
    bool active = false;
    QColor color = Qt::red;

    bool operator==(const ovLayerAttributes& o) const
    {
        return visible == o.visible && service == o.service && wireframe == o.wireframe && locked == o.locked &&
               active == o.active && color == o.color;
    }
    bool operator!=(const ovLayerAttributes& o) const { return !(*this == o); }
};
