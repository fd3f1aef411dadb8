// Automatic layers and component upkeep: a layer rebuilt from its recipe or as delta shapes over
// its parent layer's outlines, components following
// their base glyph when its outline shifts sideways, and builders pointed at a layer name and a
// font; the parent layer, recipe and built state of an automatic layer.
#include "model/layer/ovlayer.h"

#include "model/font/fontmetrics.h"
#include "model/layer/glyphcomponent.h"
#include "model/contour/ovcontour.h"
#include "model/shapes/ovinterpolateshapebuilder.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/preferences/ovpreferences.h"
#include "tessaron/core/Glyph.h"

#include <cmath>

namespace {

// buildAuto fills an automatic layer from its source: with a parent layer set it wraps the
// parent's contours in delta shapes, otherwise the package generates components from the recipe.
// The autoBuilt flag keeps it from running twice, and setRecipe and killAuto clear the flag.
// interLinks holds the deltas by node name, so they outlast the shapes of one build. Apart from
// this, adjustComponentsPosition moves component placements against a shift of their base glyph,
// and updateLayerComponents prepares the builders in a tree of shapes.
constexpr int kMaxDepth = 32;

double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

void updateComponents(const QString& layerName, const QList<ovShape>& shapes, bool& changed,
                      const ovPackage& package, bool update, int depth)
{
    // The top level is depth 0, so shapes down to level 32 are handled; nesting that leads back to
    // itself ends here.
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        // Parts come first, so a component is activated only after the components inside it.
        updateComponents(layerName, s.includesList(), changed, package, update, depth + 1);
        const ovShapeBuilder builder = s.shapeBuilder();
        builder.setPackage(package);
        if (s.isComponent()) {
            const ovCompositeShapesBuilder composite(builder);
            // Only an empty layer name is filled in; one the builder already has is kept.
            if (!layerName.isEmpty() && composite.layerName().isEmpty())
                composite.setLayerName(layerName);
            if (ShapeBuilderImpl* b = builder.d())
                b->setDestShapeData(s.shapeData());
            if (update)
                s.activateBuilder();
            // Set for a component whether or not it was activated, and never reset, so the caller
            // must start with false.
            changed = true;
        }
    }
}

// The delta-shape form of buildAuto over the parent layer.
bool buildInterpolated(const ovLayer& self, bool updateVirtualTags)
{
    LayerImpl* l = self.d();
    const ovGlyph g = self.glyph();
    const ovLayer parent = g.findLayer(l->parentLayer, Qt::CaseSensitive);
    // autoBuilt is still false here, so a later call tries again and succeeds once the parent
    // exists.
    if (!parent.isValid())
        return false;
    QSet<QString> used;
    for (const ovShape& s : parent.shapes())
        if (const QList<ovContour>* cs = s.isValid() ? s.contours() : nullptr)
            for (const ovContour& c : *cs)
                for (const ovNode& n : c.nodes())
                    if (!n.name().isEmpty())
                        used.insert(n.name());

    // The links go by node name: the names are set on the parent's own content, which the new
    // delta shapes share, so they find their nodes again after every rebuild.
    l->interLinks.clear();
    // This has to happen while the old shapes are still in place: their builders hold the current
    // deltas, and removeAllShapes below takes them away.
    for (const ovShape& s : l->shapes) {
        const ovInterpolateShapeBuilder b(s.isValid() && s.isComposite() ? s.shapeBuilder() : ovShapeBuilder());
        // Keys that are node indexes name no live node.
        if (!b.isValid() || !b.is_remapped())
            continue;
        for (auto it = b.links().cbegin(); it != b.links().cend(); ++it) {
            const objId id = static_cast<objId>(it.key());
            // A key can outlive its node, so the id is looked up before it is wrapped as an
            // object.
            if (!ovObject::haveObject(id))
                continue;
            const ovNode node{ovObject(id)};
            if (node.isNull() || node.type() != 21)
                continue;
            if (node.name().isEmpty()) {
                // Takes the lowest free number: with _l1 and _l2 in use the node becomes _l3. The
                // new name joins the set at once, so the next unnamed node gets a different one.
                int k = 1;
                while (used.contains(QStringLiteral("_l%1").arg(k)))
                    ++k;
                node.setName(QStringLiteral("_l%1").arg(k));
                used.insert(node.name());
            }
            l->interLinks[node.name()] = it.value();
        }
    }

    QList<ovShape> collected;
    for (const ovShape& ps : parent.shapes()) {
        if (!ps.isValid())
            continue;
        // Only contour shapes get a delta wrapper; other kinds are taken over as clones.
        if (ps.shapeType() != ShapeContours) {
            QMap<objId, ovObject> map;
            collected << ps.cloneCustom(0xFFFFDFFF, map);
            continue;
        }
        const ovShape source(ps.shapeData(), false);
        source.assignStyle(ps);
        // Placed where the parent shape is, so the delta shape draws over it.
        source.setTransform(ps.transform(), false);
        ovInterpolateShapeBuilder builder;
        // The builder keys its links by node identity, so the names are turned back into ids here.
        // A name not found in this shape may belong to another shape of the parent and is skipped.
        for (auto it = l->interLinks.cbegin(); it != l->interLinks.cend(); ++it) {
            const ovNode n = source.findNode(it.key());
            if (!n.isNull())
                builder.links()[n.identity()] = it.value();
        }
        // Marks the keys as node ids. Without it the next rebuild would pass over this builder
        // when it collects the links, and the deltas would be lost.
        builder.set_remapped(true);
        const ovShape wrapper = ovShape::createInstance();
        wrapper.setShapeBuilder(builder);
        wrapper.include(source, 0);
        builder.d()->dependent(source.shapeData());
        builder.update();
        collected << wrapper;
    }
    self.removeAllShapes(AnyShape, true);
    self.addShapes(collected);
    l->autoBuilt = true;
    if (!collected.isEmpty())
        self.setActiveShape(collected.front());
    // The cached box belongs to the removed shapes, so it is dropped before the metrics are
    // refreshed.
    l->inkBoxValid = false;
    l->refreshMetrics();
    if (updateVirtualTags && self.isActive())
        g.updateVirtualTags(false);
    return true;
}

} // namespace

QString ovLayer::parentLayer() const
{
    LayerImpl* l = d();
    return l ? l->parentLayer : QString();
}

// Leaves autoBuilt as it is, unlike setRecipe: a layer already built uses the new parent only
// after killAuto.
void ovLayer::setParentLayer(const QString& name) const
{
    if (LayerImpl* l = d())
        l->parentLayer = name;
}

// If the base outline has moved by 10, a component at x 50 goes to 40 and its outline shows where
// it did before. The two output collections are added to, not cleared, and the result tells
// whether something moved.
bool ovLayer::adjustComponentsPosition(double dx, QList<ovObject>& changedLayers, QSet<unsigned int>& changedGlyphIds,
                                       const QMultiMap<unsigned long long, unsigned long long>* dependents) const
{
    // Rounded before the test for zero: a shift of 0.4 becomes 0 and nothing moves.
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
        // Entries with the same key lie together in a QMultiMap, so the walk ends at the first
        // other key. Dependents that no longer exist are skipped.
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
        // Only the layer with the same name follows, since the shift was made in that layer of the
        // base glyph.
        const ovLayer target = g.findLayer(layerName, Qt::CaseSensitive);
        if (!target.isValid())
            continue;
        bool moved = false;
        for (const ovShape& s : target.shapes()) {
            if (!s.isValid() || !s.isComponent() || ovCompositeShapesBuilder(s.shapeBuilder()).glyphName() != name)
                continue;
            const QTransform t = s.transform();
            s.setTransform(QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() - dx, t.dy()), false);
            s.changed();
            target.changed();
            g.changed();
            changedLayers << target;
            moved = true;
        }
        // A composite read from font data holds its components as names and placements, not as
        // shapes; they show the base's outline just the same and move back with it.
        const std::string tsName = name.toStdString();
        bool movedRest = false;
        LayerImpl* tl = target.d();
        if (tl) {
            for (ts::Component& c : tl->rest.components) {
                if (c.name != tsName)
                    continue;
                c.matrix.xOffset -= dx;
                movedRest = true;
            }
        }
        if (movedRest) {
            tl->inkBoxValid = false;
            target.changed();
            g.changed();
            if (!moved)
                changedLayers << target;
            moved = true;
        }
        if (moved) {
            // A glyph without font data has no id to report but still counts as moved.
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

// Content built from the old recipe is out of date, so the flag is cleared and the next buildAuto
// runs again.
void ovLayer::setRecipe(const QString& recipe) const
{
    if (LayerImpl* l = d()) {
        l->recipe = recipe;
        l->autoBuilt = false;
    }
}

void ovLayer::killAuto() const
{
    if (LayerImpl* l = d())
        l->autoBuilt = false;
}

// Returns a reference into the layer's data, so the layer must have data. A build from a parent
// layer clears and refills the map.
QMap<QString, InterLink>& ovLayer::interLinks() const { return d()->interLinks; }

bool ovLayer::buildAuto(bool updateVirtualTags) const
{
    LayerImpl* l = d();
    const ovGlyph g = glyph();
    if (!l || !l->automatic || !g.isValid() || l->autoBuilt)
        return false;
    const ovPackage package = ovPackage::existing(g.tsPackage());
    ts::Glyph* tsg = g.tsGlyphPtr();
    if (!package.isValid() || !tsg)
        return false;
    // A layer that names itself as its parent is built from its recipe instead.
    if (!l->parentLayer.isEmpty() && l->parentLayer != name())
        return buildInterpolated(*this, updateVirtualTags);
    // An empty recipe stands for the glyph's own name.
    const QString recipe = l->recipe.isEmpty() ? g.glyphName() : l->recipe;
    QString layerName = name();
    // The prefix has six characters: |temp|Bold is generated with the name and metrics of Bold.
    if (layerName.startsWith(QLatin1String("|temp|")))
        layerName.remove(0, 6);
    // Set first: a rebuild of this layer asked for while generating returns at once.
    l->autoBuilt = true;
    QList<GlyphComponent> components;
    double width = 0;
    QStringList missing;
    QMap<QString, QVariant> properties;
    // On failure autoBuilt stays set, so later calls return false until setRecipe or killAuto
    // clears it.
    if (!package.generateGlyph(tsg, components, width, recipe != g.glyphName(), recipe, layerName,
                               FontMetrics(package, layerName), false, missing, properties))
        return false;
    // Runs before the components are set, because its answer decides whether anchors are added
    // with them.
    const bool addAnchors = setGenerateProperties(properties);
    return l->setGlyphComponents(components, width, package, false, false, false, updateVirtualTags, addAnchors);
}
