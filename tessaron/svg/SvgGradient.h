// Paint servers of the SVG reader: gradients with their stops, and patterns with their content.
#pragma once

#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"

#include <list>
#include <string>
#include <vector>

namespace svg {

struct SvgGradient {
    enum Type { Linear = 1, Radial = 2 };

    Type type = Linear;
    int spread = 0; // 0 pad, 1 reflect, 2 repeat
    double x1 = 0, y1 = 0; // linear: start; radial: focal point
    double x2 = 0, y2 = 0; // linear: end; radial: centre
    double fr = 0;
    double r = 0;
    ts::Matrix matrix;
    bool hasTransform = false;
    std::vector<double> offsets;
    std::vector<ts::Color> colors;
    bool userSpaceUnits = false;
    std::string href;

    // The mean colour of the stops, each span between neighbours weighted by its length.
    ts::Color center() const;
};

struct SvgPattern {
    double width = 10;
    double height = 10;
    std::string units;
    std::list<ts::Shape> shapes;
};

} // namespace svg
