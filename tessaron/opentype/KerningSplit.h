// A kerning divided by writing direction: the pairs with a right-to-left side, sides swapped, and
// the others.
#pragma once

#include "tessaron/variation/layout_kerning.h"

#include <memory>
#include <set>

namespace ts {

struct KerningSplit {
    std::unique_ptr<Kerning> ltr;
    std::unique_ptr<Kerning> rtl;
};

// Copies the group of a group side into `target` once (ids in `done`), its side flipped when asked.
void _process_rtl_object_groups(std::set<unsigned>& done, const KerningObject& side, const Kerning& source,
                                Kerning* target, bool flip);

} // namespace ts
