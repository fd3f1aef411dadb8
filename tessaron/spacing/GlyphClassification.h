// What a glyph is for spacing and kerning, by its Unicode values with its name as the fallback,
// and the neighbours the kerning and metrics panels show it among. Every function accepts a
// null glyph.
#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace ts {

class Glyph;
class Package;

// The first Unicode value (0xFFFFFFFF for a null glyph); `list` receives every value in order.
uint32_t glyphUnicode(const Glyph* glyph, bool stripSuffix, std::list<uint32_t>* list = nullptr);
bool isSmallcaps(const Glyph* glyph, std::string* suffix = nullptr, bool* baseIsLowercase = nullptr);
// Plain characters, or glyph names in slash notation for small capitals.
std::string context(const Glyph* glyph, bool threeGlyphs, const Package* package = nullptr);
bool isPunctuation(const Glyph* glyph);
bool isFigure(const Glyph* glyph);
bool isLowercase(const Glyph* glyph);
bool isUppercase(const Glyph* glyph);
// A letter with an ascender.
bool isTall(const Glyph* glyph);

} // namespace ts
