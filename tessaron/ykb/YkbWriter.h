// The writer state of one legacy binary font file: the stream, the package, one growable packed
// buffer every packed payload is built in, the glyph-index map and the class-kerning maps.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Packed.h"
#include "tessaron/ykb/TagWrite.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace otl {
class ExtraOTLayoutData;
}

namespace ts {
struct FontHinting;
class Font;
class Glyph;
struct Guide;
class Layer;
class Package;
class Shape;
class Style;
class TrueTypeData;
} // namespace ts

namespace ykb {

// Holds the state of one export at a time. go() binds the stream, package, font and style and then
// calls write(), so the other writing methods have nothing to work on until go() has run. Payloads
// are built in the shared buffer pa_ and sent by putPacked, which means that one record must be
// sent before the next is begun.
class YkbWriter {
public:
    YkbWriter();
    YkbWriter(YkbWriter const&) = delete;
    YkbWriter& operator=(YkbWriter const&) = delete;

    // Returns false without writing if the font, the style or a working stream is lacking. Neither
    // the package nor the stream is owned.
    bool go(ts::Package const& package, ts::Options::YkbExport const& options, std::ostream* out,
            otl::ExtraOTLayoutData* extra);
    bool write(otl::ExtraOTLayoutData* extra);
    // Has to come first in the file; write() calls it before any tag.
    bool writeHeader();
    bool putGlyph(ts::Glyph const* glyph);
    // The layer may be null; records that depend on it are then left out.
    bool putGlyphAppendix(ts::Glyph const* glyph, ts::Layer const* layer);
    int getGlyphIndexByName(std::string const& name) const;

    // Sections.
    bool putFontInfo(otl::ExtraOTLayoutData* extra);
    bool putEncoding();
    bool putMMFontInfo();
    // Gives no result: failures come as exceptions, which write() catches and logs. It fills the
    // four kerning members at the end of the class and writes nothing to the stream itself.
    void ykbMakeClassKerning();

    // Packed glyph payloads.
    bool packGlyph(ts::Packed& pa, ts::Glyph const* glyph, ts::Layer const* layer) const;
    bool packContours(ts::Packed& pa, ts::Glyph const* glyph, ts::Layer const* layer) const;
    // This overload serves shapes outside a glyph's active layer: the font-wide outline and the
    // first shape of a mask.
    bool packContours(ts::Packed& pa, ts::Shape const* shape) const;
    bool packMetrics(ts::Packed& pa, ts::Glyph const* glyph) const;
    bool packHints(ts::Packed& pa, ts::Layer const* layer) const;
    bool packGuides(ts::Packed& pa, ts::Layer const* layer) const;
    bool packTTData(ts::Packed& pa, ts::TrueTypeData const* data) const;
    bool packLinks(ts::Packed& pa, ts::Layer const* layer) const;
    bool packBitmap(ts::Packed& pa, ts::Shape const* shape, bool flag) const;
    bool packGlyphOtData(ts::Packed& pa, ts::Glyph const* glyph, ts::Layer const* layer) const;
    bool packAnchors(ts::Packed& pa, ts::Layer const* layer) const;
    bool packGuideNames(ts::Packed& pa, ts::Layer const* layer) const;
    static bool packWeightVector(ts::Packed& pa, std::vector<double> const& weights);

    // Font-wide packed payloads.
    bool packFontOptions(ts::Packed& pa) const;
    bool packMaxp(ts::Packed& pa) const;
    bool packVdmx(ts::Packed& pa) const;
    bool packCmaps(ts::Packed& pa) const;
    bool packZones(ts::Packed& pa, ts::FontHinting const& hinting) const;
    bool packZonePrograms(ts::Packed& pa, ts::FontHinting const& hinting) const;
    bool packStems(ts::Packed& pa, ts::FontHinting const& hinting) const;
    bool packStems2(ts::Packed& pa, ts::FontHinting const& hinting) const;
    bool packStems3(ts::Packed& pa, ts::FontHinting const& hinting) const;
    bool packStems4(ts::Packed& pa, ts::FontHinting const& hinting) const;
    bool packPCLT(ts::Packed& pa) const;

    // Command numbers of a layer's nodes, by layer-wide node index; the node count.
    static int _build_remap(std::vector<int>& remap, ts::Layer const* layer);
    static int color2COLORREF(ts::Guide const& guide);

private:
    void rewind();
    // The record with the packed buffer's bytes as its payload.
    bool putPacked(uint16_t tag);

    // The same stream that out_ writes to. The signature goes through this pointer directly and
    // the tags through out_, so the order of calls is the order in the file.
    std::ostream* stream_ = nullptr;
    ts::TagWrite out_;
    ts::Package const* package_ = nullptr;
    ts::Font const* font_ = nullptr;
    ts::Style const* style_ = nullptr;
    ts::Packed pa_;
    ts::Options::YkbExport options_;
    // Position in the font's glyph list by name, with null entries counted.
    std::unordered_map<std::string, int> glyphIndex_;
    // Keyed by class name with its leading underscore; the text lists the glyph names, the key
    // glyph marked.
    std::map<std::string, std::string> kerningClasses_;
    std::map<std::string, std::string> featureClasses_;
    // Packed bytes copied out of a local buffer; empty when the kerning has no groups.
    std::vector<unsigned char> classFlags_;
    std::map<unsigned, std::vector<std::pair<unsigned, float>>> flatKerning_;
};

} // namespace ykb
