/*
 * Gives the feature generators their glyph-id lists, glyph order, console and group-name tests.
 * import_ts_glyphsorder fills a list and a map from the font; strictCopy can then filter other
 * lists by that map, and sortByOrder can arrange them after that list. Each operation that
 * rebuilds a list gathers its input in a container of its own before it clears or assigns ids, so
 * a list may also be its own source.
 */
#include "tessaron/opentype/MakeFeatureData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

const ts::Options::ZEMBmakeKernFeature ZEMB_defaultOptions;

namespace mkf {

const std::string KERN_isKernClass = "@KERN_";

void namesMap::append(const namesList& list)
{
    for (uint32_t id : list.ids)
        (*this)[id] = -1;
}

void namesList::strictCopy(const namesList& source, const namesMap& map)
{
    firstSide = source.firstSide;
    secondSide = source.secondSide;
    // The set both sorts and removes duplicates: ids 7, 3, 7 become 3, 7 before the map test.
    const std::set<uint32_t> unique(source.ids.begin(), source.ids.end());
    ids.clear();
    for (uint32_t id : unique)
        if (map.count(id))
            ids.push_back(id);
}

void namesList::sortByOrder(const namesList& reference)
{
    std::map<uint32_t, int32_t> position;
    int32_t i = 0;
    for (uint32_t id : reference.ids)
        position.emplace(id, i++);
    auto at = [&](uint32_t id) {
        const auto p = position.find(id);
        return p == position.end() ? int32_t(-1) : p->second;
    };
    // Positions are looked up once per id, not in every comparison. With reference 5, 9 the ids 9,
    // 4, 5 get keys 1, -1, 0 and come out as 4, 5, 9.
    std::vector<std::pair<int32_t, uint32_t>> keyed;
    keyed.reserve(ids.size());
    for (uint32_t id : ids)
        keyed.emplace_back(at(id), id);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ids.clear();
    for (const auto& k : keyed)
        ids.push_back(k.second);
}

void namesList::merge(const namesList& a, const namesList& b)
{
    std::set<uint32_t> all(a.ids.begin(), a.ids.end());
    all.insert(b.ids.begin(), b.ids.end());
    ids.assign(all.begin(), all.end());
}

void MakeFeatureData::consoleMsg(const std::string& text, bool force) const
{
    // Text shorter than a prefix compares unequal, so a short or empty line goes to the log unless
    // forced.
    const bool error = force || text.compare(0, 5, "ERROR") == 0 || text.compare(0, 7, "WARNING") == 0;
    std::ostringstream& target = error ? errorStream : logStream;
    target << text << '\n';
    target.flush();
}

void import_ts_glyphsorder(const ts::Font* font, namesList& list, namesMap& map)
{
    if (!font)
        return;
    int32_t position = 0;
    for (const ts::Glyph* g : font->glyphs) {
        if (g) {
            const uint32_t id = otl::_names.id(g->name);
            if (map.emplace(id, position).second)
                list.ids.push_back(id);
        }
        // Null glyphs are counted too, which keeps a position equal to the index in font->glyphs:
        // A, null, B gives 0 and 2.
        ++position;
    }
}

namespace {

bool oneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

bool KERN_isRTL(const std::string& name) { return oneOf(name, {"KERN_RTL", "GLYPHS_RTL", "RTL_GLYPHS"}); }

bool KERN_isRTLall(const std::string& name)
{
    return oneOf(name, {"KERN_RTL_ALL", "GLYPHS_RTL_ALL", "RTL_GLYPHS_ALL"});
}

bool KERN_isPunctuation(const std::string& name)
{
    return oneOf(name, {"KERN_NEUTRAL", "KERN_PUNCT", "KERN_PUNCTUATION", "GLYPHS_NEUTRAL", "GLYPHS_PUNCT",
                        "GLYPHS_PUNCTUATION"});
}

} // namespace mkf
