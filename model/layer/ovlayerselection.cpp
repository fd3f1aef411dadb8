// The layer-wide view of the selection, and the two compound commands that rebuild shapes from
// it: merging the selected contours (or shapes) into one new shape, and splitting selected
// contours out into shapes of their own.
#include "model/layer/ovlayer.h"

#include "model/contour/ovcontour.h"
#include "model/shapes/ovshapedata.h"

#include <QHash>

#include <cmath>

namespace {

// Limit for the recursive walks through nested composites below; past it they give up and report
// nothing found.
constexpr int kMaxDepth = 64;

// Contour and image shapes are touched together: both are drawing the user selects as a whole.
int selectionMask(int type) { return (type & (ShapeContours | ShapeImage)) ? (ShapeContours | ShapeImage) : type; }

// The shape whose parts hold target directly, searched at any depth.
bool findHolder(const QList<ovShape>& list, const ovShape& target, ovShape& holder, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const ovShape& s : list) {
        if (!s.isValid() || !s.isComposite())
            continue;
        const QList<ovShape> parts = s.includesList();
        // Parts are compared by implementation pointer, so a different shape with equal content
        // does not match. All direct parts are checked before going deeper into them, which makes
        // holder the immediate parent.
        for (const ovShape& p : parts)
            if (p.impl() == target.impl()) {
                holder = s;
                return true;
            }
        if (findHolder(parts, target, holder, depth + 1))
            return true;
    }
    return false;
}

// Mirrored placements turn a contour's direction round: their area counts with the other sign.
double signedArea(const ovShape& s)
{
    // A flip on one axis has diagonal values -1 and 1, product -1, so the area changes sign. A
    // half turn has -1 and -1, product 1, and keeps it.
    const QTransform t = s.transform();
    const double a = s.area();
    return t.m11() * t.m22() < 0 ? -a : a;
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }

// Opposite signs of the two areas (each to 0.01) mean the contour runs against the layer's
// outer direction and is turned round when it joins the others.
bool needReverse(double total, double area)
{
    // With a total of 500, an area of -20 asks for a turn, but -0.004 rounds to zero and does not:
    // an area that small has no usable direction.
    const double a = round2(total), b = round2(area);
    return (a > 0 && b < 0) || (a < 0 && b > 0);
}

// The selected runs of a contour, as open copies mapped through t: every segment whose two
// on-curve ends are selected, with the handles between them. A wholly selected contour is
// copied whole, closed as it was.
QList<ovContour> selectedParts(const ovContour& c, const QTransform& t)
{
    QList<ovContour> out;
    const QVector<ovNode>& nodes = c.nodes();
    const int n = nodes.size();
    if (n == 0)
        return out;
    if (c.hasSelected(AllContourSelected)) {
        ovContour copy = c.clone();
        copy.applyTransform(t, false);
        out << copy;
        return out;
    }
    QVector<int> on;
    for (int i = 0; i < n; ++i)
        if (nodes[i].isOn())
            on << i;
    // A segment needs two on-curve ends, so a contour with fewer has no part to give.
    if (on.size() < 2)
        return out;
    const bool closed = c.isClosed();
    // A closed run may wrap round: start the walk after an unselected on-curve node.
    int startK = 0;
    if (closed) {
        // Take four on-curve nodes with only node 2 unselected. The walk then starts at 3 and
        // yields one run 3, 0, 1; starting at 0 would cut it into 0, 1 and 3, 0. The value -1
        // means no unselected node was found.
        startK = -1;
        for (int k = 0; k < on.size(); ++k)
            if (!nodes[on[k]].isSelected()) {
                startK = (k + 1) % on.size();
                break;
            }
        if (startK < 0)
            return out;
    }
    // A closed contour has as many segments as on-curve nodes, an open one has one fewer, so the
    // index never wraps on an open contour.
    const int segments = closed ? on.size() : on.size() - 1;
    QVector<ovNode> run;
    // Ends the current run: it becomes an open contour in mapped coordinates, and run is emptied
    // for the next one.
    auto flush = [&]() {
        if (run.size() >= 2) {
            ovContour part(run, false);
            part.applyTransform(t, false);
            out << part;
        }
        run.clear();
    };
    for (int s = 0; s < segments; ++s) {
        const int a = on[(startK + s) % on.size()];
        const int b = on[(startK + s + 1) % on.size()];
        if (!nodes[a].isSelected() || !nodes[b].isSelected()) {
            flush();
            continue;
        }
        // Only the first segment of a run adds its start node. Later segments add their handles
        // and end, so the node two segments share appears once. The new nodes carry point and type
        // alone.
        if (run.isEmpty())
            run << ovNode(nodes[a].point(), nodes[a].nodeType());
        // Stepping modulo n picks up the handles even when the segment crosses the end of the node
        // array.
        for (int i = (a + 1) % n; i != b; i = (i + 1) % n)
            run << ovNode(nodes[i].point(), nodes[i].nodeType());
        run << ovNode(nodes[b].point(), nodes[b].nodeType());
    }
    // A run that reaches the last segment has met no unselected end to close it, so it is flushed
    // here.
    flush();
    return out;
}

bool contourHasSmartAngle(const ovContour& c)
{
    for (const ovNode& n : c.nodes())
        if (n.isSmartAngle())
            return true;
    return false;
}

void dropEmptyShapes(LayerImpl* l)
{
    // The loop runs over a copy because removeShape works on the layer's own list.
    const QList<ovShape> snapshot = l->shapes;
    for (const ovShape& s : snapshot)
        if (s.isValid() && s.isEmpty(false)) {
            l->removeShape(s, false, true);
        }
}

} // namespace

// --- selection -----------------------------------------------------------------------------------

bool ovLayer::getSelected(QList<ovContour>& contours, int mode) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    bool any = false;
    // There is no early exit: each shape appends its own contours to the caller's list, which is
    // not cleared first.
    for (const ovShape& s : l->shapes)
        if (s.isValid() && s.getSelected(contours, mode))
            any = true;
    return any;
}

int ovLayer::countSelectedNodes() const
{
    LayerImpl* l = d();
    if (!l)
        return 0;
    int n = 0;
    for (const ovShape& s : l->shapes) {
        if (!s.isValid())
            continue;
        // Handles count as well as on-curve nodes.
        for (const ovContour& c : *s.contours())
            for (const ovNode& node : c.nodes())
                if (node.isSelected())
                    ++n;
    }
    return n;
}

bool ovLayer::haveSelected(int mode) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    if (mode == AnyNodeSelected) {
        for (const ovShape& s : l->shapes)
            if (s.isValid() && s.hasSelected(AnyNodeSelected))
                return true;
        return false;
    }
    // Only two modes are answered here; another mode gives false. In the whole-contour mode a
    // single valid shape that is not fully selected decides the answer, and a layer without valid
    // shapes counts as fully selected.
    if (mode != AllContourSelected)
        return false;
    for (const ovShape& s : l->shapes)
        if (s.isValid() && !s.hasSelected(AllContourSelected))
            return false;
    return true;
}

bool ovLayer::isAllSelected() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    // Invalid shapes are passed over, so a layer holding no valid shape reports true.
    for (const ovShape& s : l->shapes)
        if (s.isValid() && !s.isAllSelectedData())
            return false;
    return true;
}

void ovLayer::selectAll() const { setAllSelected(true); }

void ovLayer::setAllSelected(bool selected) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    bool touched = false;
    for (const ovShape& s : l->shapes) {
        if (!s.isValid() || s.isContentLocked())
            continue;
        // When clearing, shapes that hold no selection are skipped, so changed() is not raised for
        // a layer where nothing was selected. Contour shapes are judged by their nodes, other
        // kinds by the shape's own flag.
        if (!selected) {
            const bool holds = (s.shapeType() & ShapeContours) ? s.hasSelected(AnyNodeSelected) : s.isSelected();
            if (!holds)
                continue;
        }
        s.setSelectedAllData(selected);
        touched = true;
    }
    if (touched)
        changed();
}

void ovLayer::setAllShapesSelected(bool selected) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // Nothing stays selected on a layer the program rebuilds.
    if (isAutoLayer())
        selected = false;
    // Without an active shape, contour and image shapes are the ones affected. An active shape
    // narrows or moves the mask to its own kind.
    int mask = ShapeContours | ShapeImage;
    ovShape active;
    if (getActiveShape(active, true))
        mask = selectionMask(active.shapeType());
    ovShape holder;
    // When the active shape sits inside a composite, the command covers the parts of that
    // composite only and leaves the top-level shapes alone. A locked holder keeps its parts as
    // they are.
    if (active.isValid() && findHolder(l->shapes, active, holder, 0)) {
        if (!holder.isContentLocked())
            for (const ovShape& p : holder.includesList())
                if (p.isValid() && (p.shapeType() & mask))
                    p.setSelected(selected);
    } else {
        for (const ovShape& s : l->shapes)
            if (s.isValid() && (s.shapeType() & mask))
                s.setSelected(selected);
    }
    changed();
}

void ovLayer::unselectAllNodes() const
{
    // Unlike setAllSelected, this does not call changed() on the layer; unselectAllShapes does not
    // either.
    if (LayerImpl* l = d())
        for (const ovShape& s : l->shapes)
            if (s.isValid())
                s.unselectAllNodes();
}

void ovLayer::unselectAllShapes() const
{
    if (LayerImpl* l = d())
        for (const ovShape& s : l->shapes)
            if (s.isValid())
                s.setSelected(false);
}

// --- compound commands ---------------------------------------------------------------------------

void LayerImpl::_prepare_contours(QList<ovContour>& contours, const QList<ovShape>& list, double factor,
                                  const QTransform& t, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : list) {
        if (!s.isValid())
            continue;
        // The shape's own transform applies first, then the parent's. With a move by 10 inside a
        // scale of 2, a point at 0 lands at 10 and then at 20.
        const QTransform m = s.transform() * t;
        const ovShapeBuilder b = s.shapeBuilder();
        // These composites are taken through their parts, with the accumulated transform handed
        // down. Other shapes give their own contours.
        if (s.isVaricolored() || (s.isComposite() && b.isLive() && b.type() == 79)) {
            _prepare_contours(contours, s.includesList(), factor, m, depth + 1);
            continue;
        }
        double area = s.area();
        if (m.m11() * m.m22() < 0)
            area = -area;
        // Only the sign of factor matters. A factor of 500 and an area of -30 give a negative
        // product, so the contours are reversed; a factor of 0 reverses nothing. Open contours
        // keep their direction either way.
        const bool reverse = area * factor < 0;
        if (const QList<ovContour>* own = s.contours())
            for (const ovContour& c : *own) {
                ovContour copy = c.clone();
                copy.applyTransform(m, false);
                if (reverse && copy.isClosed())
                    copy.reverse();
                contours << copy;
            }
    }
}

bool LayerImpl::_compound_in_composite(const ovShape& composite, const QTransform& t, int depth)
{
    // A component's parts are its base glyph's: they are not merged here.
    if (depth > kMaxDepth || !composite.isValid() || composite.isContentLocked())
        return false;
    ovShape compound;
    for (const ovShape& part : composite.includesList()) {
        if (!part.isValid() || !(part.isSelected() || part.isActive()))
            continue;
        // The first selected or active part supplies the style. The transform is set to identity
        // because the contours are mapped before they are added, and a second placement would move
        // them twice.
        if (!compound.isValid()) {
            compound = ovShape::createInstance();
            compound.assignStyle(part);
            compound.setTransform(QTransform(), false);
        }
        composite.eject(part);
        const QTransform m = part.transform() * t;
        QList<ovContour> mapped;
        if (const QList<ovContour>* own = part.contours())
            for (const ovContour& c : *own) {
                ovContour copy = c.clone();
                copy.applyTransform(m, false);
                mapped << copy;
            }
        compound.addContours(mapped, false);
    }
    if (compound.isValid()) {
        composite.include(compound, 1200);
        return true;
    }
    // The compound of a nested composite joins that composite's own content, so its parts are
    // mapped into it alone: the nested composite's placement stays its own.
    for (const ovShape& nested : composite.includesList())
        if (nested.isValid() && nested.isComposite() && _compound_in_composite(nested, t, depth + 1))
            return true;
    return false;
}

bool ovLayer::compoundMakeSelected(bool set_active, bool process_all) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    QList<ovContour> collected;
    ovShape styleSource, activeShape;
    // Areas and their total are taken before contours are removed. Otherwise the reference
    // direction could shift halfway through the walk as shapes lose content.
    QHash<objId, double> areas;
    double total = 0;
    for (const ovShape& s : l->shapes)
        if (s.isValid()) {
            const double a = signedArea(s);
            areas.insert(s.identity(), a);
            total += a;
        }

    // With process_all this pass by selected nodes is skipped, and the later pass takes whole
    // shapes whatever their selection.
    if (!process_all) {
        int count = 0;
        for (const ovShape& s : l->shapes) {
            if (!s.isValid() || s.shapeType() != ShapeContours)
                continue;
            if (!activeShape.isValid() && s.isActive())
                activeShape = s;
            if (s.isSelected() || s.isActive())
                ++count;
        }
        // Selected nodes count too: the walk below takes contours by their nodes.
        if (count > 0 || haveSelected(AnyNodeSelected)) {
            // Shapes may be removed from the layer during the walk, so it runs over a copy.
            const QList<ovShape> snapshot = l->shapes;
            for (const ovShape& g : snapshot) {
                if (!g.isValid() || g.shapeType() != ShapeContours)
                    continue;
                ovShape q = g;
                if (g.isComposite() && g.isSmartAngle()) {
                    const QList<ovShape> inner = g.includesList();
                    if (inner.isEmpty())
                        continue;
                    q = inner.front();
                }
                QList<ovContour> selected;
                if (!q.isValid() || !q.getSelected(selected, AnyNodeSelected))
                    continue;
                if (!styleSource.isValid())
                    styleSource = q;
                double area = areas.value(g.identity(), 0.0);
                // A zero here means the outer shape gave no direction, so the area of the shape
                // that really supplies the contours is used and remembered.
                if (area == 0) {
                    area = signedArea(q);
                    areas.insert(g.identity(), area);
                }
                const bool reverse = needReverse(total, area);
                // Shape data with several owners is shared, and taking a contour out would change
                // the other places too. In that case the contour is copied and only its selection
                // is cleared.
                const bool usedOnce = q.shapeData().owners().size() <= 1;
                for (const ovContour& c : selected) {
                    QList<ovContour> parts = selectedParts(c, q.transform());
                    if (reverse)
                        for (const ovContour& p : parts)
                            p.reverse();
                    collected << parts;
                    // A wholly selected contour moves to the new shape. A partly selected one
                    // stays in place, and only copies of its selected runs are merged.
                    if (c.hasSelected(AllContourSelected) && usedOnce)
                        q.removeContour(c);
                    else
                        c.unselectAll();
                }
                // An emptied shape goes at once only if it held the contours itself. When they
                // came from an inner part, the outer composite is not removed here.
                if (!q.hasContours() && q.impl() == g.impl())
                    l->removeShape(g, false, false);
            }
        }
    }

    // Reached when no contour was gathered by nodes, or when process_all asked for everything:
    // whole shapes are merged now.
    if (collected.isEmpty()) {
        const QList<ovShape> snapshot = l->shapes;
        for (const ovShape& s : snapshot) {
            if (!s.isValid() || !(s.shapeType() & ShapeContours))
                continue;
            // A merge inside a composite finishes the command: the compound lives in that
            // composite and no shape is added to the layer.
            if (s.isComposite() && l->_compound_in_composite(s, QTransform()))
                return true;
            if (s.isSelected() || s.isActive() || process_all) {
                if (!styleSource.isValid())
                    styleSource = s;
                // The layer's total area serves as the factor, so contours running against it are
                // turned round before they are merged.
                LayerImpl::_prepare_contours(collected, {s}, total, QTransform());
                l->removeShape(s, false, false);
            }
        }
    }

    // The active shape is the last resort for the style, used when neither pass picked a source.
    if (!styleSource.isValid())
        styleSource = activeShape;
    if (!styleSource.isValid())
        return false;

    ovShape made = ovShape::createInstance();
    made.assignStyle(styleSource);
    // The collected contours are already in layer coordinates, so the new shape must have no
    // placement of its own.
    made.setTransform(QTransform(), false);
    made.addContours(collected, false);
    bool anySmart = false;
    for (const ovContour& c : collected) {
        c.changed();
        if (contourHasSmartAngle(c)) {
            anySmart = true;
            break;
        }
    }
    // Leaving here keeps an empty shape from being added to the layer.
    if (!made.hasContours())
        return false;
    ovShape added = made;
    // No smart-angle builder exists here yet: a contour with smart corners joins as it is.
    (void)anySmart;
    added = addShape(made, true);
    if (set_active) {
        // The previous active shape is released in either case, but on an auto layer the new one
        // is not made active.
        deactivateAllShapes();
        if (!isAutoLayer())
            setActiveShape(added);
    }
    dropEmptyShapes(l);
    changed();
    return true;
}

// The result list starts as a copy of the input and loses shapes that should no longer count.
// firstNew is filled only when reportFirst is set, and the return value tells whether at least one
// new shape was made.
bool LayerImpl::compoundMakeSelectedToShapes(bool reportFirst, const QList<ovShape>& list, QList<ovShape>& result,
                                             ovShape& firstNew)
{
    result = list;
    // If no contour shape in the list has a selected node, all contours are split out. One
    // selected node in one shape is enough to limit the whole command to selected contours.
    bool allMode = true;
    for (const ovShape& s : list) {
        QList<ovContour> selected;
        if (s.isValid() && s.shapeType() == ShapeContours && s.getSelected(selected, AnyNodeSelected)) {
            allMode = false;
            break;
        }
    }
    ovShape styleSource;
    bool any = false;
    for (const ovShape& s : list) {
        // Generated content (components and other locked builders) is rebuilt from elsewhere:
        // contours taken out of it would come back.
        if (!s.isValid() || s.shapeType() != ShapeContours || s.isContentLocked())
            continue;
        QList<ovContour> take;
        if (allMode) {
            if (const QList<ovContour>* own = s.contours())
                take = *own;
        } else {
            s.getSelected(take, AnyNodeSelected);
        }
        if (take.isEmpty())
            continue;
        // The first shape to give contours sets the style for every new shape, including those
        // split from later shapes.
        if (!styleSource.isValid())
            styleSource = s;
        const ovObject owner = s.owner();
        // New shapes go beside their source: into this layer if there is no live owner, into the
        // owner's layer for type 61, and otherwise into the owning shape data through destData.
        LayerImpl* destLayer = !owner.isLive() ? this : owner.type() == 61 ? ovLayer(owner).d() : nullptr;
        const ovShapeData destData = destLayer ? ovShapeData(ovObject()) : ovShapeData(owner);
        if (allMode)
            s.shapeData().setName(QString());
        const ovShapeBuilder builder = s.shapeBuilder();
        if (s.isComposite() && builder.isLive() && builder.type() == 79) {
            // Smart-corner composites are broken up by the smart-corner builder's owner; this
            // model has no such builder, so such a shape only leaves the result.
            result.removeOne(s);
            continue;
        }
        QList<ovContour> taken;
        const QTransform t = s.transform();
        for (const ovContour& c : take) {
            // The last contour stays: a shape is never emptied into a copy of itself.
            if (s.contoursCount() <= 1)
                break;
            ovContour copy = c.clone();
            copy.applyTransform(t, false);
            s.removeContour(c);
            taken << copy;
        }
        if (s.contoursCount() == 0)
            result.removeOne(s);
        for (const ovContour& c : taken) {
            // Each contour gets a shape of its own. Its points were mapped when it was copied, so
            // the shape is given an identity transform.
            ovShape n = ovShape::createInstance();
            if (destLayer)
                n = destLayer->addShape(n, true);
            else
                destData.include(n, 1500);
            if (!n.isValid())
                continue;
            n.assignStyle(styleSource);
            n.setTransform(QTransform(), false);
            n.addContour(c, false);
            c.changed();
            if (reportFirst && !firstNew.isValid())
                firstNew = n;
            any = true;
        }
    }
    return any;
}

bool ovLayer::compoundMakeSelectedToShapes(bool set_active) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    checkOwners();
    QList<ovShape> candidates;
    ovShape active;
    // An active shape limits the command to itself; without one the whole layer is offered.
    if (getActiveShape(active, QTransform(), true))
        candidates << active;
    else
        candidates = l->shapes;
    QList<ovShape> made;
    ovShape toActivate;
    const bool r = l->compoundMakeSelectedToShapes(set_active, candidates, made, toActivate);
    if (r) {
        // Cleaning up and notifying happen only when something was split off, so a call without
        // effect does not raise changed().
        for (const ovShape& c : candidates)
            if (c.isValid() && c.isEmpty(false)) {
                l->removeShape(c, true, false);
            }
        // This is valid only if set_active was passed, since that flag asks for the first new
        // shape to be reported.
        if (toActivate.isValid()) {
            deactivateAllShapes();
            if (!isAutoLayer())
                setActiveShape(toActivate);
        }
        changed();
    }
    return r;
}

bool ovLayer::compoundReleaseSelected() const { return false; }
