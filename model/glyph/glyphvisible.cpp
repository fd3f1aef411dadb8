// The glyph's visible leaf shapes and whether anything of its tree has been edited since it was
// first recorded.
#include "model/object/histobjectimpl.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovshape.h"

namespace {

void appendVisible(const QList<ovShape>& shapes, QList<ovShape>& out, int depth)
{
    // Included shapes are bounded by the content cycle test, but a hostile stored file is not.
    if (depth > 64)
        return;
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        if (s.isComponent() || s.isVaricolored())
            appendVisible(s.includesList(), out, depth + 1);
        else
            out.append(s);
    }
}

} // namespace

void GlyphImpl::visibleShapesList(const QList<ovShape>& shapes, QList<ovShape>& out, const QTransform&) const
{
    appendVisible(shapes, out, 0);
}

void GlyphImpl::ChangesDetector::visit(ovObject* object)
{
    HistObjectImpl* h = HistObjectImpl::cast(*object);
    if (h && h->currentHistoryIndex() >= 2) {
        changed = true;
        stop = true;
    }
}

bool ovGlyph::hasChanges() const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    GlyphImpl::ChangesDetector v;
    ovObject(g).accept(&v);
    return v.changed;
}
