// What a layer of a written Glyphs source holds: paths, components, shapes with colours, hints
// and guides, and the small value forms they share.
#include "tessaron/glyphs/GlyphsWriter.h"

#include "tessaron/geometry/Vector.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/Strings.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace glyphs {

namespace {

// Degrees per radian. Angles and slants are handled in radians here and multiplied by this only as
// they are written.
constexpr double kDegrees = 57.29577951308232;

// Rounds to the nearest integer with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
// std::llround has no defined result for NaN or for values beyond long long, so both cases are
// settled before the call.
long long rounded(double v)
{
    // Only NaN compares unequal to itself.
    if (!(v == v))
        return 0;
    // The limit sits just under the long long maximum of about 9.223e18. Infinities end here too
    // and keep their sign.
    if (std::fabs(v) >= 9.2e18)
        return v > 0 ? 9200000000000000000LL : -9200000000000000000LL;
    return std::llround(v);
}

std::string f3(double v) { return ts::__vv(v, 3); }

// Maps a 0 to 1 channel onto 0 to 255 as text and clamps what lies outside: 0.5 becomes 127.5 and
// is written as 128.
std::string channel(double c)
{
    // Written as a negated comparison so that NaN gives "0" along with the negatives.
    if (!(c >= 0))
        return "0";
    if (c > 1)
        return "255";
    return std::to_string(rounded(c * 255));
}

// Absolute tolerance, meant for coordinates, unit scales and colour channels alike. A NaN on
// either side is not near anything.
bool near(double a, double b) { return std::fabs(a - b) <= 0.00001; }

bool opaqueBlack(const ts::Color& c) { return near(c.r, 0) && near(c.g, 0) && near(c.b, 0) && near(c.a, 1); }

// The nodes of a contour in the order the format keeps them: a closing node that repeats the
// start is dropped, and a closed contour ending in an off-curve node starts after its first node.
struct WrittenOrder {
    // Points into the contour's own nodes, so the contour must outlive this object and its node
    // list must not change meanwhile.
    std::vector<const ts::Node*> nodes;
    bool dropped = false;
    bool rotated = false;

    explicit WrittenOrder(const ts::Contour& c)
    {
        for (const ts::Node& n : c.nodes)
            nodes.push_back(&n);
        // Both ends must be on-curve and more than two nodes must be present, so a two-node
        // contour keeps both even when they coincide.
        if (!c.open && nodes.size() > 2 && nodes.front()->isOn() && nodes.back()->isOn() &&
            near(nodes.front()->point.x, nodes.back()->point.x) && near(nodes.front()->point.y, nodes.back()->point.y)) {
            nodes.pop_back();
            dropped = true;
        }
        // Has to follow the drop above, which can expose an off-curve node at the end. Stored A,
        // off, off, A first becomes A, off, off and then off, off, A, so the closing curve's
        // off-curve nodes come right before the node they lead to.
        if (!c.open && !nodes.empty() && !nodes.back()->isOn()) {
            nodes.push_back(nodes.front());
            nodes.erase(nodes.begin());
            rotated = true;
        }
    }

    // The written index of the node stored at `k`.
    int indexOf(int k, int stored) const
    {
        // Size after the drop. With four stored nodes, dropped and rotated, three remain: stored 3
        // maps to 0 and then to 2, stored 0 also to 2, stored 1 to 0 and stored 2 to 1.
        const int size = static_cast<int>(nodes.size());
        // The dropped closing node stands for the start node, so a reference to it moves there
        // before the rotation is applied.
        if (dropped && k == stored - 1)
            k = 0;
        if (!rotated)
            return k;
        return k == 0 ? size - 1 : k - 1;
    }
};

// "l", "c" or "q" for an on-curve node, by the off-curve nodes since the previous one.
struct SegmentLetters {
    bool cubic = false, quadratic = false;
    // Keeps state between calls: use one instance per contour and pass every node, off-curve ones
    // included, in written order. An on-curve node takes its letter from the flags and clears them
    // for the next segment.
    char next(const ts::Node& n)
    {
        if (n.kind == ts::Node::Curve) {
            cubic = true;
            return 'o';
        }
        if (n.kind == ts::Node::Off) {
            quadratic = true;
            return 'o';
        }
        // Cubic wins if both kinds of off-curve node occur in one segment.
        const char letter = cubic ? 'c' : quadratic ? 'q' : 'l';
        cubic = quadratic = false;
        return letter;
    }
};

// Scale, rotation and slant as the format composes them: x scaled, then slanted, then the whole
// rotated. The general decomposition gives no scale for a quarter turn, which the format cannot
// take, so the writer solves the format's own composition.
void decompose(const ts::Matrix& m, ts::Point& scale, ts::Point& offset, double& angle, double& shear)
{
    offset = ts::Point(m.xOffset, m.yOffset);
    const double a = m.xScale, b = m.xyScale, c = m.yxScale, d = m.yScale;
    // The x axis maps to (a, b), so its length is the x scale and its direction the rotation. The
    // x scale is therefore never negative here; a horizontal flip (-1, 0, 0, 1) comes out as a
    // half turn with scale (1, -1).
    const double sx = std::hypot(a, b);
    // Without a usable x axis there is no direction to measure and b / sx below would break down,
    // so the diagonal is passed on as the scale with no angle or slant. The negated test also
    // catches NaN.
    if (!(sx > 1e-12) || !std::isfinite(sx)) {
        scale = ts::Point(a, d);
        angle = 0;
        shear = 0;
        return;
    }
    angle = std::atan2(b, a);
    double sn = b / sx, cs = a / sx;
    // Whole quarter turns stay exact.
    if (std::fabs(sn) < 1e-12)
        sn = 0;
    if (std::fabs(cs) < 1e-12)
        cs = 0;
    // Turns the y axis image (c, d) back by the rotation. What remains along y is the y scale,
    // what remains along x is the slant. For the quarter turn (0, 1, -1, 0), sn is 1 and cs is 0,
    // giving scale (1, 1), 90 degrees and no slant.
    const double sy = -c * sn + d * cs;
    scale = ts::Point(sx, sy);
    // The slant is an angle, not a factor: (1, 0, 0.5, 1) gives atan(0.5), about 26.57 degrees. A
    // flattened y axis gets zero to avoid the division.
    shear = std::fabs(sy) > 1e-12 ? std::atan((c * cs + d * sn) / sy) : 0;
}

} // namespace

void GlyphsWriter::writePosition(const std::string& key, const ts::Point& p)
{
    listIn(key, true);
    *stream << f3(p.x) << ',' << f3(p.y);
    listOut(false);
}

void GlyphsWriter::writeColor(const std::string& key, const ts::Color& color)
{
    listIn(key, false);
    *stream << channel(color.r);
    // Grey is written as one value and other colours as three, with a positive alpha adding one
    // more. Opaque mid grey gives 128,255 and opaque red gives 255,0,0,255.
    if (!(near(color.r, color.g) && near(color.g, color.b)))
        *stream << ',' << channel(color.g) << ',' << channel(color.b);
    if (color.a > 0)
        *stream << ',' << channel(color.a);
    listOut(false);
}

// Writes the start and finish points as they are given; writeShapes makes them relative to the
// shape's box beforehand.
void GlyphsWriter::writeGradient(const std::string& key, const ts::Gradient& gradient)
{
    dictInName(key);
    listIn("colors", true);
    for (const ts::GradientStop& s : gradient.stops) {
        // Each stop is an unnamed list holding the colour, itself an unnamed list, and then the
        // offset. The offset goes straight to the stream, so checkComma has to be called for it by
        // hand.
        listIn(std::string(), false);
        writeColor(std::string(), s.color);
        checkComma(true);
        *stream << f3(s.offset);
        listOut(true);
    }
    listOut(true);
    writePosition("end", gradient.finish);
    writePosition("start", gradient.start);
    if (gradient.kind != 1)
        writeArg("type", "circle", false, false);
    dictOut(false, true);
}

// Glyphs 2 form.

void GlyphsWriter::writeComponents(const ts::Layer& layer)
{
    // An empty layer returns before listIn, so no empty list is written.
    if (layer.components.empty())
        return;
    listIn("components", true);
    // Takes in every component, including those with parameters, which writeShapes leaves out.
    for (const ts::Component& c : layer.components) {
        dictInName(std::string());
        if (!c.automatic)
            writeArg("alignment", "-1", false, false);
        writeArg("name", c.name, false, true);
        const ts::Matrix& m = c.matrix;
        if (!m.isIdentity()) {
            const std::string t = "{" + f3(m.xScale) + ", " + f3(m.xyScale) + ", " + f3(m.yxScale) + ", " +
                                  f3(m.yScale) + ", " + f3(m.xOffset) + ", " + f3(m.yOffset) + "}";
            writeArg("transform", t, false, true);
        }
        // Location values are rounded to whole numbers and keep their names as stored, while
        // writeShapes capitalizes the names and formats the values with f3.
        if (!c.location.empty()) {
            dictInName("piece");
            for (const auto& p : c.location)
                writeArg(p.first, std::to_string(rounded(p.second)), true, false);
            dictOut(false, true);
        }
        dictOut(false, true);
    }
    listOut(true);
}

void GlyphsWriter::writePaths(const ts::Layer& layer)
{
    if (layer.countContours() == 0)
        return;
    listIn("paths", true);
    // Shapes are flattened into one run of contours. Each shape's matrix is applied to its nodes
    // on the way, since the path entry has no transform of its own.
    for (const ts::Shape& s : layer.shapes)
        for (const ts::Contour& c : s.contours)
            writeContour(c, s.matrix);
    listOut(true);
}

void GlyphsWriter::writeContour(const ts::Contour& contour, const ts::Matrix& matrix)
{
    if (contour.nodes.empty())
        return;
    dictInName(std::string());
    // Only open contours carry the key here; the Glyphs 3 form writes it for both cases.
    if (contour.open)
        writeArg("closed", "0", false, false);
    listIn("nodes", true);
    SegmentLetters letters;
    // The loop binds to a member of the temporary, which keeps the whole WrittenOrder alive until
    // the loop ends.
    for (const ts::Node* n : WrittenOrder(contour).nodes) {
        const ts::Point p = n->point.transformed(matrix);
        // Must run for off-curve nodes too, as they decide whether the next on-curve node is
        // CURVE, QCURVE or LINE.
        const char l = letters.next(*n);
        std::string text = f3(p.x) + " " + f3(p.y) + " " +
                           (l == 'o' ? "OFFCURVE" : l == 'c' ? "CURVE" : l == 'q' ? "QCURVE" : "LINE");
        if (n->smooth && l != 'o')
            text += " SMOOTH";
        checkComma(true);
        writeString(text, true);
    }
    listOut(true);
    dictOut(false, true);
}

// Glyphs 3 form.

void GlyphsWriter::writeNodes3(const ts::Contour& contour, const ts::Matrix& matrix)
{
    // writeShapes has already opened the contour's dictionary, so an empty contour still takes its
    // place in the list and later path numbers hold.
    if (contour.nodes.empty())
        return;
    listIn("nodes", true);
    SegmentLetters letters;
    for (const ts::Node* n : WrittenOrder(contour).nodes) {
        const ts::Point p = n->point.transformed(matrix);
        const char l = letters.next(*n);
        checkComma(true);
        *stream << '(' << f3(p.x) << ',' << f3(p.y) << ',' << l;
        // Smoothness is a suffix to the segment letter, so a smooth curve end reads "cs".
        // Off-curve nodes never get it.
        if (l != 'o' && n->smooth)
            *stream << 's';
        const std::string name = n->name.str();
        // Names beginning with "._." are kept out of the output; other non-empty names follow in a
        // small dictionary inside the node.
        if (!name.empty() && name.compare(0, 3, "._.") != 0) {
            *stream << ",{name = ";
            writeString(name, true);
            *stream << ";}";
        }
        *stream << ')';
    }
    listOut(true);
}

void GlyphsWriter::writeShapes(const ts::Layer& layer, bool colorFlag)
{
    // Components with parameters are not shapes; writeHints writes them as attachments when
    // versionThree is set. They must not open the list on their own.
    bool anyComponent = false;
    for (const ts::Component& c : layer.components)
        anyComponent = anyComponent || c.parameters.empty();
    if (layer.countContours() == 0 && !anyComponent)
        return;
    listIn("shapes", true);
    for (const ts::Shape& s : layer.shapes) {
        // A copy, because the layer is const and the end points are rewritten below.
        ts::Gradient gradient = s.body.gradient;
        if (s.body.kind == ts::Brush::Gradient) {
            // The box and the gradient points both go through the shape's matrix, so they can be
            // compared. With left 100 and width 400, an x of 300 becomes 0.5. A box without width
            // or height would mean dividing by zero, so the points then stay as stored.
            const ts::Rect box = s.boundingBox(s.matrix, false);
            if (!box.isEmpty() && box.width() > 0 && box.height() > 0) {
                auto relative = [&](const ts::Point& p) {
                    const ts::Point q = p.transformed(s.matrix);
                    return ts::Point((q.x - box.left) / box.width(), (q.y - box.bottom) / box.height());
                };
                gradient.start = relative(gradient.start);
                gradient.finish = relative(gradient.finish);
            }
        }
        // Each contour becomes its own entry, so a shape with two contours repeats the same
        // attributes twice. Contours come before components, which makes the path index from
        // findNodeIndex also the index in this list.
        for (const ts::Contour& c : s.contours) {
            dictInName(std::string());
            if (colorFlag || s.hasColors()) {
                dictInName("attr");
                const bool solid = s.body.kind == ts::Brush::Solid;
                if (colorFlag || !solid || !opaqueBlack(s.body.solid)) {
                    writeArg("fill", "1", false, false);
                    if (solid && (colorFlag || !(s.pen.kind == ts::Brush::Solid && opaqueBlack(s.pen.solid))))
                        writeColor("fillColor", s.body.solid);
                    else if (s.body.kind == ts::Brush::Gradient)
                        writeGradient("gradient", gradient);
                }
                if (s.hasStroke()) {
                    const ts::Brush& pen = s.pen;
                    // Translates cap kinds to the format's numbers: 1 to 3, 3 to 4, and 2 to 1 or
                    // 2 depending on whether its offset is zero. Any other kind writes no key.
                    auto cap = [&](const char* key, const ts::CapParams& p) {
                        const char* v = p.kind == 1 ? "3" : p.kind == 3 ? "4" : p.kind == 2 ? (p.offset == 0 ? "1" : "2")
                                                                                               : nullptr;
                        if (v)
                            writeArg(key, v, false, false);
                    };
                    writeArg("strokeWidth", f3(pen.thickness), false, false);
                    // Contrast is stored as a ratio but written as a length: thickness 20 with
                    // contrast 0.5 gives a height of 10. A ratio of 1 leaves the key out.
                    if (pen.contrast != 1)
                        writeArg("strokeHeight", f3(pen.contrast * pen.thickness), false, false);
                    if (pen.proportion != 0.5)
                        writeArg("strokePos", f3(pen.proportion), false, false);
                    if (colorFlag || !opaqueBlack(pen.solid))
                        writeColor("strokeColor", pen.solid);
                    cap("lineCapEnd", pen.cap1);
                    cap("lineCapStart", pen.cap0);
                }
                dictOut(false, true);
            }
            writeArg("closed", c.open ? "0" : "1", false, false);
            if (s.locked)
                writeArg("locked", "1", false, false);
            writeNodes3(c, s.matrix);
            dictOut(false, true);
        }
    }
    for (const ts::Component& c : layer.components) {
        if (!c.parameters.empty())
            continue;
        ts::Point scale(1, 1), offset(0, 0);
        double angle = 0, shear = 0;
        // This form has no matrix entry, so the transform is split into angle, pos, scale and
        // slant, and each is written only when it differs from the identity.
        decompose(c.matrix, scale, offset, angle, shear);
        dictInName(std::string());
        if (!c.automatic)
            writeArg("alignment", "-1", false, false);
        if (std::fabs(angle) > 0.00001)
            writeArg("angle", f3(angle * kDegrees), false, false);
        if (!c.location.empty()) {
            dictInName("piece");
            for (const auto& p : c.location)
                writeArg(ts::capitalize_words(p.first), f3(p.second), true, false);
            dictOut(false, true);
        }
        if (!(near(offset.x, 0) && near(offset.y, 0)))
            writePosition("pos", offset);
        writeArg("ref", c.name, false, true);
        if (!(near(scale.x, 1) && near(scale.y, 1)))
            writePosition("scale", scale);
        // The slant is an x, y pair; decompose puts all of it on x, so y is always 0.
        if (std::fabs(shear) > 0.00001)
            writePosition("slant", ts::Point(shear * kDegrees, 0));
        dictOut(false, true);
    }
    listOut(true);
}

// Hints.

int GlyphsWriter::findNodeIndex(const ts::Layer& layer, const std::string& name, int& pathIndex)
{
    // Finds a node by name, or by running number if the name is an integer, and returns its index
    // in written order, or -1. With contours of 4 and 3 nodes, "5" is stored node 1 of path 1; the
    // result is 1, or 0 if that contour was rotated.
    pathIndex = 0;
    if (name.empty())
        return -1;
    const bool byNumber = ts::_is_integer(name);
    const long wanted = byNumber ? std::strtol(name.c_str(), nullptr, 10) : -1;
    // Runs on across all contours in stored order and counts closing nodes that the output drops,
    // while k restarts with each contour.
    long counter = 0;
    for (const ts::Shape& s : layer.shapes)
        for (const ts::Contour& c : s.contours) {
            int k = 0;
            for (const ts::Node& n : c.nodes) {
                // The stored index is translated through the same WrittenOrder the node writers
                // use, so the reference matches the written list. The first match wins.
                if (byNumber ? counter == wanted : n.name.str() == name)
                    return WrittenOrder(c).indexOf(k, static_cast<int>(c.nodes.size()));
                ++counter;
                ++k;
            }
            ++pathIndex;
        }
    return -1;
}

// Writes a pair of integers, as a "{a, b}" string with legacyKeys and as a list otherwise. Hints
// also use it for "place", where the pair is a position and a size.
void GlyphsWriter::writePointId(const std::string& key, int a, int b)
{
    if (legacyKeys) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "{%d, %d}", a, b);
        writeArg(key, buf, false, true);
        return;
    }
    listIn(key, false);
    *stream << a << ',' << b;
    listOut(false);
}

void GlyphsWriter::writeHints(const ts::Layer& layer)
{
    bool attachments = false;
    if (versionThree)
        for (const ts::Component& c : layer.components)
            attachments = attachments || !c.parameters.empty();
    if (layer.hints.empty() && !attachments)
        return;
    listIn("hints", true);
    for (const ts::Hint& h : layer.hints) {
        dictInName(std::string());
        if (h.horizontal)
            writeArg("horizontal", "1", false, false);
        bool linked = false;
        const std::string first = h.point0.str(), second = h.point1.str();
        // Tries to tie the hint to nodes: a stem needs both ends found, a ghost only the first.
        // Nothing is written until the lookups succeed, so a failure can fall through to the
        // numeric form below.
        if (!first.empty()) {
            int path0 = 0, path1 = 0;
            const int n0 = findNodeIndex(layer, first, path0);
            if (!h.ghost() && n0 >= 0) {
                const int n1 = findNodeIndex(layer, second, path1);
                if (n1 >= 0) {
                    writePointId("origin", path0, n0);
                    writePointId("target", path1, n1);
                    writeArg("type", "Stem", false, false);
                    linked = true;
                }
            } else if (h.ghost() && n0 >= 0) {
                writePointId("origin", path0, n0);
                writeArg("target", h.dv == -21 ? "up" : "down", false, false);
                writeArg("type", h.dv == -21 ? "BottomGhost" : "TopGhost", false, false);
                linked = true;
            }
        }
        // Fallback by coordinates, for hints without node names or whose nodes were not found.
        if (!linked) {
            const bool bottom = h.ghost() && h.dv == -21;
            // A bottom ghost is turned round to a positive size starting at its lower edge: v 0
            // with dv -21 gives -21 and 21.
            if (bottom)
                writePointId("place", static_cast<int>(rounded(h.v + h.dv)), static_cast<int>(rounded(-h.dv)));
            else
                writePointId("place", static_cast<int>(rounded(h.v)), static_cast<int>(rounded(h.dv)));
            if (h.ghost()) {
                writeArg("target", bottom ? "up" : "down", false, false);
                writeArg("type", bottom ? "BottomGhost" : "TopGhost", false, false);
            } else {
                writeArg("type", "Stem", false, false);
            }
        }
        dictOut(false, true);
    }
    if (versionThree)
        for (const ts::Component& c : layer.components)
            for (const auto& a : c.parameters) {
                // Each parameter is one attachment: its key gives the type, its value names the
                // node. Without that node there is no origin to write, so the entry is skipped.
                int path = 0;
                const int node = findNodeIndex(layer, a.second, path);
                if (node < 0)
                    continue;
                dictInName(std::string());
                writeArg("name", c.name, false, true);
                writePointId("origin", path, node);
                const ts::Matrix& m = c.matrix;
                if (m.xScale != 1 || m.xyScale != 0 || m.yxScale != 0 || m.yScale != 1)
                    writePosition("scale", ts::Point(m.xScale, m.yScale));
                std::string kind = a.first;
                // Only the first letter changes, so "cap" becomes "Cap". The cast to unsigned char
                // is needed because std::toupper is undefined for negative char values.
                if (!kind.empty())
                    kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
                writeArg("type", kind, false, false);
                dictOut(false, true);
            }
    listOut(true);
}

// Guides.

void GlyphsWriter::writeGuides(const ts::Layer& layer)
{
    if (layer.guides.empty())
        return;
    // The list's name depends on legacyKeys; the entries inside are the same for both.
    listIn(legacyKeys ? "guideLines" : "guides", true);
    for (const ts::Guide& g : layer.guides) {
        dictInName(std::string());
        const double angle = ts::Vector(g.p0, g.p1).angle() * kDegrees;
        if (angle > 0.01)
            writeArg("angle", f3(angle), false, false);
        if (g.flag1)
            writeArg("locked", "1", false, false);
        // The position is a "{x, y}" string in both forms, not the list writePosition would
        // produce.
        writeArg("position", "{" + f3(g.p0.x) + ", " + f3(g.p0.y) + "}", false, true);
        if (g.flag0)
            writeArg("showMeasurement", "1", false, false);
        dictOut(false, true);
    }
    listOut(true);
}

} // namespace glyphs
