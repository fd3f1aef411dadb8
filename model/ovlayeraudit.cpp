// The font audit of a layer: the checks that need the whole layer (kinks across masters,
// components that lost their layer) and the contour checks of every shape, kept in the layer
// highest priority first.
#include "model/ovlayer.h"

#include "model/ovglyph.h"
#include "model/ovpackage.h"
#include "model/ovshape.h"
#include "model/ovshapebuilder.h"
#include "model/scrutelparameters.h"
#include "model/sxbasic.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

ovAuditInfo::ovAuditInfo(SxBasic* check, const QTransform& t) : m_check(check), m_transform(t) {}

int ovAuditInfo::priority() const { return m_check ? m_check->priority() : 0; }

namespace {

bool isInstanceLayer(const ovLayer& layer)
{
    return layer.name().compare(QStringLiteral("#instance"), Qt::CaseInsensitive) == 0;
}

// The contour checks of one shape under its placement, composites entered.
void auditShape(QList<ovAuditInfo>& out, const QList<int>& excluded, const ovShape& shape, const QTransform& t,
                ScrutelParameters* parameters)
{
    // A locked composite is skipped with all its parts, since the test comes before the descent.
    if (!shape.isValid() || shape.isContentLocked())
        return;
    // The shape's own transformation acts first, then that of its surroundings; passing the
    // product down adds up the placements of nested composites.
    const QTransform placed = shape.transform() * t;
    if (shape.isComposite()) {
        for (const ovShape& part : shape.includesList())
            auditShape(out, excluded, part, placed, parameters);
        return;
    }
    const QList<ovContour>* contours = shape.contours();
    if (!contours)
        return;
    for (const ovContour& c : *contours) {
        if (ContourImpl* impl = c.d())
            impl->update();
        QList<SxBasic*> found;
        shape.checkSx(excluded, found, c, placed, parameters);
        for (SxBasic* f : found)
            out.append(ovAuditInfo(f, placed));
    }
}

// The angle is in degrees, the ratio in percent of the distance between the two handles.
struct KinkSample {
    double angle = 0;
    double ratio = 0;
};

// The direction of the line between the handles around the k-th node and where the node
// divides it; false when the node is no smooth on-curve node between two handles.
bool kinkSample(const ovLayer& layer, int k, KinkSample& out, ovNode* node, ovShape* shape)
{
    ovShape s;
    const ovNode n = layer.findNode(k, s, nullptr, true);
    if (n.isNull() || !n.isOn() || !n.isSmooth())
        return false;
    ovNode prev, next;
    if (!n.getPrev(prev, ovNode::AnyNodeMask) || !n.getNext(next, ovNode::AnyNodeMask))
        return false;
    if (!(prev.isOff() || prev.isCurve()) || !(next.isOff() || next.isCurve()))
        return false;
    const QLineF handles(prev.point(), next.point());
    out.angle = handles.angle();
    const double span = handles.length();
    // The ratio measures from the node to the next handle: handles at 0 and 100 with the node at
    // 30 give 70. Handles that coincide give 0 instead of a division by zero.
    out.ratio = span <= 1e-12 ? 0 : 100 * QLineF(n.point(), next.point()).length() / span;
    if (node)
        *node = n;
    if (shape)
        *shape = s;
    return true;
}

// Compares the same node across the glyph's masters. It needs at least two masters with this layer
// among them, and each other master must be compatible with this layer, because nodes are matched
// by their running number alone.
void auditKinks(QList<ovAuditInfo>& out, const ovLayer& layer, const ovGlyph& glyph)
{
    const QList<ovLayer>* all = glyph.layers(true);
    if (!all)
        return;
    QList<ovLayer> masters;
    for (const ovLayer& l : *all)
        if (l.isMasterLayer(true, false))
            masters << l;
    if (masters.size() < 2 || !masters.contains(layer))
        return;
    for (const ovLayer& m : masters)
        if (m != layer && !m.isCompatible(layer, true))
            return;
    const int count = layer.nodesCount();
    for (int k = 0; k < count; ++k) {
        QList<KinkSample> samples;
        ovNode mine;
        ovShape mineShape;
        bool ok = true;
        for (const ovLayer& m : masters) {
            KinkSample s;
            // The node and shape are kept from this layer only, since the mark is placed here; a
            // master without a usable sample rules the node out.
            if (!kinkSample(m, k, s, m == layer ? &mine : nullptr, m == layer ? &mineShape : nullptr)) {
                ok = false;
                break;
            }
            samples << s;
        }
        if (!ok || mine.isNull())
            continue;
        // Each master is measured against the first, and both limits must be reached. Samples of
        // 10 degrees at 40 percent and 14 at 46 give a kink; 14 at 43 does not. If either the
        // direction or the division stays equal, the node stays on a straight line between its
        // handles when interpolated.
        for (int i = 1; i < samples.size(); ++i) {
            if (std::fabs(samples[i].angle - samples[0].angle) >= 3 &&
                std::fabs(samples[i].ratio - samples[0].ratio) >= 5) {
                auto* kink = new SxKink;
                kink->contourRef = mine.contour();
                kink->index = mine.index();
                kink->timeValue = 0.5;
                out.append(ovAuditInfo(kink, mineShape.transform()));
                // One mark per node is enough, however many masters differ.
                break;
            }
        }
    }
}

} // namespace

void ovLayer::updateAudit(const QList<int>& excluded) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // The list stays empty while the checks run; the results are gathered apart and stored only
    // once sorted.
    l->auditInfo.clear();
    QList<ovAuditInfo> out;
    const ovGlyph glyph = this->glyph();
    const bool instance = isInstanceLayer(*this);
    // Check number 28 can be excluded by the caller. An instance layer misses only the kink check;
    // the others still run on it.
    if (glyph.isValid() && !excluded.contains(28) && !instance)
        auditKinks(out, *this, glyph);
    const ovPackage package = glyph.isValid() ? ovPackage::existing(glyph.tsPackage()) : ovPackage();
    if (!excluded.contains(27) && package.isValid() && !package.isClosing()) {
        // Only the layer's direct shapes are looked at; components inside composites are not
        // reported here.
        for (const ovShape& s : l->shapes) {
            if (!s.isValid() || !s.isComponent())
                continue;
            const ovCompositeShapesBuilder builder(s.shapeBuilder());
            if (builder.layer().isValid())
                continue;
            auto* missing = new SxMissingComponent;
            missing->package = package;
            missing->layer = *this;
            missing->shape = s;
            out.append(ovAuditInfo(missing, s.transform()));
        }
    }
    ScrutelParameters parameters;
    // Stays null without a valid package, so the contour checks then run without font-specific
    // parameters.
    ScrutelParameters* given = nullptr;
    if (package.isValid()) {
        parameters.upm = package.upm();
        parameters.inktrapLength = package.inktrapLen_value(QString());
        given = &parameters;
    }
    // The layer's transformation is the outermost placement of every shape.
    const QTransform t = transform();
    for (const ovShape& s : l->shapes)
        auditShape(out, excluded, s, t, given);
    // The sort is not stable, so findings of equal priority may come in any order.
    std::sort(out.begin(), out.end(),
              [](const ovAuditInfo& a, const ovAuditInfo& b) { return a.priority() > b.priority(); });
    l->auditInfo = out;
}

void ovLayer::clearAudit() const
{
    if (LayerImpl* l = d())
        l->auditInfo.clear();
}

// The pointer leads to the layer's own list, whose content the next updateAudit() or clearAudit()
// replaces; copy it to keep it.
const QList<ovAuditInfo>* ovLayer::getAuditInfo() const
{
    LayerImpl* l = d();
    return l ? &l->auditInfo : nullptr;
}

// Tells the result of the last updateAudit(); a layer not yet audited also answers false.
bool ovLayer::hasScrutel() const
{
    LayerImpl* l = d();
    return l && !l->auditInfo.isEmpty();
}
