// The lookup tables of the Apple layout tables: glyph index to a 16-bit value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace aat {

// Fills values[glyph] for every glyph the lookup table at `at` in `data` covers; reads outside `data`
// and glyphs outside `values` are left alone. Zero values of formats 0 and 8 are skipped.
void fillLookup(const std::vector<unsigned char>& data, size_t at, std::vector<uint32_t>& values);

} // namespace aat
