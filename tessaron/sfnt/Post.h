// The PostScript table: italic angle, underline, fixed pitch and the glyph names.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ot {

class tPost : public Table {
public:
    uint32_t version = 0x00020000;
    uint32_t italicAngle = 0; // 16.16 as stored
    int16_t underlinePosition = 0;
    int16_t underlineThickness = 0;
    bool isFixedPitch = false;
    uint32_t minMemType42 = 0;
    uint32_t maxMemType42 = 0;
    uint32_t minMemType1 = 0;
    uint32_t maxMemType1 = 0;
    std::vector<std::string> names;
    std::vector<uint16_t> glyphNameIndex; // version 2.5: the offsets, as signed values
    uint32_t nameCount = 0;
    std::vector<char> stringData;

    // The 258 standard Macintosh names, with "NULL" at 1 and "CR" at 2.
    static char const* const macname[258];

    tPost();

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;

    // The name of a glyph; code 21 for an index the table cannot name.
    std::string getName(uint16_t index) const;
    // Builds the version 2.0 name data, one name per glyph in glyph order.
    void setNames(std::vector<std::string> const& list);
};

// The part of a name before its first "#".
std::string cutDash(std::string const& name);

} // namespace ot
