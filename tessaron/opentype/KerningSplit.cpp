// The direction split of a kerning: right-to-left pairs are stored with their sides swapped, in the
// order the kern feature of a right-to-left lookup applies them.
#include "tessaron/opentype/KerningSplit.h"

namespace ts {

// Divides kerning pairs into left-to-right and right-to-left parts by the direction of their two
// sides. Each pair's groups are copied to the target before its value is set, and a done set for
// each part stops a group being copied twice.
void _process_rtl_object_groups(std::set<unsigned>& done, const KerningObject& side, const Kerning& source,
                                Kerning* target, bool flip)
{
    if (!target || side.mode == glyphMode || !done.insert(side.id).second)
        return;
    const KerningGlyphGroup* g = source.groups.getGroupConst(side.id);
    if (!g)
        return;
    KerningGlyphGroup copy = *g;
    copy.mode = Kerning::flip_group_mode(g->mode, flip);
    target->groups.addGroup(&copy);
}

// Returns false and leaves the parts untouched when nothing is right to left.
bool Kerning::split(KerningSplit& parts, bool neutralToBoth, Font* font) const
{
    if (!hasRTL(font))
        return false;
    parts.rtl.reset(new Kerning);
    parts.ltr.reset(new Kerning);
    std::map<unsigned, TextDirection> groupDirections, glyphDirections;
    std::set<unsigned> rtlDone, ltrDone;
    for (const auto& p : pairs) {
        const KerningObject& l = p.first.left;
        const KerningObject& r = p.first.right;
        const TextDirection a = get_direction(groupDirections, glyphDirections, l, font);
        const TextDirection b = get_direction(groupDirections, glyphDirections, r, font);
        // Neutral pairs go to both parts on request, otherwise to the left-to-right part alone.
        const bool both = neutralToBoth && a == tdNone && b == tdNone;
        // One right-to-left side is enough, so a mixed pair lands here only.
        if (both || a == tdRightToLeft || b == tdRightToLeft) {
            _process_rtl_object_groups(rtlDone, l, *this, parts.rtl.get(), true);
            _process_rtl_object_groups(rtlDone, r, *this, parts.rtl.get(), true);
            // The sides are swapped, which is why the groups above were copied with flipped modes.
            parts.rtl->setKerningValue(r, l, p.second, true);
        }
        if (both || (a != tdRightToLeft && b != tdRightToLeft)) {
            _process_rtl_object_groups(ltrDone, l, *this, parts.ltr.get(), false);
            _process_rtl_object_groups(ltrDone, r, *this, parts.ltr.get(), false);
            parts.ltr->setKerningValue(l, r, p.second, true);
        }
    }
    return true;
}

} // namespace ts
