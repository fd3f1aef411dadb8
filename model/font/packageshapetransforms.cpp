// Transformations of shared shape content moved into the content: the content is stored the way
// its simplest user draws it (or, where every user draws it under one linear part, under that
// part), and the other users are compensated so that every glyph draws what it drew before.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <QTransform>

#include <algorithm>

namespace {

// Gathers the application glyphs in the order of the font's glyph list. Entries without an
// application object are passed over rather than given one, and a missing package or font yields
// an empty list, so the callers' loops simply do nothing.
QList<ovGlyph> glyphsInListOrder(ts::Package* package) {
    QList<ovGlyph> out;
    if (!package || !package->font) return out;
    for (ts::Glyph* g : package->font->glyphs)
        if (g && ovGlyph::hasInstance(g))
            if (ovGlyph app = ovGlyph::instance(g->id); app.isValid()) out << app;
    return out;
}

// QTransform types are ordered none, translate, scale, rotate, shear, project, so one comparison
// covers every kind above plain scaling.
bool rotatesOrMore(const QTransform& t) {
    return t.type() > QTransform::TxScale;
}
bool scalesOrMore(const QTransform& t) {
    return t.type() > QTransform::TxTranslate;
}

// Drops the offset only. Two placements that differ just in position, such as scale 2 at (10, 0)
// and scale 2 at (50, 7), give equal results here.
QTransform linearPart(const QTransform& t) {
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
}

} // namespace

// Orders shapes from the simplest placement to the most complex: identity, pure translation,
// scaling, then rotation and beyond. Equal kinds are ordered by the length of their offset and at
// last by identity, so two different shapes never tie and the front of the sorted list doesn't
// depend on the order of collection.
bool PackageImpl::compareShapeTransforms(unsigned long long a, unsigned long long b) {
    const QTransform ta = ovShape(ovObject(a)).transform();
    const QTransform tb = ovShape(ovObject(b)).transform();
    const bool ia = ta.isIdentity(), ib = tb.isIdentity();
    if (ia || ib) return ia && ib ? a < b : ia;
    if (rotatesOrMore(ta) != rotatesOrMore(tb)) return !rotatesOrMore(ta);
    if (scalesOrMore(ta) != scalesOrMore(tb)) return !scalesOrMore(ta);
    // Squared lengths are enough for ordering: an offset of (3, 4) gives 25 and goes before (0,
    // 6), which gives 36.
    const double la = ta.dx() * ta.dx() + ta.dy() * ta.dy();
    const double lb = tb.dx() * tb.dx() + tb.dy() * tb.dy();
    if (la != lb) return la < lb;
    return a < b;
}

void PackageImpl::_append_changes(const QMultiMap<unsigned long long, unsigned long long>& owners,
                                  const ovShape& shape, QSet<unsigned long long>& changed) {
    // find() gives the first entry of the key and equal keys lie next to each other, so the walk
    // ends at the first different key. A shape placed in several glyphs marks each of them.
    for (auto it = owners.find(shape.identity()); it != owners.end() && it.key() == shape.identity(); ++it)
        changed.insert(it.value());
}

// Records shapes under the identity of the content they draw, going down through included shapes
// first. Only contour shapes are recorded, but the parts of any other valid shape are still
// visited.
void PackageImpl::compress_shape(const ovShape& shape,
                                 QMultiMap<unsigned long long, unsigned long long>& users) {
    if (!shape.isValid()) return;
    for (const ovShape& part : shape.includesList())
        compress_shape(part, users);
    if (shape.shapeType() == ShapeContours) users.insert(shape.shapeData().identity(), shape.identity());
}

// Works in two passes: first the shapes of every active layer are grouped by content, then each
// group is rewritten around its simplest user. The glyphs owning rewritten shapes are added to the
// objects the caller already had in the set, and the result is true whenever that set ends up
// non-empty.
bool ovPackage::optimizeShapeTransformations(QSet<ovObject>& changes) const {
    PackageImpl* p = packageImplOf(*this);
    if (!p) return false;
    QSet<unsigned long long> changed;
    for (const ovObject& o : changes)
        changed.insert(o.identity());
    QMultiMap<unsigned long long, unsigned long long> users, owners;
    for (const ovGlyph& g : glyphsInListOrder(p->package)) {
        g.ensureComplete(true);
        const ovLayer layer = g.activeLayer();
        for (const ovShape& s : layer.shapes()) {
            if (!s.isValid() || s.isComponent()) continue;
            users.insert(s.shapeData().identity(), s.identity());
            owners.insert(s.identity(), g.identity());
        }
    }
    for (unsigned long long data : users.uniqueKeys()) {
        QList<unsigned long long> list = users.values(data);
        std::stable_sort(list.begin(), list.end(), PackageImpl::compareShapeTransforms);
        const ovShape reference{ovObject(list.front())};
        // The placement has to be read before applyTransform below moves it into the content,
        // since the compensation is derived from it.
        const QTransform t = reference.transform();
        QTransform compensation;
        if (!t.isIdentity()) {
            // A singular placement cannot be undone for the other users: the content would be
            // flattened for all of them.
            bool invertible = false;
            // Example: the reference is moved by (10, 0) and another user scales by 2, drawing
            // content point (5, 0) at 10. The content point becomes 15, and that user first takes
            // 10 off and then doubles, which gives 10 again.
            compensation = t.inverted(&invertible);
            if (!invertible) continue;
            reference.applyTransform(QTransform(), true);
            PackageImpl::_append_changes(owners, reference, changed);
        }
        for (int i = 1; i < list.size(); ++i) {
            const ovShape user{ovObject(list[i])};
            // The compensation acts on the content before the user's own placement: the
            // other order would be right only where the two commute.
            user.setTransform(compensation * user.transform(), false);
            PackageImpl::_append_changes(owners, user, changed);
        }
    }
    for (unsigned long long id : changed)
        if (ovObject o(id); !o.isNull()) changes.insert(o);
    return !changes.isEmpty();
}

// Unlike the optimization above, this covers all layers and included shapes, and moves only a
// linear part shared by every user. Offsets stay with the users, so no inverse is needed, and the
// set receives the contents and shapes themselves instead of their glyphs.
bool ovPackage::compressShapeTransformations(QSet<ovObject>& changes) const {
    PackageImpl* p = packageImplOf(*this);
    if (!p) return false;
    QMultiMap<unsigned long long, unsigned long long> users;
    for (const ovGlyph& g : glyphsInListOrder(p->package))
        if (QList<ovLayer>* layers = g.layers(true))
            for (const ovLayer& l : *layers)
                if (l.isValid())
                    for (const ovShape& s : l.shapes())
                        PackageImpl::compress_shape(s, users);
    for (unsigned long long data : users.uniqueKeys()) {
        const QList<unsigned long long> list = users.values(data);
        const QTransform linear = linearPart(ovShape(ovObject(list.front())).transform());
        bool same = true;
        for (int i = 1; i < list.size() && same; ++i)
            same = qFuzzyCompare(linearPart(ovShape(ovObject(list[i])).transform()), linear);
        // One differing user rules the content out, because the others' linear part would then
        // distort it. A linear part that is already identity leaves nothing to move.
        if (!same || qFuzzyCompare(linear, QTransform())) continue;
        const ovShapeData content{ovObject(data)};
        content.applyTransform(linear, true);
        changes.insert(content);
        for (unsigned long long id : list) {
            const ovShape user{ovObject(id)};
            const QTransform t = user.transform();
            // The content now carries the linear part, so the user keeps just its offset. With
            // scale 2 and offset 10, point 5 was drawn at 20; it is now stored as 10 and moved by
            // 10.
            user.setTransform(QTransform::fromTranslate(t.dx(), t.dy()), false);
            changes.insert(user);
        }
    }
    return !changes.isEmpty();
}
