// The writer's file order: header, file information, the sections, the font-wide layer, every
// glyph with its appendix records, the font options and the closing records.
#include "tessaron/ykb/YkbWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ykb/Records.h"
#include "tessaron/ykb/Writer.h"

#include <cmath>
#include <memory>

namespace ykb {

namespace {

// The conversion cuts toward zero instead of rounding: 2.7 gives 2 and -2.7 gives -2.
int truncated(double v) { return int(v); }

// Scales a hue of 1 to 360 to a mark of 1 to 255, rounding halves up: 180 gives 127.5 and so 128,
// 360 gives 255. Values outside that range give 1. The caller leaves out hue 0, so 0 never has to
// be expressed here.
int markValue(int hue)
{
    if (hue >= 1 && hue <= 360) {
        double const v = hue * 255.0 / 360.0;
        int const r = int(std::floor(v + 0.5));
        return r == 0 ? 1 : r;
    }
    return 1;
}

} // namespace

Writer::Writer() : impl_(new YkbWriter()) {}
Writer::~Writer() = default;

bool Writer::go(ts::Package const& package, ts::Options::YkbExport const& options, std::ostream* out,
                otl::ExtraOTLayoutData* extra)
{
    return impl_->go(package, options, out, extra);
}

YkbWriter::YkbWriter() : out_(nullptr)
{
    // 30000 is just the starting size; autoExpand lets the buffer grow for larger payloads.
    pa_.init(30000);
    pa_.autoExpand = true;
}

// Must run before each new payload. putPacked sends everything from the start of the buffer, so
// without it the previous record's bytes would go out again in front of the new ones.
void YkbWriter::rewind()
{
    pa_.cursor = pa_.data;
    pa_.autoExpand = true;
}

bool YkbWriter::putPacked(uint16_t tag)
{
    return out_.putTagData(tag, reinterpret_cast<char const*>(pa_.data), uint32_t(pa_.used()));
}

// Gives -1 for an unknown name. The map is filled by write() just before the glyphs, so earlier
// calls find nothing from the current font.
int YkbWriter::getGlyphIndexByName(std::string const& name) const
{
    auto it = glyphIndex_.find(name);
    return it == glyphIndex_.end() ? -1 : it->second;
}

bool YkbWriter::go(ts::Package const& package, ts::Options::YkbExport const& options, std::ostream* out,
                   otl::ExtraOTLayoutData* extra)
{
    // Checked before the first byte, so a package without font or style leaves the stream
    // untouched.
    if (!package.font || !out || !package.style || !out->good()) return false;
    stream_ = out;
    // The tag writer made in the constructor has no stream; this one is bound to the caller's. The
    // package, font and style are kept as bare pointers and must outlive the call.
    out_ = ts::TagWrite(out);
    package_ = &package;
    font_ = package.font;
    style_ = package.style;
    options_ = options;
    return write(extra);
}

bool YkbWriter::writeHeader()
{
    stream_->write(reinterpret_cast<char const*>(kSignature), 6);
    out_.b(kVersion);
    out_.b(0);
    out_.ul(kHeaderSize);
    for (int i = 0; i < 8; ++i) out_.ul(0);
    // The results of the single writes above are not looked at; the stream's state reports a
    // failure of any of them.
    return stream_->good();
}

// Writes the records in file order and stops at the first that fails, so a false result can leave
// a partial file in the stream.
bool YkbWriter::write(otl::ExtraOTLayoutData* extra)
{
    if (!writeHeader()) return false;
    if (!out_.putTag(FileBegin, 0) || !out_.putTag(FontBegin, 0)) return false;
    rewind();
    // The payload is a run of key byte and integer, for keys 1, 2 and 3, closed by a zero byte.
    pa_.addByte(1);
    pa_.addInteger(1);
    pa_.addByte(2);
    pa_.addInteger(83886081);
    pa_.addByte(3);
    pa_.addInteger(0);
    pa_.addByte(0);
    if (!putPacked(FileInfo)) return false;
    if (options_.saveEncoding && !putEncoding()) return false;
    try {
        // A standard exception from the kerning step is logged and the file is still written, with
        // whatever the class maps held when it was thrown.
        ykbMakeClassKerning();
    } catch (std::exception const&) {
        ts::eLog << "YKB file write error: something is wrong." << std::endl;
    }
    if (!putFontInfo(extra)) return false;
    if (!putMMFontInfo()) return false;

    ts::Layer const& wide = font_->master;
    if (!wide.guides.empty()) {
        rewind();
        packGuides(pa_, &wide);
        if (!putPacked(FontGuides)) return false;
        rewind();
        packGuideNames(pa_, &wide);
        if (!putPacked(FontGuideNames)) return false;
    }
    for (ts::Shape const& s : wide.shapes) {
        if (s.contours.empty()) continue;
        rewind();
        packContours(pa_, &s);
        if (!putPacked(FontContours)) return false;
        // Just the first shape that has contours is written for the font-wide layer.
        break;
    }
    auto dc = style_->names.dict.find("postscriptDefaultCharacter");
    if (dc != style_->names.dict.end() && !dc->second.empty() && !out_.putTagString(DefaultCharacter, dc->second))
        return false;

    // Filled before any glyph is packed, so that a lookup by name can also find glyphs that come
    // later in the list.
    glyphIndex_.clear();
    glyphIndex_.max_load_factor(1.0);
    int position = 0;
    for (ts::Glyph const* g : font_->glyphs) {
        if (g) glyphIndex_[g->name] = position;
        // Null entries take up a position too: for A, null, B the map holds A = 0 and B = 2. The
        // loop below writes an empty-glyph record for each null, which keeps the records in step
        // with these numbers. When two glyphs share a name, the later position wins.
        ++position;
    }
    ts::GlyphsR set;
    set.list = &font_->glyphs;
    for (ts::Glyph const* g : font_->glyphs) {
        if (!g) {
            if (!out_.putTag(GlyphEmpty, 0)) return false;
            continue;
        }
        if (g->components.empty()) {
            if (!putGlyph(g)) return false;
            continue;
        }
        // Composites are fixed on a temporary copy, not on the font's own glyph. The deleter calls
        // remove() in place of delete, also on the early return below.
        std::unique_ptr<ts::Glyph, void (*)(ts::Glyph*)> copy(new ts::Glyph(), [](ts::Glyph* c) { c->remove(); });
        copy->copyFrom(*g, true);
        copy->fixComposites(set, false);
        if (!putGlyph(copy.get())) return false;
    }

    rewind();
    packFontOptions(pa_);
    if (!putPacked(FontOptions) || !out_.putTagUShort(FontOptionsEnd, 0)) return false;
    // The closing tags come in the reverse order of the opening ones: font, then file.
    if (!out_.putTag(FontEnd, 0) || !out_.putTag(FileEnd, 0)) return false;
    return stream_->good();
}

// Writes the packed outline record first and the appendix after it, both from the same active
// layer. A glyph without its own data has no layer, so null is passed on, and the appendix leaves
// out the records that need one.
bool YkbWriter::putGlyph(ts::Glyph const* glyph)
{
    if (!glyph) return false;
    ts::TessaronData const* data = glyph->tsData();
    ts::Layer const* layer = data ? data->activeLayer() : nullptr;
    rewind();
    packGlyph(pa_, glyph, layer);
    if (!putPacked(GlyphPacked)) return false;
    stream_->flush();
    return putGlyphAppendix(glyph, layer);
}

bool YkbWriter::putGlyphAppendix(ts::Glyph const* glyph, ts::Layer const* layer)
{
    ts::TessaronData const* data = glyph->tsData();
    if (layer && !layer->hints.empty()) {
        rewind();
        packLinks(pa_, layer);
        if (!putPacked(GlyphLinks)) return false;
    }

    ts::Layer const* pictures = layer && layer->hasPictures(true) ? layer : nullptr;
    // The "img" layer is tried when the active layer has no pictures.
    if (!pictures && data) pictures = data->findLayer("img", true);
    if (pictures && pictures->hasPictures(true))
        for (ts::Shape const& s : pictures->shapes) {
            if (s.picture.empty()) continue;
            rewind();
            // A picture that can't be packed is passed over for the next shape; the loop ends
            // after the first image record written, so a glyph has one at most.
            if (!packBitmap(pa_, &s, false)) continue;
            if (putPacked(GlyphImage)) break;
        }

    rewind();
    pa_.addInteger(truncated(glyph->layerAdvanceHeight("")));
    if (!putPacked(GlyphAdvanceHeights)) return false;

    // Bits add up: a glyph with both a hints program and a mask gets 0x28000000. With neither, the
    // record is left out.
    uint32_t flags = 0;
    if (layer && !layer->hintsProgram.empty()) flags |= 0x20000000u;
    ts::Layer const* mask = data ? const_cast<ts::TessaronData*>(data)->maskLayer(false) : nullptr;
    if (mask) {
        flags |= 0x8000000u;
        if (!mask->shapes.empty()) {
            rewind();
            // The mask's contours follow an empty weight vector in the same payload, and just the
            // first shape of the mask is stored.
            packWeightVector(pa_, {});
            packContours(pa_, &mask->shapes.front());
            if (!putPacked(GlyphMask)) return false;
        }
    }
    if (flags && !out_.putTagUL(GlyphFlags, flags)) return false;
    if (layer) {
        // The tag announces a payload of 4 bytes, which the two 16-bit writes below must supply
        // exactly.
        if (!out_.putTag(GlyphReferencePoint, 4)) return false;
        out_.s(int16_t(truncated(layer->reference.x)));
        out_.s(int16_t(truncated(layer->reference.y)));
    }

    std::vector<char> u16, u32;
    for (unsigned u : glyph->unicodes) {
        // Code points up to 0xFFFF take two bytes, higher ones four, low byte first, in separate
        // records: U+0041 gives 41 00 and U+1F600 gives 00 F6 01 00. A list that stays empty gets
        // no record.
        std::vector<char>& to = u <= 0xFFFF ? u16 : u32;
        for (unsigned k = 0; k < (u <= 0xFFFF ? 2u : 4u); ++k) to.push_back(char((u >> (8 * k)) & 255));
    }
    if (!u16.empty() && !out_.putTagData(GlyphUnicodes16, u16.data(), uint32_t(u16.size()))) return false;
    if (!u32.empty() && !out_.putTagData(GlyphUnicodes32, u32.data(), uint32_t(u32.size()))) return false;

    // A layer's mark wins over the glyph's even when it is 0, in which case no mark record is
    // written.
    int const hue = layer ? layer->mark : glyph->mark;
    if (hue != 0 && !out_.putTagUShort(GlyphMark, uint16_t(markValue(hue)))) return false;
    if (!glyph->data.empty() && !out_.putTagData(GlyphCustomData, glyph->data.data(), uint32_t(glyph->data.size())))
        return false;
    auto note = glyph->info.find("note");
    if (note != glyph->info.end() && !out_.putTagString(GlyphNote, note->second)) return false;
    auto dict = glyph->info.find("dict");
    if (dict != glyph->info.end() && !out_.putTagString(GlyphDict, dict->second)) return false;

    rewind();
    packGlyphOtData(pa_, glyph, layer);
    if (!putPacked(GlyphOTData)) return false;
    // Anchors and guide names belong to a layer, so a glyph without one ends here.
    if (!layer) return stream_->good();
    rewind();
    packAnchors(pa_, layer);
    if (!putPacked(GlyphAnchors)) return false;
    if (!layer->guides.empty()) {
        rewind();
        packGuideNames(pa_, layer);
        if (!putPacked(GlyphGuideNames)) return false;
    }
    return stream_->good();
}

} // namespace ykb
