// Font-wide flags and window texts: saving, exporting and quick saves kept from stepping on each
// other, the live switches, the context texts of the glyph windows, the glyph-identity set and the
// key font of a family, the instance-layer attributes, the stroke thicknesses of the current master
// and whether a font-wide step lies within a stretch of the history.
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Glyph.h"

#include <QMutexLocker>

#include <algorithm>

bool ovPackage::saveInProgress() const
{
    PackageImpl* p = packageImplOf(*this);
    // Kept as an atomic and read without the mutex, unlike the export flag below.
    return p && p->saveInProgress.load() != 0;
}

void ovPackage::setSaveInProgress(bool on) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->saveInProgress.store(on ? 1 : 0);
}

bool ovPackage::exportInProgress() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    QMutexLocker lock(&p->mutex);
    return p->exportInProgress;
}

// Takes or gives back the export flag. True means the change was made, so a caller that took the
// flag has to call again with false when it is done.
bool ovPackage::setExportInProgress(bool on) const
{
    PackageImpl* p = packageImplOf(*this);
    // While a save writes the font the flag is neither taken nor given back.
    if (!p || p->saveInProgress.load() != 0)
        return false;
    // The test and the change happen under one lock, so two callers cannot both take the flag.
    // Giving it back succeeds even if it was not taken.
    QMutexLocker lock(&p->mutex);
    if (on && p->exportInProgress)
        return false;
    p->exportInProgress = on;
    return true;
}

bool ovPackage::isQuickSaveStarted() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->quickSaveStarted.load() > 0;
}

void ovPackage::setQuickSaveStarted(bool on) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->quickSaveStarted.store(on ? 1 : 0);
}

bool ovPackage::liveExpressions() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->liveExpressions;
}

void ovPackage::setLiveExpressions(bool on) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->liveExpressions = on;
}

bool ovPackage::isCompleteExpressions() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->expressionsUpdated;
}

void ovPackage::setCompleteExpressions(bool on) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->expressionsUpdated = on;
}

QString ovPackage::currentExportProfile() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->currentExportProfile : QString();
}

void ovPackage::setCurrentExportProfile(const QString& name) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->currentExportProfile = name;
}

QString ovPackage::glyphTextLeft() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->glyphTextLeft : QString();
}

QString ovPackage::glyphTextRight() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->glyphTextRight : QString();
}

void ovPackage::setGlyphTextLeft(const QString& text) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->glyphTextLeft = text;
}

void ovPackage::setGlyphTextRight(const QString& text) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->glyphTextRight = text;
}

// The set of identities is built on the first question and then reused, so it has to be dropped
// with resetGlyphsSet to notice glyphs that came or went. Only glyphs that have an ovGlyph
// instance are entered.
bool ovPackage::hasGlyph(const unsigned long long& id) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    // An empty set is one not built yet.
    if (p->glyphIds.isEmpty() && p->package && p->package->font)
        for (ts::Glyph* g : p->package->font->glyphs)
            if (g && ovGlyph::hasInstance(g))
                p->glyphIds.insert(ovGlyph::instance(g->id).identity());
    return p->glyphIds.contains(id);
}

// True tells the caller that a built set was thrown away; the next hasGlyph call builds it again.
bool ovPackage::resetGlyphsSet() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->glyphIds.isEmpty())
        return false;
    p->glyphIds.clear();
    return true;
}

// Finds the font that stands for the family: the first one marked as key font, else the first of
// about regular weight and width, else the first in the list. An empty list gives -1, which must
// not be used as an index.
int ovPackage::keyPackageIndex(const QList<ovPackage>& fonts)
{
    if (fonts.isEmpty())
        return -1;
    // A pass of its own, so a marked font late in the list still wins over a regular one ahead of
    // it.
    for (int i = 0; i < fonts.size(); ++i)
        if (PackageImpl* p = packageImplOf(fonts[i]))
            if (p->keyFont)
                return i;
    for (int i = 0; i < fonts.size(); ++i)
        if (PackageImpl* p = packageImplOf(fonts[i])) {
            const PackageMaster& m = p->currentMaster();
            // The limits themselves are excluded: weight 400 with width 5 matches, weight 350 or
            // width 5.5 does not.
            if (m.weight > 350 && m.weight < 450 && m.width > 4.5 && m.width < 5.5)
                return i;
        }
    return 0;
}

// Points at the package's own list, so changes made through it take effect directly. It is null
// without an implementation and must not outlive the package.
QList<DesignRule>* ovPackage::rules() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? &p->rulesCache : nullptr;
}

void ovPackage::dropRules() const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->rulesCache.clear();
}

QList<ovPackage>* ovPackage::variationPackages() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? &p->variationPackageList : nullptr;
}

void ovPackage::setVariationPackages(const QList<ovPackage>& packages) const
{
    PackageImpl* p = packageImplOf(*this);
    // variationPackages hands out this very list, so a caller may pass it straight back, and then
    // there is nothing to copy.
    if (p && &packages != &p->variationPackageList)
        p->variationPackageList = packages;
}

QMap<QString, QColor>* ovPackage::masterColors() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? &p->layerColors : nullptr;
}

ovLayerAttributes* ovPackage::getInstanceAttributes() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? &p->instanceAttributes : nullptr;
}

void ovPackage::setInstanceAttributes(const ovLayerAttributes& attributes) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->instanceAttributes = attributes;
}

bool ovPackage::getThicknessMap(QMap<QString, double>& map) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    // The result is whether the map has grown. Names it already held get their new value but do
    // not count, so a second call with the same map returns false.
    const int before = map.size();
    static const QString prefix = QStringLiteral("stroke.");
    for (const ovObject& v : p->currentMaster().variables) {
        const QString name = v.name();
        if (!name.startsWith(prefix))
            continue;
        // A variable read from a file may be a plain object keeping its number as "value".
        double value = 0;
        // The typed property is asked first. If neither way yields a number the entry is still
        // made, with 0.
        if (const PropertyDoubleImpl* d = ovPropertyDouble(v).d())
            value = d->value;
        else
            v.getProperty("value", value, 0.0);
        // The prefix is cut off: "stroke.H" with 80 is entered as "H" = 80.
        map.insert(name.mid(prefix.size()), value);
    }
    return map.size() > before;
}

// Tells whether a font-wide step is among the history states from the current index to the given
// one, both ends included and in either order.
bool ovPackage::hasPackageHistoryStorages(unsigned int index) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    const unsigned int current = p->currentHistoryIndex();
    QSet<unsigned int> held;
    p->extendHistoryStates(held, false);
    // With current 7 and index 4 this visits 4, 5, 6 and 7. The end is tested after the body, so
    // equal indexes still get one look, and i is not raised past the upper end.
    for (unsigned int i = std::min(current, index);; ++i) {
        // An index is looked up only if the history holds it. A held step of another model does
        // not end the search.
        if (held.contains(i) && p->historyStorages.value(i).model == HistoryModelFont)
            return true;
        if (i >= std::max(current, index))
            break;
    }
    return false;
}
