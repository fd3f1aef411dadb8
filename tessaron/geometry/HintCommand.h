// One command of a layer's hint-replacement program.
#pragma once

#include <list>
#include <string>

#include "tessaron/support/CompactString.h"
#include "tessaron/support/PoolAllocator.h"

namespace ts {

struct HintCommand {
    enum Code : int { none = 0, hintH = 1, hintV = 2, replace = 3 };

    int code = none;
    int index = 0;      // hintH, hintV: an index into the layer's hints; replace: a layer-wide node index
    int subrIndex = -1; // -1: none
    CompactString pointName;

    HintCommand() = default;
    HintCommand(int c, int i, int subr = -1) : code(c), index(i), subrIndex(subr) {}
};

// A layer's hint-replacement program, in drawing order.
using HintCommands = std::list<HintCommand, PoolAllocator<HintCommand>>;

} // namespace ts
