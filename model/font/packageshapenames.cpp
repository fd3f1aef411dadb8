// Shape content as a font-wide pool: the named contents and their unique names, the glyph that
// holds a shared content alone, replacing a shape by a reference to equal content elsewhere, the
// owner sets of every content, and the names the font gives new content and itself.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Included shapes are walked at most this deep: a damaged file may hold a cycle of groups.
constexpr int kMaxDepth = 64;

// A handle can be valid while its shape is already released, so both are tested, validity first
// because impl() is used after it.
bool isLiveShape(const ovShape& s) { return s.isValid() && !s.impl()->isReleased(); }

// Lists glyphs in font order, but only those that already have an application object. Glyphs that
// exist as core data alone are not created here, so the name pool, the root search and the owner
// update do not see them.
QList<ovGlyph> glyphsInOrder(PackageImpl* p)
{
    QList<ovGlyph> out;
    if (!p || !p->package || !p->package->font)
        return out;
    for (ts::Glyph* g : p->package->font->glyphs)
        if (g && ovGlyph::hasInstance(g))
            if (ovGlyph app = ovGlyph::instance(g->id); app.isValid())
                out << app;
    return out;
}

bool nameMatches(const QString& name, const QString& filter)
{
    if (filter.isEmpty())
        return true;
    // A filter such as ".alt" may stand anywhere in the name, while any other must be its start:
    // "stem" accepts "stem.1" but not "oldstem".
    if (filter.startsWith(QLatin1Char('.')))
        return name.contains(filter, Qt::CaseSensitive);
    return name.startsWith(filter, Qt::CaseSensitive);
}

// Declared ahead because the two handlers call each other: shapes lead to their content, and
// content leads to the shapes it includes. The depth grows by one at each content.
int shapesHandler(QSet<unsigned long long>& ids, const QString& filter, const QList<ovShape>& shapes, int depth);

int shapeDataHandler(QSet<unsigned long long>& ids, const QString& filter, const ovShapeData& data, int depth)
{
    if (!data.isLive() || depth > kMaxDepth)
        return 0;
    int count = 0;
    const QString& name = data.name();
    if (!name.isEmpty() && nameMatches(name, filter)) {
        ids.insert(data.identity());
        // The count is of uses and the set is of contents: a named content drawn by three shapes
        // adds 3 here but one entry to ids.
        ++count;
    }
    // Included shapes are walked even when this content has no name or fails the filter, since a
    // match may lie deeper.
    return count + shapesHandler(ids, filter, data.includesList(), depth + 1);
}

int shapesHandler(QSet<unsigned long long>& ids, const QString& filter, const QList<ovShape>& shapes, int depth)
{
    int count = 0;
    for (const ovShape& s : shapes) {
        // Skipping a shape also skips everything it includes.
        if (!isLiveShape(s) || s.shapeType() == ShapeSticker || s.hasProperty("interpolated"))
            continue;
        count += shapeDataHandler(ids, filter, s.shapeData(), depth);
    }
    return count;
}

// Clears the owners of a whole tree of contents. It has to be finished for all layers before
// appendOwners starts, as contents can be shared between them.
void resetOwners(const QList<ovShape>& shapes, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : shapes) {
        if (!isLiveShape(s))
            continue;
        const ovShapeData data = s.shapeData();
        if (data.isLive()) {
            data.resetOwners();
            resetOwners(data.includesList(), depth + 1);
        }
    }
}

void appendOwners(const QList<ovShape>& shapes, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : shapes) {
        if (!isLiveShape(s))
            continue;
        s.setOwnerShapeData();
        const ovShapeData data = s.shapeData();
        if (data.isLive())
            appendOwners(data.includesList(), depth + 1);
    }
}

// The glyph's active layer holds exactly one shape, and it draws the content.
bool holdsAlone(const ovGlyph& g, const ovShapeData& data, ovShape* shape = nullptr)
{
    const ovLayer l = g.isValid() ? g.activeLayer() : ovLayer();
    if (!l.isValid())
        return false;
    const QList<ovShape> shapes = l.shapes();
    if (shapes.size() != 1 || !isLiveShape(shapes.front()) || shapes.front().shapeData() != data)
        return false;
    // Written only on success, so the caller's shape keeps its value when the test fails.
    if (shape)
        *shape = shapes.front();
    return true;
}

} // namespace

int PackageImpl::getShapesHandler(QSet<unsigned long long>& ids, const QString& filter, const QList<ovShape>& shapes)
{
    return shapesHandler(ids, filter, shapes, 0);
}

int PackageImpl::getShapeDataHandler(QSet<unsigned long long>& ids, const QString& filter, const ovShapeData& data)
{
    return shapeDataHandler(ids, filter, data, 0);
}

int ovPackage::getShapes(QSet<unsigned long long>& ids, const QString& filter, const QString& layerName) const
{
    int count = 0;
    for (ovGlyph& g : glyphsInOrder(packageImplOf(*this))) {
        // The overload for one glyph returns 0 while data is pending, so glyphs are completed
        // first; otherwise their names would be missing from the pool.
        g.ensureComplete(true);
        count += getShapes(ids, filter, layerName, g);
    }
    return count;
}

int ovPackage::getShapes(QSet<unsigned long long>& ids, const QString& filter, const QString& layerName,
                         const ovGlyph& glyph) const
{
    if (!packageImplOf(*this) || !glyph.isValid() || glyph.needCompleteData())
        return 0;
    const ovLayer l = layerName.isEmpty() ? glyph.activeLayer() : glyph.findLayer(layerName);
    if (!l.isValid() || l.isAutoLayer() || l.isInstance())
        return 0;
    return PackageImpl::getShapesHandler(ids, filter, l.shapes());
}

// Collects ids first and resolves them to names afterwards, so a shared content is looked at once.
// The excluded id lets a content keep its present name when a unique one is sought for it.
void ovPackage::buildShapeDataNames(QSet<QString>& names, unsigned long long exclude, const QString& layerName) const
{
    QSet<unsigned long long> ids;
    getShapes(ids, QString(), layerName);
    names.clear();
    for (unsigned long long id : ids) {
        if (id == exclude)
            continue;
        const ovShapeData data{ovObject(id)};
        if (data.isLive() && data.shapeData() && !data.name().isEmpty())
            names.insert(data.name());
    }
}

// Covers only the given glyph, so names checked against this set are unique within that glyph's
// layer, not in the font. A glyph with pending data is not completed here and gives an empty set.
void ovPackage::buildShapeDataNames(QSet<QString>& names, unsigned long long exclude, const QString& layerName,
                                    const ovGlyph& glyph) const
{
    QSet<unsigned long long> ids;
    getShapes(ids, QString(), layerName, glyph);
    names.clear();
    for (unsigned long long id : ids) {
        if (id == exclude)
            continue;
        const ovShapeData data{ovObject(id)};
        if (data.isLive() && data.shapeData() && !data.name().isEmpty())
            names.insert(data.name());
    }
}

// With "stem" and "stem.1" taken, both of them give "stem.2": the numeric suffix is dropped before
// counting, which avoids names like "stem.1.1". An empty name stands for no name and is returned
// unchanged.
QString _check_shape_data_name(const QSet<QString>& taken, const QString& name)
{
    if (name.isEmpty() || !taken.contains(name))
        return name;
    QString base = name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        bool digits = true;
        for (int i = dot + 1; i < name.size() && digits; ++i)
            digits = name.at(i) >= QLatin1Char('0') && name.at(i) <= QLatin1Char('9');
        if (digits)
            base = name.left(dot);
    }
    for (unsigned long long n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('.') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString ovPackage::makeShapeDataName(const QString& name, unsigned long long id, const QString& layerName) const
{
    if (name.isEmpty())
        return name;
    QSet<QString> taken;
    buildShapeDataNames(taken, id, layerName);
    return _check_shape_data_name(taken, name);
}

QString ovPackage::makeShapeDataName(const QString& name, unsigned long long id, const QString& layerName,
                                     const ovGlyph& glyph) const
{
    if (name.isEmpty())
        return name;
    QSet<QString> taken;
    buildShapeDataNames(taken, id, layerName, glyph);
    return _check_shape_data_name(taken, name);
}

// When both glyphs have codes, the smallest of each decides, so a glyph with U+0041 and U+0391
// comes before one with U+0042. Equal or absent codes leave it to the shorter name, then to the
// alphabet, then to the id.
bool ovPackage::compareRootGlyphs(unsigned long long a, unsigned long long b)
{
    const ovGlyph ga{ovObject(a)};
    const ovGlyph gb{ovObject(b)};
    if (!ga.isValid())
        return false;
    if (!gb.isValid())
        return true;
    QVector<unsigned int> ua, ub;
    ga.unicodes(ua, true, false);
    gb.unicodes(ub, true, false);
    if (!ua.isEmpty() && !ub.isEmpty()) {
        const unsigned int ma = *std::min_element(ua.cbegin(), ua.cend());
        const unsigned int mb = *std::min_element(ub.cbegin(), ub.cend());
        if (ma != mb)
            return ma < mb;
    }
    const QString na = ga.name();
    const QString nb = gb.name();
    if (na.size() != nb.size())
        return na.size() < nb.size();
    if (na == nb)
        return a < b;
    return na < nb;
}

// Works in two steps. Glyphs whose active layer holds nothing but this content are preferred, and
// compareRootGlyphs picks among them; only if there are none does the first glyph in font order
// that uses the content serve.
ovGlyph ovPackage::findShapeRoot(const ovShapeData& data) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!data.isLive() || !data.shapeData() || !p || !p->package || !p->package->font)
        return ovGlyph();
    const QList<ovGlyph> glyphs = glyphsInOrder(p);
    std::vector<unsigned long long> noted;
    for (const ovGlyph& g : glyphs)
        if (holdsAlone(g, data))
            noted.push_back(g.identity());
    if (!noted.empty()) {
        std::sort(noted.begin(), noted.end(), &ovPackage::compareRootGlyphs);
        const ovGlyph root{ovObject(noted.front())};
        ovShape shape;
        // The test is repeated to fetch the shape itself, which is then unlocked. So this search
        // has a side effect: the content can be edited in its root glyph even if references to it
        // are locked.
        if (holdsAlone(root, data, &shape))
            shape.setContentLocked(false);
        return root.isValid() ? root : ovGlyph();
    }
    for (const ovGlyph& g : glyphs) {
        const ovLayer l = g.activeLayer();
        if (l.isValid() && l.hasShapeDataId(data.identity(), true))
            return g;
    }
    return ovGlyph();
}

// Looks for equal content elsewhere, first among the named contents, then in glyphs with a single
// shape. With process false it only tells whether there is a match: result stays untouched and no
// content gets a name.
bool ovPackage::replaceShapeWithReference(const ovShape& shape, ovShape& result, bool process,
                                          const QString& layerName) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !isLiveShape(shape) || shape.isComposite())
        return false;
    const ovShapeData data = shape.shapeData();
    // Content with more than one reference is already shared, so it is left as it is.
    if (!data.isLive() || data.referenceCount() > 1)
        return false;
    // Equality is judged on this text form. An empty text is refused, as it would match any other
    // content without text.
    const QString text = data.toString(true, 2.0);
    if (text.isEmpty())
        return false;
    const QRectF box = data.boundingBox();

    ovShapeData match{ovObject()};
    QSet<unsigned long long> named;
    getShapes(named, QString(), layerName);
    // The set has no order, so when several named contents are equal, which of them is taken is
    // not fixed.
    for (unsigned long long id : named) {
        const ovShapeData candidate{ovObject(id)};
        if (candidate.isLive() && candidate.shapeData() && candidate != data && candidate.toString(true, 2.0) == text) {
            match = candidate;
            break;
        }
    }
    if (!match.isLive() && p->package && p->package->font) {
        for (ts::Glyph* g : p->package->font->glyphs) {
            if (!g)
                continue;
            bool candidate = ovGlyph::hasInstance(g);
            if (!candidate)
                if (const ts::TessaronData* d = g->tsData())
                    if (const ts::Layer* l = d->activeLayer())
                        candidate = l->shapes.size() <= 1;
            if (!candidate)
                continue;
            ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph(g, p->package);
            if (!app.isValid())
                continue;
            app.ensureComplete(true);
            const ovLayer l = layerName.isEmpty() ? app.activeLayer() : app.findLayerNoLocation(layerName);
            if (!l.isValid())
                continue;
            const QList<ovShape> shapes = l.shapes();
            if (shapes.size() != 1)
                continue;
            const ovShape& other = shapes.front();
            // The shape must not match itself, and composites are left out here just as they are
            // at the start.
            if (!isLiveShape(other) || other == shape || other.isComposite())
                continue;
            const ovShapeData otherData = other.shapeData();
            if (!otherData.isLive() || otherData.toString(true, 2.0) != text)
                continue;
            match = otherData;
            // Naming the content after its glyph lets a later call find it among the named
            // contents, before any glyph has to be walked.
            if (process && match.name().isEmpty())
                match.setName(app.name());
            break;
        }
    }
    if (!match.isLive())
        return false;
    if (!process)
        return true;
    const QRectF matched = match.boundingBox();
    ovShape reference(match, false);
    reference.assignStyle(shape);
    reference.setTransform(shape.transform() * QTransform::fromTranslate(box.x() - matched.x(), box.y() - matched.y()),
                           false);
    if (ovPreferences::_importLockComposites)
        reference.setContentLocked(true);
    result = reference;
    return true;
}

// Runs in two passes because contents are shared across glyphs. If glyphs A and B use one content,
// resetting and appending layer by layer would let the reset for B wipe the owner just noted for
// A.
void PackageImpl::updateShapeDataOwners()
{
    QList<unsigned long long> layers;
    for (const ovGlyph& g : glyphsInOrder(this))
        for (const ovLayer& l : *g.layers(true)) {
            if (!l.isValid())
                continue;
            resetOwners(l.shapes(), 0);
            layers << l.identity();
        }
    for (unsigned long long id : layers) {
        // Layers were kept by id, so each is looked up again and skipped if it is no longer valid.
        const ovLayer l{ovObject(id)};
        if (l.isValid())
            appendOwners(l.shapes(), 0);
    }
}

void ovPackage::updateShapeDataOwners() const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->updateShapeDataOwners();
}

QString ovPackage::getLayerName() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return QString();
    QString result = QStringLiteral("Regular");
    if (!p->package || !p->package->font)
        return result;
    if (!p->currentMasterName.isEmpty())
        return p->currentMasterName;
    const auto& glyphs = p->package->font->glyphs;
    // Searches from the last glyph to the first, once the current master's name is found empty.
    // The first application glyph with a valid active layer ends the search.
    for (auto it = glyphs.rbegin(); it != glyphs.rend(); ++it) {
        ts::Glyph* g = *it;
        if (!g)
            continue;
        if (ovGlyph::hasInstance(g)) {
            const ovGlyph app = ovGlyph::instance(g->id);
            if (!app.isValid())
                continue;
            app.ensureComplete(true);
            const ovLayer l = app.activeLayer();
            if (l.isValid())
                return l.name();
        } else if (const ts::TessaronData* d = g->tsData()) {
            if (const ts::Layer* l = d->activeLayer())
                result = QString::fromStdString(l->name);
        }
    }
    return result;
}

QString PackageImpl::projectPackageName() const
{
    QString text;
    if (package && package->style) {
        text = QString::fromStdString(package->style->source.path);
        if (text.isEmpty())
            text = QString::fromStdString(package->style->names.ffn);
    }
    // The identity in the name keeps unsaved, unnamed fonts apart from each other.
    if (text.isEmpty())
        text = QStringLiteral("__noname__%1").arg(identity());
    // Drops the folder and the last extension, so "/work/My.Sans.ext" gives "My.Sans".
    return QFileInfo(text).completeBaseName();
}

QString ovPackage::projectPackageName() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->projectPackageName() : QString();
}

// Reference counts live in the contents and follow shapes as they attach and detach; the callers
// that change shapes still call these after they did.
void ovPackage::updateShapeReferenceCount() const {}

void ovPackage::updateShapeReferenceCount(const QList<ovGlyph>&) const {}

void ovPackage::setKeepShapeData(bool on) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->keepShapeData = on;
}

// A font without its object reports false, and setKeepShapeData ignores the value in that case, so
// it cannot be read back.
bool ovPackage::getKeepShapeData() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->keepShapeData;
}
