// A layer's reference to another glyph: the base glyph's name and the matrix that places it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "tessaron/geometry/Matrix.h"

namespace ts {

class Transfer;

struct Component {
    std::string name; // base glyph name, the "link" attribute
    Matrix matrix;
    bool nonSpacing = false;
    bool automatic = false; // aligned automatically
    int index = -1;         // negative: none
    std::map<std::string, double> location;
    std::list<std::pair<std::string, std::string>> parameters;
    uint64_t spare = 0; // carried with copies, not interpreted here

    Component() = default;
    Component(const std::string& baseGlyph, const Matrix& m) : name(baseGlyph), matrix(m) {}

    void send(Transfer& t) const;
    void xml(std::ostream& out) const;
};

} // namespace ts
