// Standard stems and their pixel-size programs.
#include "tessaron/core/Stem.h"

#include <cmath>

namespace ts {

namespace {
// Stem width in pixels at which a stem rounds to k + 1 pixels.
const double kPixelThreshold[8] = {0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
} // namespace

short Stem::ppm(double upm, int k) const
{
    auto it = program.find(static_cast<unsigned short>(k + 1));
    if (it != program.end())
        return it->second;
    if (value == 0 || k < 0 || k > 7)
        return 0;
    return static_cast<short>(std::ceil(upm * kPixelThreshold[k] / value));
}

void Stem::fillProgram(double upm, int values[8]) const
{
    for (int k = 0; k < 8; ++k)
        values[k] = ppm(upm, k);
}

void Stem::setProgram(int k, int ppm, bool keepValues)
{
    unsigned short key = static_cast<unsigned short>(k + 1);
    if (keepValues && program.count(key))
        return;
    program[key] = static_cast<short>(ppm);
}

} // namespace ts
