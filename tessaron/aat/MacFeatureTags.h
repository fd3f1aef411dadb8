// Apple feature types and settings against OpenType feature tags.
#pragma once

#include <cstdint>
#include <vector>

struct MacFeatureTagRow {
    uint16_t type;
    uint16_t setting;
    uint32_t tag;       // four characters, the first in the high byte
    uint32_t numbering; // bit 0: the last two characters are a number given on use; bits 24-31: its counter
};

// The rows in search order (the first match wins), closed by a row whose tag is 0.
const std::vector<MacFeatureTagRow>& macfeat_otftag();

// The tag of the first row for the type and setting, 0 when none.
uint32_t MacFeatureToOTTag(uint16_t type, uint16_t setting);
// That row's number counting from 0, -1 when none.
int MacFeatureToOTTagIndex(uint16_t type, uint16_t setting);
// The type and setting of the first row with the tag: 1; otherwise both 0 and 0.
int OTTagToMacFeature(uint32_t tag, uint16_t& type, uint16_t& setting);
