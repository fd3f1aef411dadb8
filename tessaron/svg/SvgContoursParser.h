// The geometric core of the SVG reader: lengths, number lists, colours, transform lists, path data
// with elliptical arcs, and the basic shapes, read into contours of the font-data library.
#pragma once

#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/geometry/PngReader.h"
#include "tessaron/svg/PathStyleAttributes.h"
#include "tessaron/svg/SvgGradient.h"

#include <list>
#include <map>
#include <stack>
#include <string>
#include <vector>

namespace ts {
class Contour;
} // namespace ts

namespace xml {
class UriReader;
} // namespace xml

namespace svg {

// Coordinates are taken as written: y down, one user unit per unit, no viewBox applied.
class SvgContoursParser {
public:
    double docWidth = 100;
    double docHeight = 100;
    double pathArgs[10] = {0};
    ts::Contour* pathContour = nullptr;
    // The path state lasts from one element to the next.
    ts::Point currentPoint;
    ts::Point lastControl;
    bool lastWasQuadratic = false;

    // The style cascade.
    std::stack<PathStyleAttributes> styleStack;
    PathStyleAttributes currentStyle;
    ts::Color currentColorValue{0, 0, 0, 0};
    std::string attrName, attrValue;
    std::map<std::string, PathStyleAttributes> classStyles;
    bool inStyle = false;
    bool styleIsCss = false;
    std::string styleText;
    SvgGradient currentGradient;
    std::string gradientId;
    bool inGradient = false;
    ts::Color stopColor{0, 0, 0, 1};
    std::map<std::string, SvgGradient> gradients;
    SvgPattern currentPattern;
    std::string patternId;
    bool inPattern = false;
    std::map<std::string, SvgPattern> patterns;

    // Shape assembly.
    bool inDefs = false;
    std::string defId;
    bool inClipPath = false;
    std::string clipRef;
    std::string clipId;
    std::map<std::string, ts::Shape> defShapes;
    std::map<std::string, ts::Shape> clipShapes;
    // Opens the files that images name; without one only data URIs give pictures.
    xml::UriReader const* uriReader = nullptr;
    xml::PngReader pngReader;
    std::map<int, ts::Layer> glyphLayers;

    SvgContoursParser() { refreshCurStyle(); }

    // Reads a length; returns the position after the number (after a per-cent sign).
    static char const* parseTime(char const* text, double& out, double base);
    // Reads the numbers of a parenthesised list into values; count is the largest number accepted
    // on entry and the number read on return. Returns the characters up to and including ")".
    static int parseListNumArgs(char const* text, double* values, int& count, double base);
    // The next token of path data or a point list into token (64 characters).
    static char const* getNextPathItem(char const* text, char* token, bool singleCharacter);
    ts::Color parseColor(char const* text) const;
    void parseTransform(char const* text, ts::Matrix& matrix) const;
    static int parseMatrix(char const* text, ts::Matrix& m);
    static int parseTranslate(char const* text, ts::Matrix& m);
    static int parseScale(char const* text, ts::Matrix& m);
    static int parseRotate(char const* text, ts::Matrix& m);
    static int parseSkewX(char const* text, ts::Matrix& m);
    static int parseSkewY(char const* text, ts::Matrix& m);

    // Attribute lists are null-terminated arrays of name and value pairs, as the XML reader gives them.
    void parsePath(char const** attributes, ts::Shape& shape);
    void parsePath(char const* d, ts::Shape& shape);
    void parseRect(char const** attributes, ts::Contour& contour);
    void parseLine(char const** attributes, ts::Contour& contour);
    void parsePoly(char const** attributes, bool isPolygon, ts::Contour& contour);
    void parseCircle(char const** attributes, ts::Contour& contour);
    void parseEllipse(char const** attributes, ts::Contour& contour);

    void pathLineTo(bool relative);
    void pathHLineTo(bool relative);
    void pathVLineTo(bool relative);
    void pathArcTo(bool relative);
    void pathCubicBezTo(bool relative);
    void pathCubicBezShortTo(bool relative);
    void pathQuadBezTo(bool relative);
    void pathQuadBezShortTo(bool relative);
    static void _pathArc(ts::Contour& contour, double rx, double ry, double rotation, int largeArc, int sweep,
                         double x, double y, double currentX, double currentY);

    static std::string parseUrl(char const* text);

    // The style cascade.
    void pushStyle(char const** attributes);
    void popStyle();
    void refreshCurStyle();
    // False when the name is not a presentation attribute the reader knows.
    bool parseStyleAttr(char const* name, char const* value, PathStyleAttributes& style);
    void parseStyle(char const* text);
    void parseStyleBlock(char const** attributes);
    void appendStyleBlock(char const* text, int length);
    void endStyleBlock();
    ts::Brush parseBrush(char const* text);
    bool url2brush(std::string const& identifier, ts::Brush& brush) const;
    void process_gradient(SvgGradient const& g, ts::Brush& brush) const;
    void parseGradient(char const** attributes, int type);
    void parseGradientStop(char const** attributes);
    void endGradient();
    void parsePattern(char const** attributes);
    void endPattern();

    // Shape assembly: one drawing element into finished shapes appended to `out`.
    bool parseShape(char const* name, char const** attributes, std::list<ts::Shape>& out);
    void parseImage(char const** attributes, ts::Shape& shape);
    bool processPattern(ts::Shape const& shape, std::list<ts::Shape>& out);

private:
    void parseUse(char const** attributes, ts::Shape& shape);
    void finishShape(ts::Shape& shape, std::list<ts::Shape>& out);
    void appendPoint(ts::Point const& p);
    void pathMoveTo(bool relative, ts::Shape& shape);
};

// Whether a file reference of a document stays inside the document's folder: a plain relative
// path without scheme, "..", escapes or a leading separator.
bool safe_relative_reference(std::string const& ref);

void addEllipse(double cx, double cy, double rx, double ry, ts::Contour& contour);
void addRoundRectangle(double x, double y, double w, double h, double rx, double ry, ts::Contour& contour);

} // namespace svg
