// Names as VOLT text holds them: glyph and group name conversions, the group renames of the
// project writer, string escapes and what a lookup name says about its compiled form.
#pragma once

#include "tessaron/opentype/VoltModel.h"

#include <cstdint>
#include <map>
#include <string>

namespace volt {

// Process-wide options of the VOLT reader and writer; one project is read or written at a time.
struct VoltOptions {
    static bool bGroupNamesAreCaseInsensitive;
    // Filled by the project writer at the start of a text and emptied at its end.
    static std::map<std::string, std::string> groupNamesToChange;
};

// Every "..." becomes "-" (reading).
std::string getTSIVGlyphName(const std::string& name);
// Every "-" becomes "..." (writing).
std::string dumpTSIVGlyphName(const std::string& name);
// Every byte other than an ASCII letter, digit, "." or "_" becomes "_".
std::string getTSIVGroupName(const std::string& name);
// The name the writer renamed the group to, else the name.
std::string dumpTSIVGroupName(const std::string& name);
// Names of groups that differ from another only in letter case, renamed so that they stay apart.
void makeGroupNamesToChange(const VoltGroups* groups, std::map<std::string, std::string>& renames);

// A VOLT string ends at the next double quote or line end and has no escape of its own: a double
// quote, CR or LF in a name or comment is written as "\x22", "\x0d" or "\x0a", and a backslash that
// begins "\x" as "\x5c", so that every string reads back as it was written.
std::string voltQuote(const std::string& text);
std::string voltUnquote(const std::string& text);

// The pair-positioning format ("_PPF1"/"_PPF2" at the end) and subtable number ("\N") of a lookup name.
class DataFromLookupName {
public:
    uint16_t pairPosFormat = 0;
    int32_t subtableNumber = 0;

    void getData(const std::string& lookupName, std::string& baseName);
};

} // namespace volt

void replaceAll(std::string& text, const std::string& from, const std::string& to);
std::string doFeaSyntaxCorrect(const std::string& text);
