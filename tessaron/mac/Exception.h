// The one error type of the Mac font code: an integer code, no text.
#pragma once

#include <cstdint>

namespace mac {

class Exception {
public:
    int32_t code = 0;

    explicit Exception(int32_t c) : code(c) {}
    // "Error while opening Mac font: <code>" to the library's error log.
    void say() const;
};

} // namespace mac
