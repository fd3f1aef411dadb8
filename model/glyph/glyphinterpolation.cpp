// The glyph's interpolated instance: its state, the "#instance" layer built from the glyph's
// deltas at a design location, the advance at a location without outlines, the stand-alone
// instance for scripts, and the automatic-layer operations and active-layer questions beside them.
#include "model/glyph/ovglyph.h"

#include "model/variations/ak.h"
#include "model/variations/glyphdeltas.h"
#include "model/variations/masterglyph.h"
#include "model/layer/ovlayer.h"
#include "model/layer/ovlayerattributes.h"
#include "model/object/ovnotices.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"
#include "model/variations/variations.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/variation/mutator.h"

#include <QSet>

namespace {

// The layer is looked up by this exact name, so changing the text would orphan the instance layers
// already built under it.
const QString kInstance = QStringLiteral("#instance");

GlyphDeltas& emptyDeltas()
{
    // One shared object serves each call and is emptied first, so nothing written through an
    // earlier reference survives to the next caller.
    static GlyphDeltas none;
    none = GlyphDeltas();
    return none;
}

// Missing deltas and allocated but unbuilt ones both count as invalid, since clearDeltas leaves an
// unbuilt object rather than a null pointer.
bool deltasValid(GlyphImpl* g) { return g->mmiDeltas && g->mmiDeltas->built; }

void clearDeltas(GlyphImpl* g) { g->mmiDeltas = std::make_shared<GlyphDeltas>(); }

// The location asked for, else the font's current one.
ovLocation targetLocation(const ovGlyph& glyph, const ovLocation& location)
{
    if (!location.isEmpty())
        return location;
    // With no current location either, the result is empty, which callers take as having nowhere
    // to interpolate.
    const ovLocation* current = ovPackage(glyph.tsPackage()).getCurrentLocation();
    return current ? *current : ovLocation();
}

} // namespace

// The state steers buildMMI: 0 means no interpolation and makes it return at once, 1 asks for
// deltas to be made from the masters, 2 says the layer stands at instanceLocation, and 3 says the
// deltas are good but the layer must be applied again.
int ovGlyph::hasMMI() const { return isValid() ? d()->instanceState : 0; }

// Changes the state only; the layer and the deltas stay as they are. A non-zero state is what lets
// buildMMI do any work.
void ovGlyph::setMMI(int state) const
{
    if (GlyphImpl* g = d())
        g->instanceState = state;
}

// State 1 makes the next buildMMI prepare the masters afresh, which is what a changed master
// outline needs. It also arms a glyph that was at 0.
void ovGlyph::killMMI() const { setMMI(1); }

void ovGlyph::killInstance() const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    // Discarded, not stale: the deltas stay and are applied again at the next location.
    if (g->instanceState == 2 || g->instanceState == 3)
        g->instanceState = 3;
    else
        g->instanceState = 1;
}

int ovGlyph::removeInstance(bool notify) const
{
    GlyphImpl* g = d();
    if (!g)
        return 0;
    const ovLayer layer = findLayer(kInstance, Qt::CaseSensitive);
    if (layer.isValid())
        g->removeLayer(layer);
    // The notice goes out after the layer is gone but before the state is updated, so a listener
    // that asks hasMMI here still gets the old state.
    if (notify)
        if (ovNotices* hub = ovNotices::instance())
            hub->noticeUndoRedo(ovPackage(tsPackage()), *this);
    // Deltas outlive the layer: with built ones the glyph goes to 3 and can show an instance again
    // cheaply, otherwise it drops to 0.
    g->instanceState = deltasValid(g) ? 3 : 0;
    return g->instanceState;
}

bool ovGlyph::removeMMI(bool notify) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    // Order matters: removeInstance may set state 3 because the deltas still exist, so they are
    // cleared and the state forced to 0 only afterwards.
    removeInstance(notify);
    clearDeltas(g);
    g->instanceState = 0;
    return false;
}

GlyphDeltas& ovGlyph::deltas() const
{
    GlyphImpl* g = d();
    // Callers get a reference in every case: a scratch object for a null glyph, and a newly
    // allocated set when the glyph has none yet.
    if (!g)
        return emptyDeltas();
    if (!g->mmiDeltas)
        clearDeltas(g);
    return *g->mmiDeltas;
}

bool ovGlyph::buildPlaceholder(const QList<ovPackage>&) const { return false; }

// --- automatic layers and the active layer ---------------------------------------------------------

void ovGlyph::killAuto() const
{
    if (QList<ovLayer>* list = isValid() ? layers(true) : nullptr)
        for (const ovLayer& l : *list)
            l.killAuto();
}

bool ovGlyph::buildAuto(QMap<QPair<unsigned long long, bool>, ts::Shape>* cache, bool updateTags) const
{
    GlyphImpl* g = d();
    QList<ovLayer>* list = g ? layers(true) : nullptr;
    if (!list)
        return false;
    bool changed = false;
    // Hidden layers are not rebuilt, because the visibility test comes first and cuts the call
    // short.
    for (const ovLayer& l : *list)
        if (l.isVisibleA() && l.buildAuto(false))
            changed = true;
    if (!changed)
        return false;
    // The glyph's box and the layers' boxes were measured on the old outlines, so all are dropped
    // together once any layer has changed.
    g->inkBox = QRectF();
    for (const ovLayer& l : *list)
        l.resetInkBox();
    if (updateTags) {
        Q_UNUSED(cache);
        // False forces a new derivation even when tags are present, since tags such as "blank"
        // depend on the layers just rebuilt.
        updateVirtualTags(false);
    }
    return true;
}

bool ovGlyph::isAutoLayer() const
{
    // An invalid glyph gives an invalid layer and so the answer false; the three questions below
    // work the same way.
    const ovLayer l = isValid() ? activeLayer(true) : ovLayer();
    return l.isValid() && l.isAutoLayer();
}

bool ovGlyph::isVirtualLayer() const
{
    const ovLayer l = isValid() ? activeLayer(true) : ovLayer();
    return l.isValid() && l.isVirtualLayer();
}

bool ovGlyph::isGenerated() const
{
    const ovLayer l = isValid() ? activeLayer(true) : ovLayer();
    return l.isValid() && l.isGenerated();
}

bool ovGlyph::isComponent() const
{
    const ovLayer l = isValid() ? activeLayer(true) : ovLayer();
    return l.isValid() && l.isComponent();
}

// --- interpolation -------------------------------------------------------------------------------------

namespace {

// A set, so two glyphs match whatever the order of their master layers.
QSet<QString> masterNames(const ovGlyph& g)
{
    QSet<QString> out;
    if (QList<ovLayer>* list = g.layers(true))
        for (const ovLayer& l : *list)
            if (l.isValid() && l.isMasterLayer(true, true))
                out.insert(l.name());
    return out;
}

} // namespace

// Gathers the glyphs that the master layers use as components, then requires each to have exactly
// the same master names. With masters Light and Bold, a base that has only Light gives false; a
// glyph without components gives true. Components inside the bases are not followed.
bool ovGlyph::isCompatibleComponents() const
{
    if (!isValid())
        return false;
    completeImport();
    const QSet<QString> masters = masterNames(*this);
    const ovPackage font(tsPackage());
    QList<ovGlyph> bases;
    for (const ovLayer& l : *layers(true)) {
        if (!l.isValid() || !l.isMasterLayer(true, true))
            continue;
        for (const ovShape& s : l.shapes()) {
            if (!s.isValid() || !s.isComponent())
                continue;
            const ovGlyph base = font.findName(ovCompositeShapesBuilder(s.shapeBuilder()).glyphName(), false);
            if (!base.isValid())
                return false;
            // Each base is kept once, so a base used in every master is imported and compared a
            // single time.
            if (!bases.contains(base))
                bases << base;
        }
    }
    for (const ovGlyph& base : bases) {
        base.completeImport();
        if (masterNames(base) != masters)
            return false;
    }
    return true;
}

// Writes the interpolated content into the "#instance" layer, creating it when needed, and returns
// the new state for the caller to store: 2 on success, 0 on failure.
int ovGlyph::_append_mmi(GlyphImpl* glyph, const ts::Layer& layer)
{
    if (!glyph)
        return 0;
    const ovGlyph g(glyph);
    ovLayer instance = g.findLayer(kInstance, Qt::CaseSensitive);
    // Display attributes are set only on a new layer, so an existing one keeps its visibility,
    // lock and colour across rebuilds.
    if (!instance.isValid()) {
        instance = ovLayer::createInstance();
        const ovPackage font(glyph->tsPackage);
        if (const ovLayerAttributes* a = font.isLive() ? font.getInstanceAttributes() : nullptr) {
            instance.setVisible(a->visible);
            instance.setService(a->service);
            instance.setWireframe(a->wireframe);
            instance.setLocked(a->locked);
            instance.setWireframeColor(a->color);
        } else {
            instance.setService(true);
            instance.setWireframe(false);
            instance.setWireframeColor(Qt::red);
        }
        glyph->addLayer(instance, true, true, false);
    }
    if (!instance.isValid())
        return 0;
    // Remembered before the content is replaced, so that an instance being edited or viewed can be
    // made active again at the end.
    const bool active = glyph->activeLayer == instance;
    instance.assignTsLayerContent(layer, true);
    // The result must not count as an automatic layer with a recipe, and it must carry the name
    // that findLayer searches for, whatever the assigned content brought along.
    instance.setAutoLayer(false);
    instance.setRecipe(QString());
    instance.setName(kInstance);
    const QList<ovShape> shapes = instance.shapes();
    // Component shapes have their builders updated here, as the new content has just replaced the
    // shapes.
    for (const ovShape& s : shapes)
        if (s.isValid() && s.isComponent())
            if (ObjectImpl* builder = s.shapeBuilder().impl())
                builder->update();
    if (!shapes.isEmpty())
        shapes.front().setActive(true);
    if (active) {
        instance.updatePreviewLinks();
        glyph->setActiveLayer(instance, false);
    }
    return 2;
}

// Runs in stages: settle the target location, make deltas unless state 3 says they can be reused,
// apply them to the instance layer, then refresh the layers named for a position. Returns the
// resulting state.
int ovGlyph::buildMMI(const ovLocation& location, const QList<ovPackage>& fonts, int mode) const
{
    GlyphImpl* g = d();
    if (!g || g->instanceState == 0)
        return 0;
    const ovPackage font(tsPackage());
    // Leaves the glyph at state 0, so later calls return at once until setMMI, killMMI or
    // killInstance raises the state.
    const auto dropAll = [&] {
        removeInstance(false);
        clearDeltas(g);
        g->instanceState = 0;
        return 0;
    };
    if (!font.isLive())
        return dropAll();
    const ovLocation target = targetLocation(*this, location);
    if (target.isEmpty())
        return dropAll();
    // Nothing is redone for the same location; this relies on whoever edits a master calling
    // killMMI or otherwise lowering the state.
    if (g->instanceState == 2 && g->instanceLocation == target)
        return 2;
    // State 2 at a different location also comes through here and rebuilds the deltas; call
    // killInstance first to move to 3 and reuse them.
    if (g->instanceState != 3) {
        QList<ovPackage> list = fonts;
        if (list.isEmpty())
            if (QList<ovPackage>* variation = font.variationPackages())
                list = *variation;
        // The glyph's own font takes part even when the caller's list or the variation packages
        // leave it out.
        if (!list.contains(font))
            list << font;
        MasterGlyph masterGlyph;
        const int n = Variations::prepareMaster(&masterGlyph, name(), list, false, mode, !isCompatibleComponents());
        // Fresh deltas are put in place before creation, so nothing from an earlier set of masters
        // can mix with the new ones.
        clearDeltas(g);
        if (n < 1 || !Variations::createGlyphDeltas(masterGlyph, *g->mmiDeltas)) {
            removeMMI(false);
            return 0;
        }
    }
    const bool strongRound = ovPreferences::_editorStrongRound;
    ts::Layer layer;
    if (!Variations::applyGlyphDeltas(deltas(), target, layer, true, strongRound))
        return dropAll();
    layer.name = kInstance.toStdString();
    g->instanceState = _append_mmi(g, layer);
    // The location is recorded only for a layer that was really written, since the shortcut above
    // and interpolatedAdvanceWidth trust the pair.
    if (g->instanceState == 2)
        g->instanceLocation = target;

    // Layers named for a position ("name#wght=700") show the glyph there.
    completeImport();
    for (const ovLayer& l : *layers(true)) {
        if (!l.isValid())
            continue;
        // For "Regular#wght=700" the hash is at 7 and the text is "wght=700". A name without a
        // hash, with nothing after it, or with "instance" after it in any case is passed over,
        // which keeps the instance layer itself out.
        const QString layerName = l.name();
        const int hash = layerName.indexOf(QLatin1Char('#'));
        if (hash < 0)
            continue;
        const QString text = layerName.mid(hash + 1);
        if (text.isEmpty() || text.compare(QLatin1String("instance"), Qt::CaseInsensitive) == 0)
            continue;
        ovLocation position;
        ovLayer::decodeMasterPosition(font, text, position, false);
        if (position.isEmpty())
            continue;
        ts::Layer at;
        if (!Variations::applyGlyphDeltas(deltas(), position, at, true, strongRound))
            continue;
        // The layer's former content is replaced by the interpolated one. The name is set again so
        // that the next build can still read the position from it.
        l.assignTsLayerContent(at, false);
        l.setName(layerName);
    }
    if (ts::Glyph* data = tsGlyphPtr())
        data->killData(ts::dtTessaron);
    return g->instanceState;
}

// Tries the cheapest source first: the built layer at this location, then the deltas, then the
// masters' advances. No layer or state is changed. The result can be 0 for a real glyph, so
// callers need ok to tell failure apart.
double ovGlyph::interpolatedAdvanceWidth(const ovLocation& location, bool* ok) const
{
    if (ok)
        *ok = false;
    GlyphImpl* g = d();
    const ovPackage font(g ? tsPackage() : nullptr);
    if (!g || !font.isLive())
        return 0;
    const ovLocation target = targetLocation(*this, location);
    if (target.isEmpty())
        return 0;
    if (g->instanceState == 2 && g->instanceLocation == target) {
        const ovLayer instance = findLayer(kInstance, Qt::CaseSensitive);
        if (instance.isValid()) {
            if (ok)
                *ok = true;
            return instance.advanceWidth();
        }
    }
    // Unlike buildMMI, state 2 at another location uses the existing deltas as they are.
    if (g->instanceState == 2 || g->instanceState == 3) {
        double width = 0;
        if (!Variations::applyGlyphDeltasToAdvanceWidth(deltas(), target, width))
            return 0;
        if (ok)
            *ok = true;
        return width;
    }
    // No deltas: the master layers' advances interpolated directly.
    const QList<ovAxis>* axes = font.axes();
    const AK keys(axes ? *axes : QList<ovAxis>());
    mutatorNS::Location at;
    keys.instance2location(target, at, true);
    std::vector<mutatorNS::InputData<QPointF>> inputs;
    for (const ovLayer& l : *layers(true)) {
        ovLocation position;
        if (!l.isValid() || !l.getMasterPosition(position))
            continue;
        mutatorNS::InputData<QPointF> in;
        keys.instance2location(position, in.location, true);
        // The advance travels as the x of a point whose y stays 0. Masters of 500 and 600 give 550
        // halfway between them.
        in.value = mutatorNS::MathObject<QPointF>(QPointF(l.advanceWidth(), 0));
        inputs.push_back(in);
    }
    mutatorNS::Mutator<QPointF> mutator;
    mutatorNS::buildMutator(inputs, mutator);
    if (ok)
        *ok = true;
    return mutator.makeInstance(at).x();
}

// Returns a layer that is not added to the glyph and leaves the glyph's state and deltas alone.
// The location is used as given; an empty one is not replaced by the font's current location.
ovLayer ovGlyph::interpolateInstance(const ovLocation& location, bool flag) const
{
    if (!isValid())
        return ovLayer();
    // A metric expression every master shares goes over to the instance.
    QMap<int, QString> kept;
    bool first = true;
    for (const ovLayer& l : *layers(true)) {
        if (!l.isValid() || !l.isMasterLayer(true, true))
            continue;
        for (int code : {9, 10, 7}) {
            // The first master sets the candidates and later ones can only strike them out. With
            // "=n", "=n" and "=o" the code is dropped at the third master and cannot return.
            const QString e = l.getMetricCode(code);
            if (first)
                kept.insert(code, e);
            else if (kept.contains(code) && kept.value(code) != e)
                kept.remove(code);
        }
        first = false;
    }
    MasterGlyph masterGlyph;
    const QList<ovPackage> fonts{ovPackage(tsPackage())};
    Variations::prepareMaster(&masterGlyph, name(), fonts, false, 2, true);
    // A second preparation with the last argument turned off is tried when the first finds the
    // masters incompatible.
    if (!masterGlyph.compatible)
        Variations::prepareMaster(&masterGlyph, name(), fonts, false, 2, false);
    ts::Layer blended;
    Variations::blendGlyph2Layer(location, masterGlyph, &blended, true, flag);
    ovLayer result = ovLayer::createInstance();
    result.assignTsLayer(&blended, true, true, true, true, true, false, nullptr);
    // Expressions go on after the layer's content has been assigned, so the shared ones have the
    // last word.
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        result.setMetricCode(it.key(), it.value());
    return result;
}
