// Reading steps of the CFF code that touch companion tables and the glyphs' layer lists.
#include "tessaron/sfnt/CffModel.h"

#include <algorithm>

#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Hmtx.h"
#include "tessaron/sfnt/Hvar.h"
#include "tessaron/sfnt/Post.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Stat.h"

namespace ot::cffmodel {

namespace {

// Connects the CFF reader with the other tables of the font and with the layer lists of its
// glyphs. loadCompanions runs once near the start of a CFF2 read and leaves the table pointers and
// the axis count in the CffImpl. The per-glyph helpers then use those pointers and the master
// names: they supply names and widths, and give glyphs without combined master outlines one layer
// per master. transformGlyph and refreshBodyName come last, when the layers exist.
Table* loaded(FontFile* file, char const* tag)
{
    Tag t;
    t.set(tag);
    Table* table = file->getTable(t, false);
    if (!table) return nullptr;
    return file->loadTheTable(table, true);
}

ts::Layer namedLayer(std::string const& name, double width)
{
    ts::Layer l(name);
    l.advanceWidth = std::max(0.0, width);
    l.hasAdvanceWidth = true;
    return l;
}

// Falls back to Body when no master names were made, as in a font without variations.
std::string masterName(CffImpl const& impl, size_t m)
{
    return m < impl.masterNames.size() ? impl.masterNames[m] : std::string("Body");
}

}  // namespace

// Order matters: STAT is read against the axes of fvar, and HVAR is looked for once fvar is known
// to exist. Loading moves the shared stream, so the caller has to seek again. Of these tables hmtx
// alone is required.
void loadCompanions(CffImpl& impl, FontFile* file)
{
    if (!file) throw Exception(14);
    Tag fvarTag;
    fvarTag.set("fvar");
    if (Table* fvar = file->getTable(fvarTag, false)) {
        // Set by the mere presence of fvar, so the font counts as variable even when that table
        // cannot be parsed.
        impl.hasVariations = true;
        try {
            impl.fvar = dynamic_cast<tFvar*>(file->loadTheTable(fvar, true));
        } catch (Exception const& e) {
            // The outlines are still readable: only the masters' names need the axes.
            if (e.code == 34) throw;
            impl.fvar = nullptr;
        }
        if (impl.fvar && impl.fvar->state != Table::StateLoaded) impl.fvar = nullptr;
        if (impl.fvar) {
            // The count is needed even without parsed axes, because setupMasters compares it with
            // the variation store. It comes from the parsed table, else from the raw bytes in
            // memory, else from the stream; bytes 00 02 give 2 axes.
            impl.fvarAxisCount = static_cast<int>(impl.fvar->axes.axes.size());
        } else if (fvar->state == Table::StateInMemory && fvar->rawData.size() >= 10) {
            // The axis count sits at offset 8 of the fvar header.
            impl.fvarAxisCount = (static_cast<unsigned char>(fvar->rawData[8]) << 8) |
                                 static_cast<unsigned char>(fvar->rawData[9]);
        } else if (file->in && fvar->length >= 10) {
            file->in->seekg(fvar->offset + 8);
            impl.fvarAxisCount = file->in->us();
        }
    }
    Tag statTag;
    statTag.set("STAT");
    if (impl.fvar) {
        if (auto* stat = dynamic_cast<tStat*>(file->getTable(statTag, false))) {
            if (stat->state == Table::StateLoaded) {
                impl.stat = stat;
            } else {
                // STAT borrows the axes for the time of the read; the pointer is taken back on
                // success and on an Exception alike.
                stat->setDataForGet(&impl.fvar->axes);
                try {
                    file->loadTheTable(stat, true);
                    if (stat->state == Table::StateLoaded) impl.stat = stat;
                } catch (Exception const& e) {
                    // Axis value names are an extra: the masters are named from their positions.
                    if (e.code == 34) {
                        stat->setDataForGet(nullptr);
                        throw;
                    }
                }
                stat->setDataForGet(nullptr);
            }
        }
    }
    impl.hmtx = static_cast<tHmtx*>(loaded(file, "hmtx"));
    if (!impl.hmtx) throw Exception(14);
    if (impl.hasVariations) impl.hvar = static_cast<tHvar*>(loaded(file, "HVAR"));
    impl.post = static_cast<tPost*>(loaded(file, "post"));
}

// False tells the caller to name the glyph itself: for CFF, without post, or when post gives an
// empty name.
bool postName(CffImpl& impl, unsigned glyph, std::string& name)
{
    if (!impl.isCFF2 || !impl.post) return false;
    name = impl.post->getName(static_cast<uint16_t>(glyph));
    return !name.empty();
}

void setHmtxWidth(CffImpl& impl, ts::Glyph& glyph, unsigned index)
{
    if (!impl.hmtx || impl.hmtx->metrics.empty()) return;
    // Glyphs past the last record share its width: with 3 metrics, glyph 10 uses record 2.
    size_t i = std::min<size_t>(index, impl.hmtx->metrics.size() - 1);
    glyph.advanceWidth = std::max(0.0, static_cast<double>(impl.hmtx->metrics[i].advanceWidth));
}

// A glyph without an outline still needs its place in each master. An existing body layer serves
// as master 0, so with 4 masters the loop then adds three layers.
void emptyOutlineLayers(CffImpl& impl, ts::Glyph& glyph)
{
    if (!impl.hasVariations) return;
    ts::TessaronData* data = glyph.tsDataCreate();
    size_t masters = std::max<size_t>(1, impl.masterNames.size());
    size_t first = 0;
    if (ts::Layer* body = data->bodyLayer()) {
        body->name = masterName(impl, 0);
        body->advanceWidth = std::max(0.0, glyph.advanceWidth);
        body->hasAdvanceWidth = true;
        first = 1;
    }
    for (size_t m = first; m < masters; ++m) data->layers.push_back(namedLayer(masterName(impl, m), glyph.advanceWidth));
}

// Also used when a charstring failed or gave too few master layers: the masters then share one
// outline.
void singleOutlineLayers(CffImpl& impl, ts::Glyph& glyph)
{
    ts::TessaronData* data = glyph.tsDataCreate();
    ts::Layer* body = data->bodyLayer();
    if (!body) return;
    body->advanceWidth = std::max(0.0, glyph.advanceWidth);
    body->hasAdvanceWidth = true;
    if (!impl.hasVariations) return;
    body->name = masterName(impl, 0);
    // Copied once before the list grows, so nothing is read through body after a push_back that
    // might move the layers.
    ts::Layer copy = *body;
    for (size_t m = 1; m < impl.masterNames.size(); ++m) {
        copy.name = masterName(impl, m);
        data->layers.push_back(copy);
    }
}

// The advance is horizontal, so it follows xScale alone: a pure slant moves points and leaves
// widths as they are.
void transformGlyph(ts::Glyph& glyph, ts::Matrix const& m)
{
    if (m.isIdentity()) return;
    ts::TessaronData* data = glyph.tsData();
    if (!data) return;
    for (ts::Layer& l : data->layers) {
        for (ts::Shape& s : l.shapes)
            for (ts::Contour& c : s.contours)
                for (ts::Node& n : c.nodes) n.point = n.point.transformed(m);
        if (l.hasAdvanceWidth) l.advanceWidth *= m.xScale;
    }
    glyph.advanceWidth *= m.xScale;
}

// The caller named the glyph before its layers existed, so the same name is set again now that
// there is a Body layer.
void refreshBodyName(ts::Glyph& glyph)
{
    ts::TessaronData* data = glyph.tsData();
    if (data && data->findLayer("Body", true)) glyph.setName(glyph.name);
}

}  // namespace ot::cffmodel
