// Turning the junctions where a glyph's stems meet into overlapping contours, one per stem.
#pragma once

class ovLayer;

class ovDecomposer {
public:
    // Splits the junctions along the stems of the directions asked for in every contour shape of
    // the layer; true when the layer changed.
    static bool disconnect(const ovLayer& layer, bool horizontal, bool vertical);
};
