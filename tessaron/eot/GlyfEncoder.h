// Writes the glyphs of a TrueType outline table as the three streams of the Compact Table Format:
// glyph records, lifted push values and the rest of the glyph programs.
#pragma once

#include "tessaron/sfnt/FontFile.h"

#include <cstdint>
#include <vector>

namespace ts {
class Glyph;
class TrueTypeData;
} // namespace ts

namespace ot {
class tGlyf;
} // namespace ot

namespace eot {

class GlyfEncoder {
public:
    GlyfEncoder(ot::FontFile::Progress progress, bool splitPush) : progress_(progress), splitPush_(splitPush) {}

    // ot::Exception 34 when the progress callback asks to stop; eot::Exception 5 for a glyph that
    // cannot be coded.
    void encode(ot::tGlyf& glyf);
    void writeGlyph(ts::Glyph const* glyph);
    void writeSimpleGlyph(ts::TrueTypeData const& tt);
    void writeCompositeGlyph(ts::Glyph const& glyph);
    void writeInstructions(std::vector<char> const& program);
    void splitPush(std::vector<char> const& program);

    std::vector<char> const& getGlyfBytes() const { return glyf_; }
    std::vector<char> const& getPushBytes() const { return push_; }
    std::vector<char> const& getCodeBytes() const { return code_; }

private:
    bool instructionsOut() const;

    ot::FontFile::Progress progress_;
    bool splitPush_;
    std::vector<char> glyf_;
    std::vector<char> push_;
    std::vector<char> code_;
    ot::tGlyf* table_ = nullptr;
};

} // namespace eot
