// Kerning between its group form and the forms other data needs: the key-glyph form of the legacy
// binary format, the kern feature code, and comparison by effect on glyph pairs.
#pragma once

#include <list>
#include <set>
#include <string>
#include <utility>

namespace ts {
class Font;
class Kerning;
class KerningGroups;
} // namespace ts

namespace otl {

class LayoutFea;

class KerningConvertor {
public:
    // Every group gets a key glyph that no glyph pair of its side uses, and every pair becomes a
    // glyph pair; false when the source has no groups or a pair names a missing group.
    static bool makeYkbMainGlyphGroupsKerning(const ts::Kerning& source, ts::Kerning& result, ts::Font* font);
    // Group sides become the group's key glyph, or all its members when it has none; the source's
    // own glyph pairs keep their values. False at the first pair whose group is missing.
    static bool replaceYkbGroupsByMainGlyphs(const ts::Kerning& source, const ts::KerningGroups& groups,
                                             ts::Kerning& result);
    static bool loadKerningFromKernFeature(const LayoutFea& fea, ts::Kerning& kerning);
    // Equal by effect: the same glyph pairs with the same values.
    static bool isKerningsEqual(const ts::Kerning& a, const ts::Kerning& b);
};

// Orders glyph sets by decreasing size.
bool moreGlyphs(const std::set<unsigned>& a, const std::set<unsigned>& b);
std::list<std::pair<std::string, std::string>>::const_iterator
findFirst(const std::list<std::pair<std::string, std::string>>& pairs, const std::string& name);
// Texts of the legacy format are kept as they are.
std::string convertCodePage(const std::string& text);

} // namespace otl
