// The implementation behind ot::tCff: reading of CFF and CFF2 tables, preparation and writing of CFF.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessaron/geometry/Matrix.h"
#include "tessaron/sfnt/CffIndex.h"
#include "tessaron/sfnt/ItemVariationStore.h"
#include "tessaron/t1/Engine.h"

namespace ts {
class AutohintGlyph;
}

namespace ts {
class Glyph;
class Layer;
struct FontHinting;
}  // namespace ts

namespace ot {

class FontFile;
class Stream;
class tCff;

struct CffBBox {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool empty = true;
};

class CffImpl {
public:
    CffImpl(tCff* table, FontFile* file);

    FontFile* file = nullptr;
    tCff* table = nullptr;
    ts::Matrix matrix;
    bool adobe = true;
    std::map<std::string, int32_t> stringIds;
    CffIndex strings;
    CffBBox bbox;
    ts::AutohintGlyph* autohinter = nullptr;
    // Stem hints go into the charstrings.
    bool hints = true;
    double defaultWidthX = 0;
    double nominalWidthX = 0;
    int32_t maxStack = 514;
    bool isCFF2 = false;
    bool hasVariations = false;
    std::vector<uint16_t> sids;
    ItemVariationStore vstore;

    // Companion tables of a CFF2 table, owned by the font file.
    class tHmtx* hmtx = nullptr;
    class tHvar* hvar = nullptr;
    class tPost* post = nullptr;
    // The axes record of fvar defines and names the masters; STAT, when the font has one, lends
    // its axis value names. Both null when fvar cannot be read: masters are then named by position.
    class tFvar* fvar = nullptr;
    class tStat* stat = nullptr;
    int fvarAxisCount = 0;
    // Design position of every master (master 0 the default) and its name.
    std::vector<std::vector<double>> masterPositions;
    std::vector<std::string> masterNames;

    void get(Stream* s);
    std::string getString(unsigned sid) const;
    void put(Stream* s);
    void recalc();
    // The compiler path: the glyphs as a Type 1 program compiled by CffBuilder and written to
    // `out`; false when either step gave nothing, and the own writer follows.
    bool putThroughCompiler(Stream* out, class tHead* head);
    // The builder's flags for a font of these statistics: subroutines only when asked for and the
    // font is neither too large nor too complex (with a warning in the log when it is).
    static unsigned kitFlags(size_t glyphCount, double avgNodes, double avgContours, int maxNodes, bool subroutines);
    // Runs every subroutine of `subrs` as a charstring and keeps the shape it draws.
    void readSubrs(CffIndex const& subrs, CffIndex* globalSubrs, CffIndex* localSubrs, int base);

    // The PostScript outline engine with the charstrings of the own writer (made by recalc).
    ps::Engine engine;

    // The Font DICT of each of fd.size() glyphs from the FDSelect at start + offset; `length` is
    // the table's (0 when unknown). The whole FDSelect must lie inside the table and be of a
    // format that exists (0, 3, 4), else code 2. Ranges reaching past the last glyph are cut.
    static void readFdSelect(Stream* in, uint32_t start, uint32_t offset, uint32_t length, std::vector<uint16_t>& fd);

private:
    struct Private {
        uint32_t size = 0;
        uint32_t offset = 0;
        uint32_t subrsOffset = 0;
        double defaultWidthX = 0;
        double nominalWidthX = 0;
        std::string tag;
        CffIndex subrs;
    };
    void readTopDict(Stream* in, uint32_t start, std::vector<unsigned char> const& topBytes, CffIndex const* topIndex);
    void readPrivate(Stream* in, uint32_t start, Private& p);
    void setupMasters(class CffDict& cursor);
    void masterNamesAndHinting();
    void combineMasterLayers(ts::Glyph* glyph, unsigned index, std::vector<ts::Layer*>& layers);
    int masterCount() const;

    // Offsets kept from the Top DICT.
    uint32_t charsetOffset = 0, encodingOffset = 0, charStringsOffset = 0, vstoreOffset = 0;
    uint32_t fdArrayOffset = 0, fdSelectOffset = 0;
    std::vector<Private> privates;
    bool hasTopPrivate = false;
    Private topPrivate;
};

}  // namespace ot
