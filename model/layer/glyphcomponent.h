// One placed glyph of a layer generated from a recipe.
#pragma once

#include "tessaron/core/GlyphNamesEngine.h"

#include <QTransform>

#include <string>

struct GlyphComponent {
    QTransform transform;
    // The component glyph's name in the process-wide glyph-name table.
    unsigned name_id = 0;
    // Applied to the component's advance where the layer takes its width from a component.
    double width_scale = 1.0;
    // The component's anchors are carried into the generated layer.
    bool use_anchors = true;
    // Any component of a list with it set makes the layer one merged outline.
    bool merge_shapes = false;
    bool second = false;
    // Set for accents attached with "+".
    bool attached = false;

    GlyphComponent() = default;
    GlyphComponent(const std::string& name, bool flag) : name_id(otl::_names.id(name)), attached(flag) {}
};
