// Hint guidelines of a layer: font-data hints made guidelines, hints tied to the outline's nodes
// and freed again, removal by direction, ghost flips and PostScript autohinting.
#include "model/layer/ovlayer.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Hint.h"
#include "tessaron/core/Options.h"
#include "tessaron/hinting/AutohintGlyph.h"

#include <QLineF>

#include <cmath>
#include <limits>

namespace {

// The largest distance, in layer units, between a hint edge and an on-curve node for the two to be
// matched. Both edges of a stem hint are held to it.
constexpr double kNear = 1.0;

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, so mirrored hint values
// stay mirrored after rounding.
double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// A node that follows the outline: the model's guideline nodes follow a contour by being one of
// its nodes.
bool dependentNode(const ovNode& n) { return n.isLive() && n.contour().isLive(); }

// The extension placed at a signed distance from the line, on the side its normal points to.
void setExtPosition(const ovGuideLine& g, double value)
{
    const QPointF c = g.centerPoint();
    const QPointF d = g.vectorPoint() - c;
    const double len = std::hypot(d.x(), d.y());
    // The direction turned by a quarter: a line running along +x has the normal (0, 1), one
    // running down has (1, 0). When centre and vector point coincide there is no direction, and
    // the normal of a horizontal line is used instead of dividing by zero.
    const QPointF normal = len > 0 ? QPointF(-d.y() / len, d.x() / len) : QPointF(0, 1);
    g.setExtensionPoint(c + normal * value, false);
}

// The centre takes the node, and the vector point keeps its offset from the centre, so the line
// keeps its direction wherever the node lies.
void setCentreKeepingDirection(const ovGuideLine& g, const ovNode& node)
{
    // Read before the centre changes, because afterwards the difference would be taken from the
    // node's position and the line would turn.
    const QPointF direction = g.vectorPoint() - g.centerPoint();
    g.setCenterNode(node, false);
    g.setVectorPoint(g.centerPoint() + direction, false, false);
}

// An on-curve node with its place after the shape's transform. The searches below return indices
// into a list of these, with -1 for no node.
struct Candidate {
    ovNode node;
    QPointF position; // in layer coordinates
};

// A horizontal hint is positioned by y and a vertical one by x, so callers pass the hint's
// horizontal flag as useY.
double coordinate(const Candidate& c, bool useY) { return useY ? c.position.y() : c.position.x(); }

// Finds the node closest to the value along one axis, however far away it is; the caller compares
// the distance with kNear. An empty list gives -1 for both index and distance, and on a tie the
// earlier node stays.
int locatePoint(const QVector<Candidate>& nodes, double value, bool useY, double& distance)
{
    int best = -1;
    distance = -1.0;
    for (int i = 0; i < nodes.size(); ++i) {
        const double d = std::fabs(coordinate(nodes[i], useY) - value);
        if (best < 0 || d < distance) {
            best = i;
            distance = d;
        }
    }
    return best;
}

// The node nearest to `from` among those within kNear of the edge, the edge distance weighing
// far more than the distance to `from`; `current` when none but `other` qualifies.
int refine(const QVector<Candidate>& nodes, double edge, bool useY, int other, const QPointF& from, int current)
{
    int best = current;
    double score = std::numeric_limits<double>::max();
    for (int k = 0; k < nodes.size(); ++k) {
        // The node already chosen for the opposite edge is passed over, so that a narrow stem does
        // not pick it for both ends.
        if (k == other)
            continue;
        const double d = std::fabs(coordinate(nodes[k], useY) - edge);
        if (d > kNear)
            continue;
        // With the factor 10000, a node 0.1 off the edge scores at least 1000, so a node exactly
        // on the edge wins even from 900 units away. The distance to the opposite node decides
        // between nodes equally close to the edge.
        const double s = d * 10000 + QLineF(from, nodes[k].position).length();
        if (s < score) {
            score = s;
            best = k;
        }
    }
    return best;
}

// Turns a hint's numbers into node indices. A stem needs both edges matched, and on failure first
// and second remain -1; a ghost sets only first.
bool hint2link(const QVector<Candidate>& nodes, double position, double width, bool horizontal, int& first,
               int& second)
{
    first = second = -1;
    ts::Hint h;
    h.v = position;
    h.dv = width;
    h.horizontal = horizontal;
    double a = 0, b = 0;
    const bool ghost = h.getValues(a, b);
    double distance = 0;
    int i = locatePoint(nodes, a, horizontal, distance);
    // A ghost has one real edge, so it takes the nearest node without the kNear test and fails
    // only when there are no nodes.
    if (ghost) {
        first = i;
        return i >= 0;
    }
    if (i < 0 || distance > kNear)
        return false;
    int j = locatePoint(nodes, b, horizontal, distance);
    if (j < 0 || distance > kNear)
        return false;
    // The second node is chosen against the provisional first, then the first against the final
    // second, which pairs nodes facing each other. With the first node at (480, 0) and candidates
    // at (0, 100) and (500, 100), the latter wins, being about 102 away instead of 490.
    j = refine(nodes, b, horizontal, i, nodes[i].position, j);
    i = refine(nodes, a, horizontal, j, nodes[j].position, i);
    first = i;
    second = j;
    return true;
}

} // namespace

bool LayerImpl::removeHints(bool horizontal, bool vertical)
{
    return _remove_guidelines(true, horizontal, vertical);
}

bool LayerImpl::removeGuides(bool horizontal, bool vertical)
{
    return _remove_guidelines(false, horizontal, vertical);
}

// The two flags name the directions to remove. The result tells whether a matching line was found.
bool LayerImpl::_remove_guidelines(bool hints, bool horizontal, bool vertical)
{
    // Lines are collected first and removed afterwards, so the list is not changed while it is
    // being walked.
    QList<ovObject> gone;
    for (const ovObject& o : guidelines) {
        const ovGuideLine g(o);
        if (!g.isValid() || g.isHint() != hints)
            continue;
        // A flag only protects lines of its own direction; a slanted line matches neither test and
        // is removed whatever the flags are.
        const bool keep = (g.isHorizontal(1.0) && !horizontal) || (g.isVertical(1.0) && !vertical);
        if (!keep)
            gone.append(o);
    }
    for (const ovObject& o : gone)
        removeGuideline(o);
    return !gone.isEmpty();
}

// Appends a guideline for each hint record and leaves existing hints alone, so a caller that wants
// a replacement removes the old ones first, as autohint does.
void LayerImpl::assignTsHints(const ts::Layer* source)
{
    if (!source)
        return;
    const bool strong = ovPreferences::editorStrongRound();
    const ovLayer self{ovObject(this)};
    for (const ts::Hint& h : source->hints) {
        double v = h.v, dv = h.dv;
        if (strong) {
            v = roundHalfAway(v);
            dv = roundHalfAway(dv);
        }
        double centre = v, ext = dv;
        // This ghost is stored from its other end with a positive width: v = 21, dv = -21 becomes
        // centre 0 and extension 21. hints2links converts it back before matching, so the two
        // places must agree.
        if (h.horizontal && dv == -21) {
            centre = v - 21;
            ext = 21;
        }
        // The vertical line is drawn downwards so that its normal points to +x; a positive width
        // then extends to the right, as it extends upwards from a horizontal line.
        const ovGuideLine g = h.horizontal
                                  ? ovGuideLine(QPointF(0, centre), QPointF(1000, centre), slHorizontal, gsGlyphGuideline)
                                  : ovGuideLine(QPointF(centre, 100), QPointF(centre, -100), slVertical, gsGlyphGuideline);
        setExtPosition(g, ext);
        g.setIsHint(true);
        g.setIsGhost(h.ghost());
        appendGuideline(g);
        // A reference names a node, or counts it over the layer's nodes.
        auto find = [&](const std::string& ref) {
            if (ref.empty())
                return ovNode();
            const QString name = QString::fromStdString(ref);
            for (const ovShape& s : shapes) {
                if (!s.isValid())
                    continue;
                const ovNode n = s.findNode(name);
                if (n.isLive())
                    return n;
            }
            // Reached only when no shape has a node of that name, so a node named "12" takes
            // precedence over the index 12. Text that is no number gives a node that is not live,
            // and that end is not tied.
            bool number = false;
            const int index = name.toInt(&number);
            ovShape holder;
            return number ? self.findNode(index, holder, nullptr, true) : ovNode();
        };
        const ovNode c = find(std::string(h.point0.c_str()));
        if (c.isLive())
            setCentreKeepingDirection(g, c);
        const ovNode e = find(std::string(h.point1.c_str()));
        if (e.isLive())
            g.setExtensionNode(e);
    }
}

bool LayerImpl::flip_ghosts(const ovContour& contour, bool selectedOnly)
{
    if (!contour.isValid())
        return false;
    bool changed = false;
    for (const ovObject& o : guidelines) {
        const ovGuideLine g(o);
        if (!g.isValid() || !g.isHint() || !g.isGhost() || !g.isHorizontal(1.0))
            continue;
        const ovNode c = g.centerNode();
        if (!dependentNode(c) || (selectedOnly && !c.isSelected()))
            continue;
        const double w = g.extPosition();
        // Only the two ghost widths swap, compared exactly; another width is left alone and does
        // not count as a change. The centre stays on its node while the extension moves to the
        // opposite side.
        const double flipped = w == -20 ? 21 : w == 21 ? -20 : w;
        if (flipped == w)
            continue;
        setExtPosition(g, flipped);
        changed = true;
    }
    return changed;
}

// --- handle ------------------------------------------------------------------------------------

bool ovLayer::hasHints() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    for (const ovObject& o : l->guidelines)
        if (ovGuideLine(o).isValid() && ovGuideLine(o).isHint())
            return true;
    return false;
}

bool ovLayer::hasGuides() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    for (const ovObject& o : l->guidelines)
        if (ovGuideLine(o).isValid() && !ovGuideLine(o).isHint())
            return true;
    return false;
}

bool ovLayer::removeHints(bool horizontal, bool vertical) const
{
    LayerImpl* l = d();
    return l && l->removeHints(horizontal, vertical);
}

bool ovLayer::removeGuides(bool horizontal, bool vertical) const
{
    LayerImpl* l = d();
    return l && l->removeGuides(horizontal, vertical);
}

bool ovLayer::flipGhosts(const ovContour& contour, bool selectedOnly) const
{
    LayerImpl* l = d();
    return l && l->flip_ghosts(contour, selectedOnly);
}

// The reverse of hints2links: nodes shared with a contour are replaced by free ones at the same
// points, so the hints keep their place but stop following the outline.
bool ovLayer::links2hints() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    bool changed = false;
    for (const ovObject& o : l->guidelines) {
        const ovGuideLine g(o);
        if (!g.isValid() || !g.isHint())
            continue;
        if (dependentNode(g.centerNode())) {
            const ovNode free(g.centerPoint(), ovNode::On);
            g.setCenterNode(free, false);
            free.rp();
            changed = true;
        }
        // For a ghost only the centre is released, matching hints2links, which ties only that end
        // of a ghost.
        if (!g.isGhost() && dependentNode(g.extensionNode())) {
            const ovNode free(g.extensionPoint(), ovNode::On);
            g.setExtensionNode(free);
            free.rp();
            changed = true;
        }
    }
    return changed;
}

bool ovLayer::hints2links() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    QVector<Candidate> nodes;
    for (const ovShape& s : l->shapes) {
        const QList<ovContour>* contours = s.isValid() ? s.contours() : nullptr;
        if (!contours)
            continue;
        // Nodes are stored in their shape's own coordinates, while guidelines lie in the layer's,
        // so points are mapped before they are compared.
        const QTransform t = s.transform();
        for (const ovContour& c : *contours)
            for (const ovNode& n : c.nodes())
                if (n.isOn())
                    nodes.append({n, t.map(n.point())});
    }
    bool changed = false;
    for (const ovObject& o : l->guidelines) {
        const ovGuideLine g(o);
        if (!g.isValid() || !g.isHint())
            continue;
        const bool horizontal = g.isHorizontal(1.0);
        if (!horizontal && !g.isVertical(1.0))
            continue;
        const QPointF c = g.centerPoint();
        double position = horizontal ? c.y() : c.x();
        double width = g.extPosition();
        // Restores the record form that assignTsHints changed: centre 0 with extension 21 becomes
        // position 21 with width -21, the form hint2link expects.
        if (g.isGhost() && width == 21) {
            position += 21;
            width = -21;
        }
        int first = -1, second = -1;
        if (!hint2link(nodes, position, width, horizontal, first, second))
            continue;
        if (first >= 0) {
            setCentreKeepingDirection(g, nodes[first].node);
            // The centre now sits on the node, so the width returns to the stored form and the
            // extension is measured upwards from it again.
            if (second < 0 && width == -21)
                width = 21;
            changed = true;
        }
        if (second >= 0) {
            g.setExtensionNode(nodes[second].node);
            changed = true;
        } else {
            // The centre may have moved to its node, so a ghost's extension is placed anew to keep
            // its width.
            setExtPosition(g, width);
        }
    }
    return changed;
}

bool ovLayer::autohint(unsigned long flags) const
{
    LayerImpl* l = d();
    if (!l || isAutoLayer())
        return false;
    bool outline = false;
    for (const ovShape& s : l->shapes)
        if (s.isValid() && (s.shapeType() & 3) && !s.isComponent())
            outline = true;
    // Without an outline of its own the layer can have no computed hints, so old ones are cleared
    // and the result tells whether there were some.
    if (!outline)
        return l->removeHints(true, true);

    // Flattening and overlap removal work on a font-data copy, leaving the layer's own shapes as
    // they are.
    ts::Layer copy;
    fillTsData(&copy, 18);
    if (!copy.flatten(true) && copy.shapes.size() == 1) {
        const ovShape single(copy.shapes.front());
        single.removeOverlap(false);
        single.convertToTsShape(copy.shapes.front(), 3, 0);
    }
    if (ovPreferences::_tthHintingFlag & 0x100)
        copy.hints.clear();

    ts::Options::T1Autohint options;
    const ovGlyph owner = glyph();
    const ovPackage package = owner.isValid() ? ovPackage::existing(owner.tsPackage()) : ovPackage();
    ts::Package* data = owner.isValid() ? owner.tsPackage() : nullptr;
    if (package.isValid() && data) {
        const QString previous = package.master();
        const QString wanted = nameNoLocation();
        // Options and hinting data are taken with the package set to this layer's master, if it
        // has one by that name. The previous master must be set again afterwards, since the
        // package is shared.
        const bool switched = previous != wanted && package.masterNames(false).contains(wanted);
        if (switched)
            package.setMaster(wanted, false);
        package.setAutohintingOptions(options);
        package.store_hinting_data(data, true);
        if (switched)
            package.setMaster(previous, false);
    }
    // Set after the package has filled the options, so the caller's bit decides.
    options.flag1 = (flags & 1) != 0;
    ts::AutohintGlyph::autohintLayer(data, &copy, options);
    // Old hints go only once the new ones are ready in the copy, and before they are appended, or
    // both sets would remain.
    l->removeHints(true, true);
    l->assignTsHints(&copy);
    if (ovPreferences::_tthHintingFlag & 0x200)
        hints2links();
    return true;
}
