// Shape blending, style copies, element-wise arithmetic and the ink-trap filter.
#include <cmath>
#include <vector>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/variation/InterpolateContours.h"

namespace ts {

namespace {

// Move counts as on-curve, so the node that starts a contour can also end its closing segment.
// Other kinds are skipped when looking for segment ends.
bool _on(const Node& n) { return n.kind == Node::Move || n.kind == Node::On; }

// Adds s times each element of b to a, so 1 sums and -1 subtracts. This is not composition: two
// matrices with xScale 1 give xScale 2.
Matrix _add(const Matrix& a, const Matrix& b, double s) {
    return Matrix(a.xScale + s * b.xScale, a.xyScale + s * b.xyScale, a.yxScale + s * b.yxScale,
                  a.yScale + s * b.yScale, a.xOffset + s * b.xOffset, a.yOffset + s * b.yOffset);
}

// The points of the segment that ends at the on-curve node e.
std::vector<Point> _segment(const std::vector<Node>& v, bool closed, size_t e) {
    const size_t n = v.size();
    if (n == 0) return {};
    if (n == 1) return {v[0].point};
    if (!_on(v[e])) return {};
    size_t q;
    // Node 0 ends a segment only on a closed contour, where the segment comes round from the last
    // node.
    if (e == 0) {
        if (!closed) return {};
        q = n - 1;
    } else {
        q = e - 1;
    }
    if (_on(v[q])) return {v[q].point, v[e].point};
    if (v[q].kind != Node::Curve) return {};
    size_t o = q;
    // Walks back over the handles to the on-curve node that starts the segment, wrapping on a
    // closed contour. The step limit keeps the walk finite.
    for (size_t steps = 0; !_on(v[o]); ++steps) {
        if (steps > n) return {};
        if (o == 0) {
            if (!closed) return {};
            o = n - 1;
        } else {
            --o;
        }
    }
    // Always four points for a curve: start, first handle, last handle, end. With a single handle,
    // o + 1 equals q and that handle appears twice.
    return {v[o].point, v[(o + 1) % n].point, v[q].point, v[e].point};
}

// Four points are measured as a curve and two as a straight line; the empty and one-point results
// of _segment give 0.
double _length(const std::vector<Point>& s) {
    if (s.size() < 2) return 0;
    if (s.size() == 4) return Curve(s[0], s[1], s[2], s[3]).len(10);
    const Point d = s.back() - s.front();
    return std::hypot(d.x, d.y);
}

// Positive when b points counterclockwise from a with y upwards, negative when clockwise.
double _cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }

// Collapses a short segment between two long ones into its midpoint when both its corners turn
// sharply the same way. Works on a copy of the nodes and writes it back only after a change. For
// size 10, the segment must be shorter than 10 and both neighbours longer than 50.
void _filter_inktrap(Contour& c, double size, bool positive) {
    if (c.nodes.size() < 3) return;
    std::vector<Node> v(c.nodes.begin(), c.nodes.end());
    const bool closed = !c.open;
    const double big = 5 * size;
    bool changed = false;
    for (size_t i = 0; i < v.size(); ++i) {
        // Read again on each pass, because a collapse shortens the list.
        const size_t n = v.size();
        if (!_on(v[i])) continue;
        const std::vector<Point> seg = _segment(v, closed, i);
        if (seg.size() < 2 || !(_length(seg) < size)) continue;
        size_t S;
        if (i == 0) {
            if (!closed) continue;
            S = n - 1;
        } else {
            S = i - 1;
        }
        // S becomes the on-curve node where the short segment starts, which is also where the
        // segment before it ends.
        bool lost = false;
        while (!_on(v[S])) {
            if (S == 0) {
                lost = true;
                break;
            }
            --S;
        }
        if (lost) continue;
        size_t N = i + 1;
        while (N < n && !_on(v[N]))
            ++N;
        if (N >= n) continue;
        const std::vector<Point> before = _segment(v, closed, S), after = _segment(v, closed, N);
        if (before.size() < 2 || after.size() < 2) continue;
        if (!(_length(before) > big) || !(_length(after) > big)) continue;
        double turn1 = _cross((before.back() - before[before.size() - 2]).direction(), (seg[1] - seg[0]).direction());
        double turn2 = _cross((seg.back() - seg[seg.size() - 2]).direction(), (after[1] - after[0]).direction());
        // One test serves both orientations: with positive set, both corners must turn clockwise
        // (y upwards), otherwise counterclockwise.
        if (positive) {
            turn1 = -turn1;
            turn2 = -turn2;
        }
        if (!(turn1 > 0.8 && turn2 > 0.8)) continue;
        // D is half the segment. From (0,0) to (6,0) it is (3,0), so the end node moves back to
        // (3,0) and the start node is erased. The neighbouring handles shift by the same amount as
        // the ends they belong to, which keeps the curves' end tangents.
        const Point d = seg.back() - seg.front();
        const Point D(d.x / 2, d.y / 2);
        v[i].point -= D;
        if (before.size() > 2) v[(S + n - 1) % n].point += D;
        if (after.size() > 2) v[(i + 1) % n].point -= D;
        // Must be read before erasing: when S is 0, the move node itself is removed.
        const Node::NodeType firstKind = v[0].kind;
        if (i == 0) {
            v.erase(v.begin() + long(S), v.end());
        } else {
            // Removes the start node and the short segment's handles. The surviving node now sits
            // at index S, so i follows it and the loop goes on from the next node.
            v.erase(v.begin() + long(S), v.begin() + long(i));
            i = S;
        }
        // The contour still starts with its move node.
        if (!v.empty() && firstKind == Node::Move) v[0].kind = Node::Move;
        changed = true;
    }
    if (changed) c.nodes.assign(v.begin(), v.end());
}

} // namespace

Shape::Shape(const Shape& a, const Shape& b, double tx, double ty) {
    init();
    Shape bCopy = b;
    // All contours are checked before any is blended, so the fallback never starts with some
    // linear contours already appended.
    bool linear = a.contours.size() == b.contours.size();
    if (linear) {
        auto ib = b.contours.begin();
        for (auto ia = a.contours.begin(); ia != a.contours.end(); ++ia, ++ib)
            if (ia->isCompatible(*ib, true) == 0) {
                linear = false;
                break;
            }
    }
    if (linear) {
        auto ib = b.contours.begin();
        for (auto ia = a.contours.begin(); ia != a.contours.end(); ++ia, ++ib)
            contours.push_back(Contour(*ia, *ib, tx, ty, 0));
        return;
    }
    blend_InterpolateContoursPoint(*this, a, bCopy, tx, ty);
}

Shape::Shape(const Shape& a, const Shape& b, double tx, double ty, int mode) {
    init();
    do_simple_blend(*this, a, b, tx, ty, mode);
}

// Pairs contours by position without testing compatibility. When the counts differ, nothing is
// appended to out.
void do_simple_blend(Shape& out, const Shape& a, const Shape& b, double tx, double ty, int mode) {
    if (a.contours.size() != b.contours.size()) return;
    auto ib = b.contours.begin();
    for (auto ia = a.contours.begin(); ia != a.contours.end(); ++ia, ++ib)
        out.contours.push_back(Contour(*ia, *ib, tx, ty, mode));
}

// Leaves the contours alone, so operator+ and operator- can start from the left operand's style
// and build their own contours.
void Shape::assignStyle(const Shape& src) {
    name = src.name;
    pen = src.pen;
    body = src.body;
    picture = src.picture;
    nonSpacing = src.nonSpacing;
    matrix = src.matrix;
    opacity = src.opacity;
}

// Contours are paired up to the shorter list, and extra ones on the left stay unchanged. Adding 2
// contours to 3 leaves 3, the third as it was.
Shape& Shape::operator+=(const Shape& o) {
    matrix = _add(matrix, o.matrix, 1);
    body += o.body;
    pen += o.pen;
    auto io = o.contours.begin();
    for (auto it = contours.begin(); it != contours.end() && io != o.contours.end(); ++it, ++io)
        *it += *io;
    return *this;
}

Shape& Shape::operator-=(const Shape& o) {
    matrix = _add(matrix, o.matrix, -1);
    body -= o.body;
    pen -= o.pen;
    auto io = o.contours.begin();
    for (auto it = contours.begin(); it != contours.end() && io != o.contours.end(); ++it, ++io)
        *it -= *io;
    return *this;
}

// Unlike operator+=, unpaired contours are dropped: 3 plus 2 contours gives 2. Name, picture and
// opacity come from the left operand.
Shape Shape::operator+(const Shape& o) const {
    Shape r;
    r.assignStyle(*this);
    r.matrix = _add(matrix, o.matrix, 1);
    r.body += o.body;
    r.pen += o.pen;
    auto io = o.contours.begin();
    for (auto it = contours.begin(); it != contours.end() && io != o.contours.end(); ++it, ++io)
        r.contours.push_back(*it + *io);
    return r;
}

Shape Shape::operator-(const Shape& o) const {
    Shape r;
    r.assignStyle(*this);
    r.matrix = _add(matrix, o.matrix, -1);
    r.body -= o.body;
    r.pen -= o.pen;
    auto io = o.contours.begin();
    for (auto it = contours.begin(); it != contours.end() && io != o.contours.end(); ++it, ++io)
        r.contours.push_back(*it - *io);
    return r;
}

void Shape::filter_inktrap(double size) {
    // One orientation is taken from the summed area and used for every contour, so a smaller
    // contour wound the other way does not change the test: areas 1000 and -200 still give
    // positive. Open contours are left out of the sum.
    double sum = 0;
    for (const Contour& c : contours)
        if (!c.open) sum += c.area();
    const bool positive = sum > 0;
    for (Contour& c : contours)
        _filter_inktrap(c, size, positive);
}

} // namespace ts
