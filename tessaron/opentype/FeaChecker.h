// Questions about the compiled lookups of one layout: the glyphs they use, which of those the
// font lacks or feature code cannot spell, which rules contradict each other, and the one
// definition of a glyph or class name that feature code can hold.
#pragma once

#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/opentype/LayoutErrors.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace otl {

class FeaBinData;
class GlyphOrder;
using FeaClasses = ts::FeaClasses;
using RuleErrorsMap = std::map<std::pair<int32_t, int32_t>, std::map<int32_t, ProblemsMap>>;

class FeaChecker {
public:
    explicit FeaChecker(const FeaBinData* data = nullptr) : data(data) {}

    // GSUB lookups by ascending number, then GPOS.
    void getUsedGlyphIDs(GlyphIDsSet& used) const;
    std::vector<std::string> getUsedGlyphNames(const GlyphIDsSet* used = nullptr) const;
    void getAbsentGlyphNames(const GlyphOrder& order, std::vector<std::string>& out,
                             const GlyphIDsSet* used = nullptr) const;
    void getWrongFeaGlyphNames(std::vector<std::string>& out, const GlyphIDsSet* used = nullptr) const;
    // Keyed by (table type, lookup number), then the subtable's position; only subtables with findings.
    void checkRulesConsistency(RuleErrorsMap& out) const;
    // (table type, lookup number) of every lookup using the glyph.
    std::set<std::pair<int32_t, int32_t>> usedInLookups(const std::string& glyphName) const;

    // Empties `errors` and fills it; true when nothing was found.
    bool checkBinConsistency(LayoutErrors& errors) const;
    // Lookups copied from another font's layout lose the glyphs this font lacks.
    static void repairAbsentGlyphs(FeaBinData* data);

    // 1 to 255 characters, no digit first, a full stop first only in ".notdef", only ASCII letters,
    // digits, "-", "." and "_".
    static bool isFeaSyntaxCorrectGlyphName(const std::string& name);
    // "@" and a valid glyph name.
    static bool isFeaSyntaxCorrectGroupName(const std::string& name);
    static void getAbsentGlyphs(const GlyphIDsSet& used, const GlyphOrder& order, GlyphIDsSet& absent);
    static void getWrongFeaGlyphNames(const GlyphIDsSet& glyphs, GlyphIDsSet& wrong);
    // Glyphs feature code cannot name leave every class (a bad glyph found in one class leaves all
    // of them); with `report`, one line per class on LayoutFea::stdoutput.
    static void deleteWrongFeaGlyphNames(FeaClasses& classes, bool report, std::string prefix);

private:
    const FeaBinData* data;
};

} // namespace otl
