/*
 * Ties shape data to the builder that produces it and resolves component references, given as a
 * glyph and a layer name, to an actual layer. Activating a builder makes the data depend on it and
 * hands it the data as destination; deactivating undoes both, and replacing a builder does one
 * after the other. Shapes included in the data carry a weak reference to their owner, which these
 * steps clear and bindDependencies sets again. Component lookups go through validate first,
 * because getLayer relies on what it has checked. The shape handles mostly forward to the
 * implementation and tolerate missing content.
 */
#include "model/shapes/ovshapebuilder.h"

#include "model/shapes/ovshape.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/storage/blockvalueskip.h"
#include "model/storage/datablock.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Glyph.h"

// Takes the owner away from the shapes included in the destination data. With skipReleased, shapes
// that are no longer live are passed over, which is what release() asks for.
void ShapeBuilderImpl::clearDestIncludes(bool skipReleased)
{
    ShapeDataImpl* d = destShapeData.live();
    if (!d)
        return;
    for (const ovObject& o : d->includesList()) {
        if (skipReleased && !o.isLive())
            continue;
        ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl());
        if (s && s->owner.impl()) {
            s->owner = ovObject();
            s->ownerType = 0;
            s->ownerCode = 0;
        }
    }
}

void ShapeBuilderImpl::setDestShapeData(const ovShapeData& data)
{
    // The shapes of the old destination must be let go before the reference is replaced, because
    // they are reached through it.
    clearDestIncludes(false);
    // Clearing the destination ends here without a change notice.
    if (!data.live()) {
        destShapeData = ovShapeData(ovObject());
        return;
    }
    destShapeData = data;
    // The data holds the builder, so the way back is weak to keep the two from holding each other.
    destShapeData.setWeakRef(true);
    changed();
}

void ShapeBuilderImpl::release()
{
    HistObjectImpl::release();
    // The included shapes are reached through destShapeData, so they are detached before it is
    // emptied.
    clearDestIncludes(true);
    destShapeData = ovShapeData(ovObject());
}

ovObject CompositeShapesBuilderImpl::clone() const
{
    // The destination is not copied. A clone works for no data until activateBuilder gives it one.
    auto* c = new CompositeShapesBuilderImpl;
    c->glyphName = glyphName;
    c->layerName = layerName;
    c->automatic = automatic;
    c->attachAnchor = attachAnchor;
    c->m_package = m_package;
    return ovObject(c);
}

namespace {

constexpr int kTagGlyphName = -601;
constexpr int kTagLayerName = -602;
constexpr int kTagAttached = -487;
constexpr int kTagAttachAnchor = -488;
constexpr int kTagFlags = -13;

} // namespace

void CompositeShapesBuilderImpl::writeDataBlock(BlockWriter& w)
{
    // Values equal to their defaults are left out, which keeps the block of a simple component
    // down to its glyph name.
    if (!glyphName.isEmpty())
        w.appendValueNoDefault(kTagGlyphName, glyphName.toUtf8());
    if (!layerName.isEmpty())
        w.appendValueNoDefault(kTagLayerName, layerName.toUtf8());
    if (automatic)
        w.appendValue(kTagAttached, true, false);
    if (!attachAnchor.isEmpty())
        w.appendValueNoDefault(kTagAttachAnchor, attachAnchor.toUtf8());
}

bool CompositeShapesBuilderImpl::readDataBlock(BlockReader& r)
{
    // The writer omits these two at their defaults, so they are reset to keep old values from
    // surviving the read.
    attachAnchor.clear();
    automatic = false;
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagGlyphName: r.readValueUTF8(glyphName); break;
        case kTagLayerName: r.readValueUTF8(layerName); break;
        case kTagAttachAnchor: r.readValueUTF8(attachAnchor); break;
        case kTagAttached: r.readValue(automatic); break;
        case kTagFlags: {
            int ignored = 0;
            r.readValue(ignored);
            break;
        }
        default:
            // An unknown value that cannot be skipped ends the reading, since the next tag could
            // not be found. The result is still true and the fields read so far are kept.
            if (!skipBlockValue(r))
                return true;
            break;
        }
    }
    return true;
}

void ovCompositeShapesBuilder::setGlyphName(const QString& n) const
{
    if (CompositeShapesBuilderImpl* b = c()) {
        b->glyphName = n;
        // A new glyph name is announced to dependents, whereas setLayerName and setAuto store
        // their value without a notice.
        changed();
    }
}

void ovCompositeShapesBuilder::setLayerName(const QString& n) const
{
    if (CompositeShapesBuilderImpl* b = c())
        b->layerName = n;
}

void ovCompositeShapesBuilder::setAuto(bool on) const
{
    if (CompositeShapesBuilderImpl* b = c())
        b->automatic = on;
}

ovLayer ovCompositeShapesBuilder::getLayer() const
{
    // A successful validate guarantees the package, the font, up-to-date name maps and a glyph
    // entry that is not null. The lines below use all of these without further tests.
    if (!validate())
        return ovLayer();
    ts::Package* tp = c()->package().getTsPackage();
    ts::Glyph* tg = tp->font->glyphsByName.find(c()->glyphName.toStdString())->second;
    // An ovGlyph already registered for this id is reused, and a new one is wrapped around the
    // font's glyph only when there is none.
    ovGlyph g = ovGlyph::instance(tg->id);
    if (!g.isValid())
        g = ovGlyph(tg, tp);
    const QString name = onlyLayerName();
    return name.isEmpty() ? g.activeLayer(true) : g.findLayer(name);
}

ovLayer ovCompositeShapesBuilder::layer() const { return getLayer(); }

namespace {

// Components nest a few levels in real fonts; deeper is a reference cycle or a hostile file.
constexpr int kMaxBaseDepth = 10;
// Counts the visits currently running inside one another, across all components. Ten may be nested
// and the eleventh is refused.
int baseDepth = 0; // main thread only, like every layer operation

} // namespace

// Calls visit with the layer a component refers to. It returns false without calling it when the
// shape is not a component, the reference does not resolve or the nesting limit is reached. The
// callback may call this function again for components in that layer, which is how the depth
// grows.
bool visitComponentBase(const ovShape& component, const std::function<void(const ovLayer&)>& visit)
{
    if (baseDepth >= kMaxBaseDepth || !component.isValid() || !component.isComponent())
        return false;
    const ovCompositeShapesBuilder b(component.shapeBuilder());
    if (!b.package().isValid() || !b.validate(nullptr))
        return false;
    const ovLayer base = b.getLayer();
    if (!base.isValid())
        return false;
    ++baseDepth;
    // The counter goes down in a destructor, so it is also restored if the callback throws.
    struct Leave {
        ~Leave() { --baseDepth; }
    } leave;
    visit(base);
    return true;
}

QString ovCompositeShapesBuilder::onlyLayerName() const
{
    // The part from the first @ on is cut off: "Bold@2" gives "Bold", and "@2" gives an empty
    // name, which getLayer takes as the active layer.
    const QString n = layerName();
    const int at = n.indexOf(QLatin1Char('@'));
    return at < 0 ? n : n.left(at);
}

// Checks that the reference leads to an existing glyph and layer. Code 1 means the package, font
// or glyph is missing, code 2 that the glyph exists without the layer. On success *error is left
// untouched, so callers should look at the result first.
bool ovCompositeShapesBuilder::validate(int* error) const
{
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return false;
    };
    CompositeShapesBuilderImpl* b = c();
    const ovPackage p = b ? b->package() : ovPackage();
    ts::Package* tp = p.isValid() ? p.getTsPackage() : nullptr;
    if (!tp || !tp->font || b->glyphName.isEmpty())
        return fail(1);
    ts::Font* font = tp->font;
    // The lookup by name needs current maps, and getLayer later relies on this rebuild as well.
    if (!font->mapsValid)
        font->rebuildMaps();
    auto it = font->glyphsByName.find(b->glyphName.toStdString());
    if (it == font->glyphsByName.end() || !it->second)
        return fail(1);
    const QString layer = onlyLayerName();
    if (layer.isEmpty())
        return true;
    const ovGlyph g = ovGlyph::instance(it->second->id);
    // If a model glyph exists it is asked for the layer. Otherwise the font's own glyph is
    // searched directly, without creating a model object just for the check.
    const bool found = g.isValid() ? g.findLayer(layer).isValid() : it->second->findLayer(layer.toStdString()) != nullptr;
    return found || fail(2);
}

// --- binding content and builder -----------------------------------------------------------------

void ShapeDataImpl::activateBuilder()
{
    // Calling this again on an active builder does nothing, so dependencies are not registered
    // twice.
    auto* b = dynamic_cast<ShapeBuilderImpl*>(builder.impl());
    if (!b || b->isReleased() || builderActive)
        return;
    dependent(b);
    // The data follows its builder, and the builder in turn follows the included shapes. Type 85
    // is the exception, as it is not linked to them.
    if (b->type() != 85)
        b->dependent(includes);
    // Changes have to be let through before the destination is set, because setDestShapeData
    // reports a change itself.
    b->setIgnoreChanges(false);
    b->setDestShapeData(ovShapeData(this));
    if (b->type() != 85)
        b->changed();
    builderActive = true;
}

void ShapeDataImpl::deactivateBuilder(bool keepIncludes)
{
    auto* b = dynamic_cast<ShapeBuilderImpl*>(builder.impl());
    if (!b || b->isReleased() || !builderActive)
        return;
    // The links are cut before the builder is switched off, so that the steps below do not come
    // back as changes of a dependency.
    independent(b);
    b->independent(includes);
    b->deactivate();
    // Emptying the destination also removes the owner from the included shapes. When they are
    // kept, they stay in the list without an owner until a new builder is set up or
    // bindDependencies claims them.
    b->setDestShapeData(ovShapeData(ovObject()));
    b->setIgnoreChanges(true);
    if (!keepIncludes)
        clearIncludes();
    builderActive = false;
}

void ShapeDataImpl::clearIncludes()
{
    // An empty list returns early and sends no change notices.
    if (includesList().isEmpty())
        return;
    for (const ovObject& o : includesList())
        if (ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl())) {
            // Shapes owned by other data keep their owner and just leave this list.
            if (s->owner.impl() == this) {
                s->owner = ovObject();
                s->ownerType = 0;
                s->ownerCode = 0;
            }
        }
    includes.list()->clearContent();
    includes.changed();
    changed();
}

void ShapeDataImpl::bindDependencies(int depth)
{
    if (shapeType == ShapeContours)
        for (const ovContour& c : contours)
            dependent(c);
    // Shape and data call each other in turn, each level adding one, and the limit stops a runaway
    // nesting.
    if (depth < 64)
        for (const ovObject& o : includesList()) {
            ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl());
            if (!s || s->isReleased())
                continue;
            s->bindDependencies(depth + 1);
            // Included shapes that lost their owner, for example through deactivateBuilder, are
            // claimed again here, with a weak reference as in the block reader.
            if (s->owner.impl() != this) {
                s->owner = ovObject(this);
                s->owner.setWeakRef(true);
                s->ownerType = 60;
                s->ownerCode = 2;
            }
        }
    update();
}

void ShapeImpl::setShapeBuilder(const ovShapeBuilder& b)
{
    ShapeDataImpl* data = content();
    if (!data)
        return;
    unbindedDependencies = true;
    // Setting the same builder again skips the teardown and renews just its destination shape.
    if (data->builder.impl() != b.impl()) {
        // The included shapes are kept so that the new builder can work on them.
        data->deactivateBuilder(true);
        data->builder = b;
        // deactivateBuilder returns early for a released builder and leaves the flag set. Without
        // this line activateBuilder would then refuse the new one.
        data->builderActive = false;
        data->activateBuilder();
    }
    if (b.isLive())
        b.d()->setDestShape(ovShape(ovObject(this)));
}

void ShapeImpl::bindDependencies(int depth)
{
    ShapeDataImpl* data = content();
    // Once bound, further calls return here until something sets the flag again.
    if (!data || !unbindedDependencies)
        return;
    // A type 73 builder depends on the shape itself, in addition to the links made for its data.
    if (data->builder.isLive() && data->builder.type() == 73)
        data->builder.impl()->dependent(this);
    dependent(data);
    data->bindDependencies(depth);
    update();
    unbindedDependencies = false;
}

// --- shape handle ------------------------------------------------------------------------------

ovShape::ovShape(const ovShapeBuilder& b) : ovObject(new ShapeImpl(true)) { setShapeBuilder(b); }

void ovShape::setShapeBuilder(const ovShapeBuilder& b) const
{
    if (ShapeImpl* s = d())
        s->setShapeBuilder(b);
}

ovShapeBuilder ovShape::shapeBuilder() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? ovShapeBuilder(data->builder) : ovShapeBuilder();
}

void ovShape::activateBuilder() const
{
    ShapeImpl* s = d();
    if (ShapeDataImpl* data = s ? s->content() : nullptr)
        data->activateBuilder();
}

void ovShape::deactivateBuilder() const
{
    ShapeImpl* s = d();
    // Unlike a builder change through setShapeBuilder, this also empties the list of included
    // shapes.
    if (ShapeDataImpl* data = s ? s->content() : nullptr)
        data->deactivateBuilder(false);
}

bool ovShape::builderFeature(unsigned int f) const
{
    const ovShapeBuilder b = shapeBuilder();
    // With several bits in f, one match is enough.
    return b.isLive() && (b.d()->features & f) != 0;
}

bool ovShape::isSmartAngle() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data && data->isComposite() && builderFeature(bfSmartAngle);
}

bool ovShape::isUniform() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    // Only contours that are not composite give false; a shape without content counts as uniform.
    return !data || data->isComposite() || data->shapeType != ShapeContours;
}

void ovShape::needBindDependencies() const
{
    if (ShapeImpl* s = d())
        s->unbindedDependencies = true;
}

void ovShape::bindDependencies() const
{
    if (ShapeImpl* s = d())
        s->bindDependencies(0);
}

void ovShapeData::bindDependencies() const
{
    // This goes straight to the data, so the flag that lets a shape skip repeated binding is not
    // consulted.
    if (ShapeDataImpl* d = live())
        d->bindDependencies(0);
}

// Decides in stages, from the cheapest test to the dearest: name prefix, Unicode value, then the
// glyph in the font.
bool ovCompositeShapesBuilder::checkNonSpacingGlyph(const QString& name, const ovPackage& package)
{
    // A suffix is dropped, so "acute.case" is looked up as "acute". A name with a leading dot,
    // such as ".notdef", stays whole.
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    if (base.startsWith(QLatin1String("circumflex")) || base.startsWith(QLatin1String("caron")) ||
        base.startsWith(QLatin1String("breve")))
        return true;
    // The exact spelling is tried first and lower case second, so "Acute" can still be found as
    // "acute".
    uint32_t code = ts::Nametable::T.unc(base.toStdString());
    if (code == ts::Nametable::kNoCode)
        code = ts::Nametable::T.unc(base.toLower().toStdString());
    if (code != ts::Nametable::kNoCode) {
        // Unicode classes these characters as modifier letters, which the category test below
        // would miss.
        if ((code >= 0x02B9 && code <= 0x02BD) || (code >= 0x02C6 && code <= 0x02CF) || code == 0x02EC)
            return true;
        // This accepts standalone accents such as U+00B4 as well as combining marks such as
        // U+0301.
        const QChar::Category cat = QChar::category(code);
        if (cat == QChar::Symbol_Modifier || cat == QChar::Mark_NonSpacing)
            return true;
    }
    ts::Package* p = package.isValid() ? package.tsPackage() : nullptr;
    // The font is searched with the full name, suffix included, because the variant may be classed
    // differently from its base.
    ts::Glyph* tg = p && p->font ? p->font->findName(name.toStdString(), false) : nullptr;
    if (!tg)
        return false;
    const ovGlyph g(tg, p);
    if (g.otGlyphClass() == 3)
        return true;
    // The tag set may be null, which counts as not tagged.
    const std::set<QString>* tags = g.tags();
    return tags && tags->count(QStringLiteral("nonspacing")) > 0;
}
