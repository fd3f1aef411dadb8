#include "tessaron/sfd/MMSet.h"

namespace fontforge_sfd {

void MMInferStuff(MMSet* mm) {
    if (!mm)
        return;
    for (axismap& map : mm->axismaps) {
        for (int32_t j = 0; j < map.points && size_t(j) < map.blends.size() && size_t(j) < map.designs.size(); ++j) {
            const double b = map.blends[size_t(j)];
            const double d = map.designs[size_t(j)];
            if (mm->apple) {
                if (b == -1)
                    map.min = d;
                else if (b == 0)
                    map.def = d;
                else if (b == 1)
                    map.max = d;
            } else {
                if (b == 0)
                    map.min = map.def = d;
                else if (b == 1)
                    map.max = d;
            }
        }
    }
}

void MMSetFree(MMSet* mm) {
    if (!mm)
        return;
    // The masters share the default font's encoding and point back at the set; neither may be
    // released through them.
    for (auto& inst : mm->instances)
        if (inst) {
            inst->encoding_map.release();
            inst->mm = nullptr;
        }
    mm->normal.mm = nullptr;
    delete mm;
}

} // namespace fontforge_sfd
