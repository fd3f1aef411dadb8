// Font-wide PostScript hinting: the standard stems collected from many glyphs' hints, and a
// receiver that writes hints and replacement commands into one layer.
#pragma once

#include <cstdint>
#include <vector>

#include "tessaron/geometry/Hint.h"
#include "tessaron/geometry/Transfer.h"

namespace ts {

class Autostems : public Transfer {
public:
    Autostems();
    ~Autostems() override;

    // Answers true so that a layer's hints arrive; its shapes stay unsent.
    bool layer_begin(double, double, const std::string&, bool, bool, int) override { return true; }
    void hint(double position, double width, bool horizontal) override;

    // Picks at most maxH horizontal and maxV vertical standard widths, most frequent first.
    void run(unsigned maxH, unsigned maxV);

    static void hint(std::vector<Hint>& tally, double position, double width);
    static bool comparehints(const Hint& a, const Hint& b);
    static unsigned getmindistance(const std::vector<unsigned>& values, unsigned v);

    std::vector<uint32_t> hStems;
    std::vector<uint32_t> vStems;
    // Per distinct width: `dv` the width, `v` how many hints had it.
    std::vector<Hint> hTally, vTally;
    int32_t hCount = 0, vCount = 0;
};


} // namespace ts
