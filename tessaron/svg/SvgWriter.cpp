// The SVG picture writer.
#include "tessaron/svg/SvgWriter.h"

#include "tessaron/geometry/Contour.h"
#include "tessaron/sfnt/NumericLocale.h"
#include "tessaron/support/XmlText.h"
#include "tessaron/svg/ColorNames.h"
#include "tessaron/svg/SvgPictureParser.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace svg {

namespace {

// Turns a list of shapes into SVG markup, either a standalone document or a fragment without the
// outer tags. writeSvgPicture drives the work: it expands shapes that hold SVG text, splits those
// that mix open and closed contours, writes the gradients into one defs block, then walks the same
// list again for groups, images and paths. Both walks count shapes with a running index that ties
// a shape to its gradient ids, so they must see the same list in the same order. Attribute helpers
// return text with the quotes already in it, or an empty string when the attribute can be left
// out.
std::string fmt(char const* f, double a)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a);
    return buf;
}

std::string g(double v)
{
    return fmt("%g", v);
}

// Negative values and NaN give 0, since NaN fails the >= test too, and values above 1 give 255. In
// between the result is rounded: 0.5 becomes 127.5 and then 128.
int channel(double x)
{
    if (!(x >= 0)) return 0;
    if (x > 1) return 255;
    return static_cast<int>(std::round(x * 255.0));
}

void lineEnd(std::ostream& out)
{
    out << '\n';
    out.flush();
}

std::string pt(ts::Point const& p)
{
    return g(p.x) + " " + g(p.y);
}

// Writes one segment ending at `end` from the pending off-curve points.
void outPoint(std::vector<ts::Point>& pending, ts::Point const& end, std::ostream& out)
{
    // The number of waiting points picks the command: none gives a line, one a quadratic curve,
    // two a cubic. writeSvgContour never lets more than two wait.
    if (pending.empty())
        out << "L" << pt(end) << " ";
    else if (pending.size() == 1)
        out << "Q" << pt(pending[0]) << " " << pt(end) << " ";
    else
        out << "C" << pt(pending[0]) << " " << pt(pending[1]) << " " << pt(end) << " ";
    pending.clear();
}

std::string _prerareGradientSpread(int spread)
{
    if (spread == ts::Gradient::Reflect) return " spreadMethod = \"reflect\"";
    if (spread == ts::Gradient::Repeat) return " spreadMethod = \"repeat\"";
    // SVG assumes "pad" when spreadMethod is absent, so other values need no attribute.
    return std::string();
}

std::string spaced(char const* name, std::string const& value)
{
    return std::string(" ") + name + " = \"" + value + "\"";
}

void _writeGradientStop(std::ostream& out, ts::GradientStop const& s)
{
    out << "  <stop offset=\"" << g(s.offset * 100) << "%\"";
    ts::Color const& c = s.color;
    // SVG takes black when stop-color is absent, so a stop within 1e-5 of black leaves it out. The
    // colour is passed on with alpha 1 because writeColorString would turn a transparent one into
    // "none"; the real alpha goes into stop-opacity.
    if (!(std::fabs(c.r) <= 1e-5 && std::fabs(c.g) <= 1e-5 && std::fabs(c.b) <= 1e-5))
        out << " stop-color=" << Writer::writeColorString(ts::Color(c.r, c.g, c.b, 1));
    if (c.a < 1) out << " stop-opacity=\"" << g(c.a) << "\"";
    out << "/>";
    lineEnd(out);
}

// Returns false, with the counter and id untouched, for a kind other than 1 (linear) or 2
// (radial). Both kinds share the counter, so a linear gradient followed by a radial one get the
// ids Linear1 and Radial2.
bool _writeGradient(std::ostream& out, ts::Gradient const& gr, int& counter, std::string& id)
{
    if (gr.kind != 1 && gr.kind != 2) return false;
    ++counter;
    bool const linear = gr.kind == 1;
    id = (linear ? "Linear" : "Radial") + std::to_string(counter);
    out << "  <" << (linear ? "linearGradient" : "radialGradient") << " id=\"" << id << "\""
        << " gradientUnits=\"userSpaceOnUse\"";
    std::string const transform =
        gr.matrix.isIdentity() ? std::string() : spaced("gradientTransform", Writer::writeTransformList(gr.matrix));
    if (linear) {
        out << transform << spaced("x1", g(gr.start.x)) << spaced("y1", g(gr.start.y)) << spaced("x2", g(gr.finish.x))
            << spaced("y2", g(gr.finish.y));
    } else {
        // The finish point is the circle's centre and the start point its focus. SVG puts the
        // focus at the centre when fx and fy are absent, so each is written only if it differs by
        // more than 1e-5.
        out << spaced("cx", g(gr.finish.x)) << spaced("cy", g(gr.finish.y));
        if (std::fabs(gr.start.x - gr.finish.x) > 1e-5) out << spaced("fx", g(gr.start.x));
        if (std::fabs(gr.start.y - gr.finish.y) > 1e-5) out << spaced("fy", g(gr.start.y));
        out << transform << spaced("r", g(gr.center_radius));
    }
    out << _prerareGradientSpread(gr.spread) << ">";
    lineEnd(out);
    for (ts::GradientStop const& s : gr.stops) _writeGradientStop(out, s);
    out << "  </" << (linear ? "linearGradient" : "radialGradient") << ">";
    lineEnd(out);
    return true;
}

bool isEmptyShape(ts::Shape const& s)
{
    return s.picture.empty() && s.contours.empty() && s.svg.empty();
}

// A shape without contours counts as all open, so _hasClosed is false for it and it gets no fill
// gradient.
bool allOpen(ts::Shape const& s)
{
    for (ts::Contour const& c : s.contours)
        if (!c.open) return false;
    return true;
}

// Slashes of both kinds become underscores, so a font or glyph name cannot add a folder level to
// the path.
std::string component(std::string s)
{
    for (char& c : s)
        if (c == '/' || c == '\\') c = '_';
    return s;
}

} // namespace

// The counter rises on each call and keeps the names apart even for the same glyph. With font
// "A/B", glyph "a" and a fresh counter, the first png is "A_B-Imgs/1-a.png".
std::string FileNamesMaker::makeUniqueName(bool withoutFolder, std::string const& extension)
{
    ++counter;
    std::string name;
    if (!withoutFolder) name += component(fontName) + "-Imgs/";
    name += std::to_string(counter);
    if (!glyphName.empty()) name += "-" + component(glyphName);
    return name + "." + extension;
}

void Writer::writeStartSvgTag(std::ostream& out)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    lineEnd(out);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" >";
    lineEnd(out);
}

void Writer::writeEndSvgTag(std::ostream& out)
{
    out << "</svg>";
    lineEnd(out);
}

// Alpha is ignored and red lands in the highest byte: (1, 0.5, 0) gives FF8000.
unsigned Writer::color2Hex(ts::Color const& c)
{
    return unsigned(channel(c.r)) << 16 | unsigned(channel(c.g)) << 8 | unsigned(channel(c.b));
}

// Only zero alpha shows in the result, as "none"; for partial alpha the caller adds an opacity
// attribute of its own. The hex form is padded to six digits, so 0xFF is written as #0000FF.
std::string Writer::writeColorString(ts::Color const& c)
{
    if (c.a == 0) return "\"none\"";
    if (char const* name = ColorNames::findColorName(c)) return std::string("\"") + name + "\"";
    char buf[16];
    std::snprintf(buf, sizeof buf, "\"#%.6X\"", color2Hex(c));
    return buf;
}

std::string Writer::writeTransformList(ts::Matrix const& m)
{
    double const a = m.xScale, b = m.xyScale, c = m.yxScale, d = m.yScale, tx = m.xOffset, ty = m.yOffset;
    if (m.isIdentity()) return std::string();
    char buf[256];
    if (b != 0 || c != 0) {
        std::snprintf(buf, sizeof buf, "matrix(%g,%g,%g,%g,%g,%g)", a, b, c, d, tx, ty);
        return buf;
    }
    if (a != 1 || d != 1) {
        std::string s = a == d ? fmt("scale(%g)", a) : (fmt("scale(%g", a) + fmt(",%g)", d));
        // SVG applies the list from right to left, so the offset is divided by the scale. Scale 2
        // with x offset 10 becomes scale(2) translate(5,0), and 2 * (x + 5) is 2x + 10 again.
        if (tx != 0 || ty != 0) {
            std::snprintf(buf, sizeof buf, " translate(%g,%g)", tx / a, ty / d);
            s += buf;
        }
        return s;
    }
    std::snprintf(buf, sizeof buf, "translate(%g,%g)", tx, ty);
    return buf;
}

std::string Writer::writeMatrixString(ts::Matrix const& m)
{
    // The empty string for identity lets writeSvgPicture do without a group. The trailing space
    // below leaves room for an opacity attribute.
    if (m.isIdentity()) return std::string();
    return "transform=\"" + writeTransformList(m) + "\" ";
}

std::string Writer::writeOpacityString(double opacity)
{
    return opacity < 1 ? fmt("opacity=\"%g\"", opacity) : std::string();
}

// Also serves pens, when writeSvgPicture draws a stroke as a filled outline. A gradient brush
// gives an empty string, because its fill refers to an id that only the caller knows.
std::string Writer::writeBodyString(ts::Brush const& b)
{
    if (b == ts::Shape::defaultBody()) return std::string();
    if (b.kind == ts::Brush::Empty) return " fill=\"none\"";
    if (b.kind == ts::Brush::Solid) {
        std::string s = " fill=" + writeColorString(b.solid);
        if (b.solid.a > 0 && b.solid.a < 1) s += fmt(" fill-opacity=\"%g\"", b.solid.a);
        return s;
    }
    return std::string();
}

std::string Writer::writePenString(ts::Brush const& b)
{
    // Written as negated comparisons, the tests also turn away a NaN thickness or alpha.
    if (b.kind != ts::Brush::Solid || !(b.thickness > 0) || !(b.solid.a > 0)) return std::string();
    std::string s = " stroke=" + writeColorString(b.solid) + fmt(" stroke-width=\"%g\"", b.thickness);
    if (b.solid.a < 1) s += fmt(" stroke-opacity=\"%g\"", b.solid.a);
    return s;
}

void Writer::writeSvgContour(ts::Contours const& contours, std::ostream& out)
{
    if (contours.empty()) return;
    out << " d=\"";
    for (ts::Contour const& c : contours) {
        std::vector<ts::Point> pending;
        ts::Point start;
        bool first = true;
        // The first node starts the subpath whatever its kind. Control points after it wait in
        // `pending` until a later node completes their segment.
        for (ts::Node const& n : c.nodes) {
            if (first || n.kind == ts::Node::Move) {
                // A second start inside a contour begins a new subpath there.
                out << "M" << pt(n.point) << " ";
                start = n.point;
                pending.clear();
                first = false;
            } else if (n.kind == ts::Node::Curve) {
                // A cubic segment takes two control points, so when a third arrives the oldest is
                // dropped.
                if (pending.size() >= 2) pending.erase(pending.begin());
                pending.push_back(n.point);
            } else if (n.kind == ts::Node::Off) {
                // Two quadratic control points in a row imply an on-curve point halfway between
                // them. With (0,10) waiting and (10,10) arriving, a curve to (5,10) is written and
                // (10,10) waits for the next node.
                if (!pending.empty()) {
                    ts::Point const mid = (pending.back() + n.point) / 2;
                    out << "Q" << pt(pending.back()) << " " << pt(mid) << " ";
                }
                pending.assign(1, n.point);
            } else {
                outPoint(pending, n.point, out);
            }
        }
        // Control points still waiting belong to the closing segment, so it is written back to the
        // start first; Z alone would close with a straight line and lose them. A contour without
        // nodes writes nothing.
        if (!c.open && !first) {
            outPoint(pending, start, out);
            out << "Z ";
        }
    }
    out << "\"";
}

void _split_shapes(std::list<ts::Shape>& shapes)
{
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
        if (it->contours.size() < 2) continue;
        // Each pass moves the leading run into a new shape just before the current one, which
        // keeps the drawing order: open, open, closed, open becomes shapes of two, one and one
        // contours. A run holds at least one contour, so the loop ends. List insertion leaves `it`
        // valid, and the new parts are not visited again.
        while (true) {
            auto run = it->contours.begin();
            bool const open = run->open;
            while (run != it->contours.end() && run->open == open) ++run;
            if (run == it->contours.end()) break;
            ts::Shape part;
            part.contours.clear();
            part.assignStyle(*it);
            part.contours.splice(part.contours.end(), it->contours, it->contours.begin(), run);
            shapes.insert(it, part);
        }
    }
}

// A solid pen with alpha 0 does not count as a stroke, while a gradient pen does.
bool _hasStroke(ts::Shape const& s)
{
    return !s.pen.isEmptyPen() && (s.pen.kind != ts::Brush::Solid || s.pen.solid.a != 0);
}

bool _hasClosed(ts::Shape const& s)
{
    return !allOpen(s);
}

// Thickness -1 with proportion 0 marks a node without settings of its own. Any other value means
// one stroke-width cannot describe the contour.
bool _checkStrokeOptionsContour(ts::Contour const& c)
{
    for (ts::Node const& n : c.nodes)
        if (n.thickness != -1.0f || n.proportion != 0.0f) return true;
    return false;
}

// True makes writeSvgPicture draw the stroke as a filled outline. Pens that _hasStroke turns down
// are turned down here too, so a complex shape also has a stroke.
bool _checkStrokeOptionsShape(ts::Shape const& s)
{
    if (s.pen.isEmptyPen() || (s.pen.kind == ts::Brush::Solid && s.pen.solid.a == 0)) return false;
    if (s.pen.isComplexPen()) return true;
    for (ts::Contour const& c : s.contours)
        if (_checkStrokeOptionsContour(c)) return true;
    return false;
}

bool Writer::writeSvgPicture(ts::Options::SaveLocationType frame, ts::Options::SaveLocationType pictures,
                             ts::Matrix const& matrix, double, std::list<ts::Shape> const* shapes, std::ostream& out)
{
    if (!shapes) return false;
    bool any = false;
    for (ts::Shape const& s : *shapes) any = any || !isEmptyShape(s);
    if (!any) return false;

    std::list<ts::Shape> work;
    for (ts::Shape const& s : *shapes) {
        if (s.svg.empty()) {
            work.push_back(s);
            continue;
        }
        SvgPictureParser reader;
        std::istringstream in(std::string(s.svg.begin(), s.svg.end()));
        std::list<ts::Shape> read;
        // Text that cannot be parsed is left out, and the other shapes are still written.
        if (!reader.go(&in, read)) continue;
        for (ts::Shape& r : read) {
            // The parsed shape's own matrix comes first and the holding shape's second, the same
            // order as s.matrix * matrix below.
            r.matrix = r.matrix * s.matrix;
            work.push_back(r);
        }
    }
    // %g takes its decimal mark from the C locale while SVG needs a point, so this object must
    // exist before the first number is written.
    ot::NumericLocale numbers;
    bool const embedded = frame == ts::Options::saveEmbedded;
    auto end = [&] {
        if (!embedded) lineEnd(out);
    };
    if (!embedded) writeStartSvgTag(out);
    _split_shapes(work);

    std::map<int, std::string> fillIds, penIds;
    int counter = 0, index = 0;
    bool defs = false;
    for (ts::Shape const& s : work) {
        std::string id;
        // The gradient goes to a string first, so the defs block opens only when there is
        // something to put in it. A kind that _writeGradient rejects gets no id, and the path
        // later falls back to writeBodyString or writePenString.
        auto define = [&](ts::Gradient const& gr, std::map<int, std::string>& ids) {
            std::ostringstream text;
            if (!_writeGradient(text, gr, counter, id)) return;
            if (!defs) {
                out << "<defs>";
                lineEnd(out);
                defs = true;
            }
            out << text.str();
            ids[index] = id;
        };
        // Open contours are not filled, so a fill gradient for them would have no user.
        if (s.body.kind == ts::Brush::Gradient && _hasClosed(s)) define(s.body.gradient, fillIds);
        if (s.pen.kind == ts::Brush::Gradient) define(s.pen.gradient, penIds);
        ++index;
    }
    if (defs) {
        out << "</defs>";
        lineEnd(out);
    }

    bool ok = true;
    std::string previous;
    index = 0;
    for (ts::Shape const& s : work) {
        std::string group = writeMatrixString(s.matrix * matrix);
        if (s.opacity < 1) group += fmt("opacity=\"%g\"", s.opacity);
        // Neighbouring shapes with equal transform and opacity share one group. `previous` holds
        // the attributes of the open group, and empty means none is open: attributes A, A, none, B
        // open A once, close it, then open B.
        if (group != previous) {
            if (!previous.empty()) {
                out << "</g>";
                end();
            }
            if (!group.empty()) {
                out << "<g " << group << ">";
                end();
            }
            previous = group;
        }
        if (!s.picture.empty()) {
            std::string ref;
            if (pictures == ts::Options::saveAsSeparateFile) {
                std::string const name = names.makeUniqueName(false, "png");
                // The file is stored under the raw name, while the reference is escaped for XML. A
                // failed write makes the final result false, but the rest of the picture is still
                // written.
                ref = xml::makeSafeString(name, xml::xeUTF8);
                std::ostringstream png;
                if (!pngWriter.writePngPicture(0, &s.picture, png) ||
                    !putStream(name, png.str().data(), static_cast<int>(png.str().size())))
                    ok = false;
            } else {
                // The text ends up inside an attribute, so line breaks at its end are trimmed.
                std::ostringstream uri;
                pngWriter.writePngPicture(2, &s.picture, uri);
                ref = uri.str();
                while (!ref.empty() && (ref.back() == '\n' || ref.back() == '\r')) ref.pop_back();
            }
            out << "<image width=\"" << s.picture.width << "\" height=\"" << s.picture.height << "\" xlink:href=\""
                << ref << "\" />";
            end();
        }
        if (!s.contours.empty()) {
            bool const stroke = _hasStroke(s);
            bool const fill = (s.body.kind == ts::Brush::Solid && s.body.solid.a > 0) ||
                              (s.body.kind != ts::Brush::Empty && s.body.kind != ts::Brush::Solid);
            bool const complex = _checkStrokeOptionsShape(s);
            bool const open = allOpen(s);
            // After _split_shapes the contours are all open or all closed, so one test settles the
            // fill for the whole shape. An unfilled path must say fill="none", since SVG would
            // otherwise fill it with black.
            if ((stroke && !complex) || (fill && !open)) {
                out << "<path";
                if (!fill || open)
                    out << " fill=\"none\"";
                else if (fillIds.count(index))
                    out << " fill=\"url(#" << fillIds[index] << ")\"";
                else
                    out << writeBodyString(s.body);
                if (stroke && !complex) {
                    if (penIds.count(index))
                        out << " stroke=\"url(#" << penIds[index] << ")\"";
                    else
                        out << writePenString(s.pen);
                }
                writeSvgContour(s.contours, out);
                out << "/>";
                end();
            }
            // This path comes after the fill so that the stroke lies on top. Its area is the
            // stroke itself, which is why the pen supplies the fill.
            if (complex) {
                out << "<path";
                if (penIds.count(index))
                    out << " fill=\"url(#" << penIds[index] << ")\"";
                else
                    out << writeBodyString(s.pen);
                // `s` is const and shared with the caller's loop, so overlaps are removed on a
                // copy.
                ts::Shape source = s;
                if (s.pen.remove_overlap) source.removeOverlap(false, 4);
                ts::Shape outline;
                outline.contours.clear();
                if (source.makeStroke(outline, nullptr, nullptr)) writeSvgContour(outline.contours, out);
                out << " />";
                end();
            }
        }
        ++index;
    }
    // The last group is still open here. A fragment ends right after closing it, with no line
    // break.
    if (!previous.empty()) {
        out << "</g>";
        if (embedded) return ok;
        lineEnd(out);
    }
    if (!embedded) writeEndSvgTag(out);
    return ok;
}

} // namespace svg
