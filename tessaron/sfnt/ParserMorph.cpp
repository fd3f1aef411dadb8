// Reader step of the Apple morph tables: their substitutions and ligatures become GSUB lookups.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/aat/Mort.h"
#include "tessaron/sfnt/LayoutGlyphOrder.h"

namespace ot {

void Parser::aatLayout(FontFile& file)
{
    if (!settings_.storeAAT || !font) return;
    // An extended table makes the older one redundant.
    const Tag tag(file.hasTable(Tag("morx")) ? "morx" : "mort");
    auto* morph = dynamic_cast<tMort*>(file.getTable(tag, false));
    if (!morph || morph->state != Table::StateInFile) return;
    morph->font = font;
    morph->glyphOrder = &layoutOrder(file).order;
    // Features without an Apple-to-OpenType tag still come over, under made-up tags.
    morph->conversionFlags = 16;
    struct Detach {
        tMort* t;
        ~Detach() { t->glyphOrder = nullptr; }
    } detach{morph};
    file.loadTheTable(morph, true);
}

} // namespace ot
