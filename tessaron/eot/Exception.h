// The one error type of the EOT and MicroType Express code: a code and a message text.
#pragma once

#include <string>

namespace eot {

enum ExceptionCode {
    HeaderError = 1,     // header, name table, embedding permission
    DataError = 2,       // unreadable or truncated font data
    GlyphWriteError = 5, // a glyph that cannot be coded
    OutputError = 7,     // no stream to write the rest block to
    WrongFont = 8,       // an outline table that cannot be parsed
};

class Exception {
public:
    ExceptionCode code;
    std::string message;

    Exception(ExceptionCode c, std::string m = {}) : code(c), message(std::move(m)) {}

    // "Error while creating EOT package: <code>[ <message>]" to the library's error log.
    void say() const;
};

} // namespace eot
