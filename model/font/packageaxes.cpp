// The font object's design axes and named instances, and the look-ups of axes by name and by
// short key.
#include "model/variations/ovaxis.h"
#include "model/variations/ovinstance.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

namespace {

// Keeps the axes and instances in lists on the PackageImpl behind the ovPackage handle and finds
// axes by scanning those lists. Two lower-case maps, axisShortToName and axisNameToShort,
// translate between short keys and names; they are derived from the list, and changing the list
// here does not refresh them, so _update_axes has to run afterwards. The list accessors need just
// an implementation object, while the look-ups on the font's own axes also want one that is not
// released.
QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

PackageImpl* liveImpl(const ovPackage& p)
{
    PackageImpl* impl = packageImplOf(p);
    return impl && !impl->isReleased() ? impl : nullptr;
}

} // namespace

// --- PackageImpl --------------------------------------------------------------------------------

QString PackageImpl::addAxis(const ovAxis& axis)
{
    QString name = axis.name;
    // Each try puts the number on the requested name, not on the previous try: with "Weight" and
    // "Weight.1" present the result is "Weight.2".
    for (int n = 1; ovPackage::findAxisIndex(axes, name, Qt::CaseSensitive) >= 0; ++n)
        name = QStringLiteral("%1.%2").arg(axis.name).arg(n);
    // The copy in the list gets the unique name; the caller's axis keeps its own, so the returned
    // name is the one to use.
    axes.append(axis);
    axes.back().setName(name);
    return name;
}

void PackageImpl::_add_axis(const QString& axisName, const QString& shortKey)
{
    const QString name = axisName.toLower();
    QString key = shortKey.toLower();
    if (key.isEmpty())
        key = name.left(2);
    // A name under three letters skips the search, so a taken key passes to the newer axis.
    if (name.size() >= 3 && axisShortToName.contains(key)) {
        // Two letters of the name, the first running slowest: "weight" tries wi, wg, wh, wt, ew...
        const int n = name.size();
        int i = 0, j = 2;
        while (i < n) {
            key = QString(name[i]) + name[j];
            if (++j >= n) {
                j = 0;
                ++i;
            }
            if (!axisShortToName.contains(key))
                break;
        }
    }
    // Both maps hold lower-case text, so a look-up has to lower its argument first.
    axisShortToName[key] = name;
    axisNameToShort[name] = key;
}

void PackageImpl::_update_axes(bool fromFontData)
{
    axisShortToName.clear();
    axisNameToShort.clear();
    // An axis whose short key is already taken by an earlier one is left out of the maps.
    for (const ovAxis& a : axes)
        if (!axisShortToName.contains(a.shortName.toLower()))
            _add_axis(a.name, a.shortName);
    if (fromFontData && package && package->style)
        for (const ts::Axis& a : package->style->axes.axes)
            _add_axis(fromStd(a.name), fromStd(a.shortName));
}

// --- ovPackage ----------------------------------------------------------------------------------

QList<ovAxis>* ovPackage::axes() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? &p->axes : nullptr;
}

void ovPackage::setAxes(const QList<ovAxis>& list) const
{
    PackageImpl* p = packageImplOf(*this);
    // A caller may hand back the very list that axes() gave out; there is nothing to copy then,
    // and the cache stays.
    if (!p || &list == &p->axes)
        return;
    p->axes = list;
    p->rulesCache.clear();
}

QList<ovInstance>* ovPackage::instances() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? &p->instances : nullptr;
}

void ovPackage::addInstance(const ovInstance& instance) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->instances.append(instance);
}

void ovPackage::setInstances(const QList<ovInstance>& list) const
{
    PackageImpl* p = packageImplOf(*this);
    if (p && &list != &p->instances)
        p->instances = list;
}

void ovPackage::clearInstances() const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->instances.clear();
}

int ovPackage::findAxisIndex(const QList<ovAxis>& axes, const QString& name, Qt::CaseSensitivity cs)
{
    for (int i = 0; i < axes.size(); ++i)
        if (axes[i].name.compare(name, cs) == 0)
            return i;
    return -1;
}

int ovPackage::findAxisShortIndex(const QList<ovAxis>& axes, const QString& shortName, Qt::CaseSensitivity cs)
{
    for (int i = 0; i < axes.size(); ++i)
        if (axes[i].shortName.compare(shortName, cs) == 0)
            return i;
    return -1;
}

int ovPackage::findAxisIndex(const QString& name, Qt::CaseSensitivity cs) const
{
    PackageImpl* p = liveImpl(*this);
    return p ? findAxisIndex(p->axes, name, cs) : -1;
}

int ovPackage::findAxisShortIndex(const QString& shortName, Qt::CaseSensitivity cs) const
{
    PackageImpl* p = liveImpl(*this);
    return p ? findAxisShortIndex(p->axes, shortName, cs) : -1;
}

bool ovPackage::findAxis(ovAxis& out, const QString& name, Qt::CaseSensitivity cs) const
{
    const int i = findAxisIndex(name, cs);
    if (i < 0)
        return false;
    // An index of zero or more proves that a live implementation exists, so the pointer needs no
    // second test; on a miss out keeps its old value.
    out = packageImplOf(*this)->axes[i];
    return true;
}

bool ovPackage::findAxisShort(ovAxis& out, const QString& shortName) const
{
    const int i = findAxisShortIndex(shortName, Qt::CaseInsensitive);
    if (i < 0)
        return false;
    out = packageImplOf(*this)->axes[i];
    return true;
}

bool ovPackage::hasAxis(const QString& name, Qt::CaseSensitivity cs) const { return findAxisIndex(name, cs) >= 0; }
