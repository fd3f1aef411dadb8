// The anchors index: built on request, never refreshed by the queries, so a query is cheap while
// the anchors panel or the text preview asks for every anchor of a line.
#include "model/package/packageaccentscontainer.h"

#include "model/glyph/ovglyph.h"
#include "model/shapes/ovpinpoint.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

namespace {

// Looks at the font data alone, so the question can be answered without making an application
// glyph.
bool dataHasAnchors(const ts::Glyph* g)
{
    const ts::TessaronData* d = g ? g->tsData() : nullptr;
    if (!d)
        return false;
    for (const ts::Layer& l : d->layers)
        if (!l.anchors.empty())
            return true;
    return false;
}

} // namespace

PackageAccentsContainer::PackageAccentsContainer(const ovObject& object) : font(object)
{
    // The font's private part owns the container: a strong handle back would keep both alive.
    font.setWeakRef(true);
}

// Anchors pair by name: "_top" on an accent meets "top" on a base. In cursive mode "#entry" meets
// "#exit" as well.
bool PackageAccentsContainer::isAccentName(const QString& name, bool cursive)
{
    if (cursive)
        return name.startsWith(QLatin1Char('_')) || name == QLatin1String("#entry");
    return name.startsWith(QLatin1Char('_'));
}

// In cursive mode this is the exact complement of isAccentName for names that are not empty, so
// "#exit" counts as a class. Otherwise names starting with "#" are neither.
bool PackageAccentsContainer::isClassName(const QString& name, bool cursive)
{
    if (cursive)
        return !name.isEmpty() && !name.startsWith(QLatin1Char('_')) && name != QLatin1String("#entry");
    return !name.isEmpty() && !name.startsWith(QLatin1Char('_')) && !name.startsWith(QLatin1Char('#'));
}

// Cuts the first character without looking at it, "_top" to "top", so the name must already be
// known as an accent name.
QString PackageAccentsContainer::matchingClass(const QString& name, bool cursive)
{
    if (cursive && name == QLatin1String("#entry"))
        return QStringLiteral("#exit");
    return name.mid(1);
}

QString PackageAccentsContainer::matchingAccent(const QString& name, bool cursive)
{
    if (cursive && name == QLatin1String("#exit"))
        return QStringLiteral("#entry");
    return QLatin1Char('_') + name;
}

// Rebuilds the index from nothing: names gives each anchor name a number, and the two layer tables
// list the layers under that number. The tables are cleared before the font is checked, so a font
// that is gone leaves an empty index and no old layers.
void PackageAccentsContainer::prepareAccentsData(bool allLayers)
{
    names.clear();
    classLayers.clear();
    accentLayers.clear();
    PackageImpl* p = packageImplOf(font);
    if (!p || !p->package || !p->package->font)
        return;
    // The glyph array is read up to its first null pointer.
    for (ts::Glyph* tg : p->package->font->glyphs) {
        if (!tg)
            break;
        // A glyph with neither an application object nor anchors in its data is passed over before
        // a handle is made for it. One with an application object goes on, as its anchors are
        // asked from that object.
        if (!ovGlyph::hasInstance(tg) && !dataHasAnchors(tg))
            continue;
        const ovGlyph g(tg, p->package);
        if (!g.isValid())
            continue;
        // The import is completed only for glyphs whose data holds anchors, which spares the rest
        // of the font that work.
        if (g.needCompleteImport()) {
            if (!dataHasAnchors(tg))
                continue;
            g.completeImport();
        }
        if (!g.hasAnchors())
            continue;
        QList<ovLayer> layers;
        if (allLayers) {
            if (const QList<ovLayer>* all = g.layers(true))
                layers = *all;
        } else {
            const ovLayer active = g.activeLayer(true);
            if (active.isValid())
                layers << active;
        }
        for (const ovLayer& l : layers) {
            if (!l.isValid())
                continue;
            const QList<ovObject>* anchors = l.anchors();
            if (!anchors)
                continue;
            for (const ovObject& o : *anchors) {
                const QString name = o.name();
                if (name.isEmpty())
                    continue;
                auto it = names.constFind(name);
                // The count before insertion serves as the number: the first name gets 0, the next
                // new one 1, and a known name keeps its own.
                const int index = it != names.cend() ? *it : int(names.size());
                if (it == names.cend())
                    names.insert(name, index);
                if (isAccentName(name, true))
                    accentLayers.insert(index, l);
                if (isClassName(name, true))
                    classLayers.insert(index, l);
            }
        }
    }
}

// Crosses over to the opposite side: a pin "top" looks up "_top" among the accent layers, a pin
// "_top" looks up "top" among the class layers. It answers from the last prepareAccentsData and
// finds nothing before that.
bool PackageAccentsContainer::getAccents(const ovPinPoint& pin, QList<ovLayer>& out) const
{
    const QString name = pin.name();
    // The index was sorted with the cursive rules, so the lookup uses them too; the caller's
    // cursive flag first matters in getLatchOffset.
    const bool accent = isAccentName(name, true);
    const QString wanted = accent ? matchingClass(name, true) : matchingAccent(name, true);
    auto it = names.constFind(wanted);
    if (it == names.cend())
        return false;
    // QMultiHash gives the values of one key last inserted first.
    out << (accent ? classLayers : accentLayers).values(*it);
    // Results are appended, so entries already in the list make this true as well.
    return !out.isEmpty();
}

bool PackageAccentsContainer::getAccentsInfo(const ovLayer& layer, const ovPinPoint& pin, QList<AccentInfo>& out,
                                             bool cursive) const
{
    QList<ovLayer> candidates;
    if (!getAccents(pin, candidates))
        return false;
    // Of several anchors with one name, the last in the layer's list is the target.
    QMap<QString, QPointF> targets;
    if (const QList<ovObject>* anchors = layer.anchors())
        for (const ovObject& o : *anchors)
            targets.insert(o.name(), ovPinPoint(o).point());
    for (const ovLayer& c : candidates) {
        // The index may be older than the font, so a layer can have become invalid since. Only
        // layers named like the asked one are offered.
        if (!c.isValid() || c.name() != layer.name())
            continue;
        const QList<ovObject>* anchors = c.anchors();
        QTransform offset;
        // All anchors of the candidate are matched, not just the one asked about, and a candidate
        // without any match is left out.
        if (anchors && getLatchOffset(*anchors, targets, offset, cursive))
            out.append(AccentInfo{c, offset});
    }
    return !out.isEmpty();
}

// The offset is the mean over all matching pairs: pairs that need (200, 200) and (210, 200) give
// (205, 200). Without a match the offset is left untouched.
bool PackageAccentsContainer::getLatchOffset(const QList<ovObject>& anchors, const QMap<QString, QPointF>& targets,
                                             QTransform& offset, bool cursive)
{
    QPointF target, own;
    int count = 0;
    for (const ovObject& o : anchors) {
        const ovPinPoint pin(o);
        const QString name = pin.name();
        const QString key = ovPinPoint::isLatch(name, false) ? matchingClass(name, cursive) : matchingAccent(name, cursive);
        auto it = targets.constFind(key);
        if (it == targets.cend())
            continue;
        target += *it;
        own += pin.point();
        ++count;
    }
    // Also keeps the division below from a count of 0.
    if (count == 0)
        return false;
    offset = QTransform::fromTranslate((target.x() - own.x()) / count, (target.y() - own.y()) / count);
    return true;
}

void ovPackage::updateAccents(bool allLayers) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    // The container is made on the first update and reused by later ones, which only refill it.
    if (!p->accents)
        p->accents = std::make_shared<PackageAccentsContainer>(*this);
    p->accents->prepareAccentsData(allLayers);
}

// The query never builds the index: before the first updateAccents the answer is false. Anchor
// positions are read from the layers at the time of the call, but a newly added anchor name is
// found only after another update.
bool ovPackage::getAccentsInfo(const ovLayer& layer, const ovPinPoint& pin, QList<AccentInfo>& out, bool cursive) const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->accents && p->accents->getAccentsInfo(layer, pin, out, cursive);
}
