// The errors with which the SVG readers stop: value errors (code 3) and elements out of place.
#pragma once

namespace svg {

// Values the readers cannot read; the document read so far still counts as read.
class SvgParserException {
public:
    int code = 3;

    explicit SvgParserException(int c = 3) : code(c) {}
    // "Error while opening SVG font: <code>" and a line end to the standard error stream.
    void say() const;
};

// Thrown by itself for elements out of place; a failure of the whole document.
enum SvgParserExceptionCode { SvgElementOutOfPlace = 4 };

} // namespace svg
