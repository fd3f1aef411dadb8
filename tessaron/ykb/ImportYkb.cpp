// The reader's record loop: header, sections, glyph records and the glyph-level records after them,
// and the scans that find single facts without reading the font.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ykb/Records.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace ykb {

namespace {

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

} // namespace

// Measures the stream by seeking to its end and then returns to where it stood. If either position
// can't be told, fileSize_ isn't set here, and fits treats a negative size as unknown.
ImportYkb::ImportYkb(ts::Package* package, std::istream* in) : in_(in), stream_(in), package_(package)
{
    if (package_) {
        style_ = package_->style;
        font_ = package_->font;
    }
    if (stream_ && stream_->good()) {
        std::streampos const here = stream_->tellg();
        stream_->seekg(0, std::ios::end);
        std::streampos const end = stream_->tellg();
        if (here >= 0 && end >= 0) fileSize_ = int64_t(end);
        stream_->seekg(here);
    }
}

// Tells whether length more bytes remain, without moving the stream, so that callers can refuse a
// false length before they allocate or read. At position 100 in a file of 149 bytes, 50 doesn't
// fit. When the size is unknown it answers true, and the read itself has to fail.
bool ImportYkb::fits(uint32_t length)
{
    if (!stream_ || !stream_->good()) return false;
    if (fileSize_ < 0) return true;
    std::streampos const here = stream_->tellg();
    // The sum is made in 64 bits, because a length near the 32-bit limit could otherwise wrap
    // round and seem to fit.
    return here >= 0 && int64_t(here) + int64_t(length) <= fileSize_;
}

// Loads a whole payload into pa_, leaving the stream at the next record even if the unpacker stops
// early. The buffer is shared, so a payload has to be unpacked before the next call overwrites it.
bool ImportYkb::getPa(uint32_t length)
{
    if (!fits(length)) return false;
    if (pa_.size < length) pa_.expandTo(length);
    if (length && !in_.getData(reinterpret_cast<char*>(pa_.data), length)) return false;
    pa_.cursor = pa_.data;
    // The length is kept apart from pa_.size because the buffer isn't shrunk here: after a payload
    // of 500 bytes, one of 20 leaves older bytes behind it.
    paLength_ = length;
    return true;
}

bool ImportYkb::readText(uint32_t length, std::string& text, bool detect)
{
    if (!fits(length)) return false;
    return in_.getString(text, length, detect);
}

// Rewinds, checks the signature and version, and leaves the stream at the first record. The scans
// and getFont each begin here, so they can be called in any order on one reader.
bool ImportYkb::readHeader()
{
    if (!stream_) return false;
    // An earlier scan may have run into the end of the stream, and the state it left would make
    // the seek fail.
    stream_->clear();
    stream_->seekg(0);
    if (!stream_->good()) return false;
    unsigned char head[8] = {};
    if (!in_.getData(reinterpret_cast<char*>(head), 8)) return false;
    // Six signature bytes and the version byte are compared; the eighth byte isn't looked at. The
    // number after them is the first record's offset, counted from the start of the stream.
    if (std::memcmp(head, kSignature, 6) != 0 || head[6] != kVersion) return false;
    uint32_t const first = in_.ul();
    if (!stream_->good()) return false;
    stream_->seekg(std::streamoff(first));
    // A seek past the end can succeed on a file, so the offset is also held against the known
    // size.
    return stream_->good() && (fileSize_ < 0 || int64_t(first) <= fileSize_);
}

// Returns the master count from its record, or 1 when the font information ends without one. A bad
// header, a wrong record length or a count outside 1 to kMaxMasters gives -1, and 0 means that a
// record couldn't be read.
int ImportYkb::layersNum()
{
    if (!readHeader()) return -1;
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return 0;
        if (tag == FontInfoEnd || tag == FontEnd || tag == FileEnd) return 1;
        if (tag == MasterCount) {
            if (length != 2) return -1;
            uint16_t const v = in_.us();
            if (!stream_->good()) return 0;
            return v >= 1 && v <= kMaxMasters ? int(v) : -1;
        }
        if (!in_.skip(length)) return stream_->bad() ? 0 : 1;
    }
}

// Searches the records up to the end of the font information. It doesn't stop at the first match,
// so with several records of the wanted tag the last one decides. An empty text counts as not
// found.
bool ImportYkb::scanText(uint16_t wanted, bool detect, std::string& text)
{
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return false;
        if (tag == FontInfoEnd || tag == FontEnd || tag == FileEnd) return !text.empty();
        if (tag == wanted) {
            if (!readText(length, text, detect)) return false;
        } else if (!in_.skip(length)) {
            return false;
        }
        if (!stream_->good()) return !text.empty();
    }
}

bool ImportYkb::getFontName(std::string& text)
{
    text.clear();
    if (!readHeader()) return false;
    return scanText(FontName, true, text);
}

bool ImportYkb::getFeatures(std::string& text)
{
    text.clear();
    if (!readHeader()) return false;
    return scanText(FeatureText, false, text);
}

// Counts packed and old-form glyph records by walking the tags and skipping payloads. Empty slots
// aren't counted, so the result can be lower than the number of slots getFont fills. On false,
// count holds what was found so far.
bool ImportYkb::getGlyphsCount(int& count)
{
    count = 0;
    if (!readHeader()) return false;
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return false;
        if (tag == FontEnd || tag == FileEnd) return true;
        if (tag == GlyphPacked || tag == OldGlyphBegin) ++count;
        if (!in_.skip(length)) return false;
        if (!stream_->good()) return true;
    }
}

// Gives the master's own name, or a numbered one counted from 1: k = 2 without a name gives
// "Master 3". Mask layers are both created and looked up under "mask." plus this name, so the two
// places must go on using it.
std::string ImportYkb::masterLayerName(size_t k)
{
    if (k < axes_.masters.size() && !axes_.masters[k].name.empty()) return axes_.masters[k].name;
    return "Master " + std::to_string(k + 1);
}

bool ImportYkb::getKerning(int index)
{
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return false;
        if (tag == KerningEnd) return stream_->good();
        // Two 4-byte glyph numbers and a 2-byte value per master: with 2 masters a pair needs 12
        // bytes. Shorter pair records are skipped whole, and the excess of longer ones is skipped
        // after the values.
        uint32_t const need = 8 + 2 * masters_;
        if (tag == KerningPair && length >= need) {
            if (!fits(length)) return false;
            YkbKerningPair pair;
            pair.left = in_.ul();
            pair.right = in_.ul();
            std::vector<double> values;
            for (unsigned k = 0; k < masters_; ++k) values.push_back(in_.s());
            // An import of all masters keeps the full list and takes the first master's value as
            // the plain one; a single-master import stores its own value, or 0 if the index is
            // past the list.
            if (index < 0) {
                pair.value = values.empty() ? 0 : values.front();
                pair.values = values;
            } else {
                pair.value = size_t(index) < values.size() ? values[size_t(index)] : 0;
            }
            if (!stream_->good()) return false;
            pairs_.push_back(pair);
            if (!in_.skip(length - need)) return false;
        } else if (!in_.skip(length)) {
            return false;
        }
        if (!stream_->good()) return false;
    }
}

// Reads the font from its begin record to an end tag, then runs postProcess. A negative index
// imports all masters, others just that one. Glyph-level records carry no glyph number: they apply
// to the glyph read last, so the loop carries that glyph and its layer from record to record.
bool ImportYkb::getFont(int index)
{
    if (!package_ || !style_ || !font_ || !readHeader()) return false;
    uint32_t length = 0;
    if (!in_.skipToTag(FontBegin, length) || !stream_->good() || length != 0) return false;

    ts::Glyph* glyph = nullptr;     // the current glyph; owned by the font, or by `dropped`
    ts::Layer* layer = nullptr;
    // Keeps an undecodable glyph alive for the records that follow it. The deleter calls remove,
    // either when another such glyph takes its place or when the function returns.
    std::unique_ptr<ts::Glyph, void (*)(ts::Glyph*)> dropped(nullptr, [](ts::Glyph* g) { g->remove(); });
    // Passed to the packed glyph unpackers and then used for the mask and advance height records
    // after the glyph.
    unsigned glyphMasters = masters_;

    auto needGlyph = [&]() { return glyph != nullptr; };
    // When all masters are imported, layer may be null, because those branches work on the glyph's
    // master layers instead.
    auto needLayer = [&]() { return glyph != nullptr && (index < 0 || layer != nullptr); };

    for (;;) {
        uint16_t tag = 0;
        if (!in_.getTag(tag, length)) return false;
        bool ok = true;
        switch (tag) {
        case FileInfo: {
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            // The payload is a list of key and value pairs closed by key 0. Each value has to be
            // read even for an unused key, or the next key would be taken from the wrong place.
            while (!pa.atEnd()) {
                int const key = pa.byte();
                if (key == 0) break;
                int const value = pa.integer();
                if (key == 1) bitmapFlag_ = value;
            }
            break;
        }
        case FontInfoBegin: ok = getFontInfo(index); break;
        case EncodingBegin: ok = getEncoding(); break;
        case LegacyEncodingBegin: ok = in_.skipToTag(EncodingEnd, length); break;
        case MMInfoBegin: ok = getMMFontInfo(index); break;
        case KerningBegin: ok = getKerning(index); break;
        case DefaultCharacter: {
            std::string text;
            ok = readText(length, text, false);
            style_->names.dict["postscriptDefaultCharacter"] = text;
            break;
        }
        case OldGlyphBegin: {
            auto* g = new ts::Glyph();
            g->index = int(slots_.size());
            // A failure here ends the whole import, unlike a failed packed glyph, which costs only
            // itself.
            if (!getGlyph(*g, index)) {
                g->remove();
                return false;
            }
            font_->addGlyph(g);
            slots_.push_back(g);
            glyph = g;
            layer = g->tsDataCreate()->bodyLayerStrict();
            break;
        }
        case OldGlyphSkipped: ok = in_.skipToTag(OldGlyphEnd, length); break;
        case GlyphUnicodes16:
        case GlyphUnicodes32: {
            unsigned const size = tag == GlyphUnicodes16 ? 2 : 4;
            // A length that isn't a whole number of codes is refused: 6 bytes make three 16-bit
            // codes but no whole number of 32-bit ones.
            if (!needGlyph() || length % size != 0 || !fits(length)) return false;
            for (uint32_t i = 0; i < length / size; ++i) glyph->unicodes.push_back(size == 2 ? in_.us() : in_.ul());
            break;
        }
        case FontGuides: {
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            if (index < 0) {
                std::vector<ts::Layer*> layers;
                for (ts::Layer& l : font_->layers) layers.push_back(&l);
                unpackGuidesMM(pa, layers, masters_);
            } else {
                unpackGuides(pa, font_->master, masters_, unsigned(index));
            }
            break;
        }
        case FontContours: {
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            // The unpackers get a copy, so this record can't change masters_ for later ones.
            unsigned m = masters_;
            if (index < 0) {
                std::vector<ts::Shape> shapes;
                if (!unpackContourMM(pa, shapes, m)) return false;
                auto l = font_->layers.begin();
                // Shapes and layers are paired in order, and the loop stops at the shorter of the
                // two.
                for (size_t i = 0; i < shapes.size() && l != font_->layers.end(); ++i, ++l)
                    l->shapes.push_back(std::move(shapes[i]));
            } else {
                ts::Shape shape;
                if (!unpackContour(pa, shape, m, unsigned(index))) return false;
                font_->master.shapes.push_back(std::move(shape));
            }
            break;
        }
        case FontGuideNames: {
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            // The choice here depends on whether the font has master layers, not on index as in
            // the records above.
            if (!font_->layers.empty()) {
                std::vector<ts::Layer*> layers;
                for (ts::Layer& l : font_->layers) layers.push_back(&l);
                unpackGuideNamesMM(pa, layers);
            } else {
                unpackGuideNames(pa, font_->master);
            }
            break;
        }
        case FontReservedPacked:
        case GlyphRendered:
            if (tag == GlyphRendered && !needGlyph()) return false;
            // The payload is read only to move the stream past it; nothing is unpacked.
            ok = getPa(length);
            break;
        case FontOptions: {
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            unpackFontOptions(pa, style_->options);
            break;
        }
        case FontOptionsEnd:
            if (length != 2) return false;
            in_.us();
            break;
        case GlyphPacked: {
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            auto* g = new ts::Glyph();
            // The index is the slot number and includes null slots, so it can differ from the
            // glyph's place in the font's own list.
            g->index = int(slots_.size());
            bool const decoded = index < 0 ? unpackGlyphMM(pa, *g, pairs_, glyphMasters)
                                           : unpackGlyph(pa, *g, pairs_, glyphMasters, unsigned(index));
            // A glyph that failed still takes a slot. If the third one fails, slots_[2] is null
            // and the fourth is still number 3, which keeps the references to it correct.
            slots_.push_back(decoded ? g : nullptr);
            if (decoded) {
                font_->addGlyph(g);
                glyph = g;
                layer = index < 0 ? nullptr : g->tsDataCreate()->bodyLayerStrict();
            } else {
                ts::eLog << "YKB Error: Cannot import glyph " << g->name << std::endl;
                // The failed unpacking may have left a different count, so the records of the
                // dropped glyph start from the font's.
                glyphMasters = masters_;
                // The records that belong to the dropped glyph still need one to land in.
                dropped.reset(g);
                glyph = g;
                layer = index < 0 ? nullptr : g->tsDataCreate()->bodyLayerStrict();
            }
            break;
        }
        case GlyphEmpty:
            // Glyph numbers in components and pairs count empty slots, as the writer does.
            slots_.push_back(nullptr);
            // With no current glyph, a glyph-level record that follows an empty slot makes the
            // import fail instead of changing the previous glyph.
            glyph = nullptr;
            layer = nullptr;
            ok = in_.skip(length);
            break;
        case GlyphImage: {
            if (!needGlyph() || !getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            ts::Shape shape;
            if (!unpackBitmap(pa, shape, bitmapFlag_ == 0)) return false;
            if (ts::TessaronData* data = glyph->tsData()) {
                ts::Layer* img = data->findLayer("img", true);
                if (!img) {
                    data->layers.emplace_back("img");
                    img = &data->layers.back();
                    // As a service layer it is passed over when fixGlyphs resolves components and
                    // looks for the first real layer.
                    img->service = true;
                    img->visible = false;
                }
                img->shapes.push_back(std::move(shape));
            }
            break;
        }
        case GlyphLinks: {
            if (!needLayer() || !getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            if (index < 0)
                unpackLinksMM(pa, masterLayers(*glyph));
            else
                unpackLinks(pa, *layer);
            break;
        }
        case GlyphMask: {
            if (!needGlyph() || !getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            std::vector<double> weights;
            // The weights aren't used, but they stand ahead of the contours and must be read to
            // reach them.
            if (!unpackWeightVector(pa, weights)) return false;
            ts::TessaronData* data = glyph->tsDataCreate();
            if (index < 0) {
                std::vector<ts::Shape> shapes;
                if (!unpackContourMM(pa, shapes, glyphMasters)) return false;
                for (size_t i = 0; i < shapes.size(); ++i) {
                    std::string const name = "mask." + masterLayerName(i);
                    // The search comes first, so a second mask record adds its shapes to the
                    // existing layers.
                    ts::Layer* mask = data->findLayer(name, true);
                    if (!mask) {
                        data->layers.emplace_back(name);
                        mask = &data->layers.back();
                        mask->service = true;
                        mask->wireframe = true;
                    }
                    mask->shapes.push_back(std::move(shapes[i]));
                }
            } else {
                ts::Shape shape;
                if (!unpackContour(pa, shape, glyphMasters, unsigned(index))) return false;
                data->maskLayer(true)->shapes.push_back(std::move(shape));
            }
            break;
        }
        case GlyphMark: {
            if (!needGlyph() || length != 2) return false;
            // Scales 0 to 255 onto 0 to 360 degrees: 128 gives 180.7 and is stored as 181.
            glyph->mark = int(roundHalfAway(in_.us() * 360.0 / 255.0));
            break;
        }
        case GlyphCustomData: {
            if (!needGlyph() || !fits(length)) return false;
            // The storage has to be sized first because the read below writes straight into it.
            glyph->data.assign(length, 0);
            ok = in_.getData(glyph->data.data(), length);
            break;
        }
        case GlyphNote:
        case GlyphDict: {
            if (!needGlyph()) return false;
            std::string text;
            ok = readText(length, text, tag == GlyphNote);
            glyph->info[tag == GlyphNote ? "note" : "dict"] = text;
            break;
        }
        case GlyphOTData: {
            if (!needLayer() || !getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            if (index < 0) {
                // There is one set of anchors for all masters. It is decoded into a scratch layer
                // and then copied over the anchors of each layer, service layers included.
                ts::Layer scratch;
                ok = unpackGlyphOtData(pa, *glyph, scratch);
                if (ts::TessaronData* data = glyph->tsData())
                    for (ts::Layer& l : data->layers) l.anchors = scratch.anchors;
            } else {
                ok = unpackGlyphOtData(pa, *glyph, *layer);
            }
            break;
        }
        case GlyphAnchors: {
            if (!needLayer() || !getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            if (index < 0)
                unpackAnchorsMM(pa, masterLayers(*glyph));
            else
                unpackAnchors(pa, *layer);
            break;
        }
        case GlyphAdvanceHeights: {
            if (!needGlyph() || !getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            if (index < 0) {
                std::vector<ts::Layer*> const layers = masterLayers(*glyph);
                for (size_t k = 0; k < layers.size() && k < glyphMasters; ++k) {
                    layers[k]->advanceHeight = std::max(0, pa.integer());
                    layers[k]->hasAdvanceHeight = true;
                }
            } else {
                // The heights are stored one after another, so those ahead of the wanted master
                // have to be read to get to it.
                for (unsigned k = 0; k < glyphMasters; ++k) {
                    int const v = pa.integer();
                    if (k == unsigned(index)) glyph->advanceHeight = std::max(0, v);
                }
            }
            break;
        }
        case GlyphReferencePoint: {
            if (!needLayer() || length != 4) return false;
            // Two separate statements fix the order of the reads; as arguments of one constructor
            // call, y could be read before x.
            double const x = in_.s();
            double const y = in_.s();
            ts::Point const p(x, y);
            if (index < 0) {
                if (ts::TessaronData* data = glyph->tsData())
                    for (ts::Layer& l : data->layers) l.reference = p;
            } else {
                layer->reference = p;
            }
            break;
        }
        case GlyphMMAnchors: {
            if (!needLayer() || !getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            ok = index < 0 ? unpackMMAnchorsMM(pa, masterLayers(*glyph)) : unpackMMAnchors(pa, *layer, unsigned(index));
            break;
        }
        case GlyphGuideNames: {
            if (!needLayer() || !getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            if (index < 0)
                unpackGuideNamesMM(pa, masterLayers(*glyph));
            else
                unpackGuideNames(pa, *layer);
            break;
        }
        // Unknown tags are passed over by their length. The end tags also come through here and
        // are acted on below.
        default: ok = in_.skip(length); break;
        }
        if (!ok) return false;
        if (!stream_->good() || tag == FontEnd || tag == FileEnd) break;
    }
    // This also runs when the stream gave out after a record, so what was read is still completed,
    // but the result is then false.
    postProcess(index);
    return stream_->good();
}

} // namespace ykb
