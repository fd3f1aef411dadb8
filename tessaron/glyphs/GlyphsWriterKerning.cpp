// Kerning of a written Glyphs source: one dictionary per master, keyed by the master's identifier,
// from first side to second side to value; the newer form splits it by writing direction.
#include "tessaron/glyphs/GlyphsWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/KerningSplit.h"
#include "tessaron/support/Strings.h"

#include <memory>

namespace glyphs {

bool GlyphsWriter::KerningItem::operator<(const KerningItem& other) const
{
    if (kind != other.kind)
        return kind > other.kind; // groups before glyphs
    // Byte by byte as unsigned characters, a prefix first.
    return name.compare(other.name) < 0;
}

std::string GlyphsWriter::getKerningObject(const KerningItem& item, bool first)
{
    const std::string& name = item.name;
    if (item.kind == 0)
        return prepare_glyph_name(name);
    if (name.empty() || name[0] == '@')
        return name;
    if (name.compare(0, 4, "MMK_") == 0)
        return "@" + name;
    // A group that carries its side in its name keeps it on either side: the right-to-left
    // dictionary holds the pairs with their sides exchanged, and the class must stay the one its
    // glyphs name.
    if (name.compare(0, 2, "L_") == 0 || name.compare(0, 2, "R_") == 0)
        return "@MMK_" + name;
    return (first ? "@MMK_L_" : "@MMK_R_") + name;
}

void GlyphsWriter::writeKerningData(const ts::Kerning& kerning, ts::TextDirection direction)
{
    // Pairs keep their sides in every form. Exchanging the sides of right-to-left pairs in the
    // older form would put a first-side group on the second side under a class name that no glyph
    // carries, and readers (glyphsLib among them) take the pairs of that form in logical order.
    (void)direction;
    std::map<KerningItem, std::map<KerningItem, double>> table;
    for (const auto& p : kerning.pairs) {
        const ts::KerningObject& a = p.first.left;
        const ts::KerningObject& b = p.first.right;
        table[KerningItem{a.isGroup() ? 1 : 0, a.name()}][KerningItem{b.isGroup() ? 1 : 0, b.name()}] = p.second;
    }
    for (const auto& row : table) {
        dictInName(getKerningObject(row.first, true));
        for (const auto& cell : row.second)
            writeArg(getKerningObject(cell.first, false), ts::__vv(cell.second, 3), true, false);
        dictOut(false, true);
    }
}

void GlyphsWriter::writeKerning()
{
    ts::Font& font = *package->font;
    const auto& masters = package->style->axes.masters;
    if (font.masterKernings.empty())
        return;
    const size_t n = std::min(masters.size(), font.masterKernings.size());
    if (legacyKeys) {
        dictInName("kerning");
        for (size_t i = 0; i < n; ++i) {
            dictInName(layerIds[masters[i].name]);
            writeKerningData(font.masterKernings[i], ts::tdNone);
            dictOut(false, true);
        }
        dictOut(false, true);
        return;
    }
    std::vector<std::unique_ptr<ts::KerningSplit>> splits;
    std::map<std::string, const ts::Kerning*> ltr, rtl;
    for (size_t i = 0; i < n; ++i) {
        const std::string& id = layerIds[masters[i].name];
        splits.emplace_back(new ts::KerningSplit);
        ts::KerningSplit& parts = *splits.back();
        if (font.masterKernings[i].split(parts, false, &font) && parts.ltr && parts.rtl) {
            ltr[id] = parts.ltr.get();
            rtl[id] = parts.rtl.get();
        } else {
            ltr[id] = &font.masterKernings[i];
        }
    }
    const std::pair<const char*, std::map<std::string, const ts::Kerning*>*> sections[] = {{"kerningLTR", &ltr},
                                                                                          {"kerningRTL", &rtl}};
    for (const auto& section : sections) {
        if (section.second->empty())
            continue;
        dictInName(section.first);
        for (const auto& e : *section.second) {
            dictInName(e.first);
            writeKerningData(*e.second, section.second == &ltr ? ts::tdLeftToRight : ts::tdRightToLeft);
            dictOut(false, true);
        }
        dictOut(false, true);
    }
}

} // namespace glyphs
