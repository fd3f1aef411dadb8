// Glyphs of the older record form: a run of small records between a begin and an end record.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/ykb/Records.h"

#include <algorithm>

namespace ykb {

namespace {

// Upper limit in bytes for a name record; getGlyph gives up on a longer one before reading any of
// its text.
uint32_t const kMaxOldName = 40;

} // namespace

// Unpacks one contour payload into the glyph. With a negative selected it decodes a list of shapes
// and leaves their placing to placeMasterShapes; otherwise it appends the chosen master's shape to
// the body layer. When unpacking fails nothing is placed, and getGlyph passes the false on.
bool ImportYkb::getContour(PackedIn& pa, ts::Glyph& glyph, unsigned& masters, int selected)
{
    ts::TessaronData* data = glyph.tsDataCreate();
    if (selected < 0) {
        std::vector<ts::Shape> shapes;
        bool const ok = unpackContourMM(pa, shapes, masters);
        if (ok) placeMasterShapes(*data, shapes);
        return ok;
    }
    ts::Shape shape;
    if (!unpackContour(pa, shape, masters, unsigned(selected))) return false;
    data->bodyLayerStrict()->shapes.push_back(std::move(shape));
    return true;
}

// Reads records up to OldGlyphEnd and returns false at the first bad one. By then the glyph may be
// partly filled, which is why getFont removes it on failure.
bool ImportYkb::getGlyph(ts::Glyph& glyph, int selected)
{
    ts::TessaronData* data = glyph.tsDataCreate();
    unsigned masters = 1;
    unsigned const one = selected < 0 ? 0 : unsigned(selected);
    bool first = true;
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return false;
        // The run has to open with contours or a master count, so even an immediate end record is
        // refused. A count that comes first sets the number used to unpack the payloads after it;
        // until then the glyph counts as single-master.
        if (first && tag != OldGlyphContours && tag != OldGlyphMasterCount) return false;
        first = false;
        std::streampos const start = stream_->tellg();
        bool ok = true;
        switch (tag) {
        case OldGlyphMasterCount:
            if (length < 2) return false;
            masters = in_.us();
            if (masters > kMaxMasters) return false;
            break;
        case OldGlyphContours:
        case OldGlyphHints:
        case OldGlyphGuides:
        case OldGlyphPackedMetrics: {
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            if (tag == OldGlyphContours) {
                ok = getContour(pa, glyph, masters, selected);
            } else if (tag == OldGlyphPackedMetrics) {
                ok = selected < 0 ? unpackMetricsMM(pa, glyph, masters) : unpackMetrics(pa, glyph, masters, one);
            } else if (selected < 0) {
                if (tag == OldGlyphHints)
                    unpackHintsMM(pa, masterLayers(glyph), masters);
                else
                    unpackGuidesMM(pa, masterLayers(glyph), masters);
            } else {
                ts::Layer& body = *data->bodyLayerStrict();
                if (tag == OldGlyphHints)
                    unpackHints(pa, body, masters, one);
                else
                    unpackGuides(pa, body, masters, one);
            }
            break;
        }
        case OldGlyphName: {
            if (length > kMaxOldName) return false;
            std::string name;
            ok = readText(length, name, false);
            glyph.setName(name);
            break;
        }
        case OldGlyphWidths:
        case OldGlyphMetrics: {
            unsigned const item = tag == OldGlyphWidths ? 2 : 4;
            if (!fits(length)) return false;
            // A width takes 2 bytes and a width and height pair takes 4, so a metrics record of 8
            // bytes gives a count of 2.
            unsigned const count = length / item;
            if (selected < 0) {
                if (count != masters) return false;
                std::vector<ts::Layer*> const layers = masterLayers(glyph);
                for (unsigned k = 0; k < count; ++k) {
                    int const w = std::max<int>(0, in_.s());
                    int const h = item == 4 ? std::max<int>(0, in_.s()) : 0;
                    // Both numbers are already read here, so a master without a layer can be
                    // passed over without upsetting the reading of the next one.
                    if (k >= layers.size()) continue;
                    layers[k]->advanceWidth = w;
                    layers[k]->hasAdvanceWidth = true;
                    if (item == 4) {
                        layers[k]->advanceHeight = h;
                        layers[k]->hasAdvanceHeight = true;
                    }
                }
            } else {
                for (unsigned k = 0; k < count; ++k) {
                    int const w = std::max<int>(0, in_.s());
                    int const h = item == 4 ? std::max<int>(0, in_.s()) : 0;
                    if (k != one) continue;
                    if (item == 2) {
                        glyph.advanceWidth = w;
                    } else {
                        glyph.setAdvanceWidth(w, "");
                        glyph.setAdvanceHeight(h, "");
                    }
                }
            }
            break;
        }
        default: break;
        }
        if (!ok) return false;
        // Whatever the handling left of the payload is passed over.
        if (stream_->good()) {
            // A master count record of length 6 has 2 bytes read above, so 4 are skipped here.
            // Payloads fetched through getPa were consumed whole and leave nothing.
            std::streamoff const read = stream_->tellg() - start;
            if (read < std::streamoff(length) && !in_.skip(uint32_t(std::streamoff(length) - read))) return false;
        }
        if (!stream_->good() || tag == OldGlyphEnd) break;
    }
    if (selected >= 0) {
        // The width is copied once the loop is over because its record may come before or after
        // the contours. Without a layer called Body, the first layer takes it.
        ts::Layer* body = data->findLayer("Body", true);
        if (!body && !data->layers.empty()) body = &data->layers.front();
        if (body) {
            body->advanceWidth = std::max(0.0, glyph.advanceWidth);
            body->hasAdvanceWidth = true;
        }
    }
    return stream_->good();
}

} // namespace ykb
