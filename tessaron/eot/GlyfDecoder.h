// Reads the Compact Table Format glyph stream of a MicroType Express font, with its push and code
// streams, straight into the glyph list of the font file's outline table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace ts {
class Glyph;
} // namespace ts

namespace ot {
class FontFile;
class tGlyf;
class tHmtx;
class tMaxp;
class tPost;
} // namespace ot

namespace eot {

struct CtfComponent {
    uint16_t glyphIndex = 0;
    int16_t arg1 = 0;
    int16_t arg2 = 0;
    uint16_t flags = 0;
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
};

class GlyfDecoder {
public:
    GlyfDecoder(std::vector<char> const& push, std::vector<char> const& code) : push_(push), code_(code) {}

    // False when a table it needs is missing or a record is unusable; ot::Exception 2 when a
    // stream ends early.
    bool decode(ot::FontFile& file, ot::tGlyf& glyf);
    bool getGlyph(ts::Glyph& glyph, std::vector<char> const& stream, size_t& pos);
    bool getSimpleGlyph(int count, ts::Glyph& glyph, std::vector<char> const& stream, size_t& pos, bool withBox);
    bool getCompositeGlyph(ts::Glyph& glyph, std::vector<char> const& stream, size_t& pos);
    bool compositesSecondPass();
    void readInstructions(std::vector<char>& out, unsigned pushCount, unsigned codeSize);

private:
    std::vector<char> const& push_;
    std::vector<char> const& code_;
    ot::tGlyf* glyf_ = nullptr;
    ot::tMaxp* maxp_ = nullptr;
    ot::tHmtx* hmtx_ = nullptr;
    ot::tPost* post_ = nullptr;
    std::map<unsigned, std::vector<CtfComponent>> composites_;
    size_t pushPos_ = 0;
    size_t codePos_ = 0;
};

} // namespace eot
