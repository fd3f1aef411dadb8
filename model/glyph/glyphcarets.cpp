// Ligature carets between the font data and the glyph's layers: the font-data glyph's carets
// become caret guidelines on import, and the guidelines give the carets back when the glyph is
// written, so that a project file, which keeps guidelines only, keeps the carets too.
#include "model/glyph/ovglyph.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

void GlyphImpl::createCarets(const ovLayer& layer, const std::vector<ts::Caret>& carets)
{
    if (LayerImpl* l = layer.d())
        l->createCarets(carets);
}

void GlyphImpl::storeTsCarets(const ts::TessaronData& record)
{
    // Layers not converted yet hold no guidelines: the font-data carets are still the truth.
    if (!tsGlyph || needImport)
        return;
    const std::vector<ts::Caret>* chosen = nullptr;
    for (const ts::Layer& l : record.layers)
        if (l.active && !l.carets.empty())
            chosen = &l.carets;
    for (const ts::Layer& l : record.layers)
        if (!chosen && !l.carets.empty())
            chosen = &l.carets;
    // A glyph of another class keeps carets it was read with: only ligatures were converted.
    if (chosen)
        tsGlyph->carets = *chosen;
    else if (tsGlyph->otGlyphClass == 2)
        tsGlyph->carets.clear();
}
