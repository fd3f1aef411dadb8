// Decomposition: components, shared content and multicoloured composites become plain contour
// shapes of the layer, carrying the base glyphs' anchors and hinting commands and keeping node
// names unique; and the lookups that find shapes in the layer's shape tree.
#include "model/layer/ovlayer.h"

#include "model/layer/namecounter.h"
#include "model/contour/ovcontour.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"

#include <cmath>

namespace {

// Components nest a few levels in real fonts; deeper is a reference cycle or a hostile file.
constexpr int kMaxDepth = 32;

using Names = QSet<QString>;
using RenameMap = QMap<QString, QString>;

// An invalid shape or one without content gives an empty list, so callers can loop over the result
// without testing.
QList<ovShape> partsOf(const ovShape& s)
{
    ShapeDataImpl* d = s.isValid() ? s.d()->content() : nullptr;
    return d ? d->includesList() : QList<ovShape>();
}

// Content held by more than one shape must not be edited through one of them, since the others
// would change too.
bool isShared(const ovShape& s) { return s.shapeData().referenceCount() > 1; }

// The layer a component refers to, when its builder resolves.
ovLayer baseLayerOf(const ovShape& component)
{
    // Unresolved components give an invalid layer, which callers test before use.
    const ovCompositeShapesBuilder b(component.shapeBuilder());
    if (!b.package().isValid() || !b.validate(nullptr))
        return ovLayer();
    return b.getLayer();
}

void collectNames(const QList<ovShape>& shapes, Names& names, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        if (const QList<ovContour>* contours = s.contours())
            for (const ovContour& c : *contours)
                for (int i = 0; i < c.nodesCount(); ++i) {
                    const QString n = c.at(i).name();
                    if (!n.isEmpty())
                        names.insert(n);
                }
    }
}

// Rounded to hundredths, a direction is the same when both signs agree.
bool opposite(double a, double b) { return std::round(a * 100.0) * std::round(b * 100.0) < 0; }

// A pen that is fully transparent counts as none, so two shapes can match in style although their
// unseen pens differ.
bool penVisible(const QPen& p) { return p.style() != Qt::NoPen && p.color().alpha() != 0; }
bool brushVisible(const QBrush& b) { return b.style() != Qt::NoBrush && b.color().alpha() != 0; }

// Makes the node names of a contour unique against used and notes in renames what each became, so
// that hinting commands can follow. A name seen for the first time maps to itself. A name already
// taken gets a counter, tried upwards until one is free: with "n.1" in use and the count at 1, the
// node becomes "n.2".
void processNodeNames(const ovContour& contour, Names& used, RenameMap& renames)
{
    for (int i = 0; i < contour.nodesCount(); ++i) {
        const ovNode node = contour.at(i);
        const QString n = node.name();
        if (n.isEmpty())
            continue;
        if (!used.contains(n)) {
            used.insert(n);
            renames.insert(n, n);
            continue;
        }
        QString base = n;
        int k = 1;
        updateNameCounter(base, k);
        QString candidate;
        do
            candidate = base + QStringLiteral(".%1").arg(k++);
        while (used.contains(candidate));
        used.insert(candidate);
        renames.insert(n, candidate);
        node.setName(candidate);
    }
}

// Moves the contours of source into target and leaves source empty, so callers pass a clone and
// not a shape still in use.
void appendToTarget(const ovShape& target, const ovShape& source, const QTransform& t, Names& used,
                    RenameMap& renames)
{
    if (!target.isValid() || !source.isValid())
        return;
    // The target's own transformation will act on whatever it holds, so its inverse is applied in
    // advance. With a target shifted by 100, a point due at x = 250 is stored at 150 and shows at
    // 250 again.
    source.applyTransform(t * target.transform().inverted(), true);
    // The areas are compared after the transformation because a mirrored placement flips the sign.
    // Contours running against the target's would cut holes where they overlap under a winding
    // fill, so they are reversed. An area that rounds to zero counts as agreeing.
    const bool reverse = opposite(target.area(), source.area());
    // The list is copied before the source is cleared, and the source is cleared before the target
    // takes the contours, so they don't belong to two shapes at once.
    const QList<ovContour> contours = source.contours() ? *source.contours() : QList<ovContour>();
    for (const ovContour& c : contours) {
        if (reverse)
            c.reverse();
        processNodeNames(c, used, renames);
    }
    source.clearContours();
    for (const ovContour& c : contours)
        target.addContour(c, false);
}

// Brings the anchors of a base layer into the decomposed one and goes down into nested components
// with their combined placement. The depth limit ends reference cycles that the direct comparison
// with the layer itself doesn't catch.
void decomposeAnchors(LayerImpl* layer, const Names& before, const ovLayer& base, const QTransform& t,
                      bool skipLatches, int depth)
{
    LayerImpl* b = base.d();
    if (!layer || !b || b == layer || depth > kMaxDepth)
        return;
    for (const ovObject& o : b->anchors) {
        const ovPinPoint a(o);
        if (!a.isValid())
            continue;
        const QString name = a.name();
        if (skipLatches && ovPinPoint::isLatch(name, false))
            continue;
        // Anchors the layer had before decomposition began keep their positions. Those added
        // during the run aren't in this set, so a later component with the same name moves them.
        if (before.contains(name))
            continue;
        const QPointF q = t.map(a.point());
        const ovPinPoint existing = layer->findPinPoint(name);
        if (existing.isValid()) {
            existing.setPoint(q);
            continue;
        }
        ovPinPoint pin(q, FreePosition);
        pin.setName(name);
        pin.setAppearance(a.appearance());
        pin.setCloudEnabled(a.isCloudEnabled());
        if (!a.expressionX().isEmpty())
            pin.setExpressionX(a.expressionX());
        if (!a.expressionY().isEmpty())
            pin.setExpressionY(a.expressionY());
        layer->addAnchor(pin);
    }
    // Latch anchors below the first level are skipped, whatever the caller chose for the top
    // level.
    for (const ovShape& n : b->shapes)
        if (n.isValid() && n.isComponent())
            decomposeAnchors(layer, before, baseLayerOf(n), n.transform() * t, true, depth + 1);
}

bool sameProgram(const QList<ovTTHCommand>& a, const QList<ovTTHCommand>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].point_names != b[i].point_names || a[i].parameters != b[i].parameters)
            return false;
    return true;
}

} // namespace

// Goes down through components and multicoloured composites until it reaches a shape that can be
// copied, then joins it to a shape of the same style or adds it as a new one. A component that
// doesn't resolve, or that refers back to this layer, adds nothing.
void ovLayer::addDecomposedShape(const ovShape& shape, const QTransform& t, const QList<ovShape>& list,
                                 QSet<QString>& used, QMap<QString, QString>& renames, int depth) const
{
    LayerImpl* l = d();
    if (!l || !shape.isValid() || depth > kMaxDepth)
        return;
    // This combined placement is meant for the parts of the shape. At the end of the descent only
    // t is passed on, since the clone still has its own transformation.
    const QTransform placed = shape.transform() * t;
    if (shape.isComponent()) {
        const ovLayer base = baseLayerOf(shape);
        if (base.isValid() && base.d() != l)
            for (const ovShape& s : base.shapes())
                if (s.isValid())
                    addDecomposedShape(s, placed, list, used, renames, depth + 1);
        return;
    }
    if (shape.isVaricolored()) {
        for (const ovShape& s : partsOf(shape))
            if (s.isValid())
                addDecomposedShape(s, placed, list, used, renames, depth + 1);
        return;
    }
    const ovShape match = findMatch(shape, list);
    // The clone protects the base glyph: renaming nodes, reversing and moving contours below would
    // otherwise change its own outline.
    const ovShape copy(shape.impl()->clone());
    if (!match.isValid()) {
        if (const QList<ovContour>* contours = copy.contours())
            for (const ovContour& c : *contours)
                processNodeNames(c, used, renames);
        const ovShape added = l->addShape(copy, true);
        added.setTransform(t, true);
        return;
    }
    appendToTarget(match, copy, t, used, renames);
}

// Looks from the last shape backwards for a plain contour shape that can take more contours of the
// same look. Composites and shared content are passed over, since adding contours there would
// reach further than this layer's shape. A shape already in the layer can be its own match, which
// callers have to check.
ovShape ovLayer::findMatch(const ovShape& shape, const QList<ovShape>&) const
{
    LayerImpl* l = d();
    if (!l || !shape.isValid() || shape.shapeType() != ShapeContours || shape.isComposite())
        return ovShape();
    const QPen pen = shape.pen();
    const QBrush brush = shape.brush();
    for (int i = l->shapes.size() - 1; i >= 0; --i) {
        const ovShape& x = l->shapes[i];
        if (!x.isValid() || x.shapeType() != ShapeContours || x.isComposite() || isShared(x))
            continue;
        const QPen xp = x.pen();
        // Pens are compared only when at least one of them shows, and the brushes below follow the
        // same rule.
        if ((penVisible(pen) || penVisible(xp)) && xp != pen)
            continue;
        const QBrush xb = x.brush();
        if ((brushVisible(brush) || brushVisible(xb)) && xb != brush)
            continue;
        return x;
    }
    return ovShape();
}

// Takes each listed shape apart: components and shared or multicoloured shapes are replaced by
// plain copies, and plain shapes are joined to one of the same style. Names and anchors present at
// the start are collected first, because the loop adds new ones and has to tell them apart.
bool ovLayer::decompose(const QList<ovShape>& shapes) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    // A decomposed layer is drawn by hand from now on.
    l->automatic = false;
    // The caller may pass the layer's own shape list, which the removals below change, so the loop
    // runs over a copy.
    const QList<ovShape> work = shapes;

    Names used;
    QList<ovShape> staying;
    // Only names that stay in the layer are reserved. Components and shared shapes from the list
    // are about to be replaced, so their names are free for the copies that take their place.
    for (const ovShape& s : l->shapes)
        if (s.isValid() && (!work.contains(s) || (!s.isComponent() && !isShared(s))))
            staying << s;
    collectNames(staying, used, 0);
    Names anchorNames;
    for (const ovObject& o : l->anchors)
        if (o.isLive())
            anchorNames.insert(o.name());

    QList<ovTTHCommand> commands;
    bool any = false;
    int componentCounter = 0;
    auto remove = [l](const ovShape& s) {
        for (const ovShape& p : partsOf(s))
            if (p.isValid())
                p.shapeData().removeOwner(p);
        // The builder is switched off only when no other shape uses the same content, since the
        // others still need it to draw.
        if (s.shapeData().referenceCount() < 2)
            s.deactivateBuilder();
        l->removeShape(s, true, false);
    };

    for (const ovShape& s : work) {
        if (!s.isValid())
            continue;
        if (s.isComponent()) {
            const ovLayer base = baseLayerOf(s);
            if (base.isValid() && base.d() != l) {
                RenameMap renames;
                for (const ovShape& b : base.shapes())
                    addDecomposedShape(b, s.transform(), work, used, renames);
                // Only the first component in the list may bring its latch anchors; for later ones
                // componentCounter is above zero and they are skipped. A component that doesn't
                // resolve stays in the layer but still counts.
                decomposeAnchors(l, anchorNames, base, s.transform(), componentCounter > 0, 0);
                // The command is taken by value, so the renaming stays out of the base glyph's
                // program. The names have to follow renames because two components may both have
                // had a node "n" and only one could keep it. The smaller of the two counts keeps
                // the index inside point_names.
                for (ovTTHCommand c : *base.tthProgram()) {
                    const int n = std::min(c.nodesCount(), int(c.point_names.size()));
                    for (int i = 0; i < n; ++i)
                        c.point_names[i] = renames.value(c.point_names[i]);
                    commands << c;
                }
                any = true;
                remove(s);
            }
            ++componentCounter;
            continue;
        }
        if (isShared(s) || s.isVaricolored()) {
            RenameMap renames;
            // The shape already lies in this layer, so there is no outer placement to add and the
            // identity is passed.
            addDecomposedShape(s, QTransform(), work, used, renames);
            any = true;
            remove(s);
            continue;
        }
        if (s.isComposite())
            continue;
        const ovShape match = findMatch(s, work);
        // Two plain shapes of one style fold into the later one: the first finds the second and is
        // removed, and the second then finds itself and stays.
        if (match.isValid() && match != s) {
            RenameMap renames;
            appendToTarget(match, ovShape(s.impl()->clone()), QTransform(), used, renames);
            remove(s);
        }
    }
    if (!any)
        return false;
    // The program is replaced by the commands gathered from the components, in the order they were
    // taken apart, and an equal program is left untouched.
    if (!sameProgram(l->tthProgram, commands))
        l->tthProgram = commands;
    l->inkBoxValid = false;
    l->changed();
    return true;
}

// --- lookups -------------------------------------------------------------------------------------

namespace {

// Looks through a whole level before going deeper, so the shallowest branch wins at each step. The
// path lists the enclosing composites from the outside in, without the shape itself, and is empty
// for a top-level shape. A branch that fails takes its entry off again.
bool findShapePath(const QList<ovShape>& shapes, objId id, QList<objId>& path, bool skipComponents, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const ovShape& s : shapes)
        if (s.isValid() && s.identity() == id)
            return true;
    for (const ovShape& s : shapes) {
        if (!s.isValid() || !s.isComposite() || (skipComponents && s.isComponent()))
            continue;
        path.append(s.identity());
        if (findShapePath(partsOf(s), id, path, skipComponents, depth + 1))
            return true;
        path.removeLast();
    }
    return false;
}

} // namespace

// Ids are added to whatever path already holds, and a failed search leaves it as it was, so
// callers should pass an empty list.
bool ovLayer::find_shape(unsigned long long id, QList<unsigned long long>& path, bool skipComponents) const
{
    LayerImpl* l = d();
    return l && findShapePath(l->shapes, id, path, skipComponents, 0);
}

// Gives the placement of the composites around a shape, without the shape's own transformation.
// The identity is returned both for a top-level shape and for one that isn't found, and only found
// tells the two apart.
QTransform ovLayer::shape2layer(const ovShape& shape, bool skipComponents, bool* found) const
{
    if (found)
        *found = false;
    LayerImpl* l = d();
    if (!l || !shape.isValid())
        return QTransform();
    if (shape.owner().impl() == l) {
        if (found)
            *found = true;
        return QTransform();
    }
    QList<objId> path;
    if (!findShapePath(l->shapes, shape.identity(), path, skipComponents, 0))
        return QTransform();
    if (found)
        *found = true;
    // Innermost placement first: a part is placed by its composite, that one by its own owner.
    QTransform t;
    // The path runs from the outside in, so it is read from its end. For an inner composite
    // shifted by 10 inside an outer one scaled by 2, x = 5 becomes 15 and then 30.
    for (int i = path.size() - 1; i >= 0; --i)
        t = t * ovShape(ovObject(path[i])).transform();
    return t;
}

// Shapes with the same name can be told apart by a number counted in list order: of two shapes
// "A", the name "A" and "A_1" both give the first and "A_2" the second. A shape without a name
// answers to the name of its content.
ovShape LayerImpl::findShape(const QString& name) const
{
    QHash<QString, int> counts;
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        QString n = s.name();
        if (n.isEmpty())
            n = s.shapeData().name();
        if (n == name)
            return s;
        const int k = ++counts[n];
        if (QStringLiteral("%1_%2").arg(n).arg(k) == name)
            return s;
    }
    return ovShape();
}

ovShape ovLayer::findShape(const QString& name) const
{
    LayerImpl* l = d();
    return l ? l->findShape(name) : ovShape();
}

void LayerImpl::removeShapes(const QList<ovShape>& list, bool recursive, bool releaseIncluded)
{
    // The list given may be the layer's own, which shrinks with each removal, so a copy is walked.
    const QList<ovShape> copy = list;
    for (const ovShape& s : copy)
        if (s.isValid())
            removeShape(s, recursive, releaseIncluded);
}

// Contours are compared by the object behind them and not by their geometry, so an identical copy
// doesn't count. Composites, components included, are searched down to the depth limit.
bool LayerImpl::hasContour(const ovContour& contour, const QList<ovShape>& list, int depth)
{
    if (!contour.isLive() || depth > kMaxDepth)
        return false;
    for (const ovShape& s : list) {
        if (!s.isValid())
            continue;
        if (const QList<ovContour>* contours = s.contours())
            for (const ovContour& c : *contours)
                if (c.impl() == contour.impl())
                    return true;
        if (s.isComposite() && hasContour(contour, partsOf(s), depth + 1))
            return true;
    }
    return false;
}
