// The bounding box of a layer with the components it places, looked up among the font's glyphs.
#include "tessaron/geometry/Layer.h"

#include <cmath>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"

namespace ts {

namespace {

void _unite(Rect& result, const Rect& box)
{
    if (box.isEmpty())
        return;
    if (result.isEmpty()) {
        result = box;
        return;
    }
    result.left = std::fmin(result.left, box.left);
    result.bottom = std::fmin(result.bottom, box.bottom);
    result.right = std::fmax(result.right, box.right);
    result.top = std::fmax(result.top, box.top);
}

} // namespace

Rect Layer::boundingBox(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool includeNonSpacing) const
{
    _loopControl = 0;
    return boundingBox_process(glyphs, m, prepareExport, includeNonSpacing);
}

Rect Layer::boundingBox_process(const GlyphsR& glyphs, const Matrix& m, bool prepareExport,
                                bool includeNonSpacing) const
{
    Rect result;
    // The budget is never given back during one call: deep or cyclic component chains stop here.
    if (_loopControl++ > 10)
        return result;
    for (const Component& c : components) {
        const Glyph* g = glyphs.find(c.name);
        const TessaronData* data = g ? g->tsData() : nullptr;
        const Layer* base = data ? data->activeLayer() : nullptr;
        if (base)
            _unite(result, base->boundingBox_process(glyphs, c.matrix * m, prepareExport, includeNonSpacing));
    }
    const Matrix mm = matrix * m;
    if (!shapes.empty()) {
        bool allNonSpacing = true;
        if (!includeNonSpacing)
            for (const Shape& s : shapes)
                allNonSpacing = allNonSpacing && s.nonSpacing;
        for (const Shape& s : shapes)
            if (!s.nonSpacing || includeNonSpacing || allNonSpacing)
                _unite(result, s.boundingBox(mm, prepareExport));
    }
    return result;
}

} // namespace ts
