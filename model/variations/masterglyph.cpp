// All masters of a glyph converted between cubic and quadratic curves in one run per segment, so
// that the fitter's choice of points is the same in every master.
#include "model/variations/masterglyph.h"

#include "tessaron/curves/ToCurve.h"
#include "tessaron/curves/ToSpline.h"

#include <cmath>
#include <iterator>

namespace {

// Appends the fitter's quadratic output to one contour per master, outContours[i] taking the i-th
// point of each call. The single-outline yield is empty because the conversion here runs through
// goMM.
class ToSplineMM : public ts::ToSpline {
public:
    std::vector<ts::Contour*>* outContours = nullptr;

    ToSplineMM() : ts::ToSpline(0) {}
    void yield(const ts::Point&, bool, bool) override {}
    void yieldMM(const std::vector<ts::Point>& points, bool onCurve, bool cubicHandle) override
    {
        // A point set that does not cover every master is dropped for the whole set, so the
        // contours keep equal node counts.
        if (points.size() != outContours->size())
            return;
        const ts::Node::NodeType kind = onCurve ? ts::Node::On : (cubicHandle ? ts::Node::Curve : ts::Node::Off);
        for (size_t i = 0; i < points.size(); ++i)
            (*outContours)[i]->addNode(kind, points[i]);
    }
};

class ToCurveMM : public ts::ToCurve {
public:
    std::vector<ts::Contour*>* outContours = nullptr;

    void yield(const ts::Curve&) override {}
    void yield(const ts::Point&) override {}
    void yieldMM(const std::vector<ts::Curve>& curves) override
    {
        if (curves.size() != outContours->size())
            return;
        // A cubic is stored as two handles and its end point; q0 is left out because the segment
        // starts at the node already before it.
        for (size_t i = 0; i < curves.size(); ++i) {
            (*outContours)[i]->addNode(ts::Node::Curve, curves[i].q1);
            (*outContours)[i]->addNode(ts::Node::Curve, curves[i].q2);
            (*outContours)[i]->addNode(ts::Node::On, curves[i].q3);
        }
    }
    void yieldMM(const std::vector<ts::Point>& points) override
    {
        if (points.size() != outContours->size())
            return;
        for (size_t i = 0; i < points.size(); ++i)
            (*outContours)[i]->addNode(ts::Node::On, points[i]);
    }
};

bool near(const ts::Point& a, const ts::Point& b) { return std::fabs(a.x - b.x) <= 1e-5 && std::fabs(a.y - b.y) <= 1e-5; }

// A closing node that repeats the start goes from every master or from none.
void dropClosingNode(const std::vector<ts::Contour*>& out)
{
    // This pass changes nothing. One master whose last node is a handle, or lies more than 1e-5
    // from its start, keeps the closing node in every master, so node counts stay equal.
    for (ts::Contour* c : out) {
        if (c->nodes.size() < 2)
            return;
        const ts::Node& last = c->nodes.back();
        if ((last.kind != ts::Node::Move && last.kind != ts::Node::On) || !near(last.point, c->nodes.front().point))
            return;
    }
    for (ts::Contour* c : out)
        c->nodes.pop_back();
}

// Walks the masters in step, the first master's node kinds deciding for the rest, so the contours
// must match node for node and there must be at least one. Handles are gathered until a node of
// another kind ends the segment: On, Curve, Curve, On fills q0, q1, q2 and q3 and runs the fitter
// once.
void toQuadratic(const std::vector<const ts::Contour*>& source, std::vector<ts::Contour*>& out, double tolerance)
{
    ToSplineMM converter;
    converter.tolerance = tolerance;
    converter.outContours = &out;
    const size_t n = source.size();
    std::vector<ts::Contour::Nodes::const_iterator> it(n);
    for (size_t m = 0; m < n; ++m)
        it[m] = source[m]->nodes.begin();
    std::vector<ts::Curve> curves(n);
    int handles = 0;
    const auto run = [&]() {
        converter.goMM(curves);
    };
    while (true) {
        bool end = false;
        for (size_t m = 0; m < n; ++m)
            end = end || it[m] == source[m]->nodes.end();
        if (end)
            break;
        if (it[0]->kind == ts::Node::Curve) {
            for (size_t m = 0; m < n; ++m) {
                // The first handle fills both slots and a later one replaces q2, so two handles
                // end up in order.
                if (handles == 0)
                    curves[m].q1 = curves[m].q2 = it[m]->point;
                else
                    curves[m].q2 = it[m]->point;
            }
            ++handles;
        } else {
            if (handles < 2) {
                for (size_t m = 0; m < n; ++m)
                    out[m]->nodes.push_back(*it[m]);
            } else {
                for (size_t m = 0; m < n; ++m)
                    curves[m].q3 = it[m]->point;
                run();
            }
            // This node starts the next segment; q0 may change only after run() has used the old
            // start.
            for (size_t m = 0; m < n; ++m)
                curves[m].q0 = it[m]->point;
            handles = 0;
        }
        for (auto& i : it)
            ++i;
    }
    // Two handles left at the end belong to the closing segment, which ends at each contour's
    // first node. A repeated start that this leaves behind is taken off below.
    if (handles == 2) {
        bool all = true;
        for (size_t m = 0; m < n; ++m)
            all = all && !source[m]->nodes.empty();
        if (all) {
            for (size_t m = 0; m < n; ++m)
                curves[m].q3 = source[m]->nodes.front().point;
            run();
        }
    }
    dropClosingNode(out);
}

// Feeds on-curve and off-curve points to the fitter, one point from each master at a time, and
// copies nodes that are already cubic handles straight across. The first master again decides the
// kind, and the walk stops at the shortest contour.
void toCubic(const std::vector<const ts::Contour*>& source, std::vector<ts::Contour*>& out, double tolerance)
{
    ToCurveMM converter;
    converter.init();
    converter.tolerance = tolerance;
    converter.outContours = &out;
    const size_t n = source.size();
    std::vector<ts::Point> firsts(n), last(n);
    for (size_t m = 0; m < n; ++m)
        if (!source[m]->nodes.empty())
            firsts[m] = source[m]->nodes.front().point;
    std::vector<ts::Contour::Nodes::const_iterator> it(n);
    for (size_t m = 0; m < n; ++m)
        it[m] = source[m]->nodes.begin();
    bool fed = false;
    while (it[0] != source[0]->nodes.end()) {
        bool short_ = false;
        for (size_t m = 0; m < n; ++m)
            short_ = short_ || it[m] == source[m]->nodes.end();
        if (short_)
            break;
        if (it[0]->kind == ts::Node::Curve) {
            for (size_t m = 0; m < n; ++m)
                out[m]->nodes.push_back(*it[m]);
        } else {
            std::vector<ts::Point> points(n);
            for (size_t m = 0; m < n; ++m)
                points[m] = last[m] = it[m]->point;
            converter.goMM(points, it[0]->kind != ts::Node::Off, true);
            fed = true;
        }
        for (auto& i : it)
            ++i;
    }
    // A closed contour is fed its first point again unless the last points already lie on it. One
    // master that differs is enough to feed them all, since feeding some would give the masters
    // different structures.
    if (fed && !source[0]->open) {
        bool differs = false;
        for (size_t m = 0; m < n; ++m)
            differs = differs || !near(last[m], firsts[m]);
        if (differs)
            converter.goMM(firsts, true, true);
    }
    dropClosingNode(out);
    for (ts::Contour* c : out)
        c->autoSmooth();
}

// Builds the new shapes aside and puts them into the layers after the last contour has converted,
// so a false return partway leaves g as it was. The first master sets the number of shapes and
// contours, and another master with fewer makes the result false.
template <class Convert> bool convertAll(MasterGlyph& g, double tolerance, Convert convert)
{
    if (!g.compatible)
        return false;
    if (g.masters.isEmpty())
        return true;
    const int n = g.masters.size();
    std::vector<std::list<ts::Shape>> shapes(static_cast<size_t>(n));
    const ts::Layer& first = g.masters[0].layer;
    size_t position = 0;
    for (auto s0 = first.shapes.begin(); s0 != first.shapes.end(); ++s0, ++position) {
        std::vector<const ts::Shape*> source;
        for (int m = 0; m < n; ++m) {
            const ts::Layer& l = g.masters[m].layer;
            if (position >= l.shapes.size())
                return false;
            source.push_back(&*std::next(l.shapes.begin(), long(position)));
        }
        for (int m = 0; m < n; ++m) {
            ts::Shape s;
            s.assignStyle(*source[size_t(m)]);
            shapes[size_t(m)].push_back(s);
        }
        size_t c = 0;
        for (auto c0 = s0->contours.begin(); c0 != s0->contours.end(); ++c0, ++c) {
            std::vector<const ts::Contour*> in;
            std::vector<ts::Contour*> out;
            for (int m = 0; m < n; ++m) {
                if (c >= source[size_t(m)]->contours.size())
                    return false;
                in.push_back(&*std::next(source[size_t(m)]->contours.begin(), long(c)));
                ts::Shape& target = shapes[size_t(m)].back();
                target.contours.emplace_back();
                out.push_back(&target.contours.back());
            }
            convert(in, out, tolerance);
        }
    }
    for (int m = 0; m < n; ++m) {
        ts::Layer& l = g.masters[m].layer;
        // Names are taken from the old shapes before the assignment discards them, then put back
        // on the new ones.
        std::list<ts::Node> names;
        l.storeNodeNames(names);
        l.shapes = shapes[size_t(m)];
        l.restoreNodeNames(names, 1.0);
    }
    return true;
}

} // namespace

bool MasterGlyph::convert2TT(double tolerance) { return convertAll(*this, tolerance, toQuadratic); }

bool MasterGlyph::convert2PS(double tolerance) { return convertAll(*this, tolerance, toCubic); }
