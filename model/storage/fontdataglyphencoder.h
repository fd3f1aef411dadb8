// The layers of a glyph still held as font data, written as the blocks that importing the glyph
// and writing its layers would give, without making the layer, shape and contour objects: a font
// opened from a font file and saved spent most of the save making objects only to write them.
#pragma once

namespace ts {
class TessaronData;
}

class BlockWriter;

class FontDataGlyphEncoder {
public:
    // What the glyph's derived tags take from its layers.
    struct LayerFacts {
        // A layer the tags look at (not a service layer).
        bool counted = false;
        bool body = false;
        bool colour = false;
        bool transformed = false;
    };

    // Whether the record is of the kind written here: one layer of plain contour shapes and
    // anchors of distinct names, with nothing the import turns into objects of other kinds
    // (components, guides, carets, stickers, programs, lib entries, metric expressions,
    // locations) or takes from elsewhere.
    // Looks at the structure only; the nodes are checked as they are encoded.
    static bool accepts(const ts::TessaronData& record);

    // Writes the record's list of layers as the glyph's import and write would, the glyph's
    // advance width and mark standing for what the import gives a layer without its own; the
    // objects that would be written take their places in the storage's numbering. False, with
    // nothing written, when a contour's nodes are not of the kind kept as bytes.
    static bool writeLayers(BlockWriter& w, const ts::TessaronData& record, double glyphAdvanceWidth,
                            int glyphMark, LayerFacts& facts);

    // On by default; tests compare its bytes with those of the import.
    static void setEnabled(bool on);
    static bool enabled();
};
