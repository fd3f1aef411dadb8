// The order of the glyphs that share one content, when one of them is to be the glyph the content
// is a component of: a glyph whose first shape is free and sits nearest the origin is the likelier
// source the others were placed from.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"

#include <QTransform>

bool PackageImpl::compareCandidates(const ovGlyph& a, const ovGlyph& b)
{
    if (!a.isValid())
        return false;
    if (!b.isValid())
        return true;
    const ovLayer la = a.activeLayer(true);
    const ovLayer lb = b.activeLayer(true);
    if (!la.isValid())
        return false;
    if (!lb.isValid())
        return true;
    const QList<ovShape> sa = la.shapes();
    const QList<ovShape> sb = lb.shapes();
    if (sa.isEmpty())
        return false;
    if (sb.isEmpty())
        return true;
    const ovShape& fa = sa.front();
    const ovShape& fb = sb.front();
    const bool lockedA = fa.isContentLocked();
    const bool lockedB = fb.isContentLocked();
    if (lockedA != lockedB)
        return lockedB;
    const QTransform ta = fa.transform();
    const QTransform tb = fb.transform();
    const double da = ta.dx() * ta.dx() + ta.dy() * ta.dy();
    const double db = tb.dx() * tb.dx() + tb.dy() * tb.dy();
    if (da != db)
        return da < db;
    return a.name() < b.name();
}
