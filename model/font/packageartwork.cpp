// Where pasted or imported artwork lands in the em: scaled to one of the font's heights by the
// placement preference and moved onto its base line, optionally mirrored first.
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

QTransform ovPackage::artworkTransform(const QRectF& rect, bool flip) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return QTransform();
    const PackageMaster& m = p->currentMaster();
    const double h = rect.height();
    double H = 0, B = 0;
    switch (ovPreferences::editorPasteArtwork()) {
    case 1:
        H = h;
        break;
    case 2:
        H = p->package && p->package->style ? p->package->style->metrics.upm : 1000;
        B = m.descender;
        break;
    case 3:
        H = m.ascender - m.descender;
        B = m.descender;
        break;
    case 4:
        H = m.capsHeight;
        break;
    case 5:
        H = m.capsHeight - m.descender;
        B = m.descender;
        break;
    default:
        break;
    }
    QTransform placement;
    if (H > 0 && h > 0) {
        const double s = H / h;
        placement = QTransform(s, 0, 0, s, -rect.x() * s, B - rect.y() * s);
    }
    if (!flip)
        return placement;
    // The mirror about the rectangle's middle keeps the rectangle where it is, so the placement
    // lands the same corner on the same point.
    return QTransform(1, 0, 0, -1, 0, 2 * rect.y() + h) * placement;
}
