// The lookup tables of the Apple layout tables: glyph index to a 16-bit value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace aat {

// Calls `take(glyph, value)` for every entry of the lookup table at `at` in `data` whose glyph is
// below `glyphs` (format 0 covers exactly those). Zero values of formats 0 and 8 are skipped, segment
// and pair lists are taken as counted, and nothing outside `data` is read.
void forEachLookupValue(const std::vector<unsigned char>& data, size_t at, uint32_t glyphs,
                        const std::function<void(uint32_t glyph, uint16_t value)>& take);

// Fills values[glyph] for every glyph the lookup table at `at` in `data` covers; reads outside `data`
// and glyphs outside `values` are left alone. Zero values of formats 0 and 8 are skipped.
void fillLookup(const std::vector<unsigned char>& data, size_t at, std::vector<uint32_t>& values);

} // namespace aat
