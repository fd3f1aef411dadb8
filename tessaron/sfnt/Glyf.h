// The TrueType outline table: glyph records to and from glyphs with TrueType data and components.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ts {
class Glyph;
class TrueTypeData;
struct Matrix;
struct Rect;
} // namespace ts

namespace ot {

class ByteReader;
class tHmtx;
class tLoca;
class tMaxp;
class tPost;

class tGlyf : public Table {
public:
    // One reference per glyph, owned; a slot may be null.
    std::vector<ts::Glyph*> glyphs;
    tMaxp* maxp = nullptr;
    tLoca* loca = nullptr;
    tHmtx* hmtx = nullptr;
    tPost* post = nullptr;
    std::unordered_map<std::string, int> nameMap; // filled by recalc

    // Nesting of composites beyond this is refused: a hostile font could otherwise recurse through
    // every glyph of the font.
    static int const kMaxComponentDepth = 64;

    tGlyf();
    ~tGlyf() override;

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;

    ts::Glyph* getGlyph(unsigned index, Stream* in, bool keepOrigin);
    void getSimpleGlyph(int contourCount, ts::Glyph* g, ByteReader& r, bool keepOrigin);
    void getCompositeGlyph(ts::Glyph* g, ByteReader& r, Stream* in, bool keepOrigin);
    void putSimpleGlyph(ts::Glyph* g, Stream* out);
    void putCompositeGlyph(ts::Glyph* g, Stream* out);
    void componentsData(ts::Glyph* g, uint16_t& points, uint16_t& contours, uint16_t& depth, ts::Rect& box,
                        ts::Matrix const& m);
    uint16_t makeFlags(int const& remaining, ts::TrueTypeData const* data, ts::Matrix const& m) const;
    int getComponentIndex(std::string const& name) const;

    // Drops the table's references to its glyphs.
    void clearGlyphs();

private:
    bool binaryHinting() const;
    void componentsWalk(ts::Glyph* g, uint16_t& points, uint16_t& contours, uint16_t& depth, ts::Rect& box,
                        ts::Matrix const& m, int level);

    std::vector<uint8_t> reading_; // glyph indexes whose record is being read: breaks cycles
    int readDepth_ = 0;
};

} // namespace ot
