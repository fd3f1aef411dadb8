// Texts of the layout rule problems.
#include "tessaron/opentype/LayoutErrors.h"

namespace otl {

std::string LayoutErrors::getErrorDescription(const ErrorCode& code)
{
    switch (code) {
    case OnlyGlyphInLigatureSequence: return "The only glyph in ligature sequence";
    case OnlyGlyphInMultipleSequence: return "The only glyph in multiple sequence";
    case DuplicateSingleSubstitutionSource: return "Duplicate single substitution source glyph";
    case DuplicateLigatureSubstitutionSource: return "Duplicate ligature substitution source sequence";
    case DuplicateMultipleSubstitutionSource: return "Duplicate multiple substitution source glyph";
    case DuplicateAlternateSubstitutionSource: return "Duplicate alternate substitution source glyph";
    case NotAllMarkClassesDefined: return "Not all mark classes are defined";
    }
    return std::string();
}

std::string LayoutErrors::getErrorDescription(const std::set<ErrorCode>& codes)
{
    std::string out;
    for (ErrorCode c : codes) {
        const std::string d = getErrorDescription(c);
        if (!out.empty())
            out += ", ";
        out += d;
    }
    return out;
}

void LayoutErrors::clear()
{
    absentGlyphs.clear();
    wrongGlyphNames.clear();
    ruleProblems.clear();
}

} // namespace otl
