#include "tessaron/pathlib/ContourBrush.h"

#include <cmath>

#include "tessaron/core/Curve.h"
#include "tessaron/pathlib/ContourSimplify.h"

namespace ts {

namespace {

double _width(const std::vector<Point>& values, size_t i) { return i < values.size() ? values[i].y : 0; }

double _round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

} // namespace

bool TrRender::contour_begin(bool, int count) {
    if (!points) return false;
    if (count > 0) points->reserve(points->size() + static_cast<size_t>(resolution) * count);
    return true;
}

void TrRender::move(const Point& p, bool) {
    if (!points) return;
    points->push_back(p);
    first_ = p;
}

void TrRender::line(const Point& p, bool) {
    if (!points) return;
    if (!points->empty()) {
        const Point a = points->back();
        const double len = std::hypot(p.x - a.x, p.y - a.y);
        if (len > 7.5) {
            const int n = static_cast<int>(_round_half_away(len / 5));
            for (int i = 1; i < n; ++i)
                points->push_back(a + (p - a) * (static_cast<double>(i) / n));
        }
    }
    points->push_back(p);
}

void TrRender::curve(const Point& c1, const Point& c2, const Point& p, bool smooth) {
    if (!points) return;
    const Point start = points->empty() ? p : points->back();
    Point rendered[40];
    const unsigned n = Curve(start, c1, c2, p).render(rendered, static_cast<unsigned>(resolution));
    for (unsigned i = 0; i < n && i < 40; ++i)
        line(rendered[i], smooth);
}

void TrRender::closepath() {
    if (!points || points->empty()) return;
    const Point& last = points->back();
    if (std::fabs(last.x - first_.x) < 1e-5 && std::fabs(last.y - first_.y) < 1e-5) return;
    line(first_, false);
}

void ContourBrush::startContour(const Point& p, double width) {
    points.assign(1, p);
    values.assign(1, Point(0, width));
}

void ContourBrush::go(const Point& p, double width) {
    const double last = values.empty() ? 0 : values.back().x;
    const double step = points.empty() ? 0 : std::hypot(p.x - points.back().x, p.y - points.back().y);
    points.push_back(p);
    values.emplace_back(last + step, width);
}

void ContourBrush::addNode(Node::NodeType kind, const Point& p) {
    if (!contour) return;
    const auto onCurve = [](Node::NodeType k) { return k == Node::Move || k == Node::On; };
    if (!contour->nodes.empty()) {
        const Node& last = contour->nodes.back();
        if (onCurve(kind) && onCurve(last.kind) && last.point == p) return;
    }
    contour->nodes.emplace_back(kind, p);
}

double ContourBrush::getValue(const std::vector<Point>& values, double s) {
    if (values.empty()) return 0;
    if (s <= values.front().x) return values.front().y;
    if (s >= values.back().x) return values.back().y;
    size_t lo = 0, hi = values.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (values[mid].x == s) return values[mid].y;
        if (values[mid].x < s)
            lo = mid;
        else
            hi = mid;
    }
    const double span = values[hi].x - values[lo].x;
    if (span <= 0) return values[lo].y;
    const double f = (s - values[lo].x) / span;
    return values[lo].y + (values[hi].y - values[lo].y) * f;
}

void ContourBrush::renderContour(std::vector<Point>& points, const Contour& contour, int resolution) {
    TrRender r(&points, resolution);
    contour.send(r);
}

ContourBrushFlat::ContourBrushFlat(double angleDegrees) {
    const double a = angleDegrees * 0.017453292519943295;
    pen = Point(std::cos(a), std::sin(a));
}

void ContourBrushFlat::makePoints(const Point& p, Point& a, Point& b, double w, bool flip) const {
    const double ww = flip ? -w : w;
    a = p + pen * ww;
    b = p - pen * ww;
}

void ContourBrushFlat::addContour(Shape& out, size_t i, size_t j, bool side) {
    const double e = side ? -1 : 1;
    Contour c;
    if (plain) {
        c.addNode(Node::Move, points[i] + pen * (e * _width(values, i)));
        for (size_t k = i + 1; k <= j; ++k)
            c.addNode(Node::On, points[k] + pen * (e * _width(values, k)));
        for (size_t k = j + 1; k-- > i;)
            c.addNode(Node::On, points[k] - pen * (e * _width(values, k)));
    } else {
        const std::vector<Point> run(points.begin() + static_cast<std::ptrdiff_t>(i),
                                     points.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        const Contour fitted = contourFromPoints(run, 2, false);
        if (fitted.nodes.empty()) return;
        const Point shift = pen * (e * _width(values, i));
        Contour back = fitted;
        back.reverse();
        for (const Node& n : fitted.nodes)
            c.nodes.emplace_back(n.kind, n.point + shift);
        bool first = true;
        for (const Node& n : back.nodes) {
            c.nodes.emplace_back(first ? Node::On : n.kind, n.point - shift);
            first = false;
        }
        c.nodes.front().kind = Node::Move;
    }
    c.open = false;
    out.addContour(c);
}

int ContourBrushFlat::process() {
    const size_t n = points.size();
    if (n < 2) return 0;
    if (n == 2) {
        Contour c;
        c.addNode(Node::Move, points[0] - pen * _width(values, 0));
        c.addNode(Node::On, points[1] - pen * _width(values, 1));
        c.addNode(Node::On, points[1] + pen * _width(values, 1));
        c.addNode(Node::On, points[0] + pen * _width(values, 0));
        shape.addContour(c);
        return 1;
    }
    const auto sideOf = [&](const Point& a, const Point& b) {
        const Point d = b - a;
        return pen.x * d.y - pen.y * d.x < 0;
    };
    bool s = sideOf(points[0], points[1]);
    size_t start = 0, prev = 0;
    size_t segments = 0;
    for (size_t k = 1; k < n; ++k) {
        if (points[k] == points[prev]) continue;
        const bool side = sideOf(points[prev], points[k]);
        if (side != s) {
            if (segments > 0) addContour(shape, start, prev, s);
            start = prev;
            segments = 0;
            s = side;
        }
        ++segments;
        prev = k;
    }
    if (segments > 0) addContour(shape, start, prev, s);
    return 1;
}

} // namespace ts
