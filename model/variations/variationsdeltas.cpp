// Glyph deltas: a glyph's compatible masters turned once into flat point and brush lists, and
// evaluated at a location back into a font-data layer.
#include "model/variations/variations.h"

#include "model/storage/ovgraphics.h"
#include "model/font/ovpackage.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/support/Strings.h"

#include <QTransform>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// Adding 0 turns a negative zero into zero, so that no "-0" reaches a written font.
double roundWhole(double v) { return (v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)) + 0.0; }
// Halves go away from zero through roundWhole: 2.0625 becomes 2062.5, then 2063, then 2.063, and
// -2.0625 becomes -2.063.
double round3(double v) { return roundWhole(v * 1000) / 1000 + 0.0; }

// A matrix is kept as the images of the corners of a 1000-unit square, so that it can be
// interpolated as plain points. A pure shift by (10, 20) gives (10, 20), (10, 1020), (1010, 1020),
// (1010, 20). The corner order has to stay the same as that of `square` in _to_matrix.
void _from_matrix(std::vector<ts::Point>& list, const ts::Matrix& m)
{
    for (const ts::Point& p : {ts::Point(0, 0), ts::Point(0, 1000), ts::Point(1000, 1000), ts::Point(1000, 0)})
        list.push_back(p.transformed(m));
}

// The inverse of _from_matrix: finds the transform that carries the square onto the four points
// starting at `first`. A range outside the list, or a quad no transform can reach, gives a default
// matrix.
ts::Matrix _to_matrix(const std::vector<ts::Point>& list, int first, bool round)
{
    if (first < 0 || int(list.size()) < first + 4)
        return ts::Matrix();
    const QPolygonF square({QPointF(0, 0), QPointF(0, 1000), QPointF(1000, 1000), QPointF(1000, 0)});
    QPolygonF quad;
    for (int i = 0; i < 4; ++i)
        quad << QPointF(list[size_t(first + i)].x, list[size_t(first + i)].y);
    QTransform t;
    if (!QTransform::quadToQuad(square, quad, t))
        return ts::Matrix();
    roundTransform(t, round);
    // Only the affine part is taken over. A weighted sum of affine images of the square is again
    // an affine image, so blended corners need no perspective terms.
    return ts::Matrix(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
}

// Accepts only "=" followed by a number: "=50" gives 50, while "50", "=A" and an empty text return
// false and leave `value` as it was.
bool _linked_metric(const std::string& expression, double& value)
{
    if (expression.empty() || expression[0] != '=')
        return false;
    const std::string rest = expression.substr(1);
    if (!ts::_is_number(rest))
        return false;
    value = std::atof(rest.c_str());
    return true;
}

// What one master contributes to the blend. A list can be blended only if it has the same length
// in each master, which createGlyphDeltas checks group by group before it joins them.
struct MasterData {
    std::vector<ts::Point> points;
    // Single numbers travel as points with the value in x, so that they fit the same list as the
    // nodes.
    ts::Point advance, lsbValue, rsbValue, widthValue;
    std::vector<ts::Point> componentPoints;
    std::vector<ts::Point> shapePoints;
    mutatorNS::Location location;
    std::vector<ts::Brush> fills, strokes;
};

// One master alone: its layer wherever it is blended.
bool staticGlyph(const Master& m, GlyphDeltas& deltas)
{
    // No mutator is built here, so applyGlyphDeltas stops early and hands out this layer unchanged
    // at whatever location is asked for.
    deltas.baseLayer = m.layer;
    deltas.baseLayer.advanceWidth = std::max(0.0, m.advanceWidth);
    deltas.baseLayer.hasAdvanceWidth = true;
    deltas.baseLayer.name = "Body";
    deltas.built = true;
    return true;
}

// The node index a hint names: a number is the index itself, a name is looked up.
int hintNode(const ts::Layer& layer, const std::string& name)
{
    // A number is not checked against the node count here; applyGlyphDeltas skips hints whose
    // index is out of range. The caller takes a negative result as not found.
    if (ts::_is_integer(name))
        return std::atoi(name.c_str());
    return layer.findNodeIndex(name);
}

} // namespace

// Collects each master into a MasterData, keeps the groups that all masters share, joins them into
// one flat point list per master and builds a mutator over the lists. Expects fresh deltas, since
// nodeShape is filled only while empty and thicknessNodes is appended to. False means there was no
// master at all.
bool Variations::createGlyphDeltas(const MasterGlyph& masterGlyph, GlyphDeltas& deltas)
{
    if (masterGlyph.compatible) {
        if (masterGlyph.masters.isEmpty())
            return false;
        if (masterGlyph.masters.size() == 1)
            return staticGlyph(masterGlyph.masters.first(), deltas);
    } else {
        // Masters that do not fit each other cannot be interpolated, so the first gathered one
        // stands for the glyph at every location.
        if (masterGlyph.gatheredMasters.isEmpty())
            return false;
        return staticGlyph(masterGlyph.gatheredMasters.first(), deltas);
    }
    const QList<Master>& masters = masterGlyph.masters;
    const ovPackage firstFont(masters.first().package);
    // The default master of the first font serves as the base, and the first master does when that
    // font is invalid or no name matches. The base supplies whatever is not interpolated, such as
    // shape and component names and the hints.
    int baseIndex = 0;
    if (firstFont.isValid()) {
        const QString defaultName = firstFont.defaultMaster();
        for (int i = 0; i < masters.size(); ++i)
            if (masters[i].name == defaultName) {
                baseIndex = i;
                break;
            }
    }
    deltas.baseLayer = masters[baseIndex].layer;
    ts::Layer& base = deltas.baseLayer;

    // Hints tied to nodes by name or number first; the others are tied by nearness.
    std::vector<ts::Hint> linked, unlinked;
    for (ts::Hint h : base.hints) {
        if (h.point0.str().empty()) {
            unlinked.push_back(h);
            continue;
        }
        // Node links the hint already has are kept. The second node is looked up only together
        // with the first, and a ghost hint needs none.
        if (h.points0.empty()) {
            const int i = hintNode(base, h.point0.str());
            if (i >= 0)
                h.points0.push_back(i);
            if (!h.ghost() && h.points1.empty()) {
                const int k = hintNode(base, h.point1.str());
                if (k >= 0)
                    h.points1.push_back(k);
            }
        }
        if (!h.points0.empty() && (h.ghost() || !h.points1.empty()))
            linked.push_back(h);
        else
            unlinked.push_back(h);
    }
    base.hints2links(unlinked, 0.5, nullptr);
    // The hints go back with the linked ones first, so their order can change. applyGlyphDeltas
    // later drops those that still have no first node.
    base.hints = linked;
    base.hints.insert(base.hints.end(), unlinked.begin(), unlinked.end());

    // The axes of all masters' packages are collected before the first location is converted, so
    // that the locations are all expressed in the same set of axes.
    for (const Master& m : masters)
        deltas.axisKeys.collect_package(ovPackage(m.package));
    // Assumed linked until one master lacks a numeric expression; a single such master switches
    // the metric off for the whole glyph.
    deltas.lsbLinked = deltas.rsbLinked = deltas.widthLinked = true;
    deltas.anchorNames.clear();

    const int n = masters.size();
    std::vector<MasterData> data(static_cast<size_t>(n));
    QMap<QByteArray, std::vector<ts::Point>> anchorPositions;
    std::map<int, std::vector<std::pair<double, double>>> thickness;
    const ovLocation* current = firstFont.isValid() ? firstFont.getCurrentLocation() : nullptr;
    for (int i = 0; i < n; ++i) {
        const Master& m = masters[i];
        MasterData& d = data[size_t(i)];
        // The order matters: the master's own location is written second, over the first font's
        // current location, or over an empty one when there is none.
        deltas.axisKeys.instance2location(current ? *current : ovLocation(), d.location, true);
        deltas.axisKeys.instance2location(m.location, d.location, false);
        // Each shape adds four corner points, one fill and one pen, so shape i owns the points
        // from 4 * i and the brushes at i.
        for (const ts::Shape& s : m.layer.shapes) {
            _from_matrix(d.shapePoints, s.matrix);
            d.fills.push_back(s.body);
            d.strokes.push_back(s.pen);
        }
        // Components are comparable only with the same names in the same order as in the base.
        // Otherwise this master's list stays empty, its length differs from that of a base with
        // components, and the group is left out of the blend.
        if (m.layer.components.size() == base.components.size()) {
            bool same = true;
            for (auto a = m.layer.components.cbegin(), b = base.components.cbegin(); a != m.layer.components.cend();
                 ++a, ++b)
                same = same && a->name == b->name;
            if (same)
                for (const ts::Component& c : m.layer.components)
                    _from_matrix(d.componentPoints, c.matrix);
        }
        // A name repeated within one master counts once. Without this, two anchors of one name
        // here could make up for a master that has none, and the count test against n below would
        // pass wrongly.
        QSet<QByteArray> taken;
        for (const ts::Anchor& a : m.layer.anchors) {
            const QByteArray name = QByteArray::fromStdString(a.name);
            if (taken.contains(name))
                continue;
            taken.insert(name);
            if (!deltas.anchorNames.contains(name))
                deltas.anchorNames << name;
            anchorPositions[name].push_back(ts::Point(a.x.value, a.y.value));
        }
        std::vector<ts::Matrix> matrices;
        m.layer.getPoints(d.points, deltas.shapeLastNode, matrices);
        std::map<int, std::pair<double, double>> own;
        m.layer.getThickness(own);
        // The first master that gives a node a thickness creates its row with n entries; each
        // master then overwrites only its own entry, so every row is complete.
        for (const auto& t : own) {
            auto entry = thickness.find(t.first);
            if (entry == thickness.end()) {
                // Masters without a thickness of their own at this node take their shape's pen.
                std::pair<double, double> pen(0, 0);
                size_t shape = 0;
                // Finds the first shape whose last node is not before this one: with last nodes 3
                // and 7, node 5 belongs to shape 1.
                while (shape < deltas.shapeLastNode.size() && deltas.shapeLastNode[shape] < t.first)
                    ++shape;
                if (shape < m.layer.shapes.size()) {
                    const ts::Brush& b = std::next(m.layer.shapes.begin(), long(shape))->pen;
                    // The pen's thickness is split over the two sides: proportion 0.25 of
                    // thickness 40 gives 10 and 30.
                    pen = {b.proportion * b.thickness, (1 - b.proportion) * b.thickness};
                }
                entry = thickness.emplace(t.first, std::vector<std::pair<double, double>>(size_t(n), pen)).first;
            }
            entry->second[size_t(i)] = t.second;
        }
        // Maps each node to its shape, once for all masters: last nodes 3 and 7 give four entries
        // 0 and four entries 1. Taking the maximum keeps a shape without nodes from moving the
        // start backwards.
        if (deltas.nodeShape.empty()) {
            int previous = -1;
            for (size_t j = 0; j < deltas.shapeLastNode.size(); ++j) {
                for (int k = previous + 1; k <= deltas.shapeLastNode[j]; ++k)
                    deltas.nodeShape.push_back(int(j));
                previous = std::max(previous, deltas.shapeLastNode[j]);
            }
        }
        d.advance = ts::Point(m.advanceWidth, 0);
        double v = 0;
        // A master without a numeric expression leaves a zero point in its place, so the positions
        // in the joined list do not shift.
        if (_linked_metric(m.layer.metricsLeft, v))
            d.lsbValue = ts::Point(v, 0);
        else
            deltas.lsbLinked = false;
        if (_linked_metric(m.layer.metricsRight, v))
            d.rsbValue = ts::Point(v, 0);
        else
            deltas.rsbLinked = false;
        if (_linked_metric(m.layer.metricsWidth, v))
            d.widthValue = ts::Point(v, 0);
        else
            deltas.widthLinked = false;
    }

    // Compares the length of one group in each master with the first master's. Groups that are
    // empty everywhere agree too and give a range of count 0.
    auto agree = [&data](std::vector<ts::Point> MasterData::*group) {
        for (const MasterData& d : data)
            if ((d.*group).size() != (data.front().*group).size())
                return false;
        return true;
    };
    const bool nodes = agree(&MasterData::points);
    const bool shapes = agree(&MasterData::shapePoints);
    const bool components = agree(&MasterData::componentPoints);
    // Only anchors found in all n masters are blended. The others stay in anchorNames without an
    // index, and applyGlyphDeltas passes over them.
    std::vector<QByteArray> anchors;
    for (const QByteArray& name : deltas.anchorNames)
        if (int(anchorPositions[name].size()) == n)
            anchors.push_back(name);

    // When each fill is the plain solid and no pen draws, brushes are left out of the blend and
    // the base layer's own remain.
    bool fills = false, pens = false;
    if (shapes) {
        const ts::Brush solid(ts::Brush::Solid);
        for (const MasterData& d : data) {
            for (const ts::Brush& b : d.fills)
                fills = fills || !(b == solid);
            for (const ts::Brush& b : d.strokes)
                pens = pens || !b.isEmptyPen();
        }
        // An empty pen borrows from its neighbours in the master list: the first master from the
        // second, the last from the one before, an inner one the average of both. The walk goes
        // forward, so a later master can take up a pen that was filled in just before.
        if (pens && n >= 2)
            for (size_t b = 0; b < data.front().strokes.size(); ++b)
                for (int m = 0; m < n; ++m) {
                    std::vector<ts::Brush>& list = data[size_t(m)].strokes;
                    if (b >= list.size() || !list[b].isEmptyPen())
                        continue;
                    if (m == 0)
                        list[b] = data[1].strokes.size() > b ? data[1].strokes[b] : list[b];
                    else if (m == n - 1)
                        list[b] = data[size_t(m - 1)].strokes.size() > b ? data[size_t(m - 1)].strokes[b] : list[b];
                    else if (data[size_t(m - 1)].strokes.size() > b && data[size_t(m + 1)].strokes.size() > b)
                        list[b] = (data[size_t(m - 1)].strokes[b] + data[size_t(m + 1)].strokes[b]) * 0.5;
                }
    }

    std::vector<mutatorNS::InputData<ts::PointsMath>> pointInputs;
    std::vector<mutatorNS::InputData<ts::BrushesMath>> brushInputs;
    for (int i = 0; i < n; ++i) {
        const MasterData& d = data[size_t(i)];
        ts::PointsMath list;
        std::vector<ts::Point>& p = list.points;
        // These four places are fixed: applyGlyphDeltas reads the advance at 0 and the left, right
        // and width expressions at 1, 2 and 3, and applyGlyphDeltasToAdvanceWidth reads the first
        // point.
        p = {d.advance, d.lsbValue, d.rsbValue, d.widthValue};
        // Has to run before the points are added, because the range starts at the current size.
        // With 8 nodes, no thickness and 2 shapes, the nodes get {4, 8} and the shape corners {12,
        // 8}. Each master yields the same ranges, as the group lengths agree.
        auto place = [&p](DeltaRange& r, int count) {
            r.first = int(p.size());
            r.count = count;
        };
        if (nodes) {
            place(deltas.pointsRange, int(d.points.size()));
            p.insert(p.end(), d.points.begin(), d.points.end());
        }
        if (!thickness.empty()) {
            place(deltas.thicknessRange, int(thickness.size()) * 2);
            for (const auto& t : thickness) {
                // The node numbers are noted once, for the first master; the sorted map gives the
                // same order for the others.
                if (i == 0)
                    deltas.thicknessNodes.push_back(t.first);
                const std::pair<double, double>& pair = t.second[size_t(i)];
                p.push_back(ts::Point(pair.first, pair.first));
                p.push_back(ts::Point(pair.second, pair.second));
            }
        }
        if (shapes) {
            place(deltas.shapeTransformsRange, int(d.shapePoints.size()));
            p.insert(p.end(), d.shapePoints.begin(), d.shapePoints.end());
        }
        if (components) {
            place(deltas.componentsRange, int(d.componentPoints.size()));
            p.insert(p.end(), d.componentPoints.begin(), d.componentPoints.end());
        }
        if (!anchors.empty()) {
            place(deltas.anchorsRange, int(anchors.size()));
            for (const QByteArray& name : anchors) {
                // This is a position in the whole list, not within anchorsRange.
                if (i == 0)
                    deltas.anchorIndex.insert(name, int(p.size()));
                p.push_back(anchorPositions[name][size_t(i)]);
            }
        }
        mutatorNS::InputData<ts::PointsMath> in;
        in.location = d.location;
        in.value = mutatorNS::MathObject<ts::PointsMath>(list);
        pointInputs.push_back(in);

        // Fills come before pens in one list: two shapes with both give fills {0, 2} and strokes
        // {2, 2}, and with pens alone the strokes start at 0.
        if (fills || pens) {
            ts::BrushesMath brushes;
            if (fills) {
                deltas.fillsRange = {0, int(d.fills.size())};
                brushes.brushes = d.fills;
            }
            deltas.strokesRange = {int(brushes.brushes.size()), int(d.strokes.size())};
            if (!pens)
                deltas.strokesRange = DeltaRange();
            else
                brushes.brushes.insert(brushes.brushes.end(), d.strokes.begin(), d.strokes.end());
            if (!brushes.brushes.empty()) {
                mutatorNS::InputData<ts::BrushesMath> b;
                b.location = d.location;
                b.value = mutatorNS::MathObject<ts::BrushesMath>(brushes);
                brushInputs.push_back(b);
            }
        }
    }
    if (!pointInputs.empty()) {
        mutatorNS::buildMutator(pointInputs, deltas.pointsMutator);
        deltas.hasPointsMutator = true;
    }
    if (!brushInputs.empty()) {
        mutatorNS::buildMutator(brushInputs, deltas.brushesMutator);
        deltas.hasBrushesMutator = true;
    }
    deltas.built = true;
    return true;
}

// Starts from a copy of the base layer and then replaces each part by its blended values. Parts
// the masters do not share are either left as in the base, like shape matrices and brushes, or
// removed, like shapes without a node range, components and anchors. Returns true on every path.
bool Variations::applyGlyphDeltas(GlyphDeltas& deltas, const ovLocation& location, ts::Layer& layer, bool,
                                  bool strongRound)
{
    layer = deltas.baseLayer;
    // A glyph with a single usable master, or an empty location, gets the base layer as it is,
    // without rounding.
    if (!deltas.built || location.isEmpty() || !deltas.hasPointsMutator)
        return true;
    const auto R = [strongRound](double v) { return strongRound ? roundWhole(v) : round3(v); };
    mutatorNS::Location at;
    deltas.axisKeys.instance2location(location, at, true);
    const std::vector<ts::Point> P = deltas.pointsMutator.makeInstance(at).points;
    std::vector<ts::Brush> B;
    if (deltas.hasBrushesMutator)
        B = deltas.brushesMutator.makeInstance(at).brushes;

    const double a = P.empty() ? 0 : P[0].x;
    if (!P.empty()) {
        // Linked expressions are written back as whole numbers, so a blended 49.6 becomes "=50".
        const auto text = [](double v) { return "=" + std::to_string(int(roundWhole(v))); };
        if (deltas.lsbLinked && P.size() > 1)
            layer.metricsLeft = text(P[1].x);
        if (deltas.rsbLinked && P.size() > 2)
            layer.metricsRight = text(P[2].x);
        if (deltas.widthLinked && P.size() > 3)
            layer.metricsWidth = text(P[3].x);
    }

    const int n = int(layer.shapes.size());
    std::vector<ts::Matrix> transforms;
    int i = 0;
    for (ts::Shape& s : layer.shapes) {
        // A matrix is replaced only if the list holds four points for each shape of the layer; `i`
        // has to advance with the shapes to find the right four.
        if (deltas.shapeTransformsRange.count == 4 * n)
            s.matrix = _to_matrix(P, deltas.shapeTransformsRange.first + 4 * i, strongRound);
        if (deltas.hasBrushesMutator && deltas.fillsRange.count == n &&
            deltas.fillsRange.first + i < int(B.size()))
            s.body = B[size_t(deltas.fillsRange.first + i)];
        if (deltas.hasBrushesMutator && deltas.strokesRange.count == n &&
            deltas.strokesRange.first + i < int(B.size()))
            s.pen = B[size_t(deltas.strokesRange.first + i)];
        // Kept for the hints below, which need the final position of a node after its shape's
        // matrix.
        transforms.push_back(s.matrix);
        ++i;
    }
    // Old hint positions no longer fit the moved nodes, so the hints are rebuilt from those of the
    // base layer and their node links.
    layer.hints.clear();

    std::vector<ts::Point> Q;
    if (deltas.pointsRange.count <= 0 || deltas.pointsRange.first + deltas.pointsRange.count > int(P.size())) {
        layer.shapes.clear();
    } else {
        Q.assign(P.begin() + deltas.pointsRange.first,
                 P.begin() + deltas.pointsRange.first + deltas.pointsRange.count);
        // Smart rounding of stems needs its preference, which this model does not keep yet.
        for (ts::Point& q : Q)
            q = ts::Point(R(q.x), R(q.y));
        layer.setPoints(Q);
        if (deltas.thicknessRange.count > 0) {
            std::map<int, std::pair<double, double>> t;
            for (size_t k = 0; k < deltas.thicknessNodes.size(); ++k) {
                // Node k has its two sides next to each other: with the range starting at 12, k =
                // 1 reads places 14 and 15.
                const size_t at0 = size_t(deltas.thicknessRange.first) + 2 * k;
                if (at0 + 1 < P.size())
                    t[deltas.thicknessNodes[k]] = {P[at0].x, P[at0 + 1].x};
            }
            layer.setThickness(t);
        }
        // Nodes are stored in their shape's own coordinates, while hints are measured after the
        // shape's matrix. The rounded nodes are used, so hints follow the outline that is actually
        // set.
        const auto placed = [&](int index) {
            ts::Matrix m;
            if (index < int(deltas.nodeShape.size()) && deltas.nodeShape[size_t(index)] >= 0 &&
                deltas.nodeShape[size_t(index)] < int(transforms.size()))
                m = transforms[size_t(deltas.nodeShape[size_t(index)])];
            return Q[size_t(index)].transformed(m);
        };
        for (const ts::Hint& h : deltas.baseLayer.hints) {
            if (h.points0.empty())
                continue;
            const int i1 = h.points0.front();
            if (i1 < 0 || i1 >= int(Q.size()))
                continue;
            const ts::Point p1 = placed(i1);
            // Horizontal hints are measured along y, the others along x. The width runs from the
            // first node to the second and keeps its sign.
            double position = h.horizontal ? p1.y : p1.x;
            double width = h.dv;
            if (!h.ghost()) {
                if (h.points1.empty() || h.points1.front() < 0 || h.points1.front() >= int(Q.size()))
                    continue;
                const ts::Point p2 = placed(h.points1.front());
                width = h.horizontal ? p2.y - p1.y : p2.x - p1.x;
            } else if (width == -21) {
                // For a ghost hint of width -21 the far end has to land on the node: a node at 0
                // gives position 21, and 21 - 21 is 0 again.
                position += 21;
            }
            ts::Hint out = h;
            out.v = R(position);
            out.dv = R(width);
            layer.hints.push_back(out);
        }
    }

    // The advance is rounded to whole units even without strongRound, and a negative one becomes
    // 0.
    layer.advanceWidth = std::max(0.0, roundWhole(a));
    layer.hasAdvanceWidth = true;

    // Anchor data is not interpolated, so it is saved by name before the anchors are cleared. An
    // anchor the base layer does not have gets 0.
    std::map<std::string, unsigned> anchorData;
    for (const ts::Anchor& an : layer.anchors)
        anchorData[an.name] = an.data;
    layer.anchors.clear();
    layer.name = "Body";

    // Without four blended points for each component there is no matrix to place it with, so the
    // components are removed.
    if (deltas.componentsRange.count > 0 &&
        deltas.componentsRange.count == 4 * int(deltas.baseLayer.components.size())) {
        int k = 0;
        for (ts::Component& c : layer.components) {
            for (auto it = location.constBegin(); it != location.constEnd(); ++it)
                c.location[it.key().toStdString()] = it->value;
            c.matrix = _to_matrix(P, deltas.componentsRange.first + 4 * k, strongRound);
            c.matrix.xOffset = R(c.matrix.xOffset);
            c.matrix.yOffset = R(c.matrix.yOffset);
            ++k;
        }
    } else {
        layer.components.clear();
    }

    // The anchors come out in the order in which their names first appeared while the masters were
    // walked.
    for (const QByteArray& name : deltas.anchorNames) {
        auto index = deltas.anchorIndex.constFind(name);
        if (index == deltas.anchorIndex.constEnd() || *index >= int(P.size()))
            continue;
        ts::Anchor an;
        an.name = name.toStdString();
        an.x = ts::OtValue(R(P[size_t(*index)].x));
        an.y = ts::OtValue(R(P[size_t(*index)].y));
        auto flags = anchorData.find(an.name);
        an.data = flags != anchorData.end() ? flags->second : 0;
        layer.anchors.push_back(an);
    }
    for (ts::Shape& s : layer.shapes)
        s.autoSmooth();
    return true;
}

// The advance alone, read from the same mutator without building a layer. Unlike in
// applyGlyphDeltas, the result is neither rounded nor kept from going below 0.
bool Variations::applyGlyphDeltasToAdvanceWidth(GlyphDeltas& deltas, const ovLocation& location, double& width)
{
    width = deltas.baseLayer.hasAdvanceWidth ? deltas.baseLayer.advanceWidth : 0;
    if (deltas.built && !location.isEmpty() && deltas.hasPointsMutator) {
        mutatorNS::Location at;
        deltas.axisKeys.instance2location(location, at, true);
        const ts::PointsMath p = deltas.pointsMutator.makeInstance(at);
        if (!p.points.empty())
            width = p.points.front().x;
    }
    return true;
}

// Builds the deltas anew for each call; to evaluate one glyph at many locations, keep the result
// of createGlyphDeltas and apply it repeatedly. With a null layer it only tells whether deltas can
// be built.
bool Variations::blendGlyph2Layer(const ovLocation& location, const MasterGlyph& masterGlyph, ts::Layer* layer, bool,
                                  bool strongRound)
{
    GlyphDeltas deltas;
    if (!createGlyphDeltas(masterGlyph, deltas))
        return false;
    if (layer)
        applyGlyphDeltas(deltas, location, *layer, false, strongRound);
    return true;
}

bool Variations::blendGlyph(const ovLocation& location, const MasterGlyph* masterGlyph, ts::Glyph* glyph)
{
    if (!masterGlyph || !glyph)
        return false;
    if (masterGlyph->compatible) {
        GlyphDeltas deltas;
        if (!createGlyphDeltas(*masterGlyph, deltas))
            return false;
        ts::Layer blended;
        applyGlyphDeltas(deltas, location, blended, false, ovPreferences::editorStrongRound());
        // applyGlyphDeltas has written the design location into the components; the glyph made
        // here does not carry it.
        for (ts::Component& c : blended.components)
            c.location.clear();
        ts::TessaronData* data = glyph->tsDataCreate();
        data->layers.clear();
        ts::Layer* body = data->bodyLayerStrict();
        blended.active = true;
        *body = blended;
        // The glyph's own components and advance must match the body layer; addInstanceLayer, for
        // one, reads the advance from the glyph.
        glyph->components = blended.components;
        glyph->advanceWidth = blended.advanceWidth;
        return true;
    }
    // With nothing gathered the glyph is left untouched, and this still counts as success.
    if (masterGlyph->gatheredMasters.isEmpty())
        return true;
    ts::TessaronData* data = glyph->tsDataCreate();
    data->layers.clear();
    bool first = true;
    for (const Master& m : masterGlyph->gatheredMasters) {
        ts::Layer copy = m.layer;
        copy.name = m.name.toStdString();
        copy.advanceWidth = std::max(0.0, m.advanceWidth);
        copy.hasAdvanceWidth = true;
        copy.service = true;
        copy.wireframe = true;
        // Only the first master's layer is made active.
        copy.active = first;
        first = false;
        data->layers.push_back(copy);
    }
    return true;
}
