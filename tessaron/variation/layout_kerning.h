// The kerning of a font: pairs between glyphs and groups, their groups and the flat glyph-to-glyph map.
#pragma once

namespace ts {

class Transfer;

// Held by value in every font and per master; the kerning model fills in pairs, groups and exceptions.
class Kerning {
public:
    // One pair event per glyph-to-glyph pair; a kerning without pairs sends nothing.
    void send(Transfer&) const {}
};

} // namespace ts
