// Elements and components of a font turned into each other: a reference to content another glyph
// holds alone becomes a component of that glyph and back, one glyph added to another as a
// component in every matching layer, and components moved sideways by their glyphs' amounts.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <QTransform>

#include <cmath>

namespace {

// Included shapes are walked at most this deep: a damaged file may hold a cycle of groups.
constexpr int kMaxDepth = 64;

// Validity is tested first because impl() is dereferenced right after it.
bool isLiveShape(const ovShape& s) { return s.isValid() && !s.impl()->isReleased(); }

// Makes the builder produce its content again. It is called after a builder or a placement has
// been set, and does nothing for a shape whose data has no live builder.
void updateBuilder(const ovShape& s)
{
    if (ShapeDataImpl* d = s.shapeData().live(); d && d->hasLiveBuilder())
        d->builder.impl()->update();
}

bool emptyContent(const ovShape& shape, int depth)
{
    if (!shape.isComposite())
        return shape.isEmpty(true);
    const QList<ovShape> parts = shape.includesList();
    // A composite without parts counts as empty, and so does one nested past the limit, which is
    // what ends the walk when groups form a cycle.
    if (parts.isEmpty() || depth > kMaxDepth)
        return true;
    for (const ovShape& part : parts)
        if (emptyContent(part, depth + 1))
            return true;
    return false;
}

// Replaces each component by what it draws. A single usable part hands its data and style to the
// shape itself, while several are put in a group that the shape then holds. Returns true if at
// least one component was replaced; one with no usable part stays a component.
bool componentsToShapes(const QList<ovShape>& shapes, const QTransform& g, int depth)
{
    if (depth > kMaxDepth)
        return false;
    bool converted = false;
    for (const ovShape& shape : shapes) {
        if (!isLiveShape(shape))
            continue;
        // Qt applies the left factor first, so the shape's own placement comes before g.
        const QTransform t = shape.transform() * g;
        if (shape.isComponent()) {
            // The content the builder draws: its included shapes where it keeps them, else the
            // shapes of the layer it refers to, taken as references to their contents.
            QList<ovShape> parts = shape.includesList();
            const bool fromLayer = parts.isEmpty();
            if (fromLayer)
                parts = ovCompositeShapesBuilder(shape.shapeBuilder()).getLayer().shapes();
            QList<ovShape> gathered;
            // Only non-empty contour shapes are taken over. Nested composites and empty parts are
            // passed by.
            for (const ovShape& part : parts)
                if (isLiveShape(part) && part.shapeType() == ShapeContours && !emptyContent(part, 0))
                    gathered << part;
            if (gathered.isEmpty())
                continue;
            if (gathered.size() == 1) {
                const ovShape& only = gathered.front();
                // The part's placement comes first and the component's second: a part moved by 10
                // in a component moved by 100 ends at 110. It is worked out before the shape's
                // data is replaced.
                const QTransform placed = only.transform() * t;
                shape.setShapeData(only.shapeData());
                shape.assignStyle(only);
                shape.setTransform(placed, false);
            } else {
                // Shapes fetched from the layer belong to the other glyph. The group gets new
                // shapes over the same data, each with the style and placement of its part, so the
                // layer's own shapes are not put into the group.
                if (fromLayer)
                    for (ovShape& part : gathered) {
                        const ovShape reference(part.shapeData(), true);
                        reference.assignStyle(part);
                        reference.setTransform(part.transform(), false);
                        part = reference;
                    }
                const ovShapeData group;
                group.setIncludes(gathered, 0);
                shape.setShapeData(group);
                shape.setShapeBuilder(ovGroupShapesBuilder());
            }
            if (ovPreferences::_importLockComposites)
                shape.setContentLocked(true);
            // Done after the new data and builder are in place, since the shape no longer depends
            // on what it depended on as a component.
            shape.bindDependencies();
            converted = true;
        }
        // The recursive call stands left of the ||, so the included shapes are walked even when
        // something has already been converted.
        if (shape.isVaricolored())
            converted = componentsToShapes(shape.includesList(), g, depth + 1) || converted;
    }
    return converted;
}

} // namespace

bool _empty_content(const ovShape& shape) { return emptyContent(shape, 0); }

bool _components2shape(const QList<ovShape>& shapes, const QTransform& t) { return componentsToShapes(shapes, t, 0); }

// Looks for a glyph that holds each shape's content and turns the shape into a component of it.
// Shapes that already are components are passed by, and the result is true if at least one shape
// changed.
bool ovPackage::shape2component(const ovLayer& layer, const QList<ovShape>& shapes) const
{
    if (!layer.isValid() || shapes.isEmpty())
        return false;
    bool converted = false;
    for (const ovShape& shape : shapes) {
        if (!isLiveShape(shape) || shape.isComponent())
            continue;
        QTransform t;
        const ovGlyph holder = isComponent(shape.shapeData(), t, layer.name());
        // A holder that owns this very layer is the glyph being edited, and a glyph must not
        // become a component of itself.
        if (!holder.isValid() || holder.hasLayer(layer))
            continue;
        ovCompositeShapesBuilder builder;
        builder.setGlyphName(holder.name());
        builder.setLayerName(ovLayer::nameNoLocation(layer.name()));
        builder.setPackage(*this);
        // The holder draws the content under t: the component's own placement comes after it, so
        // that the shape keeps drawing what it drew.
        const QTransform placed = t.inverted() * shape.transform();
        // The builder is kept in the shape's data, and the old data is shared with the holder
        // glyph. Setting the builder on fresh data leaves the holder's drawing alone.
        const ovShapeData content;
        shape.setShapeData(content);
        shape.setShapeBuilder(builder);
        content.changed();
        shape.setNonSpacing(ovCompositeShapesBuilder::checkNonSpacingGlyph(holder.name(), *this));
        // For example, if t moves by 10 and the shape stood at 60, placed moves by -10 + 60 = 50.
        // The holder draws at 10, and 10 + 50 is 60 again.
        shape.setTransform(placed, false);
        shape.bindDependencies();
        updateBuilder(shape);
        shape.changed();
        converted = true;
    }
    return converted;
}

bool ovPackage::component2shape(const ovLayer& layer, const QList<ovShape>& shapes) const
{
    if (!layer.isValid() || shapes.isEmpty())
        return false;
    return _components2shape(shapes, QTransform());
}

bool ovPackage::addComponentGlyph(ovGlyph& target, const ovGlyph& component, bool createLayers,
                                  QList<ovShape>* added) const
{
    // Comparing names keeps a glyph from being added to itself. Deeper cycles, where the component
    // refers back to the target, are not looked for here.
    if (!target.isValid() || !component.isValid() || target.name() == component.name())
        return false;
    // A copy of the list, so that adding layers to the target during the loop cannot disturb the
    // iteration.
    const QList<ovLayer> source = *component.layers(true);
    if (source.isEmpty())
        return false;
    bool any = false;
    for (const ovLayer& cl : source) {
        if (!cl.isValid() || cl.isMaskLayer() || cl.isService() || cl.isInstance())
            continue;
        ovLayer tl = target.findLayer(cl.name(), Qt::CaseSensitive);
        if (!tl.isValid()) {
            if (!createLayers)
                continue;
            // A new layer takes its name, advances and three metric codes from the component's
            // layer, and an advance only where that layer has one. All of it is set before the
            // layer joins the target.
            tl = ovLayer::createInstance();
            tl.setName(cl.name());
            tl.setGlyph(target);
            if (cl.hasAdvanceWidth())
                tl.setAdvanceWidth(cl.advanceWidth());
            if (cl.hasAdvanceHeight())
                tl.setAdvanceHeight(cl.advanceHeight());
            for (int code : {9, 10, 7})
                tl.setMetricCode(code, cl.getMetricCode(code));
            target.addLayer(tl, false, false, true);
        }
        ovShape s = ovShape::createInstance();
        ovCompositeShapesBuilder builder;
        builder.setGlyphName(component.name());
        builder.setLayerName(ovLayer::nameNoLocation(cl.name()));
        builder.setPackage(*this);
        s.setShapeBuilder(builder);
        s.setNonSpacing(ovCompositeShapesBuilder::checkNonSpacingGlyph(component.name(), *this));
        updateBuilder(s);
        tl.addShape(s, true);
        // New shapes are appended, so whatever the caller's list already held stays in it.
        if (added)
            added->append(s);
        any = true;
    }
    return any;
}

// Moves the components in the named layer of each glyph by the amount listed under the component's
// glyph name. Changed glyphs are added to both output collections, which are not cleared first.
bool ovPackage::adjustComponentsPosition(const QMap<QString, double>& shifts, const QString& layerName,
                                         QList<ovObject>& changedGlyphs, QSet<unsigned int>& changedIds) const
{
    PackageImpl* p = packageImplOf(*this);
    if (shifts.isEmpty() || !p || !p->package || !p->package->font)
        return false;
    bool any = false;
    for (ts::Glyph* tg : p->package->font->glyphs) {
        // A glyph without an ovGlyph instance is passed over, and none is created for it.
        if (!tg || !ovGlyph::hasInstance(tg))
            continue;
        const ovGlyph g = ovGlyph::instance(tg->id);
        const ovLayer l = g.isValid() ? g.findSketchLayer(layerName, Qt::CaseSensitive) : ovLayer();
        if (!l.isValid())
            continue;
        bool moved = false;
        for (const ovShape& s : l.shapes()) {
            if (!isLiveShape(s) || !s.isComponent())
                continue;
            // A glyph name missing from the map gives 0, which leaves the component where it is.
            double d = shifts.value(ovCompositeShapesBuilder(s.shapeBuilder()).glyphName(), 0.0);
            // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. An amount such as
            // 0.3 becomes 0 and is then skipped.
            if (ovPreferences::editorStrongRound())
                d = d > 0 ? std::floor(d + 0.5) : std::ceil(d - 0.5);
            if (d == 0)
                continue;
            const QTransform t = s.transform();
            // The amount is subtracted, so a positive one moves the component left: dx 100 with 30
            // gives 70. Scale, rotation and dy are kept.
            s.setTransform(QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() - d, t.dy()), false);
            updateBuilder(s);
            moved = true;
        }
        if (!moved)
            continue;
        // Notified once per glyph, after all its components have moved.
        l.changed();
        g.changed();
        changedGlyphs.append(g);
        changedIds.insert(g.tsGlyphId());
        any = true;
    }
    return any;
}
