// The slant of a master: the italic angle's shear with the caret offset, which side-bearings,
// previews and measuring use to work in the slanted space of an italic font.
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include <cmath>

namespace {

// The named master, the current one for an empty name, the default master when the name finds
// none; null when the font has no master at all, so that asking never creates one.
const PackageMaster* slantMaster(PackageImpl* p, const QString& name)
{
    if (!p || p->masters.isEmpty())
        return nullptr;
    const PackageMaster* m = name.isEmpty() ? &p->currentMaster() : p->findMaster(name);
    if (!m && !p->defaultMasterName.isEmpty())
        m = p->findMaster(p->defaultMasterName);
    return m;
}

} // namespace

QTransform ovPackage::slantTransform(const QString& master) const
{
    const PackageMaster* m = slantMaster(packageImplOf(*this), master);
    if (!m || m->italicAngle == 0)
        return QTransform();
    return QTransform(1, 0, std::tan(m->italicAngle * 0.017453292519943295), 1, -m->caretOffset, 0);
}

bool ovPackage::useItalicAngle(const QString&) const
{
    return packageImplOf(*this) && ovPreferences::editorUseItalicAngle() != 0;
}

QTransform ovPackage::getSlantTransform(const QString& name) const
{
    return useItalicAngle(name) ? slantTransform(name) : QTransform();
}
