#include "model/font/tsfontinfo.h"

#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

QVariant tsFontInfo::value(int key) const
{
    if (key != StandardHStem || !m_package)
        return QVariant();
    ovPackage font = ovPackage::existing(m_package);
    PackageImpl* p = packageImplOf(font);
    if (!p)
        return QVariant();
    // The rebuild from font data names the standard stem "Hstem": the word is matched without
    // regard to case, so that stem counts as well.
    QVariant found;
    for (const ovStem& s : p->currentMaster().fontStemsH)
        if (s.name.compare(QLatin1String("hstem"), Qt::CaseInsensitive) == 0 ||
            s.name.endsWith(QLatin1String(".hstem"), Qt::CaseInsensitive))
            found = s.width;
    return found;
}
