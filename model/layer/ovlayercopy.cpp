// Selective copies of a layer into another one, and clones, driven by the copy flag word; copies
// get new identities and the id map records which copy replaces which source object.
#include "model/layer/ovlayer.h"

#include "model/contour/ovcontour.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"

namespace {

// The bits combine freely: 0x0700 copies shapes, guidelines and anchors. kCopyImages copies
// nothing by itself, it only lets image shapes through when shapes or flattened shapes are copied.
// The same word is handed on to the shape clones, so these values can't be changed here alone.
constexpr unsigned kCopyShapes = 0x0100;
constexpr unsigned kCopyGuidelines = 0x0200;
constexpr unsigned kCopyAnchors = 0x0400;
constexpr unsigned kCopyTransform = 0x0800;
constexpr unsigned kCopyProperties = 0x1000;
constexpr unsigned kCopyFlattened = 0x2000;
constexpr unsigned kCopyHinting = 0x4000;
constexpr unsigned kCopyImages = 0x8000;

// A plain shape made of copies of the contours of `from`, in the style of `style`.
ovShape plainCopy(const ovShape& from, const ovShape& style)
{
    // A source without contours gives an empty shape that still carries the style. The contours
    // are cloned, so changing the result leaves the source untouched.
    ovShape s = ovShape::createInstance();
    if (const QList<ovContour>* contours = from.contours())
        for (const ovContour& c : *contours)
            if (c.isValid())
                s.addContour(c.clone(), false);
    s.assignStyle(style);
    return s;
}

} // namespace

void LayerImpl::removeContentShapes()
{
    // The loop walks a copy because each removal changes shapes. The dependency on a shape is
    // dropped before the shape leaves the list, and shapes of undefined type stay.
    const QList<ovShape> old = shapes;
    for (const ovShape& s : old) {
        if (!s.isValid() || s.shapeType() == ShapeUndefined)
            continue;
        independent(s.impl());
        ovLayer::removeShapeFromList(shapes, s, false, true);
    }
}

// Each flag replaces its own part of the target and leaves the other parts as they are. An invalid
// or released target gives back an invalid layer.
ovLayer LayerImpl::copyCustom(ovLayer& dest, unsigned int flags, QMap<unsigned long long, ovObject>& ids)
{
    LayerImpl* t = dest.d();
    if (!t || t->isReleased())
        return ovLayer();
    // Copying onto itself has to stop here: the branches below clear the target first and would
    // empty the source with it.
    if (t == this)
        return dest;
    if (flags & kCopyProperties) {
        t->opacity = opacity;
        t->locked = locked;
        t->visible = visible;
        t->service = service;
        t->wireframe = wireframe;
        t->note = note;
        dest.setName(name());
        t->wireframeColor = wireframeColor;
        t->recipe = recipe;
        t->virtualSource = virtualSource;
        t->automatic = automatic;
        t->hasAdvanceWidth = hasAdvanceWidth;
        t->advanceWidth = advanceWidth;
        t->hasAdvanceHeight = hasAdvanceHeight;
        t->advanceHeight = advanceHeight;
        t->metricsLeft = metricsLeft;
        t->metricsRight = metricsRight;
        t->metricsWidth = metricsWidth;
        t->lib = lib;
        // The font-data values no property of the model holds yet travel with the properties.
        t->rest.lib = rest.lib;
        t->rest.location = rest.location;
        t->rest.reference = rest.reference;
        t->rest.hasVsb = rest.hasVsb;
        t->rest.vsb = rest.vsb;
    }
    if (flags & kCopyHinting) {
        t->tthProgram = tthProgram;
        // The target owns its own TrueType data, so the values are copied and not the pointer; an
        // object it already has is overwritten in place. A source without such data leaves the
        // target's as it is.
        if (ttData) {
            if (!t->ttData)
                t->ttData = std::make_unique<ts::TrueTypeData>(*ttData);
            else
                *t->ttData = *ttData;
        }
        t->rest.hintsProgram = rest.hintsProgram;
        if (!rest.tthData.empty())
            t->rest.tthData = rest.tthData;
    }
    if (flags & kCopyTransform)
        t->rest.matrix = rest.matrix;
    if (flags & kCopyGuidelines) {
        t->clearGuidelines();
        for (const ovObject& g : guidelines) {
            const ovGuideLine copy = ovGuideLine(g).cloneCustom(ids);
            if (copy.isValid())
                t->appendGuideline(copy);
        }
        // What the font data still holds of them travels as values.
        t->rest.guides = rest.guides;
        t->rest.carets = rest.carets;
        // These hints travel with the guidelines flag and not with kCopyHinting, which covers only
        // the programs and TrueType data.
        t->rest.hints = rest.hints;
    }
    if (flags & kCopyAnchors) {
        t->clearPinpoints();
        for (const ovObject& a : anchors) {
            const ovPinPoint pin(a);
            // Anchors are cloned without the id map, so unlike guidelines and shapes they can't be
            // looked up in ids afterwards.
            if (pin.isValid())
                t->addAnchor(ovPinPoint(pin.impl()->clone()));
        }
    }
    const bool images = flags & kCopyImages;
    if (flags & kCopyShapes) {
        t->removeContentShapes();
        for (const ovShape& s : shapes) {
            if (!s.isValid() || (!images && s.shapeType() == ShapeImage))
                continue;
            const ovShape copy = s.cloneCustom(flags, ids);
            if (copy.isValid())
                t->addShape(copy, true);
        }
        // Components the font data holds that no composite shape stands for yet.
        t->rest.components = rest.components;
    }
    // Runs after the shapes branch and clears the content again, so with both flags set the
    // flattened shapes are the ones that remain.
    if (flags & kCopyFlattened) {
        t->removeContentShapes();
        for (const ovShape& s : shapes) {
            if (!s.isValid() || (!images && s.shapeType() == ShapeImage))
                continue;
            const ovShapeBuilder b = s.shapeBuilder();
            const int kind = b.isLive() ? b.type() : 0;
            if (kind == 80 || kind == 83) {
                // Each part placed by its own transformation, then by the group's or engraving's
                // once; an engraving's parts take the engraving's paint.
                for (const ovShape& part : s.includesList()) {
                    if (!part.isValid())
                        continue;
                    ovShape flat = plainCopy(part, kind == 80 ? part : s);
                    // The part's own placement stands on the left and so is applied first: a part
                    // shifted by 10 in a group scaled by 2 puts its point x = 5 at (5 + 10) * 2 =
                    // 30.
                    flat.setTransform(part.transform() * s.transform(), false);
                    t->addShape(flat, true);
                }
                continue;
            }
            t->addShape(plainCopy(s, s), true);
        }
    }
    t->inkBoxValid = false;
    return dest;
}

// Starts from a fresh layer, so whatever the flags leave out keeps the defaults of a new one.
ovLayer LayerImpl::cloneCustom(unsigned int flags, QMap<unsigned long long, ovObject>& ids)
{
    ovLayer copy = ovLayer::createInstance();
    copyCustom(copy, flags, ids);
    return copy;
}

void ovLayer::copyCustom(ovLayer& dest, unsigned int flags) const
{
    // The map lives only for this call. Callers that have to redirect references from source
    // objects to their copies need the overload that takes ids.
    QMap<unsigned long long, ovObject> ids;
    copyCustom(dest, flags, ids);
}

void ovLayer::copyCustom(ovLayer& dest, unsigned int flags, QMap<unsigned long long, ovObject>& ids) const
{
    // A source layer without an implementation copies nothing and reports nothing; the target
    // stays as it is.
    if (LayerImpl* l = d())
        l->copyCustom(dest, flags, ids);
}

ovLayer ovLayer::cloneCustom(unsigned int flags) const
{
    QMap<unsigned long long, ovObject> ids;
    return cloneCustom(flags, ids);
}

ovLayer ovLayer::cloneCustom(unsigned int flags, QMap<unsigned long long, ovObject>& ids) const
{
    LayerImpl* l = d();
    return l ? l->cloneCustom(flags, ids) : ovLayer();
}

// Ties the layer to each valid shape it holds and lets the shape tie itself to what it depends on.
// It is the counterpart of the independent() call made when content shapes are removed.
void ovLayer::bindDependencies() const
{
    LayerImpl* l = d();
    if (!l)
        return;
    for (const ovShape& s : l->shapes)
        if (s.isValid()) {
            l->dependent(s.impl());
            s.bindDependencies();
        }
}
