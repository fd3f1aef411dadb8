// Shape assembly of the SVG reader: one drawing element becomes finished shapes with paints,
// transform and opacity, placed images, `use` copies, clipping and pattern tiles.
#include "tessaron/svg/SvgContoursParser.h"

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/support/UriBase.h"
#include "tessaron/svg/SvgParserException.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace svg {

namespace {

// Beyond this the outline operations (clipping, strokes) lose all precision; a document that
// places a point there, as an arc of radius 5e34 does, cannot be drawn.
double const kLargestCoordinate = 1e9;

// Tests the nodes as they land after the shape's own matrix, so small coordinates under a huge
// scale are caught too. A shape without contours passes.
bool geometryInRange(ts::Shape const& s)
{
    for (ts::Contour const& c : s.contours)
        for (ts::Node const& n : c.nodes) {
            ts::Point const& p = n.point;
            double const x = s.matrix.xScale * p.x + s.matrix.yxScale * p.y + s.matrix.xOffset;
            double const y = s.matrix.xyScale * p.x + s.matrix.yScale * p.y + s.matrix.yOffset;
            // Written as a negated comparison so that NaN, for which every comparison is false,
            // also counts as out of range.
            if (!(std::fabs(x) <= kLargestCoordinate) || !(std::fabs(y) <= kLargestCoordinate)) return false;
        }
    return true;
}

bool nearZero(double v)
{
    // Four units in the last place of zero.
    return std::fabs(v) <= 4 * std::numeric_limits<double>::denorm_min();
}

} // namespace

// A picture named by a document may only be a plain relative path inside the document's folder:
// no scheme (nothing is fetched from a network), no absolute path, no "..", no escapes.
bool safe_relative_reference(std::string const& ref)
{
    if (ref.empty() || ref[0] == '/' || ref[0] == '\\' || ref[0] == '~') return false;
    if (ref.find('\\') != std::string::npos || ref.find('%') != std::string::npos) return false;
    if (ref.find(':') != std::string::npos) return false; // schemes and drive letters
    size_t start = 0;
    // Only a whole part equal to ".." is refused: "a/../b" fails at its second part, while
    // "a..b/c" passes. The bound includes the size so that the empty part after a trailing slash
    // ends the loop normally.
    while (start <= ref.size()) {
        size_t const end = ref.find('/', start);
        std::string const part = ref.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// Leaves the picture in `shape` and the placement in currentStyle.transform, from which parseShape
// takes the matrix afterwards.
void SvgContoursParser::parseImage(char const** attributes, ts::Shape& shape)
{
    double x = 0, y = 0, w = 0, h = 0;
    std::string href;
    for (int i = 0; attributes && attributes[i]; i += 2) {
        std::string const n = attributes[i];
        char const* v = attributes[i + 1];
        if (n == "x")
            parseTime(v, x, docWidth);
        else if (n == "y")
            parseTime(v, y, docHeight);
        else if (n == "width")
            parseTime(v, w, docWidth);
        else if (n == "height")
            parseTime(v, h, docHeight);
        else if (n == "xlink:href" || n == "href")
            href = v;
        else if (n == "style")
            parseStyle(v);
        else
            parseStyleAttr(attributes[i], v, currentStyle);
    }
    // White space before the reference would otherwise hide the "data:" prefix.
    size_t b = 0;
    while (b < href.size() && std::isspace(static_cast<unsigned char>(href[b]))) ++b;
    href = href.substr(b);
    // Embedded pictures are read from the attribute text itself. Anything else needs a reader and
    // a reference that passes the path test.
    if (href.compare(0, 5, "data:") == 0) {
        std::istringstream in(href);
        pngReader.readPngPicture(2, &in, &shape.picture);
    } else if (uriReader && safe_relative_reference(href)) {
        std::ifstream in;
        if (uriReader->getStream(href, &in)) pngReader.readPngPicture(0, &in, &shape.picture);
    }
    // Nothing is placed without a picture, and the test for zero sizes also protects the divisions
    // below.
    if (shape.picture.empty() || shape.picture.width == 0 || shape.picture.height == 0) return;
    double const pw = shape.picture.width;
    double const ph = shape.picture.height;
    // A width or height of 0 counts as not given, and the picture's own size is used. A picture
    // 200 wide with width 50 is scaled by 0.25; without a height its vertical scale stays 1.
    double const sw = w == 0 ? pw : w;
    double const sh = h == 0 ? ph : h;
    ts::Matrix place;
    if (sw != pw || sh != ph) place = ts::Matrix(sw / pw, 0, 0, sh / ph, 0, 0);
    if (x != 0 || y != 0) place = place * ts::Matrix(1, 0, 0, 1, x, y);
    // The element's placement goes to the left of the enclosing transform, the same order as in
    // parseUse and parseShape.
    currentStyle.transform = place * currentStyle.transform;
}

void SvgContoursParser::parseUse(char const** attributes, ts::Shape& shape)
{
    // Collects the attributes of the use element apart from currentStyle, so that the set flags
    // tell which of them override the paints of the referenced shape.
    PathStyleAttributes local;
    local.init();
    // Saved because the loop may change currentStyle.transform; the final matrix is built from
    // this copy.
    ts::Matrix const enclosing = currentStyle.transform;
    ts::Matrix referenced;
    for (int i = 0; attributes && attributes[i]; i += 2) {
        std::string const n = attributes[i];
        char const* v = attributes[i + 1];
        if (n == "xlink:href" || n == "href") {
            if (v[0] == '#') {
                // Only shapes already stored from defs can be found, by the id after "#". An
                // unknown id leaves the shape without contours, and parseShape then returns false.
                auto it = defShapes.find(v + 1);
                if (it != defShapes.end()) {
                    shape = it->second;
                    referenced = shape.matrix;
                    // The stored paints become the current ones, since parseShape takes pen and
                    // body from currentStyle and would otherwise lose them.
                    currentStyle.stroke = shape.pen;
                    currentStyle.fill = shape.body;
                    currentStyle.opacity = shape.opacity;
                }
            }
        } else if (n == "style") {
            parseStyle(v);
        } else {
            // The element's own transform list starts from the identity, not the enclosing one.
            if (n == "transform") {
                local.transformSet = true;
                ts::Matrix const keep = currentStyle.transform;
                currentStyle.transform = ts::Matrix();
                try {
                    parseTransform(v, local.transform);
                } catch (...) {
                    // Restored on the error path as well, so the identity does not stay behind in
                    // the current style.
                    currentStyle.transform = keep;
                    throw;
                }
                currentStyle.transform = keep;
                continue;
            }
            parseStyleAttr(attributes[i], v, local);
        }
    }
    if (local.strokeSet) currentStyle.stroke = local.stroke;
    ts::Matrix P;
    // x and y go to the left of the element's own transform, because the SVG standard has them act
    // inside it.
    if (local.positionSet) P = ts::Matrix(1, 0, 0, 1, local.x, local.y);
    if (local.transformSet) P = P * local.transform;
    if (local.fillSet) {
        currentStyle.fill = local.fill;
        ts::Gradient& g = currentStyle.fill.gradient;
        if (currentStyle.fill.kind == ts::Brush::Gradient && g.userSpace && !g.matrix.isIdentity()) {
            // The gradient is given in the coordinates of the use element, but the shape will also
            // carry the referenced matrix and P, so their inverse is applied. Clearing userSpace
            // keeps parseShape from converting the gradient a second time.
            g.matrix = g.matrix * (referenced * P).inverted();
            g.userSpace = false;
        }
    }
    // Multiplied, not replaced: a referenced opacity of 0.5 under a use with 0.5 gives 0.25.
    if (local.opacitySet) currentStyle.opacity *= local.opacity;
    // The referenced matrix is left out here, because parseShape puts shape.matrix in front of
    // this transform itself.
    currentStyle.transform = P * enclosing;
}

// Replaces a pattern-filled shape by clipped copies of the pattern's content. False means that
// nothing was added, and the caller then adds the shape itself.
bool SvgContoursParser::processPattern(ts::Shape const& shape, std::list<ts::Shape>& out)
{
    if (shape.body.kind != ts::Brush::Pattern) return false;
    auto it = patterns.find(shape.body.pattern);
    if (it == patterns.end()) return false;
    SvgPattern const& p = it->second;
    double const w = p.width;
    double const h = p.height;
    // The negated form refuses NaN along with zero and negative sizes, before they are used as
    // divisors.
    if (!(w > 0) || !(h > 0)) return false;
    ts::Rect const box = shape.boundingBox(ts::Matrix(), false);
    double W = 0, H = 0, left = 0, bottom = 0;
    if (!box.isEmpty()) {
        W = box.width();
        H = box.height();
        left = box.left;
        bottom = box.bottom;
    }
    // Rounds up for whole sizes: a box 25 wide with tiles of 10 gives floor(34 / 10) = 3 columns,
    // and a box of 30 also gives floor(39 / 10) = 3.
    double const columns = std::floor((W + w - 1) / w);
    double const rows = std::floor((H + h - 1) / h);
    // A huge box in small tiles would ask for millions of copies: the count is bounded.
    if (columns * rows > 10000) return false;
    // The copy already holds the tile at column 0, row 0, which is why the loop skips that one.
    // Reading from p.shapes and adding to `tiles` keeps added contours from being copied again;
    // `tile` advances in step with `ps`.
    std::list<ts::Shape> tiles = p.shapes;
    auto tile = tiles.begin();
    for (ts::Shape const& ps : p.shapes) {
        for (int i = 0; i < int(columns); ++i)
            for (int j = 0; j < int(rows); ++j) {
                if (i == 0 && j == 0) continue;
                for (ts::Contour const& c : ps.contours) {
                    ts::Contour moved = c;
                    for (ts::Node& n : moved.nodes) n.point = n.point + ts::Point(i * w, j * h);
                    tile->contours.push_back(moved);
                }
            }
        ++tile;
    }
    // Tiles are laid out from the origin, so the outline is moved there for clipping; the matrix
    // set on each result takes it back to the place of the box.
    ts::Shape const target = shape.transformed(ts::Matrix(1, 0, 0, 1, -left, -bottom));
    for (ts::Shape& t : tiles) {
        t.clip(target, 0);
        t.matrix = ts::Matrix(1, 0, 0, 1, left, bottom);
        out.push_back(t);
    }
    return true;
}

void SvgContoursParser::finishShape(ts::Shape& shape, std::list<ts::Shape>& out)
{
    shape.checkClosepaths();
    shape.autoSmooth();
    if (!processPattern(shape, out)) out.push_back(shape);
}

// The element's styling is written into currentStyle itself, so refreshCurStyle precedes each
// return. True does not promise a shape: hidden or fully clipped elements leave `out` empty, which
// the caller has to check.
bool SvgContoursParser::parseShape(char const* name, char const** attributes, std::list<ts::Shape>& out)
{
    // Starts from the clip of the current style; a clip-path attribute on the element replaces it.
    clipRef = currentStyle.clipPath;
    ts::Shape shape;
    shape.contours.clear();
    for (int i = 0; attributes && attributes[i]; i += 2) {
        // Remembered for the caller, which files the finished shape under defId.
        if (inDefs && std::strcmp(attributes[i], "id") == 0) defId = attributes[i + 1];
        if (std::strcmp(attributes[i], "clip-path") == 0) clipRef = parseUrl(attributes[i + 1]);
    }
    std::string const n = name ? name : "";
    if (n == "image") {
        // Pictures have no contours, so they skip the paint, range and clipping steps below.
        parseImage(attributes, shape);
        shape.matrix = currentStyle.transform;
        shape.opacity = currentStyle.opacity;
        if (!currentStyle.hidden) out.push_back(shape);
        refreshCurStyle();
        return true;
    }
    // Attributes other than the geometry style the element.
    auto styleRest = [&](std::initializer_list<char const*> geometry) {
        for (int i = 0; attributes && attributes[i]; i += 2) {
            bool isGeometry = false;
            for (char const* g : geometry) isGeometry = isGeometry || std::strcmp(attributes[i], g) == 0;
            if (isGeometry) continue;
            if (std::strcmp(attributes[i], "style") == 0)
                parseStyle(attributes[i + 1]);
            else
                parseStyleAttr(attributes[i], attributes[i + 1], currentStyle);
        }
    };
    ts::Contour contour;
    contour.open = false;
    // Stays true for elements whose helper fills the single contour above. use and path fill the
    // shape directly, and an unknown element adds nothing and is turned away by the test for empty
    // contours.
    bool basic = true;
    if (n == "use") {
        basic = false;
        parseUse(attributes, shape);
    } else if (n == "rect") {
        styleRest({"x", "y", "width", "height", "rx", "ry"});
        parseRect(attributes, contour);
    } else if (n == "line") {
        styleRest({"x1", "y1", "x2", "y2"});
        contour.open = true;
        parseLine(attributes, contour);
    } else if (n == "polyline") {
        styleRest({"points"});
        parsePoly(attributes, false, contour);
    } else if (n == "polygon") {
        styleRest({"points"});
        parsePoly(attributes, true, contour);
    } else if (n == "circle") {
        styleRest({"cx", "cy", "r"});
        parseCircle(attributes, contour);
    } else if (n == "ellipse") {
        styleRest({"cx", "cy", "rx", "ry"});
        parseEllipse(attributes, contour);
    } else if (n == "path") {
        basic = false;
        styleRest({"d"});
        parsePath(attributes, shape);
    } else {
        basic = false;
    }
    if (basic) shape.contours.push_back(contour);
    if (currentStyle.hidden) {
        refreshCurStyle();
        return true;
    }
    // The shape's own matrix, which a use element brings along from the definition, has to be read
    // before the product overwrites it.
    ts::Matrix const own = shape.matrix;
    shape.pen = currentStyle.stroke;
    shape.body = currentStyle.fill;
    shape.matrix = own * currentStyle.transform;
    // The opacity is moved into both paints, and the shape's own value is then set to 1 so that it
    // does not count twice.
    double const o = shape.opacity * currentStyle.opacity;
    shape.pen.setOpacity(o);
    shape.body.setOpacity(o);
    shape.opacity = 1;
    if (shape.body.kind == ts::Brush::Gradient) {
        ts::Gradient& g = shape.body.gradient;
        if (g.userSpace && !g.matrix.isIdentity()) {
            // Brings a user-space gradient into the shape's own coordinates, because the shape's
            // matrix will be applied on top of it.
            g.matrix = g.matrix * currentStyle.transform.inverted();
            g.userSpace = false;
        }
        // With both ends at the origin the gradient has no direction, so it is stretched over the
        // width of the box: 80 wide gives a run from (0, 0) to (80, 0).
        if (g.kind == 1 && nearZero(g.start.x) && nearZero(g.start.y) && nearZero(g.finish.x) && nearZero(g.finish.y)) {
            ts::Rect const box = shape.boundingBox(ts::Matrix(), false);
            g.finish = ts::Point(box.isEmpty() ? 0 : box.width(), 0);
        }
    }
    if (shape.contours.empty()) {
        refreshCurStyle();
        return false;
    }
    // Checked before any clipping or stroking. The picture parser treats this exception as a
    // partial read and keeps the earlier shapes.
    if (!geometryInRange(shape)) throw SvgParserException(3);
    // Content of clip paths and patterns is stored as it is; a clip reference on it is not
    // applied.
    if (inClipPath || inPattern) {
        finishShape(shape, out);
        refreshCurStyle();
        return true;
    }
    if (!clipRef.empty()) {
        // When the clip id is unknown, nothing is drawn for the element, neither fill nor stroke.
        auto it = clipShapes.find(clipRef);
        if (it != clipShapes.end()) {
            ts::Shape const& clip = it->second;
            // Fill and stroke are clipped separately, because a stroke drawn on the clipped
            // outline would also run along the clip's edge. The copy therefore loses its pen.
            ts::Shape copy = shape;
            if (copy.clip(clip, 0) > 0) {
                copy.autoSmooth();
                copy.pen = ts::Brush();
                copy.checkClosepaths();
                if (!processPattern(copy, out)) out.push_back(copy);
            }
            if (currentStyle.stroke.thickness > 0 && currentStyle.stroke.kind != ts::Brush::Empty) {
                ts::Shape stroke;
                stroke.contours.clear();
                // The thickness is tested before the stroke is built and the resulting outline
                // afterwards, as a wide stroke can leave the range although its path does not.
                if (!(currentStyle.stroke.thickness <= kLargestCoordinate)) throw SvgParserException(3);
                bool const made = shape.makeStroke(stroke, nullptr, nullptr);
                if (made && !geometryInRange(stroke)) throw SvgParserException(3);
                if (made && stroke.clip(clip, 0) != 0) {
                    // The stroke is now an outline of its own: it is filled with the stroke's
                    // solid colour and gets an empty pen so that it is not stroked again.
                    stroke.pen = ts::Brush();
                    stroke.body = ts::Brush(ts::Brush::Solid);
                    stroke.body.solid = currentStyle.stroke.solid;
                    stroke.opacity = 1;
                    stroke.checkClosepaths();
                    stroke.autoSmooth();
                    out.push_back(stroke);
                }
            }
        }
        refreshCurStyle();
        return true;
    }
    finishShape(shape, out);
    refreshCurStyle();
    return true;
}

} // namespace svg
