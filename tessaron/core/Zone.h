// An alignment zone of the font hinting record.
#pragma once

#include "tessaron/core/Stem.h"

#include <set>
#include <string>

namespace ts {

class Transfer;

struct Zone {
    std::string name;
    double position = 0;
    double width = 0;
    bool top = false;
    std::set<std::string> tags;
    // Filled and read by the application layer only.
    int extra[3] = {0, 0, 0};
    PpmTable program;

    bool operator==(const Zone& other) const;
    bool operator!=(const Zone& other) const { return !(*this == other); }
    double low() const { return top ? position : position - width; }
    double high() const { return top ? position + width : position; }
    void getIntValues(int& low, int& high) const;
    void send(Transfer& t, bool type1, bool family) const;
    // Zones closer than 2 * blueFuzz + 1 are near; returns near or overlap.
    bool check_zone_overlap(const Zone& other, int blueFuzz, bool& near, bool& overlap) const;
};

} // namespace ts
