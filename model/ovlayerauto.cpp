// Automatic layers and component upkeep: a layer rebuilt from its recipe, components following
// their base glyph when its outline shifts sideways, and builders pointed at a layer name and a
// font; the parent layer, recipe and built state of an automatic layer.
#include "model/ovlayer.h"

#include "model/fontmetrics.h"
#include "model/glyphcomponent.h"
#include "model/ovglyph.h"
#include "model/ovpackage.h"
#include "model/ovshapebuilder.h"
#include "model/ovshapedata.h"
#include "model/preferences/ovpreferences.h"

#include <cmath>

namespace {

// Bounds the descent into nested composites, so that one containing itself cannot recurse without
// end.
constexpr int kMaxDepth = 32;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

void updateComponents(const QString& layerName, const QList<ovShape>& shapes, bool& changed,
                      const ovPackage& package, bool update, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        // Inner shapes come first, so nested components are brought up to date before the shape
        // that holds them.
        updateComponents(layerName, s.includesList(), changed, package, update, depth + 1);
        const ovShapeBuilder builder = s.shapeBuilder();
        // Each valid shape's builder gets the package, not only those of components.
        builder.setPackage(package);
        if (s.isComponent()) {
            const ovCompositeShapesBuilder composite(builder);
            // A layer name the component already has is kept; only an empty one is filled in.
            if (!layerName.isEmpty() && composite.layerName().isEmpty())
                composite.setLayerName(layerName);
            // The destination is set before activation, so the builder already points at this
            // shape's data when it runs.
            if (ShapeBuilderImpl* b = builder.d())
                b->setDestShapeData(s.shapeData());
            if (update)
                s.activateBuilder();
            // Set for each component even when nothing was rebuilt, and never set back to false:
            // the caller must initialise it.
            changed = true;
        }
    }
}

} // namespace

QString ovLayer::parentLayer() const
{
    LayerImpl* l = d();
    return l ? l->parentLayer : QString();
}

void ovLayer::setParentLayer(const QString& name) const
{
    if (LayerImpl* l = d())
        l->parentLayer = name;
}

bool ovLayer::adjustComponentsPosition(double dx, QList<ovObject>& changedLayers, QSet<unsigned int>& changedGlyphIds,
                                       const QMultiMap<unsigned long long, unsigned long long>* dependents) const
{
    // Rounded before the zero test: with strong rounding a shift of 0.4 becomes 0 and nothing
    // moves.
    if (ovPreferences::editorStrongRound())
        dx = roundHalfAway(dx);
    LayerImpl* l = d();
    const ovGlyph glyph = this->glyph();
    if (dx == 0 || !l || !glyph.isValid() || !glyph.tsPackage())
        return false;
    const QString name = glyph.name();
    const QString layerName = this->name();

    QList<ovGlyph> candidates;
    if (dependents) {
        // Equal keys lie next to each other in the map, so the walk ends at the first other key.
        // Identities whose object no longer exists are passed over.
        for (auto it = dependents->constFind(glyph.identity()); it != dependents->cend() && it.key() == glyph.identity();
             ++it)
            if (ovObject::haveObject(it.value()))
                candidates << ovGlyph(ovObject(objId(it.value())));
    } else {
        candidates = ovGlyph::instancesOf(glyph.tsPackage());
    }

    bool any = false;
    for (const ovGlyph& g : candidates) {
        if (!g.isValid())
            continue;
        // Components follow only within the layer of the same name, case included.
        const ovLayer target = g.findLayer(layerName, Qt::CaseSensitive);
        if (!target.isValid())
            continue;
        bool moved = false;
        for (const ovShape& s : target.shapes()) {
            if (!s.isValid() || !s.isComponent() || ovCompositeShapesBuilder(s.shapeBuilder()).glyphName() != name)
                continue;
            const QTransform t = s.transform();
            // The offset moves against the given shift: a component at 50 with dx 10 goes to 40,
            // which cancels a base outline moved right by 10.
            s.setTransform(QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() - dx, t.dy()), false);
            s.changed();
            target.changed();
            g.changed();
            // Added once per moved component, so a layer with two of them appears twice; the glyph
            // ids go into a set.
            changedLayers << target;
            moved = true;
        }
        if (moved) {
            if (ts::Glyph* tg = g.tsGlyphPtr())
                changedGlyphIds.insert(tg->id);
            any = true;
        }
    }
    return any;
}

void ovLayer::updateLayerComponents(const QString& layerName, const QList<ovShape>& shapes, bool& changed,
                                    const ovPackage& package, bool update)
{
    updateComponents(layerName, shapes, changed, package, update, 0);
}

QString ovLayer::recipe() const
{
    LayerImpl* l = d();
    return l ? l->recipe : QString();
}

void ovLayer::setRecipe(const QString& recipe) const
{
    if (LayerImpl* l = d()) {
        l->recipe = recipe;
        // Even setting the same recipe again makes the next buildAuto() generate anew.
        l->autoBuilt = false;
    }
}

// Drops only the built state; the recipe stays, so buildAuto() can run again.
void ovLayer::killAuto() const
{
    if (LayerImpl* l = d())
        l->autoBuilt = false;
}

// The layer must be live: the reference points into its data, and there is no fallback.
QMap<QString, InterLink>& ovLayer::interLinks() const { return d()->interLinks; }

bool ovLayer::buildAuto(bool updateVirtualTags) const
{
    LayerImpl* l = d();
    const ovGlyph g = glyph();
    // An already built layer also answers false, so false does not by itself mean failure.
    if (!l || !l->automatic || !g.isValid() || l->autoBuilt)
        return false;
    const ovPackage package = ovPackage::existing(g.tsPackage());
    ts::Glyph* tsg = g.tsGlyphPtr();
    if (!package.isValid() || !tsg)
        return false;
    // Interpolation shapes over a parent layer need the interpolation builder, which this model
    // does not have: such a layer is not rebuilt.
    if (!l->parentLayer.isEmpty() && l->parentLayer != name())
        return false;
    // An empty recipe stands for the glyph's own name, and generateGlyph() is then told that the
    // recipe is not a custom one.
    const QString recipe = l->recipe.isEmpty() ? g.glyphName() : l->recipe;
    QString layerName = name();
    // The prefix has six characters: "|temp|Bold" generates from the layer name "Bold".
    if (layerName.startsWith(QLatin1String("|temp|")))
        layerName.remove(0, 6);
    // Set first: a rebuild of this layer asked for while generating returns at once.
    l->autoBuilt = true;
    QList<GlyphComponent> components;
    double width = 0;
    QStringList missing;
    QMap<QString, QVariant> properties;
    // The built flag stays set when this fails, so another attempt needs killAuto() or setRecipe()
    // first.
    if (!package.generateGlyph(tsg, components, width, recipe != g.glyphName(), recipe, layerName,
                               FontMetrics(package, layerName), false, missing, properties))
        return false;
    // Runs before the components are placed, because its answer decides whether anchors are added
    // with them.
    const bool addAnchors = setGenerateProperties(properties);
    return l->setGlyphComponents(components, width, package, false, false, false, updateVirtualTags, addAnchors);
}
