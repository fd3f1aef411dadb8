// The SVG picture reader: one SVG document from a stream into a list of shapes.
#pragma once

#include "tessaron/support/XmlParser.h"
#include "tessaron/svg/SvgContoursParser.h"

#include <iosfwd>
#include <list>
#include <string>

namespace svg {

class SvgPictureParser : public xml::XmlParser {
public:
    // Elements nested deeper than this end the document as malformed.
    static constexpr int kMaxDepth = 256;

    SvgContoursParser contours;
    std::list<ts::Shape>* out = nullptr;

    SvgPictureParser() = default;
    ~SvgPictureParser() override = default;

    // Reads a whole document, appending shapes to `list`. False for empty input, malformed XML, an
    // element out of place, and a value error that ended the document early; after the last,
    // partialRead() is true and the list keeps what was read before the error.
    bool go(std::istream* stream, std::list<ts::Shape>& list);
    bool partialRead() const { return partial_; }

    void startElement(char const* name, char const** attributes) override;
    void endElement(char const* name) override;
    void contentData(char const* text, int length) override;

    bool parseShape(char const* name, char const** attributes);

private:
    void resolvePending();
    void stop();

    int depth_ = 0;
    bool partial_ = false;
    bool failed_ = false;
    bool stopped_ = false;
};

// Whether the file is an SVG font: a word "<font" stands in it.
bool is_svg_font(std::string const& path);

} // namespace svg
