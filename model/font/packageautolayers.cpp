// Automatic layers of a font rebuilt from their recipes, each after the automatic layers it is
// built from, warning of recipe glyphs that are missing and refusing a cycle as a whole.
#include "model/font/fontmetrics.h"
#include "model/layer/glyphcomponent.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TopologicalNode.h"
#include "tessaron/curves/TopologicalSorter.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <QList>
#include <QSet>

#include <vector>

namespace {

QString url(const QString& glyphName) { return ovPackage::_glyph_name_to_url(glyphName); }

QString recipeOf(const ovLayer& layer, const ovGlyph& glyph)
{
    // A layer without its own recipe falls back to the glyph's name. Callers compare the result
    // with that name to tell whether a separate recipe is in use.
    const QString recipe = layer.d() ? layer.d()->recipe : QString();
    return recipe.isEmpty() ? glyph.name() : recipe;
}

// The layer's generated content: the recipe's components as component shapes drawing the layer
// of the same name in their glyphs, and the generated advance. False when the recipe gives
// nothing to place.
bool buildFromRecipe(const ovPackage& font, const ovGlyph& glyph, const ovLayer& layer, const FontMetrics& metrics)
{
    ts::Glyph* tsg = glyph.tsGlyphPtr();
    if (!tsg)
        return false;
    const QString recipe = recipeOf(layer, glyph);
    QList<GlyphComponent> components;
    QStringList missing;
    QMap<QString, QVariant> properties;
    double advance = 0;
    if (!font.generateGlyph(tsg, components, advance, recipe != glyph.name(), recipe, layer.name(), metrics, false,
                            missing, properties) ||
        components.isEmpty())
        return false;
    // The old shapes are removed only after generation has succeeded, so a recipe that gives
    // nothing leaves the layer's content and advance alone.
    layer.takeShapes(AnyShape);
    const QString base = layer.nameNoLocation();
    for (const GlyphComponent& c : components) {
        ovShape s = ovShape::createInstance();
        ovCompositeShapesBuilder builder;
        builder.setPackage(font);
        builder.setGlyphName(QString::fromStdString(otl::_names.name(c.name_id)));
        builder.setLayerName(base);
        builder.setAuto(true);
        s.setShapeBuilder(builder);
        s.setTransform(c.transform);
        s.changed();
        layer.addShape(s, true);
        if (ShapeDataImpl* d = s.shapeData().live(); d && d->hasLiveBuilder())
            d->builder.impl()->update();
    }
    layer.setAdvanceWidth(advance);
    layer.changed();
    return true;
}

} // namespace

// Works in two phases: it first collects a dependency node for each automatic layer found, then
// sorts the nodes and rebuilds the layers in that order. The glyph ids do not narrow the rebuild;
// they only decide whether there is a reason to run at all. False means there is no font, none of
// the given glyphs is involved, or the recipes form a cycle; in these cases no layer has been
// rebuilt.
bool ovPackage::updateAutoLayers(const QString& layerName, bool allLayers, const QSet<unsigned int>& glyphIds,
                                 QSet<unsigned int>& rebuilt, bool build) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !p->package || !p->package->font)
        return false;
    Q_UNUSED(build);
    const FontMetrics metrics(*this, layerName);
    QList<ts::TopologicalNode> nodes;
    QSet<unsigned long long> referenced;
    // Ids are struck off once their glyph turns out to have an automatic layer or to be used by
    // one.
    QSet<unsigned int> pending = glyphIds;

    for (ts::Glyph* tg : p->package->font->glyphs) {
        // Glyphs without an existing instance are passed over, so their layers get no node of
        // their own here.
        if (!tg || !ovGlyph::hasInstance(tg))
            continue;
        const ovGlyph g = ovGlyph::instance(tg->id);
        if (!g.isValid())
            continue;
        QList<ovLayer> layers;
        if (allLayers) {
            layers = *g.layers(true);
        } else if (const ovLayer l = g.findSketchLayer(layerName, Qt::CaseSensitive); l.isValid()) {
            layers << l;
        }
        for (const ovLayer& l : layers) {
            if (!l.isValid() || !l.isAutoLayer())
                continue;
            const QString recipe = recipeOf(l, g);
            pending.remove(g.tsGlyphId());
            QList<GlyphComponent> components;
            QStringList missing;
            // This pass only gathers the components. Missing glyphs lead to a warning, and the
            // layer goes on with those that were found.
            collectGenerateDependences(tg, components, recipe != g.name(), recipe, l.name(), metrics, missing);
            if (!missing.isEmpty()) {
                QStringList quoted;
                for (const QString& m : missing)
                    quoted << QStringLiteral("'%1'").arg(m);
                // The three-argument arg() fills all places in one pass, so a percent sign in a
                // glyph or layer name is not taken for a place marker.
                if (ovModel* model = ovModel::instance())
                    emit model->signalOutput(QStringLiteral("Warning: generated '%1:%3', ignoring the missing %2\n")
                                                 .arg(url(g.name()), quoted.join(QStringLiteral(", ")), l.name()),
                                             false);
            }
            if (components.isEmpty())
                continue;
            std::vector<unsigned long long> dependencies;
            for (const GlyphComponent& c : components) {
                const ovGlyph used = findNameId(c.name_id);
                if (!used.isValid())
                    continue;
                // Dependencies run between layers of the same name: a layer depends on the equally
                // named layer of each glyph it uses, and a glyph lacking that layer adds no
                // dependency.
                const ovLayer drawn = used.findSketchLayer(l.name(), Qt::CaseSensitive);
                if (!drawn.isValid())
                    continue;
                dependencies.push_back(drawn.identity());
                referenced.insert(drawn.identity());
                pending.remove(used.tsGlyphId());
            }
            // The recipe stored as the node's name also marks the node as one to rebuild.
            nodes.append(ts::TopologicalNode(l.identity(), dependencies, recipe.toStdString()));
        }
        ovGlyph::clearUpdateTsGlyphs();
    }
    // Equal sizes mean that nothing was struck off, so none of the requested glyphs is affected.
    // An empty request skips this test and covers every layer collected.
    if (!glyphIds.isEmpty() && pending.size() == glyphIds.size())
        return false;
    // Layers that already have a node are dropped, and the rest join as leaves with no
    // dependencies and an empty name. If an automatic Aacute uses plain layers of A and acute,
    // those two become leaves, so that each id named as a dependency has a node.
    for (const ts::TopologicalNode& n : nodes)
        referenced.remove(n.id);
    for (unsigned long long id : referenced)
        nodes.append(ts::TopologicalNode(id, {}, std::string()));

    const std::vector<ts::TopologicalNode> sorted(nodes.cbegin(), nodes.cend());
    std::vector<int> order;
    try {
        order = ts::TopologicalSorter::getTopologicalSortOrder(sorted);
    } catch (const ts::TopologicalException& e) {
        // The index comes from the first listed member of the cycle, or from the exception's code
        // if none is listed. It is checked against the node list before use.
        const int at = !e.members.empty() ? e.members.front() : e.code;
        if (at >= 0 && size_t(at) < sorted.size()) {
            const ovLayer l(ovObject(sorted[size_t(at)].id));
            const ovGlyph g = l.isValid() ? l.glyph() : ovGlyph();
            if (ovModel* model = ovModel::instance())
                emit model->signalError(QStringLiteral("Circular references with the glyph '%1:%2'\n")
                                            .arg(url(g.isValid() ? g.name() : QString()),
                                                 l.isValid() ? l.name() : QString()));
        }
        // Nothing has been built yet, so a single cycle leaves all layers as they were, including
        // those outside it.
        return false;
    }

    const bool rebuildOnly = ovModel::instance() && ovModel::instance()->property("__composite_rebuild_only").toBool();
    // The order holds indexes into sorted and is walked from its end, so that a layer is built
    // after the automatic layers it draws.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const ts::TopologicalNode& node = sorted[size_t(*it)];
        const ovLayer l(ovObject(node.id));
        const ovGlyph g = l.isValid() ? l.glyph() : ovGlyph();
        // An empty name marks a leaf added only to complete the graph, and its layer must not be
        // regenerated.
        if (!g.isValid() || node.name.empty() || !l.isValid())
            continue;
        // In this mode only layers without shapes are filled; the others keep their content and
        // their glyphs are not added to rebuilt on their account.
        if (rebuildOnly && l.shapesCount(AnyShape) > 0)
            continue;
        buildFromRecipe(*this, g, l, metrics);
        rebuilt.insert(g.tsGlyphId());
    }
    return true;
}
