// The legacy kern table: glyph pairs of format 0 subtables read into the font's kerning, class
// subtables and Apple tables handed to their readers, and the font's kerning written back as
// format 0 subtables, cut to the pair limit when one subtable must hold everything.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tessaron/aat/AATKerningReader.h"
#include "tessaron/core/Options.h"
#include "tessaron/sfnt/Table.h"
#include "tessaron/variation/layout_kerning.h"

namespace ts {
class Font;
}

namespace otl {

class GlyphOrder;

// One pair of a format 0 subtable: glyph indices and the value in font units.
using KernValue = ot::AATKernPair;

// One subtable of an OpenType (version 0) or version 1 kern table.
class KernSubtable {
public:
    virtual ~KernSubtable() = default;

    // Reads the subtable at the stream's position and leaves the stream at the next one. `end` is
    // the table's end in the stream: nothing past it is read, and what a subtable states beyond it
    // is reported to the log. The pairs of the last subtable, or of one whose length is shorter
    // than its headers, may run past its stated length (the 16-bit length of a large subtable
    // wraps around) as long as they stay inside the table.
    // False when no further subtable can be found.
    virtual bool getBin(ot::Stream& s, std::vector<KernValue>& values, ts::Font* font, const GlyphOrder& order,
                        bool longHeader, uint32_t end, bool last);
    // One subtable header and a format 0 body of pairs start .. start + count - 1 (all when count < 0).
    virtual void dumpBin(ot::Stream& s, const GlyphOrder& order, const std::vector<ts::KerningIDPair>& pairs,
                         size_t start, long count) const;
};

} // namespace otl

namespace ot {

class LayoutGlyphOrder;

class tKern : public Table {
public:
    // At most this many pairs fit a format 0 subtable's 16-bit length.
    static constexpr int kMaxPairs = 10920;

    // What the export options ask of a written table; the writer points `exportOptions` at one.
    struct Options {
        int ttKernTableMax = kMaxPairs;
        bool ttKernTableEncodedOnly = true;
        ts::Options::KerningOptions kerningOptions;
    };

    // Pairs of every format 0 subtable read, in file order, duplicates kept.
    std::vector<otl::KernValue> values;
    ts::Kerning* kerning = nullptr;              // the font's, not owned
    LayoutGlyphOrder const* glyphOrder = nullptr; // not owned
    ts::Font* font = nullptr;                     // not owned
    Options const* exportOptions = nullptr;       // not owned; null: no cut, encoded pairs only

    tKern() = default;

    void init(ts::Font* f, LayoutGlyphOrder const* order);
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;

    // The pairs read, as glyph pairs of the kerning record; pairs of glyph indices without a glyph
    // are left out, later pairs of the same glyphs replace earlier ones.
    void getFontKerning(const otl::GlyphOrder& order, ts::Kerning& kerning) const;

    // Keeps at most `maximum` pairs. With a font and `useScriptInfo`, pairs between character
    // glyphs (glyphs with a Unicode value, or whose name cut at a "." names one) come first; then,
    // as without, the largest absolute values win.
    static void cutTooLongTable(std::vector<ts::KerningIDPair>& pairs, int maximum, ts::Font* font,
                                bool useScriptInfo);

private:
    // A table read without a font keeps its bytes, so that writing it back does not lose it.
    std::string passThrough_;
};

class KerningOptimizer {
public:
    explicit KerningOptimizer(ts::Font* font) : font(font) {}

    void cutTooLongTable(std::vector<ts::KerningIDPair>& pairs, int maximum);
    // Records the glyph when it, or a glyph its name names before a ".", has a Unicode value.
    void getOneGlyphInfo(unsigned id);

    std::set<unsigned> glyphInfo; // the character glyphs found so far
    ts::Font* font;
};

// The larger absolute value first.
bool comparePairsByValue(const ts::KerningIDPair& a, const ts::KerningIDPair& b);

struct comparePairsByValueWithScriptInfo {
    const KerningOptimizer& optimizer;
    bool operator()(const ts::KerningIDPair& a, const ts::KerningIDPair& b) const;
};

// The smaller left glyph index first, then the smaller right one.
struct comparePairsByGlyphIndices {
    const otl::GlyphOrder& order;
    bool operator()(const ts::KerningIDPair& a, const ts::KerningIDPair& b) const;
};

} // namespace ot
