// Key glyph of a metrics class.
#include "tessaron/core/KerningValues.h"

#include "tessaron/core/GlyphNamesEngine.h"

namespace ts {

std::string MetricsClass::keyGlyphName() const
{
    std::string result;
    for (unsigned id : glyphs) {
        const std::string n = otl::_names.name(id);
        if (result.empty() || n.size() < result.size())
            result = n;
    }
    return result;
}

} // namespace ts
