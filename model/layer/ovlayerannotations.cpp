// Guidelines and stickers into font data: plain guidelines as font-data guides, hint guidelines
// as font-data hints tied to the nodes they sit on, sticker shapes as sticker records.
#include "model/layer/ovlayer.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapedata.h"
#include "model/glyph/ovsticker.h"

#include "tessaron/geometry/Guide.h"
#include "tessaron/geometry/Hint.h"

#include <cmath>

namespace {

// A measuring guideline carries 0x20 in the snap-flag field under 0x30.
bool isMeasuring(const ovGuideLine& g) { return (g.snapFlags() & 0x30) == 0x20; }

// The font-data node index of a guideline node that sits on a node of a contour, found by the
// node's name among the target's nodes; -1 for a free node or a name the target lacks.
int tsNodeIndex(const ovNode& node, const ts::Layer& target)
{
    if (!node.isLive() || !node.contour().isLive())
        return -1;
    const QString name = node.name();
    return name.isEmpty() ? -1 : target.findNodeIndex(name.toStdString());
}

} // namespace

void ovLayer::fillTsGuides(const QList<ovObject>& guidelines, ts::Layer* target)
{
    if (!target || !target->guides.empty())
        return;
    for (const ovObject& o : guidelines) {
        const ovGuideLine g(o);
        if (!g.isValid() || g.isHint())
            continue;
        ts::Guide guide;
        // A guideline of the default colour writes none (an invalid colour would read as black).
        const QColor c = g.color();
        guide.color = c.isValid() ? ts::Color(c.redF(), c.greenF(), c.blueF(), c.alphaF()) : ts::Color(0, 0, 0, 0);
        guide.name = g.name().toStdString();
        const QPointF centre = g.centerPoint();
        if (g.isHorizontal()) {
            guide.init(centre.y(), true);
        } else if (g.isVertical()) {
            guide.init(centre.x(), false);
        } else {
            guide.p0 = ts::Point(centre.x(), centre.y());
            const QPointF v = g.vectorPoint();
            guide.p1 = ts::Point(v.x(), v.y());
        }
        guide.flag0 = isMeasuring(g);
        guide.flag1 = g.isLocked();
        target->guides.push_back(guide);
    }
}

void ovLayer::fillTsStickers(ts::Layer* target) const
{
    LayerImpl* l = d();
    if (!l || !target)
        return;
    target->stickers.clear();
    // Records are in the font's units; the sticker's text box lives in a 1000-unit space.
    const ovGlyph owner = glyph();
    const ovPackage package = owner.isValid() ? ovPackage::existing(owner.tsPackage()) : ovPackage();
    const double s = package.isValid() && package.upm() > 0 ? package.upm() / 1000.0 : 1.0;
    for (const ovShape& shape : l->shapes) {
        if (!shape.isValid() || shape.shapeType() != ShapeSticker)
            continue;
        const ShapeDataImpl* data = shape.shapeData().live();
        const ovSticker sticker(data ? data->sticker : ovObject());
        if (!sticker.isValid())
            continue;
        ts::Sticker record;
        record.kind = sticker.kind();
        if (record.kind != 0) {
            const QVector<QPointF> points = sticker.points();
            if (!points.isEmpty())
                record.p1 = ts::Point(points[0].x() * s, points[0].y() * s);
            if (points.size() > 1)
                record.p2 = ts::Point(points[1].x() * s, points[1].y() * s);
        } else {
            record.text = sticker.text().toStdString();
            const QRectF r = sticker.textRect();
            record.p1 = ts::Point(r.x() * s + 12, (r.y() + r.height() / 2) * s);
            record.p2 = ts::Point(record.p1.x + r.width() * s - 24, record.p1.y);
        }
        target->stickers.push_back(record);
    }
}

void ovLayer::fillTsHints(const QList<ovGuideLine>& hints, ts::Layer* target, bool useNodes,
                          const QTransform& transform) const
{
    if (!target)
        return;
    target->hints.reserve(target->hints.size() + size_t(hints.size()));
    const bool plain = std::abs(transform.m12()) <= 1e-12 && std::abs(transform.m21()) <= 1e-12;
    for (const ovGuideLine& g : hints) {
        if (!g.isValid())
            continue;
        const QPointF c = g.centerPoint();
        const bool horizontal = g.isHorizontal(1.0);
        if (!horizontal && !g.isVertical(1.0))
            continue;
        const double position = horizontal ? c.y() : c.x();
        const double e = g.extPosition();
        const bool ghost = g.isGhost();
        ts::Hint h;
        // A ghost of the top edge is stored 21 units above its line with the width that marks it.
        if (ghost && e == 21) {
            h.v = position + 21;
            h.dv = -21;
        } else {
            h.v = position;
            h.dv = e;
        }
        if (useNodes) {
            const int i = tsNodeIndex(g.centerNode(), *target);
            const int j = ghost ? -1 : tsNodeIndex(g.extensionNode(), *target);
            if (i >= 0 && (ghost || j >= 0)) {
                h.point0 = std::to_string(i);
                h.point1 = ghost ? (h.dv == -20 ? "-2" : "-1") : std::to_string(j);
            }
        }
        h.horizontal = horizontal;
        // A rotation or shear has no place in a hint: the hint stays in layer coordinates.
        if (plain)
            h.transform(toTsMatrix(transform));
        h.fix();
        if (target->findHint(h) < 0)
            target->hints.push_back(h);
    }
    target->hints.shrink_to_fit();
}
