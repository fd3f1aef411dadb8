// Layers: reset, text dump, transforms, location names, shape order, queries and streaming.
#include "tessaron/geometry/Layer.h"

#include <cmath>
#include <cstdlib>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/support/Strings.h"

namespace ts {

// Holds the operations on a whole glyph layer: most walk its shapes and combine their answers,
// while others search or filter its hints and guides. Transforms are passed down to the shapes,
// and applyTransform also empties the layer's own matrix into them. Output goes either to an XML
// stream or to a Transfer, which receives the layer's parts between a begin and an end call.
int Layer::_loopControl = 0;

namespace {

// Differences up to 1e-5 count as rounding noise, so 10.000001 is whole and 10.5 is not.
bool _fractional(double v)
{
    return std::fabs(v - roundHalfAway(v)) > 1e-5;
}

// Sorts shapes with a body ahead of those without. Boxes whose centres are less than 200 apart in
// height are treated as one row and run from left to right; the other pairs are ordered by how
// they lie to the baseline.
bool _shapeBefore(const Shape& a, const Shape& b)
{
    if (!a.hasBody())
        return false;
    if (!b.hasBody())
        return true;
    const Rect ra = a.boundingBox(Matrix(), false), rb = b.boundingBox(Matrix(), false);
    const double cya = (ra.bottom + ra.top) / 2, cyb = (rb.bottom + rb.top) / 2;
    const double cxa = (ra.left + ra.right) / 2, cxb = (rb.left + rb.right) / 2;
    if (std::fabs(cya - cyb) < 200) {
        // Centres at least 200 apart decide by themselves; closer ones, such as stacked or nested
        // shapes, are ordered by left edge.
        if (std::fabs(cxa - cxb) >= 200)
            return cxa < cxb;
        const double la = ra.isEmpty() ? 0 : ra.left, lb = rb.isEmpty() ? 0 : rb.left;
        return la < lb;
    }
    // A box counts as standing on the baseline when it spans height 10, so small overshoots don't
    // matter.
    auto onBaseline = [](const Rect& r) { return !r.isEmpty() && r.bottom <= 10 && r.top >= 10; };
    const bool ba = onBaseline(ra), bb = onBaseline(rb);
    if (ba && !bb)
        return true;
    if (bb && !ba)
        return false;
    // Away from the baseline the nearer shape comes first on either side: centres 300 and 600 keep
    // that order, and so do -300 and -600. With one on each side, the upper goes first.
    if (cya > 0 && cyb > 0)
        return cya < cyb;
    if (cya < 0 && cyb < 0)
        return cya > cyb;
    return cya > 0;
}

} // namespace

void Layer::init()
{
    opacity = 1.0;
    visible = true;
    locked = service = wireframe = active = false;
    mark = 0;
    hasAdvanceWidth = hasAdvanceHeight = hasVsb = false;
    advanceWidth = advanceHeight = vsb = 0;
}

// Attributes are written only where they differ from the defaults, so a reader must assume opacity
// 1, visible and unlocked when they are absent.
void Layer::xml(std::ostream& out) const
{
    out << "<layer";
    if (!name.empty())
        out << __s("name", name);
    if (!shapes.empty())
        out << __i("count", static_cast<int>(shapes.size()));
    if (opacity != 1)
        out << __v("opacity", opacity);
    if (!visible)
        out << __b("visible", false);
    if (locked)
        out << __b("locked", true);
    if (service)
        out << __b("service", true);
    const bool hasReference = std::fabs(reference.x) >= 1e-5 || std::fabs(reference.y) >= 1e-5;
    const bool content = !matrix.isIdentity() || !guides.empty() || !hints.empty() || !anchors.empty()
                         || hasReference || !shapes.empty();
    if (!content) {
        out << " />" << std::endl;
        return;
    }
    out << ">" << std::endl;
    if (!matrix.isIdentity())
        matrix.xml(out);
    if (hasReference)
        reference.xml(out);
    for (const Shape& s : shapes)
        s.xml(out);
    out << "</layer>" << std::endl;
}

// Shapes are compared pairwise in list order, so the same shapes in another order don't match.
bool Layer::compare(const Layer& other, bool ignoreOpen) const
{
    if (shapes.size() != other.shapes.size())
        return false;
    auto ib = other.shapes.begin();
    for (auto ia = shapes.begin(); ia != shapes.end(); ++ia, ++ib)
        if (!ia->compare(*ib, ignoreOpen))
            return false;
    return true;
}

// The weakest pair decides: results 2 and 1 give 1, and a single 0 ends the search. Two empty
// layers get the full 2.
int Layer::isCompatible(const Layer& other, bool deep) const
{
    if (shapes.size() != other.shapes.size())
        return 0;
    if (shapes.empty())
        return 2;
    int result = 2;
    auto ib = other.shapes.begin();
    for (auto ia = shapes.begin(); ia != shapes.end(); ++ia, ++ib) {
        const int r = ia->isCompatible(*ib, deep);
        if (r == 0)
            return 0;
        result = std::min(result, r);
    }
    return result;
}

// Each shape first takes on the layer matrix and then applies its own, so the order of the two
// calls matters. Resetting the layer matrix keeps it from acting a second time.
void Layer::applyTransform()
{
    for (Shape& s : shapes) {
        s.transform(matrix);
        s.applyTransform();
    }
    matrix = Matrix();
}

void Layer::transform(const Matrix& m, bool apply)
{
    if (m.isIdentity())
        return;
    for (Shape& s : shapes) {
        s.transform(m);
        if (apply)
            s.applyTransform();
    }
    // Advances are distances, not positions, so the offset is dropped: moving a layer by 50 leaves
    // a width of 600 alone, while scaling by 2 makes it 1200.
    Matrix linear = m;
    linear.xOffset = linear.yOffset = 0;
    if (hasAdvanceWidth)
        advanceWidth = Point(advanceWidth, 0).transformed(linear).x;
    if (hasAdvanceHeight)
        advanceHeight = Point(0, advanceHeight).transformed(linear).y;
}

Layer Layer::transformed(const Matrix& m, bool apply) const
{
    Layer l(*this);
    l.transform(m, apply);
    return l;
}

// Reads axis values from the text after the first separator: with '@', "Bold@WGHT=700;wdth=80"
// yields wght 700 and wdth 80. Any of <, = or > may divide name from value, and which one it was
// is not kept. A repeated axis takes its last value. On a malformed part the result is false, but
// entries stored before it stay in the map.
bool Layer::parseLocation(std::string layerName, std::map<std::string, double>& location, char separator)
{
    const size_t sep = layerName.find(separator);
    if (sep == std::string::npos)
        return false;
    std::list<std::string> parts;
    str_split(layerName.substr(sep + 1), parts, ",;", true);
    for (const std::string& part : parts) {
        const size_t op = part.find_first_of("<=>");
        if (op == std::string::npos)
            return false;
        const std::string axis = str_strip(stolower(part.substr(0, op)), ' ');
        const std::string value = part.substr(op + 1);
        if (!_is_number(value))
            return false;
        location[axis] = std::atof(value.c_str());
    }
    return !location.empty();
}

void Layer::sortShapes()
{
    shapes.sort(_shapeBefore);
}

int Layer::countHints(bool horizontal) const
{
    int n = 0;
    for (const Hint& h : hints)
        if (h.horizontal == horizontal)
            ++n;
    return n;
}

// Equality is that of Hint, so a hint tied to nodes is found by its node names even after its
// values have changed.
int Layer::findHint(const Hint& hint) const
{
    for (size_t i = 0; i < hints.size(); ++i)
        if (hints[i] == hint)
            return static_cast<int>(i);
    return -1;
}

// Remaining hints keep their order but close up, so indices into this list, such as those in
// HintCommand, may shift.
void Layer::removeHints(bool horizontal)
{
    std::vector<Hint> kept;
    for (Hint& h : hints)
        if (h.horizontal != horizontal)
            kept.push_back(std::move(h));
    hints.swap(kept);
}

// The first guide whose name matches regardless of case wins. The iterator is written only on
// success, and it goes stale once the guide list is resized.
bool Layer::findGuide(std::vector<Guide>::iterator& it, const std::string& guideName)
{
    for (auto g = guides.begin(); g != guides.end(); ++g)
        if (iequals(g->name, guideName)) {
            it = g;
            return true;
        }
    return false;
}

bool Layer::findGuide(std::vector<Guide>::const_iterator& it, const std::string& guideName) const
{
    for (auto g = guides.cbegin(); g != guides.cend(); ++g)
        if (iequals(g->name, guideName)) {
            it = g;
            return true;
        }
    return false;
}

int Layer::countContours() const
{
    int n = 0;
    for (const Shape& s : shapes)
        n += s.countContours();
    return n;
}

// Shapes without contours are left out, so this can be less than the list size that xml and send
// report.
int Layer::countShapes() const
{
    int n = 0;
    for (const Shape& s : shapes)
        if (s.countContours() > 0)
            ++n;
    return n;
}

// A shape holding both a picture and SVG data counts once.
int Layer::countPictures() const
{
    int n = 0;
    for (const Shape& s : shapes)
        if (!s.picture.empty() || !s.svg.empty())
            ++n;
    return n;
}

int Layer::countNodes() const
{
    int n = 0;
    for (const Shape& s : shapes)
        n += s.countNodes();
    return n;
}

bool Layer::hasPictures(bool withSvg) const
{
    for (const Shape& s : shapes)
        if (!s.picture.empty() || (withSvg && !s.svg.empty()))
            return true;
    return false;
}

bool Layer::checkClosepaths()
{
    bool changed = false;
    // The call stands before the || so that every shape is checked; the other way round, the first
    // change would skip the rest.
    for (Shape& s : shapes)
        changed = s.checkClosepaths() || changed;
    return changed;
}

bool Layer::hasSvg() const
{
    for (const Shape& s : shapes)
        if (s.hasSvg())
            return true;
    return false;
}

bool Layer::hasColors() const
{
    for (const Shape& s : shapes)
        if (s.hasColors())
            return true;
    return false;
}

void Layer::checkContours()
{
    for (Shape& s : shapes)
        s.checkContours();
}

// Contours go to the first shape, and an empty layer gets one so that there is a front to add to.
Contour& Layer::addContour(const Contour& c)
{
    if (shapes.empty())
        shapes.emplace_back();
    return shapes.front().addContour(c);
}

void Layer::send(Transfer& t) const
{
    // A false answer skips the whole layer, including layer_end, so a receiver must not wait for
    // an end it refused to begin. Advances that aren't set are sent as 0.
    if (!t.layer_begin(hasAdvanceWidth ? advanceWidth : 0, hasAdvanceHeight ? advanceHeight : 0, name, visible,
                       locked, static_cast<int>(shapes.size())))
        return;
    if (!matrix.isIdentity())
        matrix.send(t);
    if (opacity != 1)
        t.opacity(opacity);
    for (const Shape& s : shapes)
        s.send(t);
    for (const Guide& g : guides)
        g.send(t);
    for (const Hint& h : hints)
        h.send(t);
    for (const Anchor& a : anchors) {
        // The anchor's mark serves as a hue, turned into a full colour because the receiver takes
        // a Color.
        Color c;
        c.setHue(a.mark, 1.0, 0.5, 1.0);
        t.anchor(a.x, a.y, a.name, c);
    }
    t.layer_end();
}

// Starts with all six bits set and clears one per kind of fractional value, so a set bit means
// none was found. Nodes clear 1, hints 4, anchors 16 and component offsets 32: fractional nodes
// and hints together give 63 - 1 - 4 = 58.
int Layer::hasFloatingPoint() const
{
    int mask = 63;
    for (const Component& c : components)
        if (_fractional(c.matrix.xOffset) || _fractional(c.matrix.yOffset))
            mask &= ~32;
    for (const Shape& s : shapes)
        for (const Contour& c : s.contours)
            for (const Node& n : c.nodes)
                if (n.hasFloatingPoint())
                    mask &= ~1;
    for (const Hint& h : hints)
        if (h.hasFloatingPoint())
            mask &= ~4;
    // A coordinate with a link of 0 or more is passed over; only unlinked values are tested.
    for (const Anchor& a : anchors)
        if ((a.x.link < 0 && _fractional(a.x.value)) || (a.y.link < 0 && _fractional(a.y.value)))
            mask &= ~16;
    return mask;
}

} // namespace ts
