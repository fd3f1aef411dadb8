// Feature variations of a variable font's GSUB as glyph tags: each substitute glyph gets one tag
// per set of design-space conditions under which it replaces its source glyph.
#pragma once

#include "tessaron/opentype/FeaBinData.h"

#include <list>
#include <vector>

namespace ts {
class Font;
}

namespace otl {

// The smaller axis index first, then the smaller minimum.
bool operator<(const ConditionSet& a, const ConditionSet& b);

} // namespace otl

namespace ot {

class tFvar;

using ConditionList = std::vector<otl::ConditionSet>;

// The condition lists of one substitution, one per record it occurs in.
class ConditionCollection {
public:
    std::list<ConditionList> lists;

    // Single-condition lists on one axis whose ranges overlap or touch become one list; longer
    // lists stay as they are, each put in condition order.
    void compress();
};

// Fewer conditions first; lists of one length by their first differing axis index, then minimum.
bool compare_condition_sets(const ConditionList& a, const ConditionList& b);

// Writes the tags into the substitute glyphs of the font; false, with nothing done, when an
// argument is missing. Records with a condition on an axis the font does not have give no tag.
bool loadFeatureVariations(ts::Font* font, tFvar* fvar, std::vector<otl::FeatureVariationsRecord>* data);

} // namespace ot
