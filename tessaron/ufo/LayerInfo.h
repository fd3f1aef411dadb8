// What a glyph folder's layerinfo.plist says about the layer it holds.
#pragma once

#include <string>

#include "tessaron/geometry/Matrix.h"

namespace ufo {

struct LayerInfo {
    std::string name;
    ts::Matrix transformation;
    double opacity = 1.0;
    bool visible = true;
    bool locked = false;
    bool service = false;
    bool wireframe = false;
};

} // namespace ufo
