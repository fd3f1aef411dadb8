// One encoding subtable of the cmap table: its record identifiers and the mapping from codes to glyphs.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

namespace ts {
class Glyph;
}

namespace ot {

class Stream;

class CmapSubtable {
public:
    struct Range {
        uint32_t start = 0;
        uint32_t end = 0; // inclusive
        uint32_t glyph = 0;
        bool sequential = true;
        std::vector<uint16_t> glyphs; // glyph of each code from start to end (format 4 building only)

        bool contains(uint32_t code) const { return code >= start && code <= end; }
        uint32_t glyphOf(uint32_t code) const;
    };

    struct UnicodeRange {
        uint32_t startUnicodeValue = 0;
        uint32_t additionalCount = 0;
    };

    struct UVSMapping {
        uint32_t unicodeValue = 0;
        uint16_t glyphID = 0;
        bool operator<(UVSMapping const& o) const { return unicodeValue < o.unicodeValue; }
    };

    struct VariationSelector {
        uint32_t varSelector = 0;
        uint32_t defaultUVSOffset = 0;
        uint32_t nonDefaultUVSOffset = 0;
        std::vector<UnicodeRange> defaultUVS;
        std::vector<UVSMapping> nonDefaultUVS;
    };

    uint16_t platformID = 0;
    uint16_t encodingID = 0;
    uint32_t offset = 0; // reading: absolute stream position; writing: from the start of the cmap table
    uint16_t format = 0;
    uint32_t language = 0;
    uint32_t length = 0;
    std::vector<VariationSelector> variationSelectors;
    std::vector<uint32_t> glyphByCode; // empty, 256 or 65536 entries; 0 = unmapped
    std::list<Range> ranges;
    std::map<uint32_t, uint32_t> extraCodes;
    bool hasSupplementary = false;
    bool hasBMP = false;

    // A twin carries a copy of another subtable's mapping under its own platform and encoding and is
    // written as an encoding record pointing at that subtable's body.
    CmapSubtable const* twinOf = nullptr;

    // End of the bytes a read may use (absolute stream position, normally the end of the cmap table);
    // 0 leaves the bound to the end of the input. Counts in the file are checked against it.
    uint32_t limit = 0;

    CmapSubtable(uint16_t platformID, uint16_t encodingID, uint32_t language, uint16_t format);
    CmapSubtable(uint16_t platformID, uint16_t encodingID, uint32_t language, uint16_t format,
                 std::vector<ts::Glyph*> const& glyphs, bool remapSymbolCodes);

    // The glyph-list constructor without the glyph objects: entry i holds the codes of glyph i
    // (negative values are skipped).
    void build(std::vector<std::vector<int64_t>> const& codesByGlyph, bool remapSymbolCodes);

    bool operator<(CmapSubtable const& o) const;

    void set(uint32_t code, uint16_t glyph);
    uint32_t value(uint32_t code) const;
    uint32_t operator[](uint32_t code) const { return value(code); }
    uint32_t next(uint32_t& code) const;
    // Whether some code from first to last maps to a glyph other than 0.
    bool mapsAny(uint32_t first, uint32_t last) const;
    void apply(std::vector<ts::Glyph*>& glyphs) const;

    // Every (code, glyph) pair that apply hands to the glyphs, in the same order; glyphCount bounds the
    // glyph indexes as the glyph list does.
    std::vector<std::pair<uint32_t, uint32_t>> mappings(std::size_t glyphCount) const;

    void get(Stream* s);
    void get0(Stream& s);
    void get2(Stream& s);
    void get4(Stream& s);
    void get6(Stream& s);
    void get8(Stream& s);
    void get10(Stream& s);
    void get12(Stream& s);
    void get13(Stream& s);
    void get14(Stream& s);

    void put(Stream* s);
    void put4(Stream& s);
    void put6(Stream& s);
    void put12(Stream& s);
    void put14(Stream& s);
    void putLength(Stream* s, uint32_t tableStart);

private:
    uint32_t position(Stream& s) const;
    uint32_t end(Stream& s) const;
    void need(Stream& s, uint64_t bytes) const;
    void readGroups(Stream& s, bool sequential);
    void makeSegments();
    void makeGroups();
};

} // namespace ot
