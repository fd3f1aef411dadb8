// An element placed as a glyph: a copy of it or a reference to its content, scaled and moved onto
// the current master's vertical metrics, in an existing glyph or in a new one left for the caller
// to add to the font.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"

#include <QTransform>

#include <cmath>

namespace {

bool isDigits(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit() || c.unicode() > '9') return false;
    return true;
}

} // namespace

bool _has_name(const QString& name, ts::Package* package, const QList<ovGlyph>& pending) {
    if (package && package->font && package->font->findName(name.toStdString(), false, false)) return true;
    for (const ovGlyph& g : pending)
        if (g.isValid() && g.name() == name) return true;
    return false;
}

ovGlyph ovPackage::placeShape(const QList<ovGlyph>& pending, const ovShape& element, bool copy,
                              const QString& name, int scaleMode, bool& create, double scale,
                              double baseOffset) const {
    PackageImpl* p = packageImplOf(*this);
    if (!p || !p->package || !p->package->font || !element.isValid() || element.impl()->isReleased())
        return ovGlyph();
    ts::Package* package = p->package;

    // Every mode but 0 divides by the element's ink height: a flat or empty element would be
    // placed under an infinite or undefined transformation, so it is refused first.
    ovShape placed;
    if (!copy) {
        placed = ovShape(element.shapeData(), true);
        placed.assignStyle(element);
        if (ovPreferences::_importLockComposites) placed.setContentLocked(true);
    } else if (element.isVaricolored()) {
        placed = ovShape::createInstance();
        placed.setShapeBuilder(ovGroupShapesBuilder());
        for (const ovShape& part : element.includesList())
            if (part.isValid() && !part.impl()->isReleased())
                placed.include(ovShape(part.impl()->clone()), 0);
        placed.assignStyle(element);
    } else {
        placed = ovShape(element.impl()->clone());
    }
    placed.bindDependencies();
    if (ShapeBuilderImpl* b = placed.shapeBuilder().d()) b->update();
    if (copy) placed.applyTransform(QTransform(), true);
    if (ShapeImpl* s = placed.d()) s->resetInkBox();
    const QRectF box = placed.inkBox(QTransform(), true, false);
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    if (scaleMode >= 1 && scaleMode <= 4 && !(std::isfinite(h) && h > 0)) {
        emit ovModel::instance()->signalError(
            QObject::tr("The element has no height to scale by: it cannot be placed as glyph \"%1\".")
                .arg(name));
        placed.release();
        return ovGlyph();
    }

    const bool taken = _has_name(name, package, pending);
    const bool makeNew = create || !taken;
    ovGlyph glyph;
    ovLayer layer;
    if (makeNew) {
        QString candidate = name;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && isDigits(name.mid(dot + 1))) candidate = name.left(dot);
        for (int n = 1; _has_name(candidate, package, pending); ++n)
            candidate = name + QLatin1Char('.') + QString::number(n);
        auto* tsGlyph = new ts::Glyph(candidate.toStdString());
        const uint32_t code = ts::Nametable::T.unc(tsGlyph->name);
        if (code != 0 && code != ts::Nametable::kNoCode) tsGlyph->unicodes.push_back(code);
        glyph.init(tsGlyph, package, false);
        tsGlyph->remove(); // the application glyph holds it now
        glyph.completeImport();
    } else {
        glyph = findName(name, false);
        layer = glyph.activeLayer();
    }
    if (!glyph.isValid()) {
        placed.release();
        return ovGlyph();
    }

    const bool anyMaster = !p->masters.isEmpty();
    double s = scale;
    switch (scaleMode) {
    case 1:
        s = capsHeight_value() / h;
        break;
    case 2:
        s = xHeight_value() / h;
        break;
    case 3:
        s = (anyMaster ? ascender_value() : 0) / h;
        break;
    case 4:
        s = (xHeight_value() - (anyMaster ? descender_value() : 0)) / h;
        break;
    default:
        break;
    }
    const double dx = (0.15 * w - x) * s;
    const double dy = scaleMode == 4 ? (anyMaster ? descender_value() : 0) - y * s : (baseOffset - y) * s;
    placed.setTransform(QTransform(s, 0, 0, s, dx, dy), true);
    // A reference keeps the placement in its own transformation: baking it would move the
    // shared content under the element it came from.
    if (copy) {
        placed.applyTransform(QTransform(), true);
        placed.makeTransform();
    }

    if (!layer.isValid()) {
        layer = ovLayer::createInstance();
        layer.setName(getLayerName());
        glyph.addLayer(layer, false, false, true);
    }
    layer.addShape(placed, true);
    glyph.setActiveLayer(layer, false);
    if (makeNew) {
        glyph.autoMetrics();
        glyph.setGlyphAdvanceWidth(glyph.advanceWidth(QString()));
    }
    glyph.changed();
    create = makeNew;
    changed();
    return glyph;
}
