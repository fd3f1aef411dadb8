// The geometric core of the SVG reader: numbers, colours, transforms, path data and basic shapes.
#include "tessaron/svg/SvgContoursParser.h"

#include "tessaron/geometry/Contour.h"
#include "tessaron/svg/ColorNames.h"
#include "tessaron/svg/SvgParserException.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace svg {

namespace {

// Turns attribute text into numbers, colours, matrices and contour nodes. Single values go through
// parseTime, and the parenthesised lists of rgb, hsl and the transform items through
// parseListNumArgs. Path data runs through parsePath, which cuts it into tokens, gathers numbers
// in pathArgs and calls a path method for each complete set. Those methods append to the contour
// behind pathContour and read and move currentPoint, so pathContour must be set before one of them
// runs; parsePath and parsePoly set it and reset it to null when done. Malformed lists, unknown
// colours and negative sizes raise SvgParserException 3.
double const kEllipseHandle = 0.5522847498;
double const kArcSegmentLimit = 1.5717963267948964;
double const kArcHandle = 8.0 / 3.0;
double const kArcDegree = 0.017453292519943295;
double const kClosingTolerance = 0.1;
// 72 / 25.4, which agrees with the 72 units that parseTime gives an inch.
double const kMillimetre = 2.834645669;

bool numberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Names and values alternate, hence the step of two. The match is case-sensitive and the first one
// wins; a null array counts as having no attributes.
char const* attr(char const** attributes, char const* name)
{
    for (int i = 0; attributes && attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    return nullptr;
}

// A missing attribute gives 0. The base is the length that 100% stands for, so "50%" with a base
// of 200 gives 100.
double length(char const** attributes, char const* name, double base)
{
    char const* v = attr(attributes, name);
    double out = 0;
    if (v) SvgContoursParser::parseTime(v, out, base);
    return out;
}

// A subpath whose ends lie within the tolerance becomes closed.
void closeIfEndsMeet(ts::Contour& c)
{
    if (c.nodes.empty()) return;
    ts::Point const a = c.nodes.front().point;
    ts::Point const b = c.nodes.back().point;
    // The tolerance holds for each axis: ends 0.05 and 0.08 apart close the contour, while 0.2 on
    // either axis leaves it as it was. The end nodes are not moved together, and a contour of a
    // single node meets itself and closes.
    if (std::fabs(a.x - b.x) <= kClosingTolerance && std::fabs(a.y - b.y) <= kClosingTolerance) c.open = false;
}

ts::Point reflect(ts::Point const& control, ts::Point const& about)
{
    return ts::Point(2 * about.x - control.x, 2 * about.y - control.y);
}

} // namespace

char const* SvgContoursParser::parseTime(char const* text, double& out, double base)
{
    char buf[128];
    int n = 0;
    char const* s = text;
    while (*s && numberChar(*s) && n < 127) buf[n++] = *s++;
    buf[n] = 0;
    out = std::strtod(buf, nullptr);
    if (*s == '%') {
        out = out * base / 100.0;
        return s + 1;
    }
    // The unit has to be the whole rest of the text: "1in" gives 72, while an unknown unit such as
    // "px" leaves the bare number.
    if (std::strcmp(s, "in") == 0)
        out *= 72;
    else if (std::strcmp(s, "em") == 0)
        out *= 100;
    else if (std::strcmp(s, "mm") == 0)
        out *= kMillimetre;
    return s;
}

int SvgContoursParser::parseListNumArgs(char const* text, double* values, int& count, double base)
{
    // The count carries the capacity in and the number read out, so the capacity is saved before
    // the counter restarts at zero.
    int const most = count;
    count = 0;
    char const* open = std::strchr(text, '(');
    if (!open) throw SvgParserException(3);
    char const* close = std::strchr(open, ')');
    if (!close) throw SvgParserException(3);
    char const* s = open + 1;
    while (s < close) {
        if (numberChar(*s)) {
            // Surplus numbers are an error instead of being dropped, which also keeps the writes
            // inside the caller's array. Too few numbers are not an error here; callers check the
            // returned count themselves.
            if (count >= most) throw SvgParserException(3);
            // The number ends at the first character outside the number set, before the ")".
            char buf[128];
            int n = 0;
            while (s < close && numberChar(*s) && n < 127) buf[n++] = *s++;
            if (s < close && *s == '%') {
                buf[n++] = '%';
                ++s;
            }
            buf[n] = 0;
            parseTime(buf, values[count++], base);
        } else {
            ++s;
        }
    }
    // Measured from the start of the text, function name included, so that parseTransform can step
    // over the item: "translate(5 6)" gives 14.
    return static_cast<int>(close - text) + 1;
}

char const* SvgContoursParser::getNextPathItem(char const* s, char* token, bool singleCharacter)
{
    int n = 0;
    token[0] = 0;
    while (*s && (space(*s) || *s == ',')) ++s;
    // An empty token tells the caller that just separators were left.
    if (!*s) return s;
    // Arc flags may be written without separators, as in "a5 5 0 0110 10", where "0110" means the
    // flags 0 and 1 and then the number 10.
    if (singleCharacter) {
        token[0] = *s++;
        token[1] = 0;
        return s;
    }
    // A number ends where its grammar ends, not at a separator: "10-20" gives 10 and -20, and
    // "1.5.5" gives 1.5 and .5. Each branch consumes at least one character, so the callers' loops
    // move forward. The limit of 61 leaves room for the terminator in the 64-character token.
    char const c = *s;
    if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9') || c == 'e' || c == 'E') {
        auto put = [&](char ch) {
            if (n < 61) token[n++] = ch;
        };
        if (*s == '-' || *s == '+') put(*s++);
        while (*s >= '0' && *s <= '9' && n < 61) put(*s++);
        if (*s == '.' && n < 61) {
            put(*s++);
            while (*s >= '0' && *s <= '9' && n < 61) put(*s++);
        }
        if ((*s == 'e' || *s == 'E') && n < 61) {
            put(*s++);
            if (*s == '-' || *s == '+') put(*s++);
            while (*s >= '0' && *s <= '9' && n < 61) put(*s++);
        }
        token[n] = 0;
        return s;
    }
    token[0] = *s++;
    token[1] = 0;
    return s;
}

ts::Color SvgContoursParser::parseColor(char const* text) const
{
    char const* s = text ? text : "";
    while (space(*s)) ++s;
    if (!*s) throw SvgParserException(3);
    size_t const len = std::strlen(s);
    if (*s == '#') {
        unsigned v = 0;
        if (len == 4) {
            // The short form doubles each digit: "#f80" is read as ff8800, that is 255, 136, 0.
            char buf[8] = {s[1], s[1], s[2], s[2], s[3], s[3], 0};
            std::sscanf(buf, "%x", &v);
        } else {
            std::sscanf(s + 1, "%x", &v);
        }
        return ts::Color(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1.0);
    }
    // A single colour has to stand for a whole paint here: one taken from the gradient, a fixed
    // half-transparent blue for a pattern, and full transparency for an unknown identifier.
    // Gradients are looked up first, so they win when a pattern has the same identifier.
    if (strncasecmp(s, "url", 3) == 0) {
        std::string const id = parseUrl(s);
        auto g = gradients.find(id);
        if (g != gradients.end()) return g->second.center();
        if (patterns.count(id)) return ts::Color(0.5, 0.5, 1.0, 0.5);
        return ts::Color(0, 0, 0, 0);
    }
    if (strncasecmp(s, "rgb(", 4) == 0) {
        double v[3];
        int count = 3;
        // With a base of 255, percentages and plain numbers end on the same scale: "50%" becomes
        // 127.5, which is cut to 127 below.
        parseListNumArgs(s, v, count, 255);
        if (count != 3) throw SvgParserException(3);
        return ts::Color(std::trunc(v[0]) / 255.0, std::trunc(v[1]) / 255.0, std::trunc(v[2]) / 255.0, 1.0);
    }
    if (strncasecmp(s, "hsl(", 4) == 0) {
        double v[3];
        int count = 3;
        parseListNumArgs(s, v, count, 255);
        if (count != 3) throw SvgParserException(3);
        double h = v[0];
        // One turn is added to a negative hue, so -90 becomes 270 and is passed on as 0.75.
        if (h < 0) h += 360;
        ts::Color c;
        // The percentages were scaled to 255 while reading, so dividing by 255 turns "50%" into
        // 0.5.
        c.setHue(h / 360.0, v[1] / 255.0, v[2] / 255.0, 1.0);
        return c;
    }
    // Throws when no keyword matches. The record is used at once, before another lookup can sort
    // the table again.
    ColorNames::Record const* r = ColorNames::findColorValue(s);
    return ts::Color(r->red / 255.0, r->green / 255.0, r->blue / 255.0, 1.0);
}

int SvgContoursParser::parseMatrix(char const* text, ts::Matrix& m)
{
    double v[6];
    int count = 6;
    int const n = parseListNumArgs(text, v, count, 1);
    if (count != 6) throw SvgParserException(3);
    m = ts::Matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
    return n;
}

int SvgContoursParser::parseTranslate(char const* text, ts::Matrix& m)
{
    double v[2] = {0, 0};
    int count = 2;
    int const n = parseListNumArgs(text, v, count, 1);
    // A lone number moves along x; y then stays 0.
    m = ts::Matrix(1, 0, 0, 1, v[0], count == 1 ? 0 : v[1]);
    return n;
}

int SvgContoursParser::parseScale(char const* text, ts::Matrix& m)
{
    double v[2] = {1, 1};
    int count = 2;
    int const n = parseListNumArgs(text, v, count, 1);
    // A lone factor applies to both axes, so "scale(2)" equals "scale(2 2)". The initial ones make
    // an empty list the identity.
    m = ts::Matrix(v[0], 0, 0, count == 1 ? v[0] : v[1], 0, 0);
    return n;
}

int SvgContoursParser::parseRotate(char const* text, ts::Matrix& m)
{
    double v[3] = {0, 0, 0};
    int count = 3;
    int const n = parseListNumArgs(text, v, count, 1);
    // The centre needs both coordinates: an angle alone or all three numbers are accepted, but not
    // two.
    if (count == 2) throw SvgParserException(3);
    double const t = v[0] * (3.141592653589793 / 180);
    ts::Matrix r(std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0);
    // In a product the left factor acts first: the centre moves to the origin, the rotation
    // follows, and the centre moves back. With "rotate(90 10 0)" the point (10, 0) stays in place
    // and (20, 0) goes to (10, 10).
    if (count == 3)
        m = ts::Matrix(1, 0, 0, 1, -v[1], -v[2]) * r * ts::Matrix(1, 0, 0, 1, v[1], v[2]);
    else
        m = r;
    return n;
}

int SvgContoursParser::parseSkewX(char const* text, ts::Matrix& m)
{
    double v[1] = {0};
    int count = 1;
    int const n = parseListNumArgs(text, v, count, 1);
    // The tangent adds a share of y to x: at 45 degrees (0, 10) goes to (10, 10). parseSkewY puts
    // it in the other off-diagonal place and so adds a share of x to y.
    m = ts::Matrix(1, 0, std::tan(v[0] * (3.141592653589793 / 180)), 1, 0, 0);
    return n;
}

int SvgContoursParser::parseSkewY(char const* text, ts::Matrix& m)
{
    double v[1] = {0};
    int count = 1;
    int const n = parseListNumArgs(text, v, count, 1);
    m = ts::Matrix(1, std::tan(v[0] * (3.141592653589793 / 180)), 0, 1, 0, 0);
    return n;
}

void SvgContoursParser::parseTransform(char const* text, ts::Matrix& matrix) const
{
    // Starting from the current style's transform nests the element's own list inside it; null or
    // empty text gives that transform unchanged.
    matrix = currentStyle.transform;
    char const* s = text;
    while (s && *s) {
        ts::Matrix m;
        int n = 0;
        if (std::strncmp(s, "matrix", 6) == 0)
            n = parseMatrix(s, m);
        else if (std::strncmp(s, "translate", 9) == 0)
            n = parseTranslate(s, m);
        else if (std::strncmp(s, "scale", 5) == 0)
            n = parseScale(s, m);
        else if (std::strncmp(s, "rotate", 6) == 0)
            n = parseRotate(s, m);
        else if (std::strncmp(s, "skewX", 5) == 0)
            n = parseSkewX(s, m);
        else if (std::strncmp(s, "skewY", 5) == 0)
            n = parseSkewY(s, m);
        else {
            // Commas, spaces and unknown text are passed over until an item name matches.
            ++s;
            while (space(*s)) ++s;
            continue;
        }
        // The item acts before what was read so far: the last item of the list acts first.
        matrix = m * matrix;
        s += n;
    }
}

void SvgContoursParser::appendPoint(ts::Point const& p)
{
    pathContour->addNode(pathContour->nodes.empty() ? ts::Node::Move : ts::Node::On, p);
}

// parsePath empties the contour at each move command, so the first pair arrives here with no
// nodes, and appendPoint makes it the Move node.
void SvgContoursParser::pathMoveTo(bool relative, ts::Shape& shape)
{
    if (!pathContour->nodes.empty()) {
        // Further pairs after a move draw lines.
        pathLineTo(relative);
        return;
    }
    // currentPoint outlives an element, so it is reset for the first subpath of a shape; a leading
    // "m 10 10" then means (10, 10). Later subpaths stay relative to where the one before ended.
    if (shape.contours.empty()) currentPoint = ts::Point(0, 0);
    pathLineTo(relative);
}

void SvgContoursParser::pathLineTo(bool relative)
{
    ts::Point p(pathArgs[0], pathArgs[1]);
    if (relative) p = p + currentPoint;
    // Putting the control on the point itself makes a following smooth curve start with its first
    // control at the current point, since the reflection of a point about itself is that point.
    currentPoint = lastControl = p;
    appendPoint(p);
}

void SvgContoursParser::pathHLineTo(bool relative)
{
    currentPoint.x = relative ? currentPoint.x + pathArgs[0] : pathArgs[0];
    lastControl = currentPoint;
    appendPoint(currentPoint);
}

void SvgContoursParser::pathVLineTo(bool relative)
{
    currentPoint.y = relative ? currentPoint.y + pathArgs[0] : pathArgs[0];
    lastControl = currentPoint;
    appendPoint(currentPoint);
}

void SvgContoursParser::pathCubicBezTo(bool relative)
{
    // Relative coordinates of both controls and the end are all measured from the start of the
    // curve, so currentPoint must not change until the end has been computed.
    ts::Point const o = relative ? currentPoint : ts::Point();
    ts::Point const c1 = o + ts::Point(pathArgs[0], pathArgs[1]);
    ts::Point const c2 = o + ts::Point(pathArgs[2], pathArgs[3]);
    ts::Point const p = o + ts::Point(pathArgs[4], pathArgs[5]);
    // After a closed subpath the contour is empty, and a curve needs a node to start from.
    if (pathContour->nodes.empty()) pathContour->addNode(ts::Node::Move, currentPoint);
    pathContour->addNode(ts::Node::Curve, c1);
    pathContour->addNode(ts::Node::Curve, c2);
    pathContour->addNode(ts::Node::On, p);
    lastControl = c2;
    currentPoint = p;
}

void SvgContoursParser::pathCubicBezShortTo(bool relative)
{
    ts::Point const o = relative ? currentPoint : ts::Point();
    // Mirroring the last control keeps the tangent continuous: a control at (10, 10) before the
    // point (20, 0) gives (30, -10).
    ts::Point const c1 = reflect(lastControl, currentPoint);
    ts::Point const c2 = o + ts::Point(pathArgs[0], pathArgs[1]);
    ts::Point const p = o + ts::Point(pathArgs[2], pathArgs[3]);
    if (pathContour->nodes.empty()) pathContour->addNode(ts::Node::Move, currentPoint);
    pathContour->addNode(ts::Node::Curve, c1);
    pathContour->addNode(ts::Node::Curve, c2);
    pathContour->addNode(ts::Node::On, p);
    // The second control is kept, not the first, because the next smooth curve continues from the
    // end of this one.
    lastControl = c2;
    currentPoint = p;
}

void SvgContoursParser::pathQuadBezTo(bool relative)
{
    ts::Point const o = relative ? currentPoint : ts::Point();
    ts::Point const c = o + ts::Point(pathArgs[0], pathArgs[1]);
    ts::Point const p = o + ts::Point(pathArgs[2], pathArgs[3]);
    if (pathContour->nodes.empty()) pathContour->addNode(ts::Node::Move, currentPoint);
    // Quadratic controls are stored as Off and cubic ones as Curve, which keeps the two kinds
    // apart within a contour.
    pathContour->addNode(ts::Node::Off, c);
    pathContour->addNode(ts::Node::On, p);
    lastControl = c;
    currentPoint = p;
}

void SvgContoursParser::pathQuadBezShortTo(bool relative)
{
    ts::Point const o = relative ? currentPoint : ts::Point();
    ts::Point const c = reflect(lastControl, currentPoint);
    ts::Point const p = o + ts::Point(pathArgs[0], pathArgs[1]);
    // After a quadratic the on-curve point between two controls is implied: the outline is unchanged.
    if (lastWasQuadratic && pathContour->nodes.size() > 1 && pathContour->nodes.back().kind == ts::Node::On)
        pathContour->nodes.pop_back();
    if (pathContour->nodes.empty()) pathContour->addNode(ts::Node::Move, currentPoint);
    pathContour->addNode(ts::Node::Off, c);
    pathContour->addNode(ts::Node::On, p);
    lastControl = c;
    currentPoint = p;
}

void SvgContoursParser::pathArcTo(bool relative)
{
    ts::Point p(pathArgs[5], pathArgs[6]);
    if (relative) p = p + currentPoint;
    if (pathContour->nodes.empty()) pathContour->addNode(ts::Node::Move, currentPoint);
    // The start is passed separately because _pathArc works from both ends; currentPoint may move
    // to the new end after the call, not before.
    _pathArc(*pathContour, pathArgs[0], pathArgs[1], pathArgs[2], int(pathArgs[3]), int(pathArgs[4]), p.x, p.y,
             currentPoint.x, currentPoint.y);
    currentPoint = p;
}

void SvgContoursParser::_pathArc(ts::Contour& contour, double rx, double ry, double rotation, int largeArc, int sweep,
                                 double x, double y, double cx, double cy)
{
    // The sign of a radius has no meaning, so negative radii are used as positive ones.
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if ((x == cx && y == cy) || rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) return;
    double const phi = rotation * kArcDegree;
    double const cp = std::cos(phi);
    double const sp = std::sin(phi);
    // Half the chord, turned into the axes of the ellipse; it tells whether the radii can span
    // both ends.
    double const x1 = cp * (cx - x) / 2 + sp * (cy - y) / 2;
    double const y1 = -sp * (cx - x) / 2 + cp * (cy - y) / 2;
    double const lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii that are too small grow by a common factor until they just fit: with radii of 5 and
    // ends 20 apart, lambda is 4 and both radii become 10.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    // In these coordinates the ellipse is a unit circle, so the centre and angles follow from
    // plain circle geometry; the lambda named back below is the inverse. It captures the radii by
    // reference and so must come after they are enlarged.
    auto toUnit = [&](double px, double py) { return ts::Point((cp * px + sp * py) / rx, (-sp * px + cp * py) / ry); };
    ts::Point const p0 = toUnit(cx, cy);
    ts::Point const p1 = toUnit(x, y);
    double const d = (p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y);
    if (!(d > 0)) return;
    // The distance from the chord's middle to the centre, as a multiple of the chord: for a
    // quarter circle d is 2 and s is 0.5. The maximum guards the root against a slightly negative
    // value from rounding when the chord is a diameter.
    double s = std::sqrt(std::max(0.0, 1 / d - 0.25));
    // Two circles pass through both ends, one on each side of the chord; the two flags together
    // choose the side.
    if ((largeArc != 0) == (sweep != 0)) s = -s;
    double const xc = (p0.x + p1.x) / 2 - s * (p1.y - p0.y);
    double const yc = (p0.y + p1.y) / 2 + s * (p1.x - p0.x);
    double const t0 = std::atan2(p0.y - yc, p0.x - xc);
    double const t1 = std::atan2(p1.y - yc, p1.x - xc);
    double delta = t1 - t0;
    // The angles come from atan2, so their difference may go the wrong way round. From 3 to -3 it
    // is -6, which with sweep set becomes about 0.283; without sweep it stays -6.
    if (sweep && delta < 0) delta += 2 * M_PI;
    if (!sweep && delta > 0) delta -= 2 * M_PI;
    // The limit lies just above a quarter turn, so a quarter that rounds slightly high is still
    // one piece. A half turn gives 3.1416 / 1.5718, about 1.9987, and so two pieces.
    int const n = static_cast<int>(std::ceil(std::fabs(delta) / kArcSegmentLimit));
    auto back = [&](double u, double v) { return ts::Point(rx * cp * u - ry * sp * v, rx * sp * u + ry * cp * v); };
    for (int i = 0; i < n; ++i) {
        double const ta = t0 + i * delta / n;
        double const tb = t0 + (i + 1) * delta / n;
        double const h = (tb - ta) / 2;
        // The handle length that puts the cubic's middle on the circle; for a quarter turn it is
        // 0.5523, the same as kEllipseHandle. A negative sweep makes h and t negative, which turns
        // the handles round without a separate case.
        double const t = kArcHandle * std::sin(h / 2) * std::sin(h / 2) / std::sin(h);
        contour.addNode(ts::Node::Curve, back(xc + std::cos(ta) - t * std::sin(ta), yc + std::sin(ta) + t * std::cos(ta)));
        ts::Point const e(xc + std::cos(tb), yc + std::sin(tb));
        contour.addNode(ts::Node::Curve, back(e.x + t * std::sin(tb), e.y - t * std::cos(tb)));
        // The last piece ends on the given point instead of the computed one, so rounding leaves
        // no gap before the next segment.
        contour.addNode(ts::Node::On, i == n - 1 ? ts::Point(x, y) : back(e.x, e.y));
    }
}

void SvgContoursParser::parsePath(char const** attributes, ts::Shape& shape)
{
    if (char const* d = attr(attributes, "d")) parsePath(d, shape);
}

void SvgContoursParser::parsePath(char const* d, ts::Shape& shape)
{
    ts::Contour contour;
    contour.open = true;
    // The path methods write to this local contour, so the pointer has to be reset before the
    // function ends.
    pathContour = &contour;
    char token[64];
    char cmd = 0;
    int rargs = 0;
    int nargs = 0;
    // Ends a subpath that has no closing command: it stays open unless its ends meet. The copy
    // goes into the shape before the contour is emptied for the next one.
    auto flush = [&] {
        if (contour.nodes.empty()) return;
        closeIfEndsMeet(contour);
        shape.contours.push_back(contour);
        contour.clear();
        contour.open = true;
    };
    char const* s = d;
    while (s && *s) {
        // The fourth and fifth arguments of an arc are its flags and are read one character at a
        // time.
        bool const flags = (cmd == 'a' || cmd == 'A') && (nargs == 3 || nargs == 4);
        s = getNextPathItem(s, token, flags);
        if (!token[0]) break;
        char const c = token[0];
        bool const isNumber = flags || numberChar(c);
        if (isNumber) {
            // Numbers before the first command are ignored.
            if (!cmd) continue;
            pathArgs[nargs++] = std::strtod(token, nullptr);
            // The command stays in force after its arguments are used up, so "L 1 1 2 2" calls
            // pathLineTo twice.
            if (nargs < rargs) continue;
            bool const rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
            bool quadratic = false;
            switch (cmd) {
            case 'm':
            case 'M': pathMoveTo(rel, shape); break;
            case 'l':
            case 'L': pathLineTo(rel); break;
            case 'h':
            case 'H': pathHLineTo(rel); break;
            case 'v':
            case 'V': pathVLineTo(rel); break;
            case 'c':
            case 'C': pathCubicBezTo(rel); break;
            case 's':
            case 'S': pathCubicBezShortTo(rel); break;
            case 'q':
            case 'Q':
                pathQuadBezTo(rel);
                quadratic = true;
                break;
            case 't':
            case 'T':
                pathQuadBezShortTo(rel);
                quadratic = true;
                break;
            case 'a':
            case 'A': pathArcTo(rel); break;
            default:
                if (nargs >= 2) currentPoint = ts::Point(pathArgs[nargs - 2], pathArgs[nargs - 1]);
                break;
            }
            // Set after the call, so that pathQuadBezShortTo still sees what the previous command
            // was.
            lastWasQuadratic = quadratic;
            nargs = 0;
            continue;
        }
        cmd = c;
        switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'a': rargs = 7; break;
        case 'c': rargs = 6; break;
        case 'h': rargs = 1; break;
        case 'l': rargs = 2; break;
        case 'm': rargs = 2; break;
        case 'q': rargs = 4; break;
        case 's': rargs = 4; break;
        case 't': rargs = 2; break;
        case 'v': rargs = 1; break;
        default: rargs = 0; break;
        }
        if (c == 'M' || c == 'm') {
            flush();
            nargs = 0;
        } else if (c == 'Z' || c == 'z') {
            if (!contour.nodes.empty()) {
                // Closing returns the current point to the start of the subpath, from where a
                // relative command that follows is measured. A repeated close finds no nodes and
                // adds nothing.
                ts::Point const first = contour.nodes.front().point;
                contour.open = false;
                shape.contours.push_back(contour);
                currentPoint = lastControl = first;
            }
            contour.clear();
            contour.open = true;
            nargs = 0;
            lastWasQuadratic = false;
        }
    }
    // Path data may end without a close or another move, so the last subpath is stored here.
    if (!contour.nodes.empty()) {
        contour.nodes.front().kind = ts::Node::Move;
        flush();
    }
    pathContour = nullptr;
}

void SvgContoursParser::parseRect(char const** attributes, ts::Contour& contour)
{
    double const x = length(attributes, "x", docWidth);
    double const y = length(attributes, "y", docHeight);
    double const w = length(attributes, "width", docWidth);
    double const h = length(attributes, "height", docHeight);
    double rx = length(attributes, "rx", docWidth);
    double ry = length(attributes, "ry", docHeight);
    if (w < 0 || h < 0) throw SvgParserException(3);
    // A rectangle without area draws nothing and leaves the contour untouched; a negative size was
    // refused above.
    if (w == 0 || h == 0) return;
    contour.open = false;
    if (!(rx > 0) && !(ry > 0)) {
        contour.addNode(ts::Node::Move, ts::Point(x, y));
        contour.addNode(ts::Node::On, ts::Point(x + w, y));
        contour.addNode(ts::Node::On, ts::Point(x + w, y + h));
        contour.addNode(ts::Node::On, ts::Point(x, y + h));
        // The start is repeated as the last node although the contour is marked closed, as the
        // other closed shapes here do.
        contour.addNode(ts::Node::On, ts::Point(x, y));
        return;
    }
    // A radius that reads as 0 takes the value of the other, so rx="5" alone gives circular
    // corners of 5.
    if (rx == 0) rx = ry;
    if (ry == 0) ry = rx;
    // Opposite corners may meet but not overlap: a width of 10 limits rx to 5.
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    addRoundRectangle(x, y, w, h, rx, ry, contour);
}

void SvgContoursParser::parseLine(char const** attributes, ts::Contour& contour)
{
    contour.open = true;
    contour.addNode(ts::Node::Move,
                    ts::Point(length(attributes, "x1", docWidth), length(attributes, "y1", docHeight)));
    contour.addNode(ts::Node::On, ts::Point(length(attributes, "x2", docWidth), length(attributes, "y2", docHeight)));
}

void SvgContoursParser::parsePoly(char const** attributes, bool isPolygon, ts::Contour& contour)
{
    contour.open = !isPolygon;
    // Points are added through pathLineTo, so this also moves currentPoint and overwrites the
    // first two entries of pathArgs.
    pathContour = &contour;
    char token[64];
    int nargs = 0;
    char const* s = attr(attributes, "points");
    while (s && *s) {
        s = getNextPathItem(s, token, false);
        if (!token[0]) break;
        pathArgs[nargs++] = std::strtod(token, nullptr);
        // A leftover coordinate without a partner is dropped.
        if (nargs == 2) {
            pathLineTo(false);
            nargs = 0;
        }
    }
    if (isPolygon && !contour.nodes.empty()) contour.addNode(ts::Node::On, contour.nodes.front().point);
    pathContour = nullptr;
}

void SvgContoursParser::parseCircle(char const** attributes, ts::Contour& contour)
{
    double const r = length(attributes, "r", docWidth);
    if (r < 0) throw SvgParserException(3);
    // A zero radius draws nothing, while a negative one is an error; parseEllipse treats either of
    // its radii the same way.
    if (r == 0) return;
    addEllipse(length(attributes, "cx", docWidth), length(attributes, "cy", docHeight), r, r, contour);
}

void SvgContoursParser::parseEllipse(char const** attributes, ts::Contour& contour)
{
    double const rx = length(attributes, "rx", docWidth);
    double const ry = length(attributes, "ry", docHeight);
    if (rx < 0 || ry < 0) throw SvgParserException(3);
    if (rx == 0 || ry == 0) return;
    addEllipse(length(attributes, "cx", docWidth), length(attributes, "cy", docHeight), rx, ry, contour);
}

std::string SvgContoursParser::parseUrl(char const* text)
{
    if (!text || strncasecmp(text, "url(", 4) != 0) return std::string();
    std::string id;
    // Spaces and "#" are left out wherever they stand, so "url( #a )" gives "a".
    for (char const* s = text + 4; *s && *s != ')'; ++s)
        if (*s != ' ' && *s != '#') id.push_back(*s);
    return id;
}

// Appends four cubic quarters, starting at the top and running clockwise on screen since y points
// down. The handles are 0.5523 of the radius, so a radius of 10 puts them 5.52 from the quarter
// points. The contour is not emptied first.
void addEllipse(double cx, double cy, double rx, double ry, ts::Contour& contour)
{
    double const hx = kEllipseHandle * rx;
    double const hy = kEllipseHandle * ry;
    contour.open = false;
    contour.addNode(ts::Node::Move, ts::Point(cx, cy - ry));
    contour.addNode(ts::Node::Curve, ts::Point(cx + hx, cy - ry));
    contour.addNode(ts::Node::Curve, ts::Point(cx + rx, cy - hy));
    contour.addNode(ts::Node::On, ts::Point(cx + rx, cy));
    contour.addNode(ts::Node::Curve, ts::Point(cx + rx, cy + hy));
    contour.addNode(ts::Node::Curve, ts::Point(cx + hx, cy + ry));
    contour.addNode(ts::Node::On, ts::Point(cx, cy + ry));
    contour.addNode(ts::Node::Curve, ts::Point(cx - hx, cy + ry));
    contour.addNode(ts::Node::Curve, ts::Point(cx - rx, cy + hy));
    contour.addNode(ts::Node::On, ts::Point(cx - rx, cy));
    contour.addNode(ts::Node::Curve, ts::Point(cx - rx, cy - hy));
    contour.addNode(ts::Node::Curve, ts::Point(cx - hx, cy - ry));
    contour.addNode(ts::Node::On, ts::Point(cx, cy - ry));
}

// Joins four straight edges with quarter-ellipse corners, clockwise on screen from the left end of
// the top edge. The radii must not exceed half the width and height, or the edges would run
// backwards; parseRect limits them before the call. At exactly half, an edge shrinks to two nodes
// at the same place.
void addRoundRectangle(double x, double y, double w, double h, double rx, double ry, ts::Contour& contour)
{
    double const kx = kEllipseHandle * rx;
    double const ky = kEllipseHandle * ry;
    double const r = x + w;
    double const b = y + h;
    contour.open = false;
    contour.addNode(ts::Node::Move, ts::Point(x + rx, y));
    contour.addNode(ts::Node::On, ts::Point(r - rx, y));
    contour.addNode(ts::Node::Curve, ts::Point(r - rx + kx, y));
    contour.addNode(ts::Node::Curve, ts::Point(r, y + ry - ky));
    contour.addNode(ts::Node::On, ts::Point(r, y + ry));
    contour.addNode(ts::Node::On, ts::Point(r, b - ry));
    contour.addNode(ts::Node::Curve, ts::Point(r, b - ry + ky));
    contour.addNode(ts::Node::Curve, ts::Point(r - rx + kx, b));
    contour.addNode(ts::Node::On, ts::Point(r - rx, b));
    contour.addNode(ts::Node::On, ts::Point(x + rx, b));
    contour.addNode(ts::Node::Curve, ts::Point(x + rx - kx, b));
    contour.addNode(ts::Node::Curve, ts::Point(x, b - ry + ky));
    contour.addNode(ts::Node::On, ts::Point(x, b - ry));
    contour.addNode(ts::Node::On, ts::Point(x, y + ry));
    contour.addNode(ts::Node::Curve, ts::Point(x, y + ry - ky));
    contour.addNode(ts::Node::Curve, ts::Point(x + rx - kx, y));
    contour.addNode(ts::Node::On, ts::Point(x + rx, y));
}

} // namespace svg
