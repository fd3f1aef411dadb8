// The "SVG " table: colour glyphs as SVG documents.
#pragma once

#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace ts {
class Glyph;
class Shape;
struct Matrix;
} // namespace ts

namespace ot {

struct DocumentIndexEntry {
    uint16_t startGlyphID = 0;
    uint16_t endGlyphID = 0;
    uint32_t svgDocOffset = 0;
    uint32_t svgDocLength = 0;
    std::map<int, ts::Layer> layers; // made from the document, by glyph ID
};

class tSvg : public Table {
public:
    std::vector<DocumentIndexEntry> documentIndex;
    std::map<int, std::string> documents; // by glyph ID, made by recalc
    // The import choice that turns every document into outlines instead of keeping it whole.
    bool convertToOutlines = false;

    tSvg();
    ~tSvg() override = default;

    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;

    // Appends copies of the glyph's colour or picture shapes, components resolved through `indexes`
    // (glyph name to glyph index), each under `matrix`; the glyph loses its components.
    void decompose(std::list<ts::Shape>& list, ts::Glyph* glyph, ts::Matrix const& matrix,
                   std::map<std::string, int> const& indexes);
};

// gzip inflation; true only when the compressed stream ended properly.
bool string_decompress(std::string const& compressed, std::string& out);

} // namespace ot
