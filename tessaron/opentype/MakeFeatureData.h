// What the kern and mark feature generators share: the console, glyph-id lists with side flags,
// the glyph order, the class-name predicates and the default option record.
#pragma once

#include "tessaron/core/Options.h"

#include <cstdint>
#include <list>
#include <map>
#include <sstream>
#include <string>

namespace ts {
class Font;
}

// The generators' option record when they are given none; written only at start-up.
extern const ts::Options::ZEMBmakeKernFeature ZEMB_defaultOptions;

namespace mkf {

// Generated kern class names begin with this.
extern const std::string KERN_isKernClass;

class namesMap;

struct namesList {
    bool firstSide = false;
    bool secondSide = false;
    std::list<uint32_t> ids;

    // The source's ids that are glyphs of the map, ascending, each once; the source's flags.
    void strictCopy(const namesList& source, const namesMap& map);
    // Stable sort by the first position in `reference`; ids it lacks come first.
    void sortByOrder(const namesList& reference);
    // The ascending union of both, each id once; the flags stay.
    void merge(const namesList& a, const namesList& b);
};

// Glyph id to its position in the font's glyph list.
class namesMap : public std::map<uint32_t, int32_t> {
public:
    // Every id of the list maps to -1.
    void append(const namesList& list);
};

// A generator run's console: errors and warnings apart from the progress lines.
class MakeFeatureData {
public:
    mutable std::ostringstream logStream;
    mutable std::ostringstream errorStream;

    MakeFeatureData() = default;
    MakeFeatureData(const MakeFeatureData&) = delete;
    MakeFeatureData& operator=(const MakeFeatureData&) = delete;

    // One line: to the error stream when forced or when it begins with "ERROR" or "WARNING".
    void consoleMsg(const std::string& text, bool force = false) const;
};

// The unique name id of each glyph in glyph-list order, appended to `list` and `map`; a repeated
// name keeps its first position.
void import_ts_glyphsorder(const ts::Font* font, namesList& list, namesMap& map);

// Group names (upper-cased by the caller) that mark right-to-left glyphs, all glyphs right-to-left,
// or punctuation.
bool KERN_isRTL(const std::string& name);
bool KERN_isRTLall(const std::string& name);
bool KERN_isPunctuation(const std::string& name);

} // namespace mkf
