// Stem disconnection of a glyph layer: the layer is autohinted to learn where its stems run,
// pairs of inner corners along the hinted edges mark the junctions, and each shape keeps the
// decomposer's overlapping contours only where its rendering stays as it was.
#include "model/layer/disconnectstems.h"

#include "model/object/histobjectimpl.h"
#include "model/contour/ovdecomposer.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"

#include "tessaron/geometry/Hint.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/hinting/AutohintGlyph.h"

#include <QImage>

#include <cmath>

namespace {

// Zero counts as positive, so the result is 1 or -1 and two signs can be compared directly.
int sign(double v) { return v >= 0 ? 1 : -1; }

// The node a hint links to: its name in the exported shape gives the index among all nodes.
bool linkedNode(const ovShape& shape, ts::Shape& data, const std::string& name, ovNode& out)
{
    if (name.empty())
        return false;
    ts::Contour::Nodes::iterator it;
    int counter = 0;
    // A negative index means the export has no node of that name. Otherwise the same index is
    // looked up in the shape, which is right only while both sides list their nodes in the same
    // order; disconnect() compares the node totals before it starts a search.
    const int index = data.findNode(it, name, counter);
    return index >= 0 && shape.getNodeAt(index, out, ovNode::AnyNodeMask);
}

// True when b directly precedes or follows a on its contour. process() uses it to leave out
// corners that are the two ends of one segment, since no junction lies between them.
bool neighbours(const ovNode& a, const ovNode& b)
{
    ovNode n;
    if (a.getPrev(n, ovNode::AnyNodeMask) && n == b)
        return true;
    // Emptied first, so that the node left by getPrev() cannot be taken for the next one.
    n = ovNode();
    return a.getNext(n, ovNode::AnyNodeMask) && n == b;
}

int nodeTotal(const ts::Shape& s)
{
    int n = 0;
    for (const ts::Contour& c : s.contours)
        n += int(c.nodes.size());
    return n;
}

} // namespace

// Gathers the corners, resolves the ends of the hints to nodes, then pairs corners along the
// vertical hints and after that along the horizontal ones. Both passes share the used set, so a
// corner paired on a vertical edge is no longer offered to a horizontal one.
DisconnectStems::DisconnectStems(const ovShapeInfo& info, ts::Layer& hintedLayer, ts::Shape& fontDataShape,
                                 bool horizontal, bool vertical, double scale)
    : scale(scale)
{
    const ovShape& shape = info.shape;
    // The sign of the whole shape's area tells which way a corner has to turn to be kept. The turn
    // must also exceed 20, so a corner of 15 is dropped whichever way it goes.
    const int areaSign = sign(fontDataShape.area());
    if (const QList<ovContour>* list = shape.contours())
        for (const ovContour& c : *list)
            for (const ovNode& n : c.nodes()) {
                if (!n.isOn() || n.isSmooth())
                    continue;
                const double turn = n.angle();
                if (std::fabs(turn) > 20 && sign(turn) == areaSign)
                    corners << n;
            }

    struct Edges {
        const ts::Hint* hint;
        ovNode first, second;
    };
    QList<Edges> hints;
    for (const ts::Hint& h : hintedLayer.hints) {
        // A ghost hint has one edge only: its second node stays null and is not read below.
        Edges e{&h, ovNode(), ovNode()};
        if (!linkedNode(shape, fontDataShape, h.point0, e.first))
            continue;
        if (!h.ghost() && !linkedNode(shape, fontDataShape, h.point1, e.second))
            continue;
        hints << e;
    }

    if (vertical)
        for (const Edges& e : hints) {
            if (e.hint->horizontal || e.hint->point0.empty())
                continue;
            // The reach grows with the em: at 1000 units per em corners less than 150 apart can
            // pair, at 2000 units less than 300.
            process(e.first.point(), false, scale * 150);
            if (!e.hint->ghost())
                process(e.second.point(), false, scale * 150);
        }
    if (horizontal)
        for (const Edges& e : hints) {
            if (!e.hint->horizontal || e.hint->point0.empty())
                continue;
            if (!e.hint->ghost()) {
                // Before the search along each edge, corners are paired across the stem: one on
                // the first edge with the one nearest to it in x on the second edge. These pairs
                // go first because process() would otherwise use up the same corners along a
                // single edge.
                const double y1 = e.first.y(), y2 = e.second.y();
                const double width = std::fabs(e.hint->dv);
                for (const ovNode& c : corners) {
                    // Tested on each round, since use() below may have taken this corner as the
                    // partner of an earlier one.
                    if (isUsed(c) || std::fabs(c.y() - y1) > tolerance)
                        continue;
                    ovNode best;
                    double bestDistance = 0;
                    for (const ovNode& d : corners) {
                        if (d == c || isUsed(d) || std::fabs(d.y() - y2) > tolerance)
                            continue;
                        const double distance = std::fabs(d.x() - c.x());
                        if (best.isNull() || distance < bestDistance) {
                            best = d;
                            bestDistance = distance;
                        }
                    }
                    // The sideways offset has to stay under three quarters of the stem width: for
                    // a stem 80 wide, 59 is accepted and 60 is not. Corners exactly above one
                    // another, at offset 0, are not paired.
                    if (!best.isNull() && bestDistance > 0 && bestDistance < 0.75 * width) {
                        pairs << qMakePair(c.point(), best.point());
                        use(c, best);
                    }
                }
            }
            process(e.first.point(), true, scale * 200);
            if (!e.hint->ghost())
                process(e.second.point(), true, scale * 200);
        }
}

DisconnectStems::~DisconnectStems()
{
    pairs.clear();
    corners.clear();
    used.clear();
}

void DisconnectStems::use(const ovNode& c, const ovNode& d)
{
    used.insert(c.identity());
    used.insert(d.identity());
}

// Each round looks through the free corners for the closest pair on the edge, records it and marks
// both corners as used. Two corners leave the search per round, so the loop ends at the latest
// when they run out.
void DisconnectStems::process(const QPointF& edgePoint, bool horizontalMode, double maxDistance)
{
    // These two let one search serve both directions: in horizontal mode the edge runs along x and
    // the tolerance is measured in y, in vertical mode the other way round.
    auto along = [horizontalMode](const QPointF& p) { return horizontalMode ? p.x() : p.y(); };
    auto across = [horizontalMode](const QPointF& p) { return horizontalMode ? p.y() : p.x(); };
    auto onEdge = [&](const ovNode& n) { return std::fabs(across(n.point()) - across(edgePoint)) <= tolerance; };
    // A line follows the edge when it drifts by less than a quarter of its length along it: 100
    // along allows a drift below 25. A line of no length fails, as 0 is not less than 0.
    auto runsAlong = [&](const QLineF& l) {
        const QPointF d = l.p2() - l.p1();
        return std::fabs(across(d)) < 0.25 * std::fabs(along(d));
    };
    for (;;) {
        ovNode bestC, bestD;
        double best = 0;
        for (const ovNode& c : corners) {
            if (isUsed(c))
                continue;
            QLineF in, out;
            // The line test is made on c alone. Both orders of a pair are visited, so one corner
            // with a line along the edge is enough.
            if (!c.getLines(in, out) || !(runsAlong(in) || runsAlong(out)) || !onEdge(c))
                continue;
            for (const ovNode& d : corners) {
                if (d == c || isUsed(d) || neighbours(c, d) || !onEdge(d))
                    continue;
                const double distance = std::fabs(along(d.point()) - along(c.point()));
                // The strict comparison keeps the pair found first when two are equally close.
                if (bestC.isNull() || distance < best) {
                    bestC = c;
                    bestD = d;
                    best = distance;
                }
            }
        }
        if (bestC.isNull() || best <= 0 || best >= maxDistance)
            return;
        pairs << qMakePair(bestC.point(), bestD.point());
        use(bestC, bestD);
    }
}

// Returns true only if at least one shape kept its new contours. For each shape the pairs are
// first tried one at a time from the same starting state, then those that worked are applied one
// after another, and the sum of them has to pass the render comparison.
bool ovDecomposer::disconnect(const ovLayer& layer, bool horizontal, bool vertical)
{
    if (!layer.isValid())
        return false;
    bool contours = false;
    for (const ovShape& s : layer.shapes())
        if (s.isValid() && s.shapeType() == ShapeContours)
            contours = true;
    if (!contours)
        return false;
    // Read before any contour is replaced and set again at the end, so the names can be carried
    // over to the new contours.
    QList<NamedNodeData> names;
    layer.getNamedNodes(names);

    ts::Layer exported;
    layer.fillTsData(&exported, 514, nullptr);
    if (exported.shapes.empty())
        return false;
    const ovGlyph glyph = layer.glyph();
    if (!glyph.isValid())
        return false;
    ts::Package* data = glyph.tsPackage();
    const ovPackage package = data ? ovPackage::existing(data) : ovPackage();
    // Stays 1 when the package has no style or no positive units per em; 2048 units give 2.048.
    double scale = 1;
    if (data && data->style && data->style->metrics.upm > 0)
        scale = data->style->metrics.upm / 1000.0;

    ts::Options::T1Autohint options;
    options.init();
    if (package.isValid())
        package.setAutohintingOptions(options);
    options.flag2 = false;
    ts::AutohintGlyph::autohintLayer(data, &exported, options);
    exported.hints2links(1.0, nullptr);

    bool changed = false;
    auto fontData = exported.shapes.begin();
    for (const ovShape& s : layer.shapes()) {
        if (!s.isValid())
            continue;
        // The export leaves these out, so they take no place on its side.
        if (s.shapeType() == ShapeSticker || s.isService())
            continue;
        if (fontData == exported.shapes.end())
            break;
        // Taken before the type is checked: a shape that is passed over must still use up its
        // exported counterpart, or the shapes after it would be matched with the wrong ones.
        ts::Shape& tsShape = *fontData++;
        if (s.shapeType() != ShapeContours)
            continue;
        // Hint links name nodes by their place among all of the shape's nodes: an export that does
        // not line up with the shape (a component before it expands into several) is not used.
        if (nodeTotal(tsShape) != s.nodesCount())
            continue;
        const ovShapeData content = s.shapeData();
        HistObjectImpl* history = HistObjectImpl::cast(content);
        // Without the history interface the content could not be put back after a trial, so such a
        // shape is left alone.
        if (!history)
            continue;

        QImage before(100, 100, QImage::Format_Mono);
        QRect painted(QPoint(0, 0), QPoint(-1, -1));
        s.render(before, painted, false);

        const ovShapeInfo info(s, layer, ovObject(), QTransform(), {});
        const DisconnectStems search(info, exported, tsShape, horizontal, vertical, scale);
        if (search.pairs.isEmpty())
            continue;
        HistoryStateInfo snapshot(true);
        history->createHistoryStateInfo(snapshot);

        QList<QPair<QPointF, QPointF>> accepted;
        // Pairs hold points rather than nodes, so the nodes can be looked up afresh in every trial
        // and again after contours have been replaced.
        for (const auto& pair : search.pairs) {
            ovNode a, b;
            if (info.findNode(pair.first, a) && info.findNode(pair.second, b, a)) {
                ovDecomposer decomposer;
                QList<ovContour> result;
                if (decomposer.expandTwo(a, b, result, 0.5) && allIsClosed(result))
                    accepted << pair;
            }
            // Done after failed trials too, so that each pair is judged on the untouched contours.
            history->setHistoryState(snapshot);
        }

        bool shapeChanged = false;
        for (const auto& pair : accepted) {
            ovNode a, b;
            // These replacements add up. An earlier one may have removed a corner of this pair,
            // and the pair is then skipped.
            if (!info.findNode(pair.first, a) || !info.findNode(pair.second, b, a) || a == b)
                continue;
            const ovContour ca = a.contour(), cb = b.contour();
            ovDecomposer decomposer;
            QList<ovContour> result;
            if (!decomposer.expandTwo(a, b, result, 0.5))
                continue;
            s.removeContour(ca);
            s.removeContour(cb);
            s.addContours(result, true);
            content.arrangeContours();
            shapeChanged = true;
        }
        if (!shapeChanged)
            continue;
        content.impl()->update();
        const double difference = s.compareRender(before, painted, false);
        // A negative result counts as a failure, like a visible difference. The snapshot then
        // undoes all pairs of this shape at once, while shapes finished earlier keep theirs.
        if (difference < 0 || difference > 0.001) {
            history->setHistoryState(snapshot);
            continue;
        }
        changed = true;
    }
    if (!changed)
        return false;
    layer.setNamedNodes(names);
    return true;
}
