// The one error type of the WOFF container code: an integer code, no text.
#pragma once

namespace woff {

class Exception {
public:
    int code = 0;

    explicit Exception(int c) : code(c) {}

    // One line "Error while opening WOFF: <code>" to the library's error log.
    void say() const;
};

} // namespace woff
