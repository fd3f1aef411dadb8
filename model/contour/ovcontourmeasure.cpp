// The contour's parameters and what is measured through them: the segment walk, the two
// parameters and their conversions, points, derivatives, curvature, lengths and the node square.
#include "model/contour/ovcontour.h"

#include "model/contour/ovcontourenumerate.h"
#include "model/contour/ovpointutils.h"

#include <cmath>

namespace {

// First and second derivative of a segment at local parameter t.
QPointF d1(const CurveEx& c, double t)
{
    const QPointF* p = c.points;
    switch (c.countPoints) {
    case 2: return p[1] - p[0];
    case 3: return 2 * (1 - t) * (p[1] - p[0]) + 2 * t * (p[2] - p[1]);
    case 4: {
        const double u = 1 - t;
        return 3 * u * u * (p[1] - p[0]) + 6 * u * t * (p[2] - p[1]) + 3 * t * t * (p[3] - p[2]);
    }
    default: return QPointF();
    }
}

QPointF d2(const CurveEx& c, double t)
{
    const QPointF* p = c.points;
    switch (c.countPoints) {
    case 3: return 2 * (p[2] - 2 * p[1] + p[0]);
    case 4: return 6 * (1 - t) * (p[2] - 2 * p[1] + p[0]) + 6 * t * (p[3] - 2 * p[2] + p[1]);
    default: return QPointF();
    }
}

bool relEqual(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

} // namespace

// --- the segment walk ----------------------------------------------------------------------------

namespace {

// Hands the template walk's segments to a std::function.
struct FunctionClient {
    const std::function<void(const CurveEx&)>* callback;
    void segment(const CurveEx& c, ovContourEnumerate<FunctionClient>&) { (*callback)(c); }
};

} // namespace

void ContourImpl::walkSegments(const QVector<ovNode>& nodes, bool closed, int identifier,
                               const std::function<void(const CurveEx&)>& callback)
{
    FunctionClient client{&callback};
    ovContourEnumerate<FunctionClient> walker(&client, &FunctionClient::segment);
    walker.trackSelection = false;
    walker.enumerate(nodes, closed, identifier);
}

int ContourImpl::checkSegments()
{
    sync();
    if (segments.isEmpty()) {
        segments.reserve(nodes.size());
        walkSegments(nodes, closed, -1, [this](const CurveEx& c) { segments.append(c); });
    }
    return segments.size();
}

QVector<CurveEx> ovContour::segments() const
{
    ContourImpl* c = d();
    if (!c)
        return {};
    c->checkSegments();
    return c->segments;
}

bool ovContour::segment(CurveEx& out, double t) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    const int k = static_cast<int>(t);
    if (k < 0 || k >= c->checkSegments())
        return false;
    out = c->segments[k];
    return true;
}

void ovContour::enumerate(const std::function<void(const CurveEx&)>& callback) const
{
    if (ContourImpl* c = d()) {
        c->ensureComplete();
        c->sync();
        ContourImpl::walkSegments(c->nodes, c->closed, -1, callback);
    }
}

// --- parameters ----------------------------------------------------------------------------------

double ovContour::paramT1() const
{
    ContourImpl* c = d();
    return c ? c->checkSegments() : 0;
}

bool ovContour::validateT(double& t) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    const int n = c->checkSegments();
    if (n == 0 || std::fabs(t) > 5.0 * n)
        return false;
    if (c->closed) {
        while (t < 0)
            t += n;
        while (t > n)
            t -= n;
        return true;
    }
    if (t < 0) {
        t = 0;
        return false;
    }
    if (t > n) {
        t = n;
        return false;
    }
    return true;
}

double ovContour::validatedT(double t) const
{
    if (!d())
        return 0;
    validateT(t);
    return t;
}

bool ovContour::validateExT(double& exT) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    c->sync();
    const int count = c->nodes.size();
    if (c->closed) {
        if (exT < 0)
            exT += count;
        else if (exT > count)
            exT -= count;
    }
    return exT >= 0 && exT <= count;
}

double ovContour::convertTtoEx(double t) const
{
    ContourImpl* c = d();
    if (!c)
        return 0;
    const int n = c->checkSegments();
    const int count = c->nodes.size();
    const double v = validatedT(t);
    if (v == n)
        return c->closed ? count : count - 1;
    const int k = static_cast<int>(std::floor(v));
    // Without segments, or for a value validation refused, there is no segment to count in: the
    // parameter is its own node index.
    if (k < 0 || k >= n)
        return v;
    double ex = (v - k) + c->segments[k].leftIdx;
    if (c->closed && t > n)
        ex += count;
    return ex;
}

double ovContour::convertExToT(double exT) const
{
    ContourImpl* c = d();
    if (!c)
        return 0;
    c->sync();
    const int count = c->nodes.size();
    double ex = exT;
    if (c->closed && ex > count)
        ex -= count;
    double t = 0;
    ContourImpl::walkSegments(c->nodes, c->closed, -1, [&](const CurveEx& s) {
        if (s.leftIdx <= ex && ex < s.rightIdx)
            t += ex - s.leftIdx;
        else if (ex > s.leftIdx)
            t += 1;
    });
    return t;
}

double ovContour::normalizeExT(double v) const
{
    ContourImpl* c = d();
    if (!c)
        return 0;
    if (static_cast<int>(v) == 0)
        return v;
    c->sync();
    const int end = std::min(static_cast<int>(v), int(c->nodes.size()));
    for (int i = 0; i < end;) {
        if (c->nodes[i].isCurve()) {
            v -= 2;
            i += 3;
        } else {
            i += 1;
        }
    }
    return v;
}

double ovContour::getT(const ovNode& node) const
{
    ContourImpl* c = d();
    if (!c || node.isNull())
        return -1;
    ovNode n = node;
    if (n.isCurve() && !n.findPrev(n, ovNode::On, 3))
        return -1;
    const int j = n.index();
    const int count = c->checkSegments();
    for (int k = std::min(j, count - 1); k >= 0; --k)
        if (c->segments[k].leftIdx <= j && j <= c->segments[k].rightIdx)
            return k;
    return -1;
}

double ovContour::mapParamT(double a, double b, double c) const { return (a - b) * paramT1() / (c - b); }

// --- points and derivatives ----------------------------------------------------------------------

namespace {

// The segment a parameter falls in: the last one at its end, else the truncated part.
int segmentOf(double t, int n)
{
    if (t == n)
        return n - 1;
    int k = static_cast<int>(t) % n;
    if (k < 1 || k > n - 1)
        k = 0;
    return k;
}

} // namespace

QPointF ovContour::calculate(double t, bool* ok) const
{
    if (ok)
        *ok = false;
    ContourImpl* c = d();
    if (!c)
        return QPointF();
    const int n = c->checkSegments();
    if (n == 0) {
        if (c->nodes.isEmpty())
            return QPointF();
        if (ok)
            *ok = true;
        return c->nodes.first().point();
    }
    if (ok)
        *ok = true;
    const int k = segmentOf(t, n);
    return c->segments[k].calc(t - k);
}

QPointF ovContour::derivative(double t, bool* ok) const
{
    if (ok)
        *ok = false;
    ContourImpl* c = d();
    if (!c)
        return QPointF();
    const int n = c->checkSegments();
    if (n == 0)
        return QPointF();
    if (ok)
        *ok = true;
    if (relEqual(t, n))
        return d1(c->segments[n - 1], 1);
    if (t < 0)
        return c->closed ? d1(c->segments[n - 1], t + 1) : d1(c->segments[0], t);
    int k = static_cast<int>(t);
    k = c->closed ? k % n : std::min(k, n - 1);
    if (k < 0 || k > n - 1)
        k = 0;
    return d1(c->segments[k], t - k);
}

QPointF ovContour::secondDerivative(double t, bool* ok) const
{
    if (ok)
        *ok = false;
    ContourImpl* c = d();
    if (!c)
        return QPointF();
    const int n = c->checkSegments();
    if (n == 0)
        return QPointF();
    if (ok)
        *ok = true;
    const int k = segmentOf(t, n);
    return d2(c->segments[k], t - k);
}

double ovContour::curvature(double t, bool* ok) const
{
    if (ok)
        *ok = false;
    ContourImpl* c = d();
    if (!c)
        return 0;
    const int n = c->checkSegments();
    if (n == 0)
        return 0;
    if (ok)
        *ok = true;
    const int k = segmentOf(t, n);
    const QPointF a = d1(c->segments[k], t - k), b = d2(c->segments[k], t - k);
    const double speed = std::hypot(a.x(), a.y());
    if (speed == 0)
        return 0;
    return (a.x() * b.y() - a.y() * b.x()) / (speed * speed * speed);
}

QLineF ovContour::tangentLine(double t, double length, bool* ok) const
{
    const QPointF p = calculate(t, ok);
    const double a = angleAt(derivative(t));
    return QLineF(p, p + length * QPointF(std::cos(a), std::sin(a)));
}

// --- lengths and squares -------------------------------------------------------------------------

double ovContour::getLength(int precision) const
{
    double total = 0;
    enumerate([&](const CurveEx& s) { total += lengthCurve(s, precision); });
    return total;
}

double ovContour::getLength(double t0, double t1, int precision) const
{
    if (!d() || t0 == t1)
        return 0;
    if (t0 > t1)
        return getLength(t0, paramT1(), precision) + getLength(0, t1, precision);
    const int count = static_cast<int>(precision * (1 + (t1 - t0)));
    if (count <= 0)
        return 0;
    double sum = 0;
    QPointF prev = calculate(t0);
    for (int i = 1; i <= count; ++i) {
        const QPointF p = calculate(t0 + i * (t1 - t0) / count);
        sum += std::hypot(p.x() - prev.x(), p.y() - prev.y());
        prev = p;
    }
    return sum;
}

double ovContour::distanceBetween(double t0, double t1, double step) const
{
    if (!d())
        return 0;
    step = std::fabs(step);
    if (step == 0)
        return 0;
    const double span = t1 - t0;
    if (step > std::fabs(span)) {
        const QPointF a = calculate(validatedT(t0)), b = calculate(validatedT(t1));
        return std::hypot(b.x() - a.x(), b.y() - a.y());
    }
    const int count = static_cast<int>(std::fabs(span) / step);
    const double s = validatedT(t0);
    QPointF prev = calculate(s);
    double sum = 0;
    for (int i = 1; i <= count; ++i) {
        const QPointF p = calculate(validatedT(s + i * span / count));
        sum += std::hypot(p.x() - prev.x(), p.y() - prev.y());
        prev = p;
    }
    return sum;
}

double ovContour::getSquare() const
{
    ContourImpl* c = d();
    if (!c)
        return 0;
    c->sync();
    if (c->polygonSquare != 0)
        return c->polygonSquare;
    double sum = 0;
    const int count = c->nodes.size();
    for (int i = 0; i < count; ++i) {
        const QPointF a = c->nodes[i].point(), b = c->nodes[(i + 1) % count].point();
        sum += a.x() * b.y() - b.x() * a.y();
    }
    c->polygonSquare = sum;
    return sum;
}

// --- contours from segments ----------------------------------------------------------------------

ovContour::ovContour(const QVector<CurveEx>& segments, bool closed) : ovObject(new ContourImpl)
{
    setSegments(segments);
    setClosed(closed, true);
}

ovContour::ovContour(const CurveEx& s) : ovObject(new ContourImpl)
{
    static const ovNode::NodeType kinds[3][4] = {{ovNode::On, ovNode::On},
                                                 {ovNode::On, ovNode::Off, ovNode::On},
                                                 {ovNode::On, ovNode::Curve, ovNode::Curve, ovNode::On}};
    if (!s.isValid())
        return;
    for (int i = 0; i < s.countPoints; ++i)
        add(ovNode(s.points[i], kinds[s.countPoints - 2][i]));
}

void ovContour::setSegments(const QVector<CurveEx>& segments) const
{
    if (!d() || segments.isEmpty())
        return;
    QVector<ovNode> list;
    list.reserve(segments.size() * 3);
    list << ovNode(segments.first().first(), ovNode::On);
    for (const CurveEx& s : segments) {
        if (s.countPoints == 3) {
            // An on-curve point that is exactly implied by its neighbours is left out.
            const int n = list.size();
            if (n > 2 && list[n - 1].isOn() && list[n - 2].isOff()) {
                const QPointF m = (list[n - 2].point() + s.points[1]) / 2;
                const QPointF diff = list[n - 1].point() - m;
                if (std::fabs(diff.x()) + std::fabs(diff.y()) < 0.001)
                    list.removeLast();
            }
            list << ovNode(s.points[1], ovNode::Off);
        } else if (s.countPoints == 4) {
            list << ovNode(s.points[1], ovNode::Curve) << ovNode(s.points[2], ovNode::Curve);
        }
        list << ovNode(s.last(), ovNode::On);
    }
    setNodes(list);
}

QRectF ovContour::boundingBox(const QTransform& t) const
{
    ContourImpl* c = d();
    if (!c || c->checkSegments() == 0)
        return QRectF(0, 0, 0, 0);
    ts::Rect r;
    for (const CurveEx& s : c->segments)
        s.updateBoundingBox(&r, t);
    if (r.empty)
        return QRectF(0, 0, 0, 0);
    return QRectF(r.left, r.bottom, r.right - r.left, r.top - r.bottom);
}

// --- sampled measures and moved parameters -------------------------------------------------------

void ovContour::getLengthSquareBRect(double t0, double t1, double& square, double& length, QRectF& brect,
                                     int precision) const
{
    square = 0;
    length = 0;
    brect = QRectF();
    if (!d())
        return;
    const double lo = std::min(t0, t1), span = std::fabs(t1 - t0);
    const int count = static_cast<int>(precision * (1 + span));
    if (count < 1)
        return;
    QPointF prev = calculate(lo);
    for (int i = 1; i <= count; ++i) {
        const QPointF p = calculate(lo + i * span / count);
        length += std::hypot(p.x() - prev.x(), p.y() - prev.y());
        square += prev.x() * p.y() - p.x() * prev.y();
        brect |= QRectF(prev, p - prev + prev).normalized();
        prev = p;
    }
}

double ovContour::getBoundedT(double t, double radius) const
{
    ContourImpl* c = d();
    if (!c)
        return 0;
    if (radius == 0)
        return t;
    const double target = std::fabs(radius);
    const bool forward = radius > 0;
    double step = forward ? 0.5 : -0.5;
    double trial = t + step;
    if (target <= 1e-4)
        return trial;
    const QPointF origin = calculate(t);
    const int n = c->checkSegments();
    for (int round = 0; round < 99; ++round) {
        validateT(trial);
        const QPointF p = calculate(trial);
        const double dist = std::hypot(p.x() - origin.x(), p.y() - origin.y());
        if (std::fabs(dist - target) <= 1e-8)
            return trial;
        const bool past = forward ? ((dist > target && step > 0) || (dist <= target && step < 0))
                                  : ((dist > target && step < 0) || (dist <= target && step > 0));
        if (past)
            step = -step / 2;
        trial += step;
        if (!c->closed && trial > n)
            return n;
        if (!c->closed && trial < 0)
            return 0;
        if (std::fabs(dist - target) <= 1e-4)
            return trial;
    }
    return t;
}

bool ovContour::getNextT(double baseT, double offset, double& out) const
{
    ContourImpl* c = d();
    out = baseT + offset;
    if (!c || nodesCount() == 0)
        return false;
    const int count = c->nodes.size();
    int g = static_cast<int>(out);
    if (c->closed)
        g = g < 0 ? g + count : g % count;
    if (g < 0 || g >= count)
        return false;
    if (!c->nodes[g].isCurve())
        return true;
    const double fraction = out - std::floor(out);
    for (int step = 1; step <= 2; ++step) {
        ovNode n = at(g + step);
        if (!c->closed && g + step >= count)
            n = ovNode();
        if (n.isType(ovNode::On | ovNode::Off)) {
            out = (g + step) + fraction;
            return true;
        }
    }
    return false;
}

bool ovContour::getPrevT(double baseT, double offset, double& out) const
{
    ContourImpl* c = d();
    out = baseT - offset;
    if (!c || nodesCount() == 0)
        return false;
    const int count = c->nodes.size();
    if (out < 0)
        out += count - 2;
    int g = static_cast<int>(out);
    if (c->closed)
        g = g < 0 ? g + count : g % count;
    if (g < 0 || g >= count)
        return false;
    if (!c->nodes[g].isCurve())
        return true;
    for (int step = 1; step <= 2; ++step) {
        ovNode n = at(g - step);
        if (!c->closed && g - step < 0)
            n = ovNode();
        if (n.isType(ovNode::On | ovNode::Off)) {
            out = (g - step + 1) - offset;
            return true;
        }
    }
    return false;
}

bool ovContour::validateSmartR(int nodeIx, double& r, double& maxAvailableR) const
{
    if (!d() || nodeIx >= nodesCount())
        return false;
    const QRectF box = boundingBox();
    maxAvailableR = std::min(box.width(), box.height());
    (void)r;
    return true;
}

// --- pieces and arc distances --------------------------------------------------------------------

void ovContour::enumerate(double t0, double t1, const std::function<void(const CurveEx&)>& callback) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    const int n = c->checkSegments();
    if (n == 0)
        return;
    if (t0 > n)
        t0 -= n;
    if (t1 > n)
        t1 -= n;
    const QVector<CurveEx> segs = c->segments;
    auto pieces = [&](double a, double b) {
        const int k0 = static_cast<int>(a), k1 = static_cast<int>(b);
        auto seg = [&](int k) -> const CurveEx* { return k >= 0 && k < segs.size() ? &segs[k] : nullptr; };
        if (k0 == k1) {
            if (const CurveEx* s = seg(k0))
                callback(s->copy(a - k0, b - k0));
            return;
        }
        if (a < k0 + 1)
            if (const CurveEx* s = seg(k0))
                callback(s->copy(a - k0, 1));
        for (int k = k0 + 1; k < k1; ++k)
            if (const CurveEx* s = seg(k))
                callback(*s);
        if (b > k1)
            if (const CurveEx* s = seg(k1))
                callback(s->copy(0, b - k1));
    };
    if (t0 > t1) {
        pieces(t0, n);
        pieces(0, t1);
    } else {
        pieces(t0, t1);
    }
}

void ovContour::enumerate(double t0, double t1, QVector<ovNode>& out) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    const int n = c->checkSegments();
    const int count = c->nodes.size();
    if (n == 0 || count == 0)
        return;
    if (t0 > n)
        t0 -= n;
    if (t1 > n)
        t1 -= n;
    const QVector<CurveEx> segs = c->segments;
    const QVector<ovNode> list = c->nodes;
    auto own = [&](int idx) { return list[std::min(std::max(idx, 0), count) % count]; };
    auto controls = [&](const CurveEx& piece) {
        if (piece.countPoints == 4) {
            out << ovNode(piece.points[1], ovNode::Curve) << ovNode(piece.points[2], ovNode::Curve);
        } else if (piece.countPoints == 3) {
            out << ovNode(piece.points[1], ovNode::Off);
        }
    };
    auto startOf = [&](const CurveEx& s, const CurveEx& piece, double local) {
        out << (std::fabs(local) <= 1e-12 ? own(s.leftIdx) : ovNode(piece.first(), ovNode::On));
    };
    auto endOf = [&](const CurveEx& s, const CurveEx& piece, double local) {
        const bool atEnd = std::fabs(local - 1) <= 1e-12 * std::max(1.0, std::fabs(local));
        out << (atEnd ? own(s.rightIdx) : ovNode(piece.last(), ovNode::On));
    };
    auto pieces = [&](double a, double b) {
        const int k0 = static_cast<int>(a), k1 = static_cast<int>(b);
        auto seg = [&](int k) -> const CurveEx* { return k >= 0 && k < segs.size() ? &segs[k] : nullptr; };
        if (k0 == k1) {
            if (const CurveEx* s = seg(k0)) {
                const CurveEx piece = s->copy(a - k0, b - k0);
                startOf(*s, piece, a - k0);
                controls(piece);
                endOf(*s, piece, b - k0);
            }
            return;
        }
        if (const CurveEx* s = seg(k0)) {
            const CurveEx piece = s->copy(a - k0, 1);
            startOf(*s, piece, a - k0);
            controls(piece);
        }
        // The node that ends the first piece up to the one that starts the last, as they stand.
        const int from = static_cast<int>(convertTtoEx(k0 + 1));
        const int to = std::min(static_cast<int>(convertTtoEx(k1)), count - 1);
        for (int i = std::max(from, 0); i <= to; ++i)
            out << list[i];
        if (b > k1) {
            if (const CurveEx* s = seg(k1)) {
                const CurveEx piece = s->copy(0, b - k1);
                controls(piece);
                endOf(*s, piece, b - k1);
            }
        }
    };
    if (t0 > t1) {
        pieces(t0, n);
        pieces(0, t1);
    } else {
        pieces(t0, t1);
    }
}

double ovContour::indentParamT(double baseT, double indent, double step) const
{
    ContourImpl* c = d();
    if (!c)
        return 0;
    const int n = c->checkSegments();
    const double total = distanceBetween(0, n, step);
    const double target = std::fabs(indent);
    if (target > total) {
        if (c->closed)
            return baseT + n / 2;
        return indent > 0 ? n : 0;
    }
    const double s = indent > 0 ? step : -step;
    double o = baseT;
    // Bounded: a step of 0 or a target never reached must not loop for ever.
    for (int guard = 0; guard < 1000000 && s != 0; ++guard) {
        double t = o + s;
        if (!c->closed && t < 0)
            return 0;
        if (!c->closed && t > n)
            return n;
        if (distanceBetween(baseT, t, step) > target) {
            double lo = std::min(o, t), hi = std::max(o, t);
            const bool rising = s > 0;
            while (hi - lo >= 1e-4) {
                const double w = (lo + hi) / 2;
                const bool below = distanceBetween(baseT, w, hi - lo) < target;
                if (below == rising)
                    lo = w;
                else
                    hi = w;
            }
            return validatedT((lo + hi) / 2);
        }
        o = t;
    }
    return baseT;
}

bool ovContour::initCurve(const ovNode& node, bool before, QPointF& p0, QPointF& p1, QPointF& p2, QPointF& p3)
{
    if (!node.isOn())
        return false;
    ovNode a, b, c;
    if (before) {
        if (!node.getPrev(a, ovNode::Curve) || !a.getPrev(b, ovNode::AnyNodeMask) || !b.getPrev(c, ovNode::AnyNodeMask))
            return false;
        p0 = c.point();
        p1 = b.point();
        p2 = a.point();
        p3 = node.point();
    } else {
        if (!node.getNext(a, ovNode::Curve) || !a.getNext(b, ovNode::AnyNodeMask) || !b.getNext(c, ovNode::AnyNodeMask))
            return false;
        p0 = node.point();
        p1 = a.point();
        p2 = b.point();
        p3 = c.point();
    }
    return true;
}

bool ovContour::initCurves(const ovNode& node, QPointF& p0, QPointF& p1, QPointF& p2, QPointF& p3, QPointF& q0,
                           QPointF& q1, QPointF& q2, QPointF& q3)
{
    return initCurve(node, true, p0, p1, p2, p3) && initCurve(node, false, q0, q1, q2, q3);
}
