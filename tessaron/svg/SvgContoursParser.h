// The geometric core of the SVG reader: lengths, number lists, colours, transform lists, path data
// with elliptical arcs, and the basic shapes, read into contours of the font-data library.
#pragma once

#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Shape.h"

#include <string>

namespace ts {
class Contour;
} // namespace ts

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
    // The transform of the current style, the start of every transform list read.
    ts::Matrix styleTransform;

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

private:
    void appendPoint(ts::Point const& p);
    void pathMoveTo(bool relative, ts::Shape& shape);
};

void addEllipse(double cx, double cy, double rx, double ry, ts::Contour& contour);
void addRoundRectangle(double x, double y, double w, double h, double rx, double ry, ts::Contour& contour);

} // namespace svg
