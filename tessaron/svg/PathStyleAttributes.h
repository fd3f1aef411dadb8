// One style of the SVG reader's cascade: paints, transform, opacity, box, clip and display.
#pragma once

#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Matrix.h"

#include <string>

namespace svg {

struct PathStyleAttributes {
    bool strokeSet = false;
    ts::Brush stroke;
    bool fillSet = false;
    ts::Brush fill = defaultFill();
    bool transformSet = false;
    ts::Matrix transform;
    bool opacitySet = false;
    double opacity = 1.0;
    bool sizeSet = false;
    double width = 0;
    double height = 0;
    bool positionSet = false;
    double x = 0;
    double y = 0;
    bool clipSet = false;
    std::string clipPath;
    bool displaySet = false;
    bool hidden = false;
    int glyphIndex = -1;

    // The defaults again, except for the clip path and the display, which a group hands down.
    void init();

    static ts::Brush defaultFill()
    {
        ts::Brush b(ts::Brush::Solid);
        b.solid = ts::Color(0, 0, 0, 1);
        return b;
    }
};

} // namespace svg
