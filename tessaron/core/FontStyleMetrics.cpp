// Vertical metrics that the SVG font, picture font and UFO readers collect before they reach a style.
#include "tessaron/core/FontStyleMetrics.h"

#include "tessaron/core/Style.h"

namespace xml {

// Resets a style's metrics for the collected upm, then overlays the collected values; a null style
// is ignored.
void FontStyleMetrics::saveMetrics(ts::Style* style) const
{
    if (!style)
        return;
    ts::Style::Metrics& m = style->metrics;
    // The tension is saved first because init resets the record, and it is put back afterwards.
    double tension = m.curveTension;
    m.init(upm);
    m.curveTension = tension;
    // This must follow init, which would otherwise overwrite the values. If just kAscender was
    // collected, the other fields keep their defaults for upm.
    for (const auto& entry : values) {
        switch (entry.first) {
        case kAscender: m.ascender = entry.second; break;
        case kDescender: m.descender = entry.second; break;
        case kLineGap: m.lineGap = entry.second; break;
        case kSafeTop: m.safeTop = entry.second; break;
        case kSafeBottom: m.safeBottom = entry.second; break;
        case kCapsHeight: m.capsHeight = entry.second; break;
        case kXHeight: m.xHeight = entry.second; break;
        case kWidth: m.width = entry.second; break;
        case kWeight: m.weight = entry.second; break;
        case kItalicAngle: m.italicAngle = entry.second; break;
        case kUnderlinePosition: m.underlinePosition = entry.second; break;
        case kUnderlineThickness: m.underlineThickness = entry.second; break;
        default: break;
        }
    }
}

} // namespace xml
