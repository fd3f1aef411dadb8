// The charstring engine of the CFF writer: glyphs become compact operator lists in a first pass,
// Type 2 charstrings in a second.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tessaron/geometry/Rect.h"
#include "tessaron/t1/Charstring.h"
#include "tessaron/t1/Outline.h"

namespace ts {
class Glyph;
class GlyphsR;
}  // namespace ts

namespace ps {

class Engine {
public:
    Outline outline;
    std::vector<std::unique_ptr<Charstring>> charstrings;
    // Local subroutines; the engine makes none.
    std::vector<std::unique_ptr<std::vector<char>>> subroutines;
    std::vector<std::unique_ptr<std::vector<char>>> operatorLists;
    ts::Rect fontBox;

    void clear();
    void process(ts::Glyph* glyph, ts::GlyphsR const& glyphs);
    void render();
    uint16_t bias() const;
    uint32_t sizeSubroutines() const;
    uint32_t sizeCharstrings() const;
};

}  // namespace ps
