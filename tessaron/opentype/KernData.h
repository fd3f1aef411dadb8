// The class-based kern feature generator: the kerning's groups become classes, its pairs are sorted
// by what stands on each side, pairs that cannot stay class pairs are expanded into glyph pairs,
// and each lookup is cut into subtables that stay under size limits before it is written as
// feature code.
#pragma once

#include "tessaron/opentype/MakeFeatureData.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/opentype/GlyphGroups.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ts {
class Font;
class Kerning;
struct KerningIDPair;
} // namespace ts

namespace mkf {

struct kerningItem {
    uint32_t first = 0;
    uint32_t second = 0;
    int32_t value = 0;

    bool operator<(const kerningItem& o) const
    {
        if (first != o.first)
            return first < o.first;
        if (second != o.second)
            return second < o.second;
        return value < o.value;
    }
    bool operator==(const kerningItem& o) const
    {
        return first == o.first && second == o.second && value == o.value;
    }
};

using kernSubtable = std::list<kerningItem>;
using kernSubtables = std::vector<kernSubtable>;
// Lookup name to (glyph-pair subtables, class-pair subtables).
using kernLookups = std::map<std::string, std::pair<kernSubtables, kernSubtables>>;
using kernClass = std::pair<uint32_t, namesList>;
using kernClassList = std::list<kernClass>;
using glyphPairValues = std::map<std::pair<uint32_t, uint32_t>, int32_t>;

// Appends a copy unless a class of the same id with the same ids in the same order is there.
void list_add_if_missing(kernClassList& list, const kernClass& item);
// Ids of every item that are keys of the map become the mapped ids.
void replaceIds(kernSubtables& subtables, const std::map<uint32_t, uint32_t>& map);
// Every occurrence, never searching inside a replacement; an empty search text replaces nothing.
bool replace(std::string& text, const std::string& search, const std::string& replacement);
// Pieces between delimiters; no empty last piece after a final delimiter.
std::list<std::string> str_split_local(const std::string& text, char delimiter);

// Where the option record keeps the generator's switches and limits.
enum kernFlag { useGroupSides = 0, flattenClassPairs = 1, skipRtlReorganizing = 3, dropSingleGlyphClasses = 5 };
enum kernLimit { pairSubtableLimit = 0, classSubtableLimit = 1, offsetSizeLimit = 2 };

// A kerning value as the generator keeps it: truncated toward zero, held inside 32 bits.
int32_t kernValue(double value);

class kernData : public MakeFeatureData {
public:
    struct counterType {
        int32_t firstTotal = 0;
        int32_t secondTotal = 0;
    };

    const ts::Options::ZEMBmakeKernFeature* options;
    namesList glyphOrder;
    namesMap glyphOrderMap;
    std::map<uint32_t, namesList> kernClasses;
    std::map<uint32_t, namesList> feaClasses;
    glyphPairValues pairs;
    std::map<uint32_t, uint32_t> sourceClassIds;

    // A null kerning is the one of the font's layout; null options are the defaults.
    kernData(const ts::Font* font, const ts::Kerning* kerning, const ts::Options::ZEMBmakeKernFeature* options);

    void import_ts_data_classes(const ts::Font* font, const ts::Kerning* kerning);
    void import_ts_data_kerning_pairs(const ts::Kerning* kerning, const std::set<std::string>& removedClasses);
    static void sortKerningByGlyphorder(std::list<kerningItem>& items, const namesMap& map);

    // Fills the lookups and the classes the class pairs use; decides whether the lookups need the
    // extension type. A null kerning is the one the generator was made for.
    bool import(const ts::Kerning* kerning, kernLookups& lookups, kernClassList& classes, bool& useExtension,
                bool rightToLeft);

    void splitKerningForPPF1(kernSubtables& subtables, counterType& counter, const std::list<kerningItem>& pairs,
                             const namesList& order, bool leftToRight, int32_t limit, bool fullSize) const;
    void splitKerningForPPF2(kernSubtables& subtables, counterType& counter, const std::list<kerningItem>& pairs,
                             const kernClassList& firstClasses, const kernClassList& secondClasses, bool leftToRight,
                             int32_t limit, bool fullSize) const;

    static bool anySubtablesThere(const kernLookups& lookups);
    void assignSmartClassNames(kernLookups& lookups, kernClassList& classes) const;
    // The kern code; the special classes of `feaClasses` become the classes written here.
    std::string generateAFDKOKernFeature(ts::FeaClasses& feaClasses, const kernLookups& lookups,
                                         const kernClassList& classes, bool useExtension, bool writeOpening,
                                         bool writeClosing, bool forceRightToLeft) const;
    void addAFDKOFeatureToVMRFont(void* package, const std::string&, const std::string&,
                                  const std::list<std::string>&, const std::list<std::string>&, bool) const;

    // For checking a run: lookups expanded back to glyph pairs, and two pair lists compared.
    static void dumpKernSubtables(const kernSubtables& subtables, const std::map<uint32_t, namesList>& classes,
                                  glyphPairValues& glyphPairs);
    static uint32_t dumpLookups(const kernLookups& lookups, const kernClassList& classes,
                                std::vector<ts::KerningIDPair>& out);
    static bool comparePairs(std::vector<ts::KerningIDPair>& newPairs, std::vector<ts::KerningIDPair>& oldPairs,
                             std::ostringstream* report);

private:
    const ts::Kerning* kerning_;
};

// One "pos" line of a pair, without line end.
std::string writePair(const kerningItem& item, bool rightToLeft, const std::set<uint32_t>& classIds);

} // namespace mkf
