// Shapes: measuring, transform baking, direction and order of contours, streaming and the shape element.
#include "tessaron/geometry/Shape.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

// Measures and edits a list of contours as one unit: many methods walk the list and combine the
// answers of the contours, while the shape adds its matrix, brushes and pictures. transform() only
// accumulates into the matrix; the nodes keep their coordinates until applyTransform() bakes it
// in. boundingBox() and send() take the matrix into account, whereas area(), setDirection() and
// sortContours() read the nodes untransformed. Pairwise methods such as compare() and fixCurves()
// step through two lists in parallel and therefore check for equal counts first.
bool _contourBefore(const Contour& a, const Contour& b)
{
    // Contours without nodes sink to the end. Testing a first makes two empty ones equivalent, as
    // a sort predicate must.
    if (a.nodes.empty())
        return false;
    if (b.nodes.empty())
        return true;
    if (a.open != b.open)
        return !a.open;
    if (!a.open) {
        const double aa = a.area(), ab = b.area();
        const int sa = aa >= 0 ? 1 : -1, sb = ab >= 0 ? 1 : -1;
        if (sa != sb)
            return aa > 0;
    }
    const Rect ra = a.boundingBox(Matrix(), false), rb = b.boundingBox(Matrix(), false);
    const double cxa = (ra.left + ra.right) / 2, cya = (ra.bottom + ra.top) / 2;
    const double cxb = (rb.left + rb.right) / 2, cyb = (rb.bottom + rb.top) / 2;
    // Centres less than 200 apart in height count as one row and run left to right: (50, 250)
    // comes before (500, 100).
    if (std::fabs(cya - cyb) < 200)
        return cxa < cxb;
    // Rows on the same side of y = 0 run outward from it: 300 before 600, -300 before -600. Of two
    // rows on opposite sides, the upper goes first.
    if (cya > 0 && cyb > 0)
        return cya < cyb;
    if (cya < 0 && cyb < 0)
        return cya > cyb;
    return cya > 0;
}

// Working record of setDirection(): two sample nodes for the nesting test, the direction the
// contour has and the one it should get. The pointer stays valid because no contour is added or
// removed while the records live.
struct SortContour {
    Point p1;
    Point p2;
    Contour* contour;
    bool isPositive;
    bool wanted;
};

} // namespace

Brush Shape::defaultBody()
{
    Brush b(Brush::Solid);
    b.solid = Color(0, 0, 0, 1);
    return b;
}

void Shape::init()
{
    body = defaultBody();
    opacity = 1.0;
    userData = nullptr;
    locked = false;
}

Contour& Shape::addContour(const Contour& c)
{
    contours.push_back(c);
    return contours.back();
}

int Shape::countNodes() const
{
    int n = 0;
    for (const Contour& c : contours)
        n += c.count();
    return n;
}

bool Shape::hasBody() const
{
    return !contours.empty() || !picture.empty() || !svg.empty() || extraContent != 0;
}

bool Shape::containsCurvePoint() const
{
    for (const Contour& c : contours)
        if (c.containsCurvePoint())
            return true;
    return false;
}

bool Shape::containsOffPoint() const
{
    for (const Contour& c : contours)
        if (c.containsOffPoint())
            return true;
    return false;
}

double Shape::area() const
{
    double a = 0;
    // The areas are signed, so an outer contour of 500 with a counter of -120 gives 380. Open
    // contours are left out.
    for (const Contour& c : contours)
        if (!c.open)
            a += c.area();
    return a;
}

Rect Shape::boundingBox(const Matrix& m, bool prepareExport) const
{
    Rect result;
    const Matrix mm = matrix * m;
    // Part of the pen that lies outside the outline: thickness 10 with proportion 0.5 gives 5.
    // Without a pen, 0.01 keeps a flat contour from having a box of zero width or height.
    const double a = pen.kind != Brush::Empty ? (1 - pen.proportion) * pen.thickness : 0.01;
    bool took = false;
    for (const Contour& c : contours) {
        if (prepareExport && a == 0 && c.open)
            continue;
        Rect box = c.boundingBox(mm, prepareExport);
        if (box.isEmpty())
            continue;
        box.left -= a;
        box.bottom -= a;
        box.right += a;
        box.top += a;
        result |= box;
        took = true;
    }
    // Takes the 0.01 margin back where the box is wide enough: a width of 100 grown to 100.02
    // returns to 100, while a vertical line at x = 0 keeps its box from -0.01 to 0.01.
    if (pen.kind == Brush::Empty && took) {
        if (result.right - result.left > 0.02) {
            result.left += 0.01;
            result.right -= 0.01;
        }
        if (result.top - result.bottom > 0.02) {
            result.bottom += 0.01;
            result.top -= 0.01;
        }
    }
    if (!picture.empty())
        result |= Rect(0, 0, picture.width, picture.height).transformed(mm);
    if (!svg.empty())
        result |= svgBounds.transformed(mm);
    return result;
}

bool Shape::compare(const Shape& other, bool ignoreOpen) const
{
    if (contours.size() != other.contours.size() || matrix != other.matrix)
        return false;
    auto ib = other.contours.begin();
    for (auto ia = contours.begin(); ia != contours.end(); ++ia, ++ib)
        if (!ia->compare(*ib, ignoreOpen))
            return false;
    return true;
}

bool Shape::operator<(const Shape& other) const
{
    if (contours.size() != other.contours.size())
        return contours.size() < other.contours.size();
    auto ib = other.contours.begin();
    for (auto ia = contours.begin(); ia != contours.end(); ++ia, ++ib)
        if (*ia < *ib)
            return true;
    return false;
}

bool Shape::hasFill() const
{
    if (body.kind == Brush::Empty)
        return false;
    for (const Contour& c : contours)
        if (!c.open)
            return true;
    return false;
}

bool Shape::hasStroke() const
{
    if (pen.isEmptyPen())
        return false;
    if (pen.thickness > 0)
        return true;
    // With no thickness on the pen itself, a single node carrying its own width is enough to make
    // a stroke.
    for (const Contour& c : contours)
        for (const Node& n : c.nodes)
            if (n.thickness > 0)
                return true;
    return false;
}

// False only for the plain look: a solid opaque black body, an empty pen and full opacity. A body
// of another kind, an empty one included, gives true at once.
bool Shape::hasColors() const
{
    if (body.kind != Brush::Solid)
        return true;
    const Color& c = body.solid;
    const bool black = std::fabs(c.r) <= 1e-5 && std::fabs(c.g) <= 1e-5 && std::fabs(c.b) <= 1e-5
                       && std::fabs(c.a - 1) <= 1e-5;
    return !(black && pen.kind == Brush::Empty && opacity == 1);
}

Shape& Shape::transform(const Matrix& m)
{
    if (!m.isIdentity())
        matrix = matrix * m;
    return *this;
}

Shape Shape::transformed(const Matrix& m) const
{
    Shape s(*this);
    s.transform(m);
    return s;
}

void Shape::applyTransform()
{
    if (matrix.isIdentity())
        return;
    // A shape with a picture or SVG but no nodes has nothing to bake the matrix into, so it keeps
    // it; a reset would lose the placement.
    if (!picture.empty() || !svg.empty()) {
        if (countNodes() == 0)
            return;
    }
    for (Contour& c : contours)
        c.transform(matrix);
    // Subtracting the image of the origin cancels the translation, leaving only what the matrix
    // does to the pen's vertical extent. Thickness 10 under a uniform scale of 2 becomes 20.
    const Point p0 = Point(0, 0).transformed(matrix);
    const Point p1 = Point(0, pen.thickness).transformed(matrix);
    pen.thickness = std::fabs(p1.y - p0.y) + std::fabs(p1.x - p0.x);
    pen.gradient.matrix = pen.gradient.matrix * matrix;
    body.gradient.matrix = body.gradient.matrix * matrix;
    // The reset has to follow the contours, the pen and both gradients, which all read the matrix
    // above.
    matrix = Matrix();
    pen.updateGradientMtx();
    body.updateGradientMtx();
}

void Shape::reverse()
{
    for (Contour& c : contours)
        if (!c.open)
            c.reverse();
}

bool Shape::setDirection(bool positive, bool nested)
{
    if (contours.empty())
        return false;
    if (!nested) {
        // Reverses the closed contours together, so their directions relative to each other
        // survive. Asking for positive with a total area of -380 triggers it.
        if ((area() <= 0) == positive) {
            reverse();
            return true;
        }
        return false;
    }
    if (contours.size() == 1) {
        Contour& c = contours.front();
        if (c.open)
            return false;
        if ((c.area() <= 0) == positive) {
            c.reverse();
            return true;
        }
        return false;
    }
    std::vector<SortContour> records;
    for (Contour& c : contours) {
        // Skipped contours keep their direction and do not count as containers of others.
        if (c.open || c.nodes.size() < 2)
            continue;
        const int k = c.countNodesOnOff();
        const Point p1 = c.nodes.front().point;
        // The second sample lies about halfway along the contour; requiring both points inside
        // makes a mere overlap less likely to pass for nesting.
        const Point p2 = k < 2 ? p1 : std::next(c.nodes.begin(), k / 2)->point;
        records.push_back({p1, p2, &c, c.area() > 0, positive});
    }
    // Each container flips the wanted direction, so the parity of the nesting depth decides. With
    // positive set, an outer contour wants positive, a counter inside it negative, and an island
    // inside both positive again.
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = 0; j < records.size(); ++j)
            if (i != j && records[i].contour->contains(records[j].p1, true)
                && records[i].contour->contains(records[j].p2, true))
                records[j].wanted = !records[j].wanted;
    bool reversed = false;
    for (SortContour& r : records)
        if (r.isPositive != r.wanted) {
            r.contour->reverse();
            reversed = true;
        }
    return reversed;
}

void Shape::sortContours()
{
    // std::list::sort is a stable merge sort.
    contours.sort(_contourBefore);
}

void Shape::checkContours()
{
    // A split-off tail is inserted right after the current contour, so the next pass visits it and
    // can split it again: a contour with moves at nodes 0, 2 and 4 ends as three.
    for (auto it = contours.begin(); it != contours.end(); ++it) {
        auto& nodes = it->nodes;
        if (nodes.empty())
            continue;
        // The search starts at the second node because a move in first place is the contour's own
        // start.
        auto split = std::find_if(std::next(nodes.begin()), nodes.end(),
                                  [](const Node& n) { return n.kind == Node::Move; });
        if (split == nodes.end())
            continue;
        Contour part;
        part.open = it->open;
        part.nodes.splice(part.nodes.end(), nodes, split, nodes.end());
        contours.insert(std::next(it), std::move(part));
    }
}

bool Shape::checkClosepaths()
{
    bool changed = false;
    // The call stands left of || so that it runs for every contour; the other order would stop
    // calling after the first change. autoSmooth() and autoInterpolated() depend on the same
    // order.
    for (Contour& c : contours)
        changed = c.checkClosepath(true) || changed;
    return changed;
}

bool Shape::autoSmooth()
{
    bool changed = false;
    for (Contour& c : contours)
        changed = c.autoSmooth() || changed;
    return changed;
}

bool Shape::autoInterpolated()
{
    bool changed = false;
    for (Contour& c : contours)
        changed = c.autoInterpolated() || changed;
    return changed;
}

void Shape::fixCurves(Shape& other, bool matchStart, bool convert)
{
    // Contours are paired by position alone, so with different counts neither shape is touched.
    if (contours.size() != other.contours.size())
        return;
    auto ib = other.contours.begin();
    for (auto ia = contours.begin(); ia != contours.end(); ++ia, ++ib)
        ia->fixCurves(*ib, matchStart, convert);
}

void Shape::send(Transfer& t) const
{
    if (!t.shape_begin(name, countContours(), !picture.empty()))
        return;
    t.shape_pen(pen);
    t.shape_body(body);
    // An identity matrix and an opacity of 1 are not sent; a receiver has to assume them unless
    // told otherwise.
    if (!matrix.isIdentity())
        matrix.send(t);
    if (opacity != 1)
        t.opacity(opacity);
    if (!picture.empty())
        picture.send(t);
    for (const Contour& c : contours)
        c.send(t);
    t.shape_end();
}

void Shape::xml(std::ostream& out) const
{
    out << "<shape";
    if (!name.empty())
        out << __s("name", name);
    if (!contours.empty())
        out << __i("count", countContours());
    if (opacity != 1)
        out << __v("opacity", opacity);
    // The matrix and the contours are child elements, so only a shape with neither can be closed
    // at once.
    if (contours.empty() && matrix.isIdentity()) {
        out << " />" << std::endl;
        return;
    }
    out << ">" << std::endl;
    if (!matrix.isIdentity())
        matrix.xml(out);
    for (const Contour& c : contours)
        c.xml(out);
    out << "</shape>" << std::endl;
}

} // namespace ts

namespace ts {

int Shape::isCompatible(const Shape& other, bool deep) const
{
    if (countContours() != other.countContours())
        return 0;
    if (contours.empty())
        return 2;
    int result = 2;
    auto ib = other.contours.begin();
    for (auto ia = contours.begin(); ia != contours.end(); ++ia, ++ib) {
        const int r = ia->isCompatible(*ib, deep);
        // One incompatible pair settles the answer; otherwise the weakest pair counts, so 2, 1, 2
        // gives 1.
        if (r == 0)
            return 0;
        result = std::min(result, r);
    }
    return result;
}

} // namespace ts
