// The SVG picture writer: shapes as SVG 1.1 markup with gradient definitions, groups, images and
// paths, as a standalone document or a fragment for the OpenType SVG glyph table.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/geometry/PngWriter.h"
#include "tessaron/support/UriBase.h"

#include <list>
#include <ostream>
#include <string>

namespace svg {

// Names of image files written beside a document; the counter grows over the writer's life.
class FileNamesMaker {
public:
    std::string fontName;
    std::string glyphName;
    int counter = 0;

    // "<font>-Imgs/<n>-<glyph>.<extension>"; each name stays one file-name component.
    std::string makeUniqueName(bool withoutFolder, std::string const& extension);
};

class Writer : public xml::UriWriter {
public:
    FileNamesMaker names;
    xml::PngWriter pngWriter;

    Writer() = default;
    ~Writer() override = default;

    static void writeStartSvgTag(std::ostream& out);
    static void writeEndSvgTag(std::ostream& out);
    // False when nothing was written or a picture file could not be written.
    bool writeSvgPicture(ts::Options::SaveLocationType frame, ts::Options::SaveLocationType pictures,
                         ts::Matrix const& matrix, double scale, std::list<ts::Shape> const* shapes,
                         std::ostream& out);
    static void writeSvgContour(ts::Contours const& contours, std::ostream& out);
    static std::string writeColorString(ts::Color const& c);
    static unsigned color2Hex(ts::Color const& c);
    static std::string writeTransformList(ts::Matrix const& m);
    static std::string writeMatrixString(ts::Matrix const& m);
    static std::string writeOpacityString(double opacity);
    static std::string writeBodyString(ts::Brush const& b);
    static std::string writePenString(ts::Brush const& b);
};

// Shapes whose contours are partly open and partly closed become one shape per run.
void _split_shapes(std::list<ts::Shape>& shapes);
bool _hasStroke(ts::Shape const& s);
bool _hasClosed(ts::Shape const& s);
bool _checkStrokeOptionsShape(ts::Shape const& s);
bool _checkStrokeOptionsContour(ts::Contour const& c);

} // namespace svg
