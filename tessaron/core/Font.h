// The font of a package: glyph list with lookup maps, groups, hinting record, raw tables and layout.
#pragma once

#include "tessaron/core/FontHinting.h"

#include <string>
#include <vector>

namespace ts {

struct nameValue {
    const char* name;
    int value;
};

// Position of the first word of the table found in `text`, rows searched from the last; -1 when none.
long knownName(const nameValue* table, unsigned count, const std::string& text, unsigned long& length, int& value);

class Font {
public:
    using Hinting = FontHinting;

    // Known style words and name keys.
    static long knownOther(const std::string& text, unsigned long& length, int& value);
    static long knownSlope(const std::string& text, unsigned long& length, int& value);
    static long knownWidth(const std::string& text, unsigned long& length, int& value);
    static long knownWeight(const std::string& text, unsigned long& length, int& value);
    static std::string widthName(unsigned int widthClass, bool monospaced);
    static std::string weightName(unsigned int weightClass);
    static std::string uniName(unsigned int code, bool readable);
    static int nameID(const std::string& key);
    static std::string nameKey(unsigned int id);
    static const std::vector<std::string>* find_suffix_alternatives(const std::string& suffix);
};

} // namespace ts
