// A standard stem of the font hinting record, with its pixel-size program.
#pragma once

#include <map>
#include <set>
#include <string>

namespace ts {

// Pixel count to the ppem from which a stem or zone is drawn that many pixels wide.
using PpmTable = std::map<unsigned short, short>;

struct Stem {
    std::string name;
    std::set<std::string> tags;
    double value = 0;
    PpmTable program;

    // The ppem from which the stem is k + 1 pixels wide, k from 0 to 7.
    short ppm(double upm, int k) const;
    void fillProgram(double upm, int values[8]) const;
    void setProgram(int k, int ppm, bool keepValues);
};

} // namespace ts
