// LTSH: linear thresholds between the file and the glyphs' TrueType records.
#include "tessaron/sfnt/Ltsh.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Moves one threshold byte per glyph between the table and the glyphs' TrueType records. get hands
// the bytes to the glyphs of glyf, recalc gathers them again into yPels, and put writes yPels as
// it stands, so recalc has to run before put for changes in the glyphs to reach the output.
void tLtsh::get(Stream* in)
{
    if (in && !file) throw Exception(3);
    auto* glyf = file ? static_cast<tGlyf*>(file->getTable(Tag("glyf"), true)) : nullptr;
    if (!glyf) return;
    Stream* s = input(in);
    s->seekg(offset);
    if (s->us() >= 65) throw Exception(8);
    unsigned count = s->us();
    auto& glyphs = glyf->glyphs;
    // A table for another glyph count belongs to another font: ignored.
    if (count != glyphs.size()) return;
    std::vector<uint8_t> bytes(count);
    if (count) s->read(reinterpret_cast<char*>(bytes.data()), count);
    // A short read throws here, before a glyph or yPels has been changed.
    if (!s->in || s->in->fail()) throw Exception(2);
    for (unsigned g = 0; g < count; ++g)
        if (glyphs[g]) glyphs[g]->ttDataCreate()->yPels = bytes[g];
    yPels = bytes;
    state = StateLoaded;
}

void tLtsh::recalc()
{
    // If one of the checks below throws, the table is left in this state rather than marked as
    // recalculated.
    state = StateInitialised;
    auto* maxp = file ? static_cast<tMaxp*>(file->getTable(Tag("maxp"), false)) : nullptr;
    if (!maxp || !maxp->prepare()) throw Exception(12);
    auto* glyf = static_cast<tGlyf*>(file->getTable(Tag("glyf"), false));
    if (!glyf || !glyf->prepare()) throw Exception(17);
    if (glyf->glyphs.size() != maxp->numGlyphs) throw Exception(24);
    // Glyphs that are null or have no TrueType record keep the value 1.
    yPels.assign(maxp->numGlyphs, 1);
    for (size_t g = 0; g < glyf->glyphs.size(); ++g) {
        ts::Glyph* glyph = glyf->glyphs[g];
        ts::TrueTypeData* tt = glyph ? glyph->ttData() : nullptr;
        if (tt) yPels[g] = tt->yPels;
    }
    state = StateRecalculated;
}

void tLtsh::put(Stream* out)
{
    Stream* s = output(out);
    s->us(0);
    s->us(static_cast<uint16_t>(yPels.size()));
    if (!yPels.empty()) s->write(reinterpret_cast<char const*>(yPels.data()), yPels.size());
    state = StateWritten;
}

}  // namespace ot
