// Vertical metrics that the SVG font, picture font and UFO readers collect before they reach a style.
#pragma once

#include <map>

namespace ts {
class Style;
}

namespace xml {

class FontStyleMetrics {
public:
    // Keys of `values`: the fields of the style's metrics record they are stored in.
    enum Key {
        kAscender = 0, kDescender, kLineGap, kSafeTop, kSafeBottom, kCapsHeight, kXHeight, kWidth,
        kWeight, kItalicAngle, kUnderlinePosition, kUnderlineThickness
    };

    double upm = 1000;
    std::map<int, double> values;

    // Resets the style's metrics to the defaults for `upm` (keeping its curve tension), then
    // stores the collected values; unknown keys are skipped.
    void saveMetrics(ts::Style* style) const;
};

} // namespace xml
