// Lookups of the Lumivera intermediate model.
#include "tessaron/lmv/LmvFont.h"

#include "tessaron/support/Strings.h"

namespace lmv {

// Looks up glyphs by exact name and pictures by id regardless of letter case; the first match
// wins, and a miss gives -1.
int LmvFont::findGlyph(std::string const& name) const
{
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].name == name) return int(i);
    return -1;
}

int LmvFont::findPicture(std::string const& id) const
{
    for (size_t i = 0; i < pictures.size(); ++i)
        if (ts::iequals(pictures[i]->id, id)) return int(i);
    return -1;
}

} // namespace lmv
