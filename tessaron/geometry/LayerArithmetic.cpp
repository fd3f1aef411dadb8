// Layer arithmetic, thickness maps, point lists and flattening.
#include <cmath>

#include "tessaron/geometry/Layer.h"

namespace ts {

namespace {

// Treats layers as vectors, so that interpolation can add, subtract and read back whole outlines.
// The operators hand their work to _combine, which builds a new layer, or _combineInPlace, which
// changes the left one; s is 1 for a sum and -1 for a difference. The thickness and point
// functions turn the outline into flat lists and back. They rely on one shared order, shapes, then
// contours, then nodes, so a layer must keep its structure between the read and the write.
Matrix _add(const Matrix& a, const Matrix& b, double s) {
    return Matrix(a.xScale + s * b.xScale, a.xyScale + s * b.xyScale, a.yxScale + s * b.yxScale,
                  a.yScale + s * b.yScale, a.xOffset + s * b.xOffset, a.yOffset + s * b.yOffset);
}

Layer _negated(const Layer& b) {
    Layer r = b;
    r.transform(Matrix(-1, 0, 0, -1, 0, 0), true);
    return r;
}

// A side without shapes counts as zero: the other layer is returned whole, negated when it is the
// one subtracted. Otherwise the result starts empty and gets the style of a plus combined
// matrices, shapes, guides and anchors; hints, components and metrics are not carried over.
Layer _combine(const Layer& a, const Layer& b, double s) {
    if (b.shapes.empty()) return a;
    if (a.shapes.empty()) return s > 0 ? b : _negated(b);
    Layer r;
    r.assignStyle(a);
    r.matrix = _add(a.matrix, b.matrix, s);
    auto ib = b.shapes.begin();
    for (auto ia = a.shapes.begin(); ia != a.shapes.end() && ib != b.shapes.end(); ++ia, ++ib)
        r.shapes.push_back(s > 0 ? *ia + *ib : *ia - *ib);
    // Guides and anchors pair up by position in their lists, not by name, and the surplus of the
    // longer list is dropped.
    for (size_t i = 0; i < a.guides.size() && i < b.guides.size(); ++i) {
        Guide g;
        g.p0 = Point(a.guides[i].p0.x + s * b.guides[i].p0.x, a.guides[i].p0.y + s * b.guides[i].p0.y);
        g.p1 = Point(a.guides[i].p1.x + s * b.guides[i].p1.x, a.guides[i].p1.y + s * b.guides[i].p1.y);
        g.name = a.guides[i].name;
        g.color = a.guides[i].color;
        g.flag1 = false;
        r.guides.push_back(g);
    }
    for (size_t i = 0; i < a.anchors.size() && i < b.anchors.size(); ++i) {
        Anchor an;
        an.x.value = a.anchors[i].x.value + s * b.anchors[i].x.value;
        an.y.value = a.anchors[i].y.value + s * b.anchors[i].y.value;
        an.name = a.anchors[i].name;
        an.data = 0;
        an.mark = a.anchors[i].mark;
        r.anchors.push_back(an);
    }
    return r;
}

// Unlike _combine, this leaves the matrix of a as it is, and shapes, guides and anchors of a that
// have no partner in b stay unchanged.
void _combineInPlace(Layer& a, const Layer& b, double s) {
    if (b.shapes.empty()) return;
    if (a.shapes.empty()) {
        a = s > 0 ? b : _negated(b);
        return;
    }
    auto ib = b.shapes.begin();
    for (auto ia = a.shapes.begin(); ia != a.shapes.end() && ib != b.shapes.end(); ++ia, ++ib) {
        if (s > 0)
            *ia += *ib;
        else
            *ia -= *ib;
    }
    for (size_t i = 0; i < a.guides.size() && i < b.guides.size(); ++i) {
        a.guides[i].p0 = Point(a.guides[i].p0.x + s * b.guides[i].p0.x, a.guides[i].p0.y + s * b.guides[i].p0.y);
        a.guides[i].p1 = Point(a.guides[i].p1.x + s * b.guides[i].p1.x, a.guides[i].p1.y + s * b.guides[i].p1.y);
    }
    for (size_t i = 0; i < a.anchors.size() && i < b.anchors.size(); ++i) {
        a.anchors[i].x.value += s * b.anchors[i].x.value;
        a.anchors[i].y.value += s * b.anchors[i].y.value;
    }
}

} // namespace

double Layer::area() const {
    double sum = 0;
    for (const Shape& s : shapes)
        sum += s.area();
    return sum;
}

void Layer::fixCurves(Layer& other, bool matchStart, bool convert) {
    // Shapes are matched by position, so layers with different shape counts are both left alone.
    if (shapes.size() != other.shapes.size()) return;
    auto io = other.shapes.begin();
    for (auto it = shapes.begin(); it != shapes.end(); ++it, ++io)
        it->fixCurves(*io, matchStart, convert);
}

bool Layer::setDirection(bool positive, bool nested) {
    bool changed = false;
    // The |= does not short-circuit, so each shape is processed even after one has reported a
    // change.
    for (Shape& s : shapes)
        changed |= s.setDirection(positive, nested);
    return changed;
}

// Leaves note, mark, metrics and all lists of this layer untouched.
void Layer::assignStyle(const Layer& o) {
    name = o.name;
    matrix = o.matrix;
    opacity = o.opacity;
    visible = o.visible;
    locked = o.locked;
    service = o.service;
    wireframe = o.wireframe;
    active = o.active;
    reference = o.reference;
}

// Splits each stroke width into its two sides. Thickness 80 with proportion 0.25 gives 80 * 0.75 =
// 60 and 80 * 0.25 = 20.
void Layer::getThickness(std::map<int, std::pair<double, double>>& out) const {
    out.clear();
    int index = 0;
    for (const Shape& s : shapes)
        for (const Contour& c : s.contours)
            for (const Node& n : c.nodes) {
                // A negative thickness with a proportion near zero marks a node without a width,
                // the state setThickness resets nodes to. Such a node gets no entry but still uses
                // up an index.
                if (!(n.thickness < 0 && std::fabs(n.proportion) <= 1e-5)) {
                    const double t = n.thickness, q = n.proportion;
                    out[index] = std::make_pair(t * (0.5 + q), t * (0.5 - q));
                }
                ++index;
            }
}

// Nodes missing from the map lose their width, since all are reset first. Keys outside the node
// range are skipped.
bool Layer::setThickness(const std::map<int, std::pair<double, double>>& in) {
    const int count = countNodes();
    if (count == 0) return false;
    std::vector<Node*> nodes;
    for (Shape& s : shapes)
        for (Contour& c : s.contours)
            for (Node& n : c.nodes) {
                n.thickness = -1.0f;
                n.proportion = 0;
                nodes.push_back(&n);
            }
    for (const auto& e : in) {
        if (e.first < 0 || e.first >= int(nodes.size())) continue;
        Node& n = *nodes[size_t(e.first)];
        n.thickness = static_cast<float>(e.second.first + e.second.second);
        // Reverses getThickness: sides 60 and 20 give thickness 80 and proportion 60 / 80 - 0.5 =
        // 0.25. A total near zero takes proportion 0 to avoid the division.
        const double t = n.thickness;
        n.proportion = static_cast<decltype(n.proportion)>(std::fabs(t) <= 1e-5 ? 0.0 : e.second.first / t - 0.5);
    }
    return !in.empty();
}

// Points are returned without their shape matrix, which goes into matrices, one per shape.
int Layer::getPoints(std::vector<Point>& points, std::vector<int>& ends, std::vector<Matrix>& matrices) const {
    points.resize(size_t(countNodes()));
    ends.clear();
    matrices.clear();
    int index = 0;
    for (const Shape& s : shapes) {
        matrices.push_back(s.matrix);
        for (const Contour& c : s.contours)
            for (const Node& n : c.nodes)
                points[size_t(index++)] = n.point;
        // Holds the index of the shape's last node, inclusive: shapes of 4 and 3 nodes give 3 and
        // 6. An empty shape repeats the previous end, or gives -1 when it comes first.
        ends.push_back(index - 1);
    }
    return index;
}

bool Layer::setPoints(const std::vector<Point>& points) {
    // The count is checked before anything is written, so a mismatch leaves the outline intact.
    if (int(points.size()) != countNodes()) return false;
    size_t i = 0;
    for (Shape& s : shapes)
        for (Contour& c : s.contours)
            for (Node& n : c.nodes)
                n.point = points[i++];
    return true;
}

Layer Layer::operator+(const Layer& o) const { return _combine(*this, o, 1); }
Layer Layer::operator-(const Layer& o) const { return _combine(*this, o, -1); }
Layer& Layer::operator+=(const Layer& o) {
    _combineInPlace(*this, o, 1);
    return *this;
}
Layer& Layer::operator-=(const Layer& o) {
    _combineInPlace(*this, o, -1);
    return *this;
}

} // namespace ts
