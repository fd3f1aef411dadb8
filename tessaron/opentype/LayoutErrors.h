// Rule problems of layout subtables: the error codes, their texts and the checker's report.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace otl {

enum ErrorCode : int32_t {
    OnlyGlyphInLigatureSequence = 1,
    OnlyGlyphInMultipleSequence = 2,
    DuplicateSingleSubstitutionSource = 3,
    DuplicateLigatureSubstitutionSource = 4,
    DuplicateMultipleSubstitutionSource = 5,
    DuplicateAlternateSubstitutionSource = 6,
    NotAllMarkClassesDefined = 7
};

// Rule number to the codes of its problems; a rule without problems has no entry.
using ProblemsMap = std::map<int32_t, std::set<ErrorCode>>;

class LayoutErrors {
public:
    std::vector<std::string> absentGlyphs;
    std::vector<std::string> wrongGlyphNames;
    // (table type, lookup number) to subtable position to problems.
    std::map<std::pair<int32_t, int32_t>, std::map<int32_t, ProblemsMap>> ruleProblems;

    static std::string getErrorDescription(const ErrorCode& code);
    // Ascending code order, joined by ", ".
    static std::string getErrorDescription(const std::set<ErrorCode>& codes);
    void clear();
    bool empty() const { return absentGlyphs.empty() && wrongGlyphNames.empty() && ruleProblems.empty(); }
};

} // namespace otl
