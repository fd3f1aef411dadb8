// A Mac bitmap strike (NFNT or FONT resource): every glyph of one size side by side in one 1-bit
// image, with the column where each starts and its offset and advance.
#pragma once

#include "tessaron/core/BBox.h"
#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Rendered.h"
#include "tessaron/mac/Resource.h"

#include <cstdint>
#include <vector>

namespace mac {

struct FontRec {
    uint16_t fontType = 0x9000;
    uint16_t firstChar = 0;
    uint16_t lastChar = 255;
    uint16_t widMax = 0;
    int16_t kernMax = 0;
    int16_t nDescent = 0; // the high word of the table offset when not negative
    int16_t fRectWidth = 0;
    int16_t fRectHeight = 0; // rows of the strike image
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t leading = 0;
    int16_t rowWords = 0;

    void init() { *this = FontRec(); }
};

class Nfnt : public Resource {
public:
    uint16_t ppm = 0; // pixel size, known to the family that names the strike
    FontRec rec;
    ts::Bitmap image;
    // For each code from the first to one past the last, then the end: a starting column.
    std::vector<uint16_t> locations;
    // High byte: offset from the maximum kern; low byte: advance; 0xFFFF: no glyph.
    std::vector<uint16_t> offsetWidths;

    explicit Nfnt(ResourceFork* owner);

    void init() override;
    // False for a strike deeper than one bit, and for one whose tables lie outside its data.
    bool load(std::istream* in) override;
    bool save(std::ostream* out) override;
    void dump(std::ostream& out) override;

    bool hasBitmap(unsigned short c) const;
    bool getBBox(unsigned short c, ts::BBox& box, int& advance) const;
    bool getBitmap(unsigned short c, ts::Rendered& out) const;

private:
    int entries() const { return int(rec.lastChar) - int(rec.firstChar) + 3; }
};

} // namespace mac
