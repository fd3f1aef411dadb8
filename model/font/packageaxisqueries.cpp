// Axis queries the font windows, builders and scripts ask: axes by tag or short key, axes set or
// added under a unique name, full names and short keys translated, weight and width values in
// design coordinates, proposed axis and variable names made unique, and the "Body" layers of a
// one-master font named after that master.
#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

namespace {

// Looks axes up in the PackageImpl's list, translates names through its two lower-case maps, and
// converts weights and widths with the axis found. The public calls that read the font fetch the
// implementation through liveImpl and give a neutral answer, such as false, a null string or the
// value unchanged, when it is absent or released. The maps mirror the axis list, so ovPackage's
// setAxis and addAxis have them rebuilt by _update_axes before returning. updateAxesMap does the
// same on request and may then rename "Body" layers.
PackageImpl* liveImpl(const ovPackage& p)
{
    PackageImpl* impl = packageImplOf(p);
    return impl && !impl->isReleased() ? impl : nullptr;
}

const char* const kBody = "Body";

bool isBody(const QString& name) { return name.compare(QLatin1String(kBody), Qt::CaseInsensitive) == 0; }

bool isBody(const std::string& name)
{
    return isBody(QString::fromUtf8(name.data(), int(name.size())));
}

} // namespace

bool PackageImpl::hasAxisShort(const QString& shortName) const
{
    if (ovPackage::findAxisShortIndex(axes, shortName, Qt::CaseInsensitive) >= 0)
        return true;
    // No listed axis carries the key, but "wd" and "wt" still count when hasWidthAxis() or
    // hasWeightAxis() says so.
    if (shortName.compare(QLatin1String("wd"), Qt::CaseInsensitive) == 0)
        return hasWidthAxis();
    if (shortName.compare(QLatin1String("wt"), Qt::CaseInsensitive) == 0)
        return hasWeightAxis();
    return false;
}

void PackageImpl::setAxis(const ovAxis& axis)
{
    const int i = ovPackage::findAxisIndex(axes, axis.name, Qt::CaseSensitive);
    // An axis of exactly this name is replaced in its place, keeping the list order; otherwise
    // addAxis appends it, with no suffix since the name is free.
    if (i >= 0)
        axes[i] = axis;
    else
        addAxis(axis);
    _update_axes(false);
}

QString PackageImpl::getAxisName(const QString& text) const
{
    const QString lower = text.toLower();
    // A registered name, or any text longer than two letters, is taken for a full name and just
    // lowered: "Optical" gives "optical" whether or not the font has that axis. Shorter text is
    // tried as a short key, the font's own keys before the common ones, so a font may give "op" a
    // meaning of its own.
    if (axisNameToShort.contains(lower) || lower.size() > 2)
        return lower;
    auto registered = axisShortToName.constFind(lower);
    if (registered != axisShortToName.cend())
        return *registered;
    if (ovAxis::isWeight(lower))
        return QStringLiteral("weight");
    if (ovAxis::isWidth(lower))
        return QStringLiteral("width");
    static const QMap<QString, QString> known = {{QStringLiteral("xh"), QStringLiteral("x-height")},
                                                 {QStringLiteral("op"), QStringLiteral("optical")},
                                                 {QStringLiteral("it"), QStringLiteral("italic")},
                                                 {QStringLiteral("st"), QStringLiteral("style")},
                                                 {QStringLiteral("sl"), QStringLiteral("slant")},
                                                 {QStringLiteral("sr"), QStringLiteral("serif")}};
    return known.value(lower, lower);
}

bool ovPackage::hasAxisTag(const QString& tag) const
{
    PackageImpl* p = liveImpl(*this);
    if (!p)
        return false;
    for (const ovAxis& a : p->axes)
        if (a.tag == tag)
            return true;
    return false;
}

bool ovPackage::hasAxisShort(const QString& shortName) const
{
    PackageImpl* p = liveImpl(*this);
    return p && p->hasAxisShort(shortName);
}

void ovPackage::setAxis(const ovAxis& axis) const
{
    if (PackageImpl* p = liveImpl(*this))
        p->setAxis(axis);
}

QString ovPackage::addAxis(const ovAxis& axis) const
{
    PackageImpl* p = liveImpl(*this);
    if (!p)
        return QString();
    const QString name = p->addAxis(axis);
    p->_update_axes(false);
    return name;
}

bool ovPackage::prepareAxes(QList<ovAxis>&, const QList<ovPackage>&, const QStringList&) const { return false; }

QString ovPackage::getAxisShortName(const QString& text) const
{
    PackageImpl* p = liveImpl(*this);
    if (!p)
        return QString();
    const QString lower = text.toLower();
    // Text that already is a short key wins over a name of the same spelling; unknown text is
    // returned lowered.
    if (p->axisShortToName.contains(lower))
        return lower;
    const QString registered = p->axisNameToShort.value(lower);
    return registered.isEmpty() ? lower : registered;
}

QString ovPackage::getAxisName(const QString& text) const
{
    PackageImpl* p = liveImpl(*this);
    return p ? p->getAxisName(text) : QString();
}

double ovPackage::getDesignWeight(double v) const
{
    // A null handle gives 0, while a released font or one without a "wt" axis gives the value back
    // unchanged.
    if (isNull())
        return 0;
    PackageImpl* p = liveImpl(*this);
    if (!p)
        return v;
    const int i = findAxisShortIndex(p->axes, QStringLiteral("wt"), Qt::CaseInsensitive);
    return i < 0 ? v : p->axes[i].user2design(v, true);
}

double ovPackage::getDesignWidth(double v, bool mapWidth) const
{
    // Done before the axis is looked for, so the unmapped value is returned even when there is no
    // "wd" axis.
    if (mapWidth)
        v = ts::Axis::unMapWidth(v);
    PackageImpl* p = liveImpl(*this);
    if (!p)
        return v;
    const int i = findAxisShortIndex(p->axes, QStringLiteral("wd"), Qt::CaseInsensitive);
    return i < 0 ? v : p->axes[i].user2design(v, true);
}

double ovPackage::getPackageDesignWeight(const QString& master) const
{
    PackageImpl* p = liveImpl(*this);
    if (!p)
        return getDesignWeight(0);
    PackageMaster* m = p->findMaster(master);
    // A name without a master falls back to the current master, so a misspelt name still yields a
    // number.
    return getDesignWeight(m ? m->weight : p->currentMaster().weight);
}

double ovPackage::getPackageDesignWidth(const QString& master) const
{
    PackageImpl* p = liveImpl(*this);
    if (!p)
        return getDesignWidth(0, true);
    PackageMaster* m = p->findMaster(master);
    return getDesignWidth(m ? m->width : p->currentMaster().width, true);
}

QString ovPackage::checkAxisName(const QString& name, int renamed) const
{
    PackageImpl* p = liveImpl(*this);
    return p ? ovAxis::_check_axis_name(p->axes, renamed, name) : QString();
}

QString ovPackage::checkVariableName(const QString& name, int renamed) const
{
    PackageImpl* p = liveImpl(*this);
    return p ? _check_variable_name(p->currentMaster().variables, renamed, name) : QString();
}

void ovPackage::updateAxesMap(int glyphLimit) const
{
    PackageImpl* p = liveImpl(*this);
    if (!p)
        return;
    p->_update_axes(false);
    // A negative limit rebuilds the maps and stops; 0 renames in a font of any size; 500 leaves a
    // font of 501 glyphs alone.
    if (glyphLimit >= 0)
        p->_fix_the_only_layer(glyphLimit);
}

void PackageImpl::_fix_the_only_layer(int glyphLimit)
{
    if (!package || !package->font)
        return;
    const PackageMaster* only = nullptr;
    int count = 0;
    // Entries called "#instance" are not counted, so "Regular" plus one "#instance" still makes a
    // one-master font.
    for (const PackageMaster& m : masters)
        if (m.name != QLatin1String("#instance")) {
            only = &m;
            ++count;
        }
    if (count != 1)
        return;
    ts::Font& font = *package->font;
    if (glyphLimit > 0 && font.glyphs.size() > size_t(glyphLimit))
        return;
    const QString name = only->name;
    const QByteArray utf8 = name.toUtf8();
    const std::string tsName(utf8.constData(), size_t(utf8.size()));
    for (ts::Glyph* g : font.glyphs) {
        if (!g)
            continue;
        ts::TessaronData* data = g->tsData();
        ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph();
        // A glyph with a fully imported application object is renamed there and in its stored
        // data; the others are renamed in the stored data alone.
        if (app.isValid() && !app.needCompleteImport()) {
            QList<ovLayer>* layers = app.layers(true);
            if (!layers)
                continue;
            for (const ovLayer& l : *layers) {
                if (!l.isValid() || !isBody(l.name()))
                    continue;
                if (ts::Layer* tl = data ? data->findLayer(kBody, false) : nullptr)
                    tl->name = tsName;
                l.setName(name);
                // Components inside this layer may name "Body" too and would otherwise keep a
                // layer name that is gone.
                _rename_body_layer(l.shapes(), name);
                // Ends after the first "Body" layer, so two layers of one glyph do not both take
                // the master's name in this pass.
                break;
            }
            continue;
        }
        if (data)
            for (ts::Layer& tl : data->layers)
                if (isBody(tl.name))
                    tl.name = tsName;
    }
}

void PackageImpl::_rename_body_layer(const QList<ovShape>& shapes, const QString& master)
{
    for (const ovShape& shape : shapes) {
        if (!shape.isValid())
            continue;
        // The shapes included in a component are not entered; those of other shapes are, at any
        // nesting.
        if (shape.isComponent()) {
            const ovCompositeShapesBuilder b(shape.shapeBuilder());
            if (isBody(b.layerName()))
                b.setLayerName(master);
        } else {
            _rename_body_layer(shape.includesList(), master);
        }
    }
}
