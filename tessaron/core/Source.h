// Where a font or style came from.
#pragma once

#include <ostream>
#include <string>

namespace ts {

struct Source {
    std::string path;
    short fondId = 0;   // resource id in a Mac FOND, 0 otherwise
    bool hasFond = false;
    int kind = 0;       // which reader produced the font
    int offset = 0;     // position of the font's data in the stream it was read from
    std::string detail;

    void xml(std::ostream&) const {}
};

} // namespace ts
