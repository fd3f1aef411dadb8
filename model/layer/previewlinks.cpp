// Preview links: the stems the autohinter finds on a layer, each joining the nodes at its two
// edges, with the width the canvas shows and lets the user type. A typed width moves both edges,
// and every node lying on their coordinates, and re-places the nodes between by interpolation.
#include "model/layer/previewlinks.h"

#include "model/contour/contourinterpolator.h"
#include "model/contour/ovcontourinfo.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Options.h"
#include "tessaron/hinting/AutohintGlyph.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Equal when the smaller magnitude is at least 1e12 times the difference; two zeros are equal.
bool sameValue(double a, double b)
{
    if (a == b)
        return true;
    return std::min(std::fabs(a), std::fabs(b)) >= 1e12 * std::fabs(a - b);
}

// Equal within a relative 1e-12, or within 1e-12 of zero when either is 0.
bool samePosition(double a, double b)
{
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

LayerPreviewLinks& stateOf(LayerImpl* l)
{
    if (!l->previewLinkState)
        l->previewLinkState = std::make_shared<LayerPreviewLinks>();
    return *l->previewLinkState;
}

bool belongsToComponent(const ovShape& s)
{
    if (s.isComponent())
        return true;
    const ovObject owner = s.owner();
    return owner.isLive() && owner.type() == 60 && ovShapeData(owner).isComponent();
}

// Layer-coordinate copies of the on-curve nodes, each node once, with the maps back.
struct LinkNodes {
    QVector<ovNode> copies;
    QMap<unsigned long long, unsigned long long> nodeToShape, copyToNode;
    QHash<unsigned long long, ovNode> nodes;
    QHash<unsigned long long, ovShape> shapes;
    // Where each shape's nodes were placed on the layer, for shapes the layer cannot locate
    // again: those of the glyph a component refers to belong to that glyph's layer.
    QHash<unsigned long long, QTransform> placement;
    // Shapes reached through a component: their stems are shown, never edited from here.
    QSet<unsigned long long> insideComponent;
};

void linkShapes(const QList<ovShape>& shapes, const QTransform& t, LinkNodes& out, bool inComponent = false,
                int depth = 0)
{
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        const QTransform placed = s.transform() * t;
        if (s.isVaricolored()) {
            if (depth >= 32)
                continue;
            // A component keeps its included shapes only where a builder made them; otherwise its
            // outline is that of the layer it refers to, as the export draws it.
            QList<ovShape> parts = s.includesList();
            if (parts.isEmpty() && s.isComponent()) {
                const ovCompositeShapesBuilder builder(s.shapeBuilder());
                if (builder.validate(nullptr))
                    parts = builder.getLayer().shapes();
            }
            linkShapes(parts, placed, out, inComponent || s.isComponent(), depth + 1);
            continue;
        }
        const QList<ovContour>* contours = s.contours();
        if (!contours)
            continue;
        out.shapes.insert(s.identity(), s);
        out.placement.insert(s.identity(), t);
        if (inComponent)
            out.insideComponent.insert(s.identity());
        for (const ovContour& c : *contours)
            for (const ovNode& n : c.nodes()) {
                if (!n.isOn() || out.nodeToShape.contains(n.identity()))
                    continue;
                const ovNode copy = n.cloneMapped(placed);
                out.copyToNode.insert(copy.identity(), n.identity());
                out.copies.append(copy);
                out.nodes.insert(n.identity(), n);
                out.nodeToShape.insert(n.identity(), s.identity());
            }
    }
}

// The two node copies at the hint's edges: on-curve copies within half a unit of each edge,
// the pair closest together across the axis.
bool hintToLink(const QVector<ovNode>& copies, const ts::Hint& hint, ovNode& a, ovNode& b)
{
    const double e0 = hint.v0(), e1 = hint.v1();
    QVector<int> at0, at1;
    for (int i = 0; i < copies.size(); ++i) {
        const QPointF p = copies[i].point();
        const double w = hint.horizontal ? p.y() : p.x();
        if (std::fabs(w - e0) < 0.5)
            at0 << i;
        if (std::fabs(w - e1) < 0.5)
            at1 << i;
    }
    double best = -1;
    for (int i : at0)
        for (int j : at1) {
            if (i == j)
                continue;
            const QPointF p = copies[i].point(), q = copies[j].point();
            const double across = std::fabs(hint.horizontal ? p.x() - q.x() : p.y() - q.y());
            if (best < 0 || across < best) {
                best = across;
                a = copies[i];
                b = copies[j];
            }
        }
    return best >= 0;
}

void collectContours(const QList<ovShape>& shapes, const ovLayer& layer, QList<ovContourInfo>& out,
                     const QTransform& t, int depth = 0)
{
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        if (s.isComposite()) {
            if (depth < 32)
                collectContours(s.includesList(), layer, out, s.transform() * t, depth + 1);
            continue;
        }
        const QList<ovContour>* contours = s.contours();
        if (!contours)
            continue;
        for (const ovContour& c : *contours)
            out.append(ovContourInfo(c, s, s.shapeData(), t));
    }
}

// 1 when the height lies in one of the current master's top zones meant for the glyph, -1 in a
// bottom zone, else 0.
int findZone(const ovPackage& package, const ovGlyph& glyph, double y)
{
    PackageImpl* p = packageImplOf(package);
    if (!p || p->isReleased())
        return 0;
    QSet<QString> tags;
    if (const std::set<QString>* own = glyph.tags())
        for (const QString& t : *own)
            tags.insert(t);
    glyph.virtualTags(tags);
    const PackageMaster& m = p->currentMaster();
    for (const ovZone& z : m.fontZonesT)
        if (z.hit(y, true, tags))
            return 1;
    for (const ovZone& z : m.fontZonesB)
        if (z.hit(y, false, tags))
            return -1;
    return 0;
}

// How much of a width change each edge takes: a vertical stem grows on both sides; a horizontal
// one away from the zone its edge sits in, else in proportion to where it lies in the glyph.
void splitFactors(const ovLayer& layer, bool horizontal, double lo, double hi, double& kl, double& kh)
{
    kl = -0.5;
    kh = 0.5;
    if (!horizontal)
        return;
    const ovGlyph glyph = layer.glyph();
    const ovPackage package = glyph.isValid() ? ovPackage::existing(glyph.tsPackage()) : ovPackage();
    if (package.isValid()) {
        if (findZone(package, glyph, hi) > 0) {
            kl = -1;
            kh = 0;
            return;
        }
        if (findZone(package, glyph, lo) < 0) {
            kl = 0;
            kh = 1;
            return;
        }
    }
    const QRectF box = layer.boundingBox();
    const double height = roundHalfAway(box.height());
    if (height <= 0)
        return;
    // The box is in glyph coordinates: its smallest y is the bottom.
    const double bottom = roundHalfAway(box.top());
    const double r = (roundHalfAway(hi) - bottom) / height;
    if (r > 0.6) {
        kh = 1 - r;
        kl = -r;
    } else {
        const double r2 = (roundHalfAway(lo) - bottom) / height;
        kh = 1 - r2;
        kl = -r2;
    }
}

void edges(const ovLayer& layer, const ovLayer::PreviewLink& link, double& lo, double& hi)
{
    const double a = link.v0(layer), b = link.v1(layer);
    lo = std::min(a, b);
    hi = std::max(a, b);
}

void updateContour(const ovContour& c)
{
    c.changed();
    if (ContourImpl* impl = c.d())
        impl->update();
}

// One run over the contours: every on-curve node that target() moves along the axis is set
// (in layer coordinates, mapped back into its contour), and each changed contour re-places its
// other nodes from a copy of itself as it was, with the permissions permission() gives.
template <class Target, class Permission>
bool moveNodes(const QList<ovContourInfo>& contours, bool horizontal, const QSet<unsigned long long>& held,
               Target target, Permission permission, bool shiftOutside)
{
    bool any = false;
    for (const ovContourInfo& info : contours) {
        const ovContour& c = info.contour();
        if (!c.isValid())
            continue;
        const ovContour copy = c.clone();
        const QTransform t = info.transform();
        const QTransform back = t.inverted();
        bool moved = false;
        for (const ovNode& n : c.nodes()) {
            if (!n.isOn() || held.contains(n.identity()))
                continue;
            QPointF p = t.map(n.point());
            double& w = horizontal ? p.ry() : p.rx();
            if (!target(w))
                continue;
            n.setXY(back.map(p), true);
            moved = true;
        }
        if (!moved)
            continue;
        updateContour(c);
        const QVector<ovNode>& now = c.nodes();
        const QVector<ovNode>& was = copy.nodes();
        std::vector<NodePermission> permissions;
        for (int i = 0; i < now.size() && i < was.size(); ++i)
            permissions.push_back(permission(now[i], was[i]));
        interpolateContour(copy, permissions, c, false, InterpolateImplicit, shiftOutside);
        any = true;
    }
    return any;
}

bool moveByMap(const QList<ovContourInfo>& contours, const QMap<double, double>& map, bool horizontal)
{
    if (map.isEmpty())
        return false;
    // Every key near the node applies in ascending order, the later one winning; each is measured
    // from the node's coordinate before any of them.
    auto target = [&map](double& w) {
        const double was = w;
        bool hit = false;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            if (std::fabs(was - it.key()) < 0.5) {
                w = it.value() + (was - it.key());
                hit = true;
            }
        return hit;
    };
    auto permission = [horizontal](const ovNode& now, const ovNode& was) {
        const QPointF d = now.point() - was.point();
        return std::fabs(d.x()) + std::fabs(d.y()) < 0.1 ? (horizontal ? MoveY : MoveX) : NoMove;
    };
    return moveNodes(contours, horizontal, QSet<unsigned long long>(), target, permission, true);
}

} // namespace

// --- the link record -------------------------------------------------------------------------

bool ovLayer::PreviewLink::hit(const QPointF& p) const
{
    return ovPreferences::_editorCoordinatesEditable && labelBox.contains(p);
}

QTransform ovLayer::PreviewLink::tx0(const ovLayer& layer, bool* found) const
{
    return shape0.transform() * layer.shape2layer(shape0, false, found);
}

QTransform ovLayer::PreviewLink::tx1(const ovLayer& layer, bool* found) const
{
    return shape1.transform() * layer.shape2layer(shape1, false, found);
}

double ovLayer::PreviewLink::v0(const ovLayer& layer) const
{
    bool found = false;
    const QTransform t = tx0(layer, &found);
    const QPointF p = found && node0.isLive() ? t.map(node0.point()) : position0;
    return horizontal ? p.y() : p.x();
}

double ovLayer::PreviewLink::v1(const ovLayer& layer) const
{
    bool found = false;
    const QTransform t = tx1(layer, &found);
    const QPointF p = found && node1.isLive() ? t.map(node1.point()) : position1;
    return horizontal ? p.y() : p.x();
}

double ovLayer::PreviewLink::value(const ovLayer& layer) const { return std::fabs(v0(layer) - v1(layer)); }

// --- the layer's links -----------------------------------------------------------------------

void ovLayer::updatePreviewLinks() const
{
    LayerImpl* l = d();
    if (!l)
        return;
    LayerPreviewLinks& state = stateOf(l);
    ts::Layer exported;
    fillTsData(&exported, 0x1010);
    if (state.hasExport && exported.compare(state.exported, false))
        return;
    state.exported = exported;
    state.hasExport = true;
    state.links.clear();
    if (exported.countNodes() > 1000 || exported.countContours() > 100)
        return;
    exported.flatten(true);

    ts::Options::T1Autohint options;
    options.init();
    options.minHLen = options.minVLen = 35;
    options.minHWidth = options.minVWidth = 10;
    options.maxHWidth = options.maxVWidth = 350;
    const ovGlyph g = glyph();
    const ovPackage package = g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    if (PackageImpl* p = package.isValid() ? packageImplOf(package) : nullptr) {
        // Wide stems of the font stay hintable.
        const double scale = package.upm() / 1000;
        const PackageMaster& m = p->currentMaster();
        for (const ovStem& s : m.fontStemsH)
            if (s.width / scale > options.maxHWidth)
                options.maxHWidth = int(s.width / scale);
        for (const ovStem& s : m.fontStemsV)
            if (s.width / scale > options.maxVWidth)
                options.maxVWidth = int(s.width / scale);
    }
    options.flag1 = true;
    options.flag2 = false;
    options.ratio = 0.1;
    ts::AutohintGlyph::autohintLayer(g.isValid() ? g.tsPackage() : nullptr, &exported, options);

    LinkNodes found;
    int total = 0;
    for (const ovShape& s : l->shapes)
        if (s.isValid())
            total += s.nodesCount();
    found.copies.reserve(total);
    linkShapes(l->shapes, QTransform(), found);

    for (const ts::Hint& h : exported.hints) {
        if (h.ghost())
            continue;
        ovNode a, b;
        if (!hintToLink(found.copies, h, a, b))
            continue;
        const auto na = found.copyToNode.constFind(a.identity()), nb = found.copyToNode.constFind(b.identity());
        if (na == found.copyToNode.constEnd() || nb == found.copyToNode.constEnd())
            continue;
        const auto sa = found.nodeToShape.constFind(*na), sb = found.nodeToShape.constFind(*nb);
        if (sa == found.nodeToShape.constEnd() || sb == found.nodeToShape.constEnd())
            continue;
        PreviewLink link;
        link.node0 = found.nodes.value(*na);
        link.node1 = found.nodes.value(*nb);
        link.shape0 = found.shapes.value(*sa);
        link.shape1 = found.shapes.value(*sb);
        link.horizontal = h.horizontal;
        auto position = [&](const ovShape& shape, const ovNode& node, bool first) {
            bool located = false;
            const QTransform t = first ? link.tx0(*this, &located) : link.tx1(*this, &located);
            return (located ? t : shape.transform() * found.placement.value(shape.identity())).map(node.point());
        };
        link.position0 = position(link.shape0, link.node0, true);
        link.position1 = position(link.shape1, link.node1, false);
        auto inComponent = [&](const ovShape& shape) {
            return found.insideComponent.contains(shape.identity()) || belongsToComponent(shape);
        };
        link.editable = link.shape0 == link.shape1 ? !inComponent(link.shape0)
                                                   : !inComponent(link.shape0) && !inComponent(link.shape1);
        link.storedValue = link.value(*this);
        state.links.append(link);
    }
}

const QList<ovLayer::PreviewLink>* ovLayer::previewLinks() const
{
    LayerImpl* l = d();
    return l ? &stateOf(l).links : nullptr;
}

bool ovLayer::setPreviewLinkValue(const PreviewLink& link, double value) const
{
    LayerImpl* l = d();
    if (!l || sameValue(value, link.storedValue))
        return false;
    QList<ovContourInfo> contours;
    collectContours(l->shapes, *this, contours, QTransform());
    double lo = 0, hi = 0, kl = 0, kh = 0;
    edges(*this, link, lo, hi);
    splitFactors(*this, link.horizontal, lo, hi, kl, kh);
    const double change = value - link.storedValue;
    const double newLo = lo + kl * change, newHi = hi + kh * change;

    // The edges of the other stems of the same direction, and their handles, stay put.
    QSet<unsigned long long> held;
    auto hold = [&](const ovNode& n) {
        if (!n.isLive())
            return;
        held.insert(n.identity());
        ovNode side;
        if (n.getPrev(side, ovNode::NodeType(ovNode::Off | ovNode::Curve)) && (side.isOff() || side.isCurve()))
            held.insert(side.identity());
        if (n.getNext(side, ovNode::NodeType(ovNode::Off | ovNode::Curve)) && (side.isOff() || side.isCurve()))
            held.insert(side.identity());
    };
    for (const PreviewLink& other : stateOf(l).links) {
        if (other.horizontal != link.horizontal)
            continue;
        if (other.node0 == link.node0 && other.node1 == link.node1)
            continue;
        hold(other.node0);
        hold(other.node1);
    }

    auto target = [&](double& w) {
        if (std::fabs(w - lo) < 0.5)
            w = newLo + (w - lo);
        else if (std::fabs(w - hi) < 0.5)
            w = newHi + (w - hi);
        else
            return false;
        return true;
    };
    auto permission = [&held](const ovNode& now, const ovNode& was) {
        const bool still =
            samePosition(now.point().x(), was.point().x()) && samePosition(now.point().y(), was.point().y());
        return still && !held.contains(now.identity()) ? MoveXY : NoMove;
    };
    return moveNodes(contours, link.horizontal, held, target, permission, false);
}

bool ovLayer::setPreviewLinkValues(const QList<QPair<PreviewLink, double>>& values) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    QList<ovContourInfo> contours;
    collectContours(l->shapes, *this, contours, QTransform());
    QMap<double, double> byY, byX;
    for (const auto& pair : values) {
        const PreviewLink& link = pair.first;
        if (sameValue(pair.second, link.storedValue))
            continue;
        double lo = 0, hi = 0, kl = 0, kh = 0;
        edges(*this, link, lo, hi);
        splitFactors(*this, link.horizontal, lo, hi, kl, kh);
        const double change = pair.second - link.storedValue;
        QMap<double, double>& map = link.horizontal ? byY : byX;
        map[lo] = lo + kl * change;
        map[hi] = hi + kh * change;
    }
    const bool h = moveByMap(contours, byY, true);
    const bool v = moveByMap(contours, byX, false);
    return h || v;
}
