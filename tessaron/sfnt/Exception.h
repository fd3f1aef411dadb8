// The one error type of the sfnt code: an integer code, no text.
#pragma once

namespace ot {

class Exception {
public:
    int code = 0;

    explicit Exception(int c) : code(c) {}

    // One line "Error (OT exception): <code>" to the library's error log, flushed.
    void say() const;
};

} // namespace ot
