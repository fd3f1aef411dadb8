// A position in the design space of a font, one point per axis.
#pragma once

#include "tessaron/geometry/Point.h"

#include <vector>

namespace ts {

class Transfer;

struct Location {
    std::vector<Point> points;

    void send(Transfer& t) const;
};

} // namespace ts
