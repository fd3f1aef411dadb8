// Glyph lookup by glyph-name identifier.
#include "tessaron/sfnt/GlyphLookup.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphNamesEngine.h"

namespace ot {

// Resolves the identifier to a name through the shared otl::_names registry, then searches the
// font by that name; an empty name gives null.
ts::Glyph* getGlyph(ts::Font& font, unsigned id)
{
    std::string const name = otl::_names.name(id);
    if (name.empty()) return nullptr;
    return font.findName(name, false, false);
}

ts::Glyph const* getGlyphConst(ts::Font& font, unsigned id)
{
    return getGlyph(font, id);
}

} // namespace ot
