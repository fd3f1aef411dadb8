#include "tessaron/sfnt/Kern.h"

#include <algorithm>
#include <cmath>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/GlyphNamesEngine.h"

namespace ot {

bool comparePairsByValue(const ts::KerningIDPair& a, const ts::KerningIDPair& b)
{
    return std::fabs(a.value) > std::fabs(b.value);
}

bool comparePairsByValueWithScriptInfo::operator()(const ts::KerningIDPair& a, const ts::KerningIDPair& b) const
{
    auto weight = [this](const ts::KerningIDPair& p) {
        const bool characters = optimizer.glyphInfo.count(p.left) && optimizer.glyphInfo.count(p.right);
        return characters ? std::fabs(p.value) : 0.0;
    };
    return weight(a) > weight(b);
}

void KerningOptimizer::getOneGlyphInfo(unsigned id)
{
    if (!font)
        return;
    std::string name = otl::_names.name(id);
    while (!name.empty()) {
        const ts::Glyph* g = font->findName(name);
        if (g && !g->unicodes.empty()) {
            glyphInfo.insert(id);
            return;
        }
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            return;
        name.erase(dot);
    }
}

void KerningOptimizer::cutTooLongTable(std::vector<ts::KerningIDPair>& pairs, int maximum)
{
    if (!font)
        return;
    for (const ts::KerningIDPair& p : pairs) {
        if (!glyphInfo.count(p.left))
            getOneGlyphInfo(p.left);
        if (!glyphInfo.count(p.right))
            getOneGlyphInfo(p.right);
    }
    std::sort(pairs.begin(), pairs.end(), comparePairsByValueWithScriptInfo{*this});
    if (maximum >= 0 && pairs.size() > size_t(maximum))
        pairs.resize(size_t(maximum));
}

void tKern::cutTooLongTable(std::vector<ts::KerningIDPair>& pairs, int maximum, ts::Font* font, bool useScriptInfo)
{
    if (maximum < 0 || pairs.size() < size_t(maximum))
        return;
    if (font && useScriptInfo) {
        KerningOptimizer optimizer(font);
        optimizer.cutTooLongTable(pairs, maximum);
        return;
    }
    std::sort(pairs.begin(), pairs.end(), comparePairsByValue);
    pairs.resize(size_t(maximum));
}

} // namespace ot
