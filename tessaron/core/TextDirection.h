// Glyph names to code points with decomposition, and the writing direction of code points and names.
#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace ts {

enum TextDirection { tdNone = 0, tdLeftToRight = 1, tdRightToLeft = 2 };

// The first code point a glyph name stands for; with `decompose`, suffixed, ligature and "small" names too.
uint32_t name2unicode(const std::string& name, bool decompose, std::list<uint32_t>* codes = nullptr);
TextDirection get_direction(uint32_t code);
TextDirection get_direction_name(const std::string& name);

} // namespace ts
