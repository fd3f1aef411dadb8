// The table object of both PostScript-outline tables, "CFF " and "CFF2": a style-like record,
// the hinting records and one glyph per charstring.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessaron/core/Font.h"
#include "tessaron/core/StyleFlags.h"
#include "tessaron/core/StyleMetrics.h"
#include "tessaron/core/StyleNames.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Table.h"

namespace ts {
class Glyph;
}

namespace ts {
class AutohintGlyph;
}

namespace ot {

class CffImpl;

class tCff : public Table {
public:
    tCff();
    ~tCff() override;
    tCff(tCff const&) = delete;
    tCff& operator=(tCff const&) = delete;

    uint8_t majorVersion = 1;
    uint8_t minorVersion = 0;
    bool isCID = false;
    uint8_t offSize = 0;
    ts::StyleNames names;
    std::map<std::string, int32_t> values;
    ts::StyleFlags flags;
    ts::StyleMetrics metrics;
    ts::Font::Hinting hinting;
    std::vector<ts::Font::Hinting> masterHinting;
    std::map<uint32_t, std::string> encoding;
    // One reference per glyph, in glyph-index order.
    std::vector<ts::Glyph*> glyphs;
    // Shape drawn by a subroutine, by subroutine number (filled only by CffImpl::readSubrs).
    std::map<int32_t, ts::Shape> subrShapes;
    std::vector<int32_t> xuid;
    CffImpl* impl = nullptr;

    void init();
    void get(Stream* s) override;
    void put(Stream* s) override;
    void recalc() override;

    void setAutohint(ts::AutohintGlyph* a);
    void setAdobe(bool b);
};

}  // namespace ot
