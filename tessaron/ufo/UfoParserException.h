// The exception of the UFO readers: a code saying which structure of a file was malformed.
#pragma once

#include <string>

namespace ufo {

class UfoParserException {
public:
    // 1: an element other than a key where a dictionary key belongs; 2: a malformed glyph element.
    int code = 0;
    // Where it happened (file and element), when the thrower knows it.
    std::string where;

    explicit UfoParserException(int c, const std::string& at = std::string()) : code(c), where(at) {}
    void say() const;
};

} // namespace ufo
