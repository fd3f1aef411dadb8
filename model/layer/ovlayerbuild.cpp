// Building a layer from other glyphs: component shapes, plain copies, a group of copies or one
// merged outline, accents set on their bases by anchors, anchors and guides carried over, the
// advance taken from the components, and the metric expressions applied again afterwards.
#include "model/layer/ovlayer.h"

#include "model/layer/glyphcomponent.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/contour/ovpointutils.h"
#include "model/shapes/ovshapebuilder.h"

#include "model/preferences/ovpreferences.h"

#include "tessaron/core/GlyphNamesEngine.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Anchor positions of placed components by class name, then by slot: accents placed later take
// the smallest slot of their class.
using AnchorSlots = QMap<QString, QMap<int, QPointF>>;

// The number after the last "_" of an anchor name ("top_1"), with the name before it as the
// base name; a "_" that starts the name or follows a "." opens no counter.
bool _get_counter(const QString& name, int& counter, QString& baseName)
{
    // On every failing path baseName is the whole name and counter is left alone, so a caller can
    // use baseName without testing the result. "top_1" gives "top" and 1, while "_top", "top_" and
    // "top_x" come back whole with false.
    baseName = name;
    const int at = name.lastIndexOf(QLatin1Char('_'));
    if (at <= 0 || name.at(at - 1) == QLatin1Char('.') || at + 1 >= name.size())
        return false;
    bool ok = false;
    const int n = name.mid(at + 1).toInt(&ok);
    if (!ok)
        return false;
    counter = n;
    baseName = name.left(at);
    return true;
}

// A numbered anchor is filed twice: under its full name in slot 0, and under its base name in the
// slot of its number. "top_1" fills anchorSlots["top_1"][0] and anchorSlots["top"][1], so an
// accent can ask for either name.
void recordSlot(AnchorSlots& anchorSlots, const QString& name, const QPointF& p)
{
    int counter = 0;
    QString baseName;
    const bool hasCounter = _get_counter(name, counter, baseName);
    if (hasCounter)
        anchorSlots[name][0] = p;
    QMap<int, QPointF>& entry = anchorSlots[baseName];
    // Slot 0 is for a plain name that comes first in its class. A plain name that finds the class
    // occupied, or a number already taken, goes behind the numbered slots: "top" twice gives slots
    // 0 and 1001, so the second is used after the first.
    int slot = 0;
    if (hasCounter && !entry.contains(counter))
        slot = counter;
    else if (!entry.isEmpty() || hasCounter)
        slot = entry.size() + 1000;
    entry[slot] = p;
}

// The layer name generated content refers to: without its location part and "|temp|" prefix.
QString buildLayerName(const QString& name)
{
    QString s = ovLayer::trimmedLayerName(name);
    if (s.startsWith(QLatin1String("|temp|")))
        s.remove(0, 6);
    return s;
}

// The base glyph's layer that stands for the named one: the same name, the name before its last
// dot, or the glyph's one drawing layer.
ovLayer baseLayerFor(const ovGlyph& base, const QString& name)
{
    // The fallbacks run from exact to loose. "Light.alt" is tried as it stands, then as "Light",
    // and only a glyph with exactly one drawing layer may answer for a name it doesn't have. With
    // several layers and no match the result is invalid, and callers have to test it.
    if (name.isEmpty())
        return base.activeLayer(true);
    ovLayer found = base.findLayer(name, Qt::CaseSensitive);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (!found.isValid() && dot > 0)
        found = base.findLayer(name.left(dot), Qt::CaseSensitive);
    if (!found.isValid() && base.nonMaskLayersCount() == 1)
        for (const ovLayer& l : *base.layers(true))
            if (l.isValid() && !l.isMaskLayer())
                return l;
    return found;
}

// Black stands for "leave the colour alone". The former brush colour is kept in a property before
// the new brush replaces it, so the order of these two calls matters.
void colorize(const ovShape& s, const QColor& color)
{
    if (color == QColor(Qt::black))
        return;
    s.setProperty("shape_brush_color", QVariant(s.brush().color()));
    s.setBrush(QBrush(color), true);
}

// A copy of a base shape over the same content, placed under t and named after the base glyph.
ovShape copyOf(const ovShape& base, const QTransform& t, const QString& contentName, bool lock)
{
    ovShape s(base.shapeData(), true);
    s.assignStyle(base);
    if (s.shapeData().name().isEmpty())
        s.shapeData().setName(contentName);
    // QTransform products apply the left side first: the shape is placed inside its base glyph,
    // then the whole is placed by t. Swapped, the base offset would escape the component's scale.
    s.setTransform(base.transform() * t);
    s.setContentLocked(lock);
    return s;
}

// Guides of the base layer follow the component's placement; hints keep their direction and
// move along their own axis only, and lose their ties to the base outline's points.
void carryGuides(const std::vector<ts::Guide>& fromGuides, const std::vector<ts::Hint>& fromHints,
                 const QTransform& t, bool guides, bool hints, ts::Layer& into)
{
    if (guides)
        for (ts::Guide g : fromGuides) {
            // Both points of a guide go through the full transformation, so a slanted guide also
            // follows rotation and shear.
            const QPointF p0 = t.map(QPointF(g.p0.x, g.p0.y)), p1 = t.map(QPointF(g.p1.x, g.p1.y));
            g.p0 = ts::Point(p0.x(), p0.y());
            g.p1 = ts::Point(p1.x(), p1.y());
            into.guides.push_back(g);
        }
    if (hints)
        for (ts::Hint h : fromHints) {
            // A hint is one coordinate and a width, so a single scale and offset are enough, and
            // rotation or shear has no effect on it. A horizontal hint at 100 with width 20, under
            // a vertical scale of 0.5 and a shift of 50, ends at 100 * 0.5 + 50 = 100 with width
            // 10. A mirroring scale makes the width negative.
            const double scale = h.horizontal ? t.m22() : t.m11();
            const double offset = h.horizontal ? t.dy() : t.dx();
            h.v = h.v * scale + offset;
            h.dv *= scale;
            h.points0.clear();
            h.points1.clear();
            h.point0 = ts::CompactString();
            h.point1 = ts::CompactString();
            into.hints.push_back(h);
        }
}

bool guideNamed(const std::vector<ts::Guide>& guides, const QString& name)
{
    const std::string n = name.toStdString();
    for (const ts::Guide& g : guides)
        if (g.name == n)
            return true;
    return false;
}

// A layer's guides: its own guideline objects (what import makes of font-data guides) and the
// font-data guides it still keeps aside.
std::vector<ts::Guide> guidesOf(const ovLayer& layer)
{
    std::vector<ts::Guide> out = layer.tsGuides();
    if (const ts::Layer* rest = layer.tsRest())
        out.insert(out.end(), rest->guides.begin(), rest->guides.end());
    return out;
}

// A metric expression counts when it is more than a plain number.
bool countsAsExpression(const QString& text)
{
    // "50" and " 50 " are plain numbers and don't count, nor does an empty text; "A+10" does.
    // Plain numbers are left out because the rebuilt outline gives new values.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool number = false;
    t.toDouble(&number);
    return !number;
}

// The master's italic shear, as the side-bearing code measures.
QTransform slantOf(const ovPackage& package)
{
    if (!package.isValid())
        return QTransform();
    const double angle = package.italicAngle_value();
    if (angle == 0)
        return QTransform();
    // A point moves by x + y * tan(angle) - caret offset. At 45 degrees a point at height 100
    // moves right by 100 before the offset is taken off. With an angle of zero the caret offset
    // isn't applied either.
    return QTransform(1, 0, std::tan(angle * M_PI / 180.0), 1, -package.caretOffset_value(), 0);
}

} // namespace

// True means the expression can be carried to another layer: none of its words is the name of a
// guide in the given layer, which the receiving layer may not have. A null expression gives false,
// and a layer without an implementation has no guides to clash with and gives true.
bool LayerImpl::check_guides(const QString* expression, const ovLayer& layer)
{
    if (!expression)
        return false;
    const LayerImpl* l = layer.d();
    if (!l)
        return true;
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_.]*"));
    const std::vector<ts::Guide> guides = guidesOf(layer);
    for (auto it = word.globalMatch(*expression); it.hasNext();)
        if (guideNamed(guides, it.next().captured(0)))
            return false;
    return true;
}

// Two of the three metrics determine the third, so at most two expressions are applied: left
// first, then right, with width used only where one of the sides has none. The codes follow the
// calls below: 9 goes with left, 10 with right and 7 with width.
void LayerImpl::refreshMetrics()
{
    const ovLayer self{ovObject(this)};
    const ovGlyph g = self.glyph();
    const ovPackage package = g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    const QTransform slant = slantOf(package);
    const QString left = countsAsExpression(metricsLeft) ? metricsLeft : QString();
    const QString right = countsAsExpression(metricsRight) ? metricsRight : QString();
    const QString width = countsAsExpression(metricsWidth) ? metricsWidth : QString();
    if (!left.isEmpty()) {
        self.setMetricsText(9, left, false);
        bool usedWidth = false;
        if (!right.isEmpty()) {
            self.setMetricsText(10, right, false);
        } else if (!width.isEmpty()) {
            self.setMetricsText(7, width, false);
            usedWidth = true;
        }
        // The metric updated is the one left open: with left and width set it is the right side
        // (10), otherwise the width (7).
        self.updateMetric(usedWidth ? 10 : 7, nullptr, slant);
    } else if (!right.isEmpty()) {
        self.setMetricsText(10, right, false);
        const bool usedWidth = !width.isEmpty();
        if (usedWidth)
            self.setMetricsText(7, width, false);
        // The same rule from the other side: right and width leave the left side (9) open, right
        // alone leaves the width (7).
        self.updateMetric(usedWidth ? 9 : 7, nullptr, slant);
    } else if (!width.isEmpty()) {
        self.setMetricsText(7, width, false);
    } else {
        self.updateSidebearings(true, false);
    }
}

// Works in three stages: each component is resolved, placed and collected in local lists; then the
// layer's old content is swapped for the new; then caches, advance and metrics are brought up to
// date. Components are handled in list order, and the order matters, since an accent can only
// attach to anchors recorded by the components before it.
bool LayerImpl::setGlyphComponents(const QList<GlyphComponent>& components, double width, const ovPackage& package,
                                   bool colorizeShapes, bool copyGuides, bool copyHints, bool updateVirtualTags,
                                   bool addAnchors)
{
    const ovLayer self{ovObject(this)};
    const ovGlyph own = self.glyph();
    // A glyph can't be a component of itself. The test runs before anything is changed, so a false
    // result leaves the layer as it was.
    if (own.isValid()) {
        const unsigned ownId = otl::_names.id(own.glyphName().toStdString());
        for (const GlyphComponent& c : components)
            if (c.name_id == ownId)
                return false;
    }
    // The old anchors go before the loop, so a pin found later by findPinPoint was put there by an
    // earlier component of this run and may be moved or removed.
    clearPinpoints();

    // One component asking for a merge merges the whole glyph. Merging needs real contours, so it
    // also forces copies below, whatever the import preference says.
    bool merge = false;
    for (const GlyphComponent& c : components)
        merge = merge || c.merge_shapes;
    const QString layerName = buildLayerName(self.name());
    const bool lock = ovPreferences::_importLockComposites;
    const bool copies = !ovPreferences::_importComponents || merge;
    const int ownClass = own.isValid() ? own.otGlyphClass() : 0;
    QList<ovShape> made;
    ts::Layer guides;
    AnchorSlots anchorSlots;
    double fallback = 0;
    int placed = 0;
    for (int index = 0; index < components.size(); ++index) {
        const GlyphComponent& c = components[index];
        const ovGlyph base = package.findNameId(c.name_id);
        if (!base.isValid() || base == own)
            continue;
        const ovLayer baseLayer = baseLayerFor(base, layerName);
        // A base without a matching layer draws nothing and isn't counted in placed, but its
        // advance can still serve as the fallback width.
        if (!baseLayer.isValid()) {
            fallback = base.advanceWidth() * c.width_scale;
            continue;
        }
        // Each resolved component overwrites the fallback, so the last one decides it. It is used
        // only when the caller passes a width of 0.
        fallback = (baseLayer.hasAdvanceWidth() ? baseLayer.advanceWidth() : base.advanceWidth()) * c.width_scale;
        QColor color(Qt::black);
        // The first placed component stays black and the next ones step the hue by 30 degrees: the
        // second gets 30, the third 60. The colours repeat after a full circle, from the
        // thirteenth on.
        if (colorizeShapes && placed != 0)
            color = QColor::fromHsl((placed * 30) % 360, 100, 100, 255);

        QTransform t = c.transform;
        const QList<ovObject> baseAnchors = *baseLayer.anchors();
        // An accent anchor in the base looks for the class it belongs to among the recorded slots.
        // The first one that finds a place decides the position and ends the search; when none
        // does, the component keeps the transformation it came with.
        if (c.use_anchors)
            for (const ovObject& o : baseAnchors) {
                const ovPinPoint a(o);
                const QString name = a.name();
                if (!a.isValid() || !a.isCloudEnabled() || !ovPinPoint::isAccent(name) || name.size() <= 1)
                    continue;
                const QString cls = ovPinPoint::matchingClass(name);
                auto entry = anchorSlots.find(cls);
                if (entry == anchorSlots.end())
                    continue;
                if (entry->isEmpty()) {
                    anchorSlots.erase(entry);
                    continue;
                }
                const QPointF p = entry->first();
                // A used slot is taken out so that the next accent of the same class gets the next
                // position instead of landing on this one.
                entry->erase(entry->begin());
                if (entry->isEmpty())
                    anchorSlots.erase(entry);
                // The accent now occupies this anchor, so the layer's own pin of that class goes.
                // The accent may bring a pin of the same class in the loop below, which then
                // becomes the place to stack on.
                const ovPinPoint mine = findPinPoint(cls);
                if (mine.isValid()) {
                    independent(mine);
                    anchors.removeOne(mine);
                    changed();
                }
                const QPointF at = a.point();
                // Only the shift is replaced, scale and slant stay. With a recorded "top" at (300,
                // 700) and the accent's anchor at (100, 500), the shift is (200, 200), and without
                // scaling the two points coincide.
                t = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), p.x() - at.x(), p.y() - at.y());
                break;
            }

        // This has to follow the accent placement, since the anchors are mapped by the final t.
        // Class anchors are carried from each component, other anchors only from the first in the
        // list and only when the glyph's own class is neither 1 nor 2.
        for (const ovObject& o : baseAnchors) {
            const ovPinPoint a(o);
            if (!a.isValid())
                continue;
            const QString name = a.name();
            const bool isClass = ovPinPoint::isClass(name);
            if (!isClass && !(index == 0 && ownClass != 1 && ownClass != 2))
                continue;
            const QPointF q = t.map(a.point());
            ovPinPoint pin = findPinPoint(name);
            if (!pin.isValid()) {
                pin = ovPinPoint(q, FreePosition);
                pin.setName(name);
                pin.setAppearance(a.appearance());
                pin.setCloudEnabled(a.isCloudEnabled());
                const QString ex = a.expressionX(), ey = a.expressionY();
                if (!ex.isEmpty() && check_guides(&ex, baseLayer))
                    pin.setExpressionX(ex);
                if (!ey.isEmpty() && check_guides(&ey, baseLayer))
                    pin.setExpressionY(ey);
                // Without addAnchors the pin stays out of the layer but is still recorded below,
                // so accents are placed the same way with or without the flag.
                if (addAnchors)
                    addAnchor(pin);
            } else {
                // An anchor already in the layer is moved, not doubled: a later component with the
                // same anchor name wins.
                pin.setPoint(q);
            }
            if (pin.isCloudEnabled() && isClass)
                recordSlot(anchorSlots, name, pin.point());
        }

        // The number of contour and image shapes picks the form: two or more in a glyph of several
        // components become a group, otherwise each shape is copied by itself, and a base with
        // none, such as a space, adds no copies.
        int count = 0;
        for (const ovShape& s : baseLayer.shapes())
            if (s.isValid() && (s.shapeType() & (ShapeContours | ShapeImage)))
                ++count;
        const QString baseName = base.glyphName();
        if (copies) {
            base.ensureComplete(false);
            // Merged in the end anyway, a group would only be taken apart again.
            if (count >= 2 && components.size() >= 2 && !merge) {
                ovShape group{ovGroupShapesBuilder()};
                group.setTransform(t);
                group.setContentLocked(lock);
                int n = 0;
                for (const ovShape& b : baseLayer.shapes()) {
                    if (!b.isValid() || !b.shapeData().isLive())
                        continue;
                    ++n;
                    ovShape part(b.shapeData(), true);
                    part.assignStyle(b);
                    if (part.shapeData().name().isEmpty())
                        part.shapeData().setName(baseName + QString::number(n));
                    colorize(part, color);
                    group.include(part, 1800);
                }
                // The group's content is built from its parts, so the update waits until they are
                // all included.
                if (ShapeDataImpl* d = group.shapeData().live(); d && d->hasLiveBuilder())
                    d->builder.impl()->update();
                made << group;
            } else if (count >= 1) {
                int n = 0;
                for (const ovShape& b : baseLayer.shapes()) {
                    if (!b.isValid())
                        continue;
                    // Counted before the live test, so the number in a name is the shape's
                    // position among the valid shapes. Two shapes of "A" become "A1" and "A2", a
                    // single one is just "A".
                    ++n;
                    if (!b.shapeData().isLive())
                        continue;
                    const ovShape s = copyOf(b, t, count == 1 ? baseName : baseName + QString::number(n), lock);
                    colorize(s, color);
                    made << s;
                }
            }
        } else {
            ovShape s = ovShape::createInstance();
            ovCompositeShapesBuilder builder;
            // Glyph, layer and package together tell the builder what to draw, so they are set
            // before the shape receives it and updates.
            builder.setGlyphName(baseName);
            builder.setLayerName(layerName);
            builder.setPackage(package);
            s.setShapeBuilder(builder);
            s.setTransform(t);
            s.setContentLocked(lock);
            s.setNonSpacing(!made.isEmpty() && ovCompositeShapesBuilder::checkNonSpacingGlyph(baseName, package));
            s.changed();
            if (ShapeDataImpl* d = s.shapeData().live(); d && d->hasLiveBuilder())
                d->builder.impl()->update();
            // A base that draws this glyph would make the component a cycle.
            const bool cycle = own.isValid() && own.tsGlyphPtr() && base.tsGlyphPtr() &&
                               ovGlyph::is_dependent(base.tsGlyphPtr(), own.tsGlyphPtr(), nullptr);
            // A component that fails here loses its builder and isn't added, but its anchors are
            // already carried over, its guides follow below, and it counts as placed for the
            // colours.
            if (builder.validate() && !cycle)
                made << s;
            else
                s.setShapeBuilder(ovShapeBuilder());
        }
        // Guides and hints are gathered in a local layer because the fields of rest are
        // overwritten as a whole after the loop.
        if (copyGuides || copyHints) {
            const ts::Layer* rest = baseLayer.tsRest();
            carryGuides(copyGuides ? guidesOf(baseLayer) : std::vector<ts::Guide>(),
                        rest ? rest->hints : std::vector<ts::Hint>(), t, copyGuides, copyHints, guides);
        }
        ++placed;
    }

    // The old shapes go only now that the new list is complete. Shapes of undefined type survive
    // this call.
    removeContentShapes();
    if (merge) {
        if (!made.isEmpty()) {
            QMap<objId, ovObject> ids;
            // The first shape gives the merged outline its style. The other contours arrive mapped
            // by their own transformations, that is in layer coordinates, so the clone is first
            // freed of its own placement. The rest add contours only; their styles are dropped.
            const ovShape merged = made.front().cloneCustom(ShapeCloneInfo(0xFFFFDFFB), ids);
            merged.setContentLocked(false);
            merged.applyTransform(QTransform(), true);
            for (int i = 1; i < made.size(); ++i) {
                const QTransform t = made[i].transform();
                if (const QList<ovContour>* contours = made[i].contours())
                    for (const ovContour& c : *contours)
                        merged.addContour(c.cloneMapped(t), false);
            }
            addShape(merged, true);
        }
    } else {
        for (const ovShape& s : made)
            if (s.isValid())
                addShape(s, true);
    }
    // These lists are replaced, not extended. With copyGuides and copyHints both off they are
    // empty and clear what rest held before.
    rest.guides = guides.guides;
    rest.hints = guides.hints;

    if (own.isValid())
        own.clearInkBox();
    inkBoxValid = false;
    for (const ovShape& s : shapes)
        if (ShapeImpl* d = s.d())
            d->resetInkBox();
    // The advance comes first and the expressions after it, because an expression may replace the
    // width set here.
    self.setAdvanceWidth(roundHalfAway(width != 0 ? width : fallback));
    refreshMetrics();
    if (updateVirtualTags && own.isValid() && self.isActive())
        own.updateVirtualTags(false);
    return true;
}

bool ovLayer::setGlyphComponents(const QList<GlyphComponent>& components, double width, const ovPackage& package,
                                 bool colorize, unsigned int flags) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    // The flag bits don't follow the parameter order: 1 is guides, 2 hints, 8 virtual tags and 4
    // anchors. A word of 5 carries guides and anchors.
    return l->setGlyphComponents(components, width, package, colorize, flags & 1, flags & 2, flags & 8, flags & 4);
}
