// Whole-glyph operations over all layers: a transformation with its effect on the advances, the
// transform tools' per-element data, the reflection marks, appending another glyph's layers, and
// the two callbacks through which the font data asks for a glyph's box and for appending one
// glyph into another while composites are built.
#include "model/glyph/ovglyph.h"

#include "model/storage/ovgraphics.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"

#include <QColor>
#include <QString>

#include <algorithm>

namespace {

// The comparison with 0 is exact, so any slant or rotation fails, however small; scaling,
// mirroring and moving pass.
bool keepsAxes(const QTransform& t) { return t.m12() == 0 && t.m21() == 0; }

// Hue steps of 30 degrees tell appended glyphs apart; 0 or less means no colour.
QColor appendColour(int colourIndex)
{
    if (colourIndex <= 0)
        return QColor();
    // Index 1 gives hue 30 and index 12 gives 0; index 13 is back at 30, so the colours repeat
    // after twelve.
    return QColor::fromHsl((30 * colourIndex) % 360, 100, 100, 255);
}

// The element keeps its own colour for later, then shows the colour of its glyph.
void paint(const ovShape& s, const QColor& colour)
{
    // Must come before setBrush, or the glyph's colour would be stored as the element's own.
    // Painting an element twice has the same effect.
    s.setProperty("shape_brush_color", QVariant::fromValue(s.brush().color()));
    s.setBrush(QBrush(colour));
}

ovLayer pickLayer(const ovGlyph& g, const std::string& layerName, Qt::CaseSensitivity cs)
{
    // A name that is not found gives an invalid layer; there is no fall back to the active one.
    if (!layerName.empty())
        return g.findLayer(QString::fromStdString(layerName), cs);
    g.completeImport();
    return g.activeLayer();
}

// A mask stands for the layer it masks.
ovLayer unmasked(const ovLayer& l)
{
    // A mask whose base cannot be found is returned itself, so the caller still has a layer to
    // work with.
    if (l.isValid() && l.isMaskLayer()) {
        const ovLayer base = l.getMaskLayer(false);
        if (base.isValid())
            return base;
    }
    return l;
}

} // namespace

// Transforms the layers first, then the glyph's own advances, and mirrors those to the font-data
// glyph. Advances change only under a transformation that keeps the axes, since a slanted or
// rotated advance has no single length.
void GlyphImpl::applyTransform(const QTransform& t, bool shapes, bool metrics, bool guides, bool anchors)
{
    const bool axes = keepsAxes(t);
    // Layers take new metrics only for a positive horizontal scale; a mirroring leaves that flag
    // off.
    const bool layerMetrics = metrics && axes && t.m11() > 0;
    // The active layer hands its new width to the glyph: the glyph's own advances map from what
    // they were before.
    const double width = advanceWidth, height = advanceHeight;
    for (const ovLayer& l : layers)
        l.applyTransform(t, shapes, layerMetrics, guides, anchors);
    advanceWidth = width;
    advanceHeight = height;
    // An advance of 0 is left alone, so that a translation cannot give a width to a glyph without
    // one. A plain scale of 1.2 takes 500 to 600.
    if (metrics && advanceWidth != 0 && axes) {
        advanceWidth = correctValue(std::max(0.0, t.map(QPointF(advanceWidth, 0)).x()), 1e-5);
        if (tsGlyph)
            tsGlyph->advanceWidth = advanceWidth;
    }
    if (advanceHeight != 0 && axes) {
        advanceHeight = correctValue(std::max(0.0, t.map(QPointF(0, advanceHeight)).y()), 1e-5);
        if (tsGlyph)
            tsGlyph->advanceHeight = advanceHeight;
    }
    // The metric expressions place the outline again after it moved.
    const ovLayer active = this->activeLayer;
    if (active.isValid())
        active.updateSidebearings(false, true);
}

void ovGlyph::applyTransform(const QTransform& t, bool shapes, bool metrics, bool guides, bool anchors) const
{
    if (GlyphImpl* g = d())
        g->applyTransform(t, shapes, metrics, guides, anchors);
}

// Layers that were set aside leave the list empty, so they are read back first; otherwise the loop
// would prepare nothing.
void ovGlyph::prepareTransformationData() const
{
    if (GlyphImpl* g = d()) {
        g->readStoredLayers();
        for (const ovLayer& l : g->layers)
            l.prepareTransformationData();
    }
}

// Counterpart of prepareTransformationData, with the same need to have the layers read back.
void ovGlyph::resetTransformationData() const
{
    if (GlyphImpl* g = d()) {
        g->readStoredLayers();
        for (const ovLayer& l : g->layers)
            l.resetTransformationData();
    }
}

bool ovGlyph::horzReflection() const { return d() && d()->horzReflection; }
bool ovGlyph::vertReflection() const { return d() && d()->vertReflection; }

void ovGlyph::setReflected(bool horizontal, bool vertical) const
{
    if (GlyphImpl* g = d()) {
        g->horzReflection = horizontal;
        g->vertReflection = vertical;
    }
}

// Clones the live layers of the source, so the source keeps its own untouched. False means that
// nothing was added.
bool ovGlyph::appendGlyph(const ovGlyph& source, const QTransform& t, int colourIndex) const
{
    GlyphImpl* g = d();
    GlyphImpl* s = source.d();
    if (!g || !s || !source.isLive())
        return false;
    ensureComplete(true);
    source.ensureComplete(true);
    s->completeImport();
    const QColor colour = appendColour(colourIndex);
    // Iterates over a copy of the list: when a glyph is appended to itself, addLayer changes the
    // original list during the loop.
    const QList<ovLayer> from = s->layers;
    for (const ovLayer& l : from) {
        if (!l.isLive())
            continue;
        // Everything but the flattened outline.
        const ovLayer copy = l.cloneCustom(0xFFFFFFFFu & ~0x2000u);
        // Index 0 keeps the elements' own colours. A negative index still paints, with an invalid
        // colour.
        if (colourIndex != 0)
            for (const ovShape& e : copy.shapes())
                if (e.isLive())
                    paint(e, colour);
        copy.applyTransform(t, true, true, true, true);
        // Each copy goes to the front and becomes active, so the source's layers end up in reverse
        // order. A layer already using the name is kept, renamed and hidden.
        addLayer(copy, true, false, true);
    }
    return true;
}

// Measures the application's glyph if one is registered and falls back to the font data only if
// none is. Null arguments leave the rectangle unwritten; otherwise it is set on every path.
void ovGlyph::bboxCallback(ts::Rect* rect, ts::Font* font, ts::Glyph* glyph, const ts::Matrix* matrix,
                           const std::string& layerName)
{
    if (!rect || !font || !glyph)
        return;
    const ts::Matrix m = matrix ? *matrix : ts::Matrix();
    const ovGlyph app = glyph->id != 0 ? ovGlyph::instance(glyph->id) : ovGlyph();
    if (app.isValid()) {
        app.ensureComplete(true);
        const ovLayer l = pickLayer(app, layerName, Qt::CaseSensitive);
        // A layer that is missing here gives an empty box and does not fall through to the font
        // data, which may be older than the application's layers.
        if (!l.isValid() || !l.isLive()) {
            *rect = ts::Rect();
            return;
        }
        // The box arrives as origin and size and is stored as edges: origin (10, -20) with size
        // 100 by 200 becomes 10, -20, 110, 180.
        const QRectF box = l.inkBox(fromTsMatrix(m), false);
        *rect = ts::Rect(box.x(), box.y(), box.x() + box.width(), box.y() + box.height());
        return;
    }
    const ts::Layer* l = nullptr;
    if (!layerName.empty()) {
        l = glyph->findLayer(layerName);
    } else if (ts::TessaronData* data = glyph->tsData()) {
        l = data->activeLayer();
    }
    if (!l) {
        *rect = ts::Rect();
        return;
    }
    *rect = l->boundingBox(ts::GlyphsR(&font->glyphs), m, true, false);
}

bool ovGlyph::glyphAppend(ts::Package* package, ts::Glyph* destination, ts::Glyph* source, const ts::Matrix* matrix,
                          int colourIndex, unsigned int flags, const std::string& layerName)
{
    if (!destination || !source)
        return false;
    // instanceOf makes the application glyph on first use, but gives an empty handle for an
    // identifier whose glyph was released, hence the validity test.
    const ovGlyph dst(GlyphImpl::instanceOf(destination, package));
    const ovGlyph src(GlyphImpl::instanceOf(source, package));
    if (!dst.isValid() || !src.isValid() || !dst.isLive() || !src.isLive())
        return false;
    dst.ensureComplete(true);
    src.ensureComplete(true);
    QTransform t = matrix ? fromTsMatrix(*matrix) : QTransform();

    const ovLayer from = unmasked(pickLayer(src, layerName, Qt::CaseInsensitive));
    if (!from.isValid() || !from.isLive())
        return false;
    // If the destination has no such layer, one is made under the source layer's name with the
    // destination's own advance, placed at the end of the list and made active.
    ovLayer to = unmasked(pickLayer(dst, layerName, Qt::CaseInsensitive));
    if (!to.isValid() || !to.isLive()) {
        to = ovLayer::createInstance();
        to.setName(from.name());
        to.setAdvanceWidth(dst.glyphAdvanceWidth());
        dst.addLayer(to, false, false, true);
    }
    if (!to.isValid() || !from.isValid())
        return false;

    // A copy of the list, since adding anchors below would change it during the loop if both
    // layers are the same. It also covers a layer without an anchor list.
    const QList<ovObject> sourceAnchors = from.anchors() ? *from.anchors() : QList<ovObject>();
    // A matrix places the source itself; its anchors would land at the wrong place.
    if (!matrix) {
        for (const ovObject& o : sourceAnchors) {
            const ovPinPoint a(o);
            if (!a.isValid())
                continue;
            const ovPinPoint copy(a.point(), FreePosition);
            copy.setName(a.name());
            copy.setAppearance(a.appearance());
            if (!a.expressionX().isEmpty())
                copy.setExpressionX(a.expressionX());
            if (!a.expressionY().isEmpty())
                copy.setExpressionY(a.expressionY());
            to.addAnchor(copy);
        }
    }
    // Replaces the translation of t so that the source's accent anchor lands on the matching class
    // anchor of the destination. With no scaling, a class anchor at (300, 700) and an accent
    // anchor at (100, 500) give a move of (200, 200).
    if ((flags & 4) && package) {
        QMap<QString, QPointF> classes;
        if (const QList<ovObject>* own = to.anchors())
            for (const ovObject& o : *own) {
                const ovPinPoint a(o);
                // Of several class anchors with one name, the last one stays in the map.
                if (a.isValid() && a.isCloudEnabled() && ovPinPoint::isClass(a.name(), true))
                    classes.insert(a.name(), a.point());
            }
        for (const ovObject& o : sourceAnchors) {
            const ovPinPoint a(o);
            if (!a.isValid() || !a.isCloudEnabled() || a.name().size() < 2 || !ovPinPoint::isAccent(a.name(), true))
                continue;
            const QString cls = ovPinPoint::matchingClass(a.name(), true);
            // An accent without a partner is passed over; the first one that matches decides, so
            // the order of the source's anchors matters.
            if (!classes.contains(cls))
                continue;
            const QPointF there = classes.value(cls);
            t = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), there.x() - a.point().x(), there.y() - a.point().y());
            break;
        }
    }

    // Black stands for "do not paint". Index 0 leaves it so, while a negative index gives an
    // invalid colour, which differs from black and therefore does paint.
    QColor colour(Qt::black);
    if (colourIndex != 0)
        colour = colourIndex > 0 ? appendColour(colourIndex) : QColor();
    const bool coloured = colour != QColor(Qt::black);
    const QList<ovShape> elements = from.shapes();
    if (from.shapesCount(255) > 0 && !elements.isEmpty()) {
        auto shared = [&](const ovShape& e) {
            // Unnamed shape data takes the source glyph's name. The name is set on the source
            // element's data before the new element is made from it.
            const ovShapeData data = e.shapeData();
            if (data.isLive() && data.name().isEmpty())
                data.setName(src.name());
            const ovShape made(data, true);
            made.assignStyle(e);
            return made;
        };
        // One element takes the transformation itself. Several go into a group that carries it
        // once for all of them.
        if (elements.size() == 1) {
            const ovShape made = shared(elements.first());
            made.setTransform(t, true);
            made.setContentLocked(ovPreferences::_importLockComposites);
            if (coloured)
                paint(made, colour);
            to.addShape(made, true);
        } else {
            const ovShape group = ovShape::createInstance();
            group.setShapeBuilder(ovGroupShapesBuilder());
            // Set on the group only; the members keep the placement they were made with, so t is
            // not applied twice.
            group.setTransform(t, false);
            group.setContentLocked(ovPreferences::_importLockComposites);
            to.addShape(group, true);
            for (const ovShape& e : elements) {
                if (!e.isLive())
                    continue;
                const ovShape made = shared(e);
                if (coloured)
                    paint(made, colour);
                group.include(made, 7000);
            }
            // The group's outline is built from what it includes only now.
            group.bindDependencies();
            if (ShapeBuilderImpl* b = group.shapeBuilder().d())
                b->update();
            // Drops a box that may have been measured before the group had its outline.
            if (ShapeImpl* g = group.d())
                g->resetInkBox();
        }
    }

    // Plain guidelines come along placed like the outline; hints stay with the outline they are
    // tied to. Guides still held as font data come along the same way.
    if (LayerImpl* target = to.d())
        if (const LayerImpl* own = from.d()) {
            for (const ovObject& o : own->guidelines) {
                const ovGuideLine g(o);
                if (!g.isValid() || g.isHint() || g.isZone())
                    continue;
                // Cloned before it is moved, so the source layer's guideline stays where it is.
                const ovGuideLine copy(g.impl()->clone());
                copy.applyTransform(t);
                target->appendGuideline(copy);
            }
            for (ts::Guide g : own->rest.guides) {
                const QPointF p0 = t.map(QPointF(g.p0.x, g.p0.y)), p1 = t.map(QPointF(g.p1.x, g.p1.y));
                g.p0 = ts::Point(p0.x(), p0.y());
                g.p1 = ts::Point(p1.x(), p1.y());
                target->rest.guides.push_back(g);
            }
        }

    to.resetInkBox();
    to.impl()->changed();
    dst.impl()->changed();
    // The old record has to go first: ensureTsData returns an existing record as it is, and the
    // destination would keep its former outline.
    destination->killData(ts::dtTessaron);
    ovGlyph::ensureTsData(destination);
    return true;
}
