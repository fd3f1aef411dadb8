// The one error type of the Ikarus reader: an integer code said with a fixed prefix.
#pragma once

namespace ik {

class Exception {
public:
    enum Code {
        NoFont = 2001,  // the reader was made without a font
        BadDate = 2003, // the header's day, month or year is out of range
    };

    int code;

    explicit Exception(int c) : code(c) {}

    // "Error while opening Ikarus font: <code>" to the library's error log.
    void say() const;
};

} // namespace ik
