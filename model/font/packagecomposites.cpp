// Composite layers of a font rebuilt in dependency order (every layer after the layers it draws
// from), the component checks that come first, and layer renames that component references
// follow.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TopologicalNode.h"
#include "tessaron/curves/TopologicalSorter.h"

#include <QHash>

#include <functional>
#include <vector>

namespace {

// Components inside components are walked at most this deep: a stored cycle of included shapes
// must not recurse without end.
constexpr int kMaxDepth = 64;

ovCompositeShapesBuilder builderOf(const ovShape& s)
{
    ShapeDataImpl* d = s.shapeData().live();
    return ovCompositeShapesBuilder(d ? d->builder : ovObject());
}

// Every failure, be it no font, an unknown name or an unusable object, ends in an invalid ovGlyph,
// so callers have one test to make. A glyph without an application object is wrapped on the spot,
// which lets a component refer to a glyph that applicationGlyphsInOrder would leave out.
ovGlyph glyphNamed(const ovPackage& font, const QString& name)
{
    ts::Package* package = font.getTsPackage();
    if (!package || !package->font)
        return ovGlyph();
    ts::Glyph* g = package->font->findName(name.toStdString());
    if (!g)
        return ovGlyph();
    ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph(g, package);
    return app.isValid() ? app : ovGlyph();
}

// Hands back a list of its own, without invalid shapes and without those whose implementation is
// released, so a walker may rewrite builders while it goes through the result.
QList<ovShape> validShapes(const QList<ovShape>& shapes)
{
    QList<ovShape> out;
    for (const ovShape& s : shapes)
        if (s.isValid() && !(s.impl() && s.impl()->isReleased()))
            out << s;
    return out;
}

// Whether the layer, through its components, ends up drawing a layer of the glyph named.
bool reaches(const ovPackage& font, const ovLayer& layer, const QString& target, int depth)
{
    // Past the limit the answer is true, so a chain too deep to follow is refused like a circle.
    // An invalid layer within the limit draws nothing and gives false.
    if (!layer.isValid() || depth > kMaxDepth)
        return depth > kMaxDepth;
    // One counter covers both kinds of step, into included shapes and across to the layer a
    // component names. A loop between two other glyphs, B to C and back to B, does not meet the
    // target, but it runs past the limit and so counts as circular too.
    std::function<bool(const QList<ovShape>&, int)> walk = [&](const QList<ovShape>& shapes, int d) {
        if (d > kMaxDepth)
            return true;
        for (const ovShape& s : validShapes(shapes)) {
            if (s.isComponent()) {
                const ovCompositeShapesBuilder b = builderOf(s);
                if (b.glyphName() == target)
                    return true;
                const ovGlyph g = glyphNamed(font, b.glyphName());
                QString name = b.layerName();
                // A component without a layer name draws from the layer named like the one it
                // stands in.
                if (name.isEmpty())
                    name = layer.nameNoLocation();
                // The hash suffix is no part of the layer's own name: "Bold#2" is looked up as
                // "Bold".
                name = name.left(name.indexOf(QLatin1Char('#')) < 0 ? name.size() : name.indexOf(QLatin1Char('#')));
                if (g.isValid() && reaches(font, g.findSketchLayer(name, Qt::CaseSensitive), target, d + 1))
                    return true;
            }
            if (walk(s.includesList(), d + 1))
                return true;
        }
        return false;
    };
    return walk(layer.shapes(), depth);
}

QString url(const QString& glyphName) { return ovPackage::_glyph_name_to_url(glyphName); }

} // namespace

QString ovPackage::_glyph_name_to_url(const QString& glyphName)
{
    return QStringLiteral("<a href=\"glyph:%1\">%1</a>").arg(glyphName);
}

// Checks the components of one layer before a rebuild and prepares them: blank packages and layer
// names are filled in, problems go to messages, and workingIds grows by the glyphs that must join
// those in ids. Nothing is removed from the layer, so a faulty component stays and is merely
// reported. updateCompositesIn runs this over all its selected layers before it decides which
// glyphs to rebuild.
void _process_components(const ovPackage& font, const ovGlyph& glyph, const ovLayer& layer,
                         const QSet<unsigned int>& ids, QSet<unsigned int>& workingIds,
                         const QList<ovShape>& shapes, QList<ovShape>& toDecompose, QStringList& messages)
{
    // The signature carries no level, so the depth is kept per thread; it is raised around the
    // recursive call alone, and the early return leaves it untouched.
    static thread_local int depth = 0;
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : validShapes(shapes)) {
        if (!s.isComponent()) {
            if (s.isVaricolored()) {
                ++depth;
                _process_components(font, glyph, layer, ids, workingIds, s.includesList(), toDecompose, messages);
                --depth;
            }
            continue;
        }
        const ovCompositeShapesBuilder b = builderOf(s);
        // A blank package stands for this font. It has to be set before the comparison below,
        // which would otherwise report a component of another font.
        if (!b.package().isValid())
            b.setPackage(font);
        const QString where = QStringLiteral("'%1:%2'").arg(url(glyph.name()), layer.name());
        const QString what = QStringLiteral("'%1'").arg(b.glyphName());
        if (b.glyphName() == glyph.name()) {
            messages << QStringLiteral("Self-reference with the component '%3' in glyph '%1:%2'<br>")
                            .arg(url(glyph.name()), layer.name(), b.glyphName());
            continue;
        }
        // 0 means usable, other values pick the message. The tests build on each other: the glyph
        // must belong to this font and be found before its layers can be searched, and a plainly
        // named layer must exist before it is followed for circles.
        int code = 0;
        const ovGlyph component = glyphNamed(font, b.glyphName());
        if (b.package() != font) {
            code = 1;
        } else if (!component.isValid()) {
            code = 2;
        } else {
            QString only = b.layerName();
            // The name found for a blank reference is written back, so storeComponents and later
            // renames see an explicit layer.
            if (only.isEmpty()) {
                only = layer.nameNoLocation();
                b.setLayerName(only);
            }
            if (only.startsWith(QLatin1Char('#')))
                only = QStringLiteral("#");
            if (!only.contains(QLatin1Char('#')) && !component.findSketchLayer(only, Qt::CaseSensitive).isValid()) {
                // A missing mask layer falls back to the layer it belongs to: for "mask.Bold" the
                // first four letters and the dot are cut, and if the component glyph has a layer
                // "Bold", the reference is changed to it and the shape is listed in toDecompose.
                if (only.startsWith(QLatin1String("mask"), Qt::CaseInsensitive)) {
                    QString base = only.mid(4);
                    if (base.startsWith(QLatin1Char('.')))
                        base = base.mid(1);
                    if (component.findSketchLayer(base, Qt::CaseSensitive).isValid()) {
                        b.setLayerName(base);
                        toDecompose << s;
                        continue;
                    }
                }
                code = 3;
            } else if (reaches(font, only.contains(QLatin1Char('#')) ? ovLayer() : component.findSketchLayer(only),
                               glyph.name(), 0)) {
                // References with a hash do not get here: they are passed on as an empty layer,
                // for which reaches gives false.
                code = 5;
            }
        }
        switch (code) {
        case 0:
            // A dependency pulls in both ways: when A is in ids, Aacute that draws it must be
            // rebuilt, and when Aacute is in ids, A joins as its base. Both tests read ids, which
            // does not change here, so the order of the glyphs makes no difference.
            if (ids.contains(component.tsGlyphId()))
                workingIds.insert(glyph.tsGlyphId());
            if (ids.contains(glyph.tsGlyphId()))
                workingIds.insert(component.tsGlyphId());
            break;
        case 1:
            messages << QStringLiteral("Wrong font is referenced in component %2 of the glyph %1\n").arg(where, what);
            break;
        case 2:
            messages << QStringLiteral("Component %2 referenced in glyph %1 does not exist in the font\n").arg(where, what);
            break;
        case 3:
            messages << QStringLiteral("Layer %3 does not exist in component %2 referenced in glyph %1\n")
                            .arg(where, what, QStringLiteral("'%1'").arg(b.layerName()));
            break;
        case 5:
            messages << QStringLiteral("Circular reference is detected in component %2 of the glyph %1\n").arg(where, what);
            break;
        default:
            messages << QStringLiteral("We have a problem with the component %2 in glyph %1\n").arg(where, what);
        }
    }
}

namespace {

// Notes each link twice, from the drawing glyph to the drawn one and back, so either map answers
// its question directly. The owner stays the same while the walk goes into composites that are not
// components.
void walkDependences(const ovPackage& font, quint64 owner, const QList<ovShape>& shapes,
                     QMultiMap<quint64, quint64>& uses, QMultiMap<quint64, quint64>& usedBy, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : validShapes(shapes)) {
        if (s.isComponent()) {
            const ovCompositeShapesBuilder b = builderOf(s);
            if (!b.c())
                continue;
            const ovGlyph used = glyphNamed(font, b.glyphName());
            if (!used.isValid())
                continue;
            const quint64 t = used.identity();
            // A multimap would take the same pair again; a dieresis built from two dots is to be
            // listed once.
            if (!uses.contains(owner, t))
                uses.insert(owner, t);
            if (!usedBy.contains(t, owner))
                usedBy.insert(t, owner);
        } else if (s.isComposite()) {
            walkDependences(font, owner, s.includesList(), uses, usedBy, depth + 1);
        }
    }
}

} // namespace

void ovPackage::collectComponentDependences(QMultiMap<quint64, quint64>& uses,
                                            QMultiMap<quint64, quint64>& usedBy) const
{
    ts::Package* package = getTsPackage();
    if (!package || !package->font)
        return;
    for (ts::Glyph* g : package->font->glyphs) {
        if (!g || !ovGlyph::hasInstance(g))
            continue;
        const ovGlyph glyph = ovGlyph::instance(g->id);
        if (!glyph.isValid())
            continue;
        for (const ovLayer& l : *glyph.layers(true))
            if (l.isValid() && !l.isService() && !l.isMaskLayer() && !l.isInstance())
                walkDependences(*this, glyph.identity(), l.shapes(), uses, usedBy, 0);
    }
}

// Collects in layerIds the identities of the layers that these shapes draw from, which
// updateCompositesIn turns into the dependencies of one node. What cannot be found goes into
// missing, as a glyph name or as "glyph:layer", and ends up in a warning without stopping the
// rebuild.
void storeComponents(const ovPackage& font, const QString& glyphName, const QString& layerName,
                     QSet<QString>& missing, const QList<ovShape>& shapes, QSet<unsigned long long>& layerIds)
{
    static thread_local int depth = 0;
    if (depth > kMaxDepth)
        return;
    ++depth;
    for (const ovShape& s : validShapes(shapes)) {
        if (s.isComponent()) {
            const ovCompositeShapesBuilder b = builderOf(s);
            // A glyph that draws itself would make its own layers wait for each other, and another
            // font's glyphs have no place in this order; _process_components reports both.
            if (b.glyphName() == glyphName || b.package() != font)
                continue;
            const ovGlyph component = glyphNamed(font, b.glyphName());
            const QString only = b.layerName();
            if (!component.isValid()) {
                missing.insert(b.glyphName());
            } else if (only.startsWith(QLatin1Char('#'))) {
                // A reference starting with a hash names no single layer, so each master layer of
                // the component becomes a dependency; a component without one counts as missing.
                bool any = false;
                for (const ovLayer& l : *component.layers(true))
                    if (l.isValid() && l.isMasterLayer(true)) {
                        layerIds.insert(l.identity());
                        any = true;
                    }
                if (!any)
                    missing.insert(b.glyphName());
            } else {
                const int hash = only.indexOf(QLatin1Char('#'));
                const QString name = only.isEmpty() ? layerName : (hash < 0 ? only : only.left(hash));
                const ovLayer drawn = component.findSketchLayer(name, Qt::CaseSensitive);
                if (drawn.isValid()) {
                    layerIds.insert(drawn.identity());
                    // Written back after the layer was found, so a reference that leads nowhere
                    // stays blank.
                    if (only.isEmpty())
                        b.setLayerName(name);
                } else {
                    missing.insert(QStringLiteral("%1:%2").arg(b.glyphName(), name));
                }
            }
        }
        storeComponents(font, glyphName, layerName, missing, s.includesList(), layerIds);
    }
    --depth;
}

namespace {

QList<ovLayer> selectedLayers(const ovGlyph& g, const QString& layerName, bool allLayers)
{
    QList<ovLayer> out;
    if (allLayers) {
        for (const ovLayer& l : *g.layers(true))
            if (l.isValid())
                out << l;
    } else if (const ovLayer l = g.findSketchLayer(layerName, Qt::CaseSensitive); l.isValid()) {
        out << l;
    }
    return out;
}

QList<ovGlyph> applicationGlyphsInOrder(ts::Package* package)
{
    QList<ovGlyph> out;
    if (!package || !package->font)
        return out;
    for (ts::Glyph* g : package->font->glyphs)
        if (g && ovGlyph::hasInstance(g))
            if (ovGlyph app = ovGlyph::instance(g->id); app.isValid())
                out << app;
    return out;
}

// The components of the layer draw again from the layers they name; true when any did.
bool refreshComponents(const QList<ovShape>& shapes, int depth)
{
    bool any = false;
    if (depth > kMaxDepth)
        return any;
    for (const ovShape& s : validShapes(shapes)) {
        // The call stands to the left of ||, so a component is updated even when an earlier one
        // has already reported a change. The included shapes are read after update(), so the walk
        // goes on with what it left.
        if (s.isComponent())
            if (ShapeDataImpl* d = s.shapeData().live(); d && d->hasLiveBuilder())
                any = d->builder.impl()->update() || any;
        any = refreshComponents(s.includesList(), depth + 1) || any;
    }
    return any;
}

void signalError(const QString& text)
{
    if (ovModel* model = ovModel::instance())
        emit model->signalError(text);
}

// A glyph without a builder or an included shape in any layer takes no part: it reports nothing,
// needs no rebuild and depends on nothing. It may still be drawn from, and then enters the order
// as a layer other layers wait for.
bool updateCompositesIn(const ovPackage& font, const QList<ovGlyph>& glyphs, const QString& layerName,
                        bool allLayers, const QSet<unsigned int>& glyphIds, QSet<unsigned int>& changed)
{
    QSet<unsigned int> working = glyphIds;
    QStringList messages;
    messages.reserve(256);

    // The component check runs over every glyph whatever the caller asks for: a glyph outside the
    // set may draw from one inside it and must then be rebuilt too.
    for (const ovGlyph& g : glyphs)
        for (const ovLayer& l : selectedLayers(g, layerName, allLayers)) {
            QList<ovShape> toDecompose;
            _process_components(font, g, l, glyphIds, working, l.shapes(), toDecompose, messages);
        }

    std::vector<ts::TopologicalNode> nodes;
    QHash<unsigned long long, QString> layerNames;
    QSet<unsigned long long> drawnFrom;
    QSet<unsigned long long> withNode;
    for (const ovGlyph& g : glyphs) {
        // An empty set stands for all glyphs. With an empty request the check above has nothing to
        // match, so working is still empty here and no glyph is passed over.
        if (!working.isEmpty() && !working.contains(g.tsGlyphId()))
            continue;
        for (const ovLayer& l : selectedLayers(g, layerName, allLayers)) {
            QSet<QString> missing;
            QSet<unsigned long long> deps;
            storeComponents(font, g.name(), l.name(), missing, l.shapes(), deps);
            if (!missing.isEmpty()) {
                QStringList quoted;
                for (const QString& m : missing)
                    quoted << QStringLiteral("'%1'").arg(m);
                quoted.sort();
                messages << QStringLiteral("Warning: creating composite '%1:%3', ignoring missing component %2\n")
                                .arg(url(g.name()), quoted.join(QStringLiteral(", ")), l.name());
            }
            // The "-" marks a layer whose components are to be updated. Layers that are merely
            // drawn from get nodes without a name further down, and the last loop tells the two
            // kinds apart by that.
            nodes.emplace_back(l.identity(), std::vector<unsigned long long>(deps.cbegin(), deps.cend()), "-");
            withNode.insert(l.identity());
            drawnFrom.unite(deps);
        }
    }
    // Sent before the sort, so the warnings are out even when a circle ends the work below.
    if (!messages.isEmpty()) {
        signalError(messages.join(QString()));
        messages.clear();
    }
    // Each identity used as a dependency gets a node of its own. A plain A that Aacute draws was
    // left out by updateComposites, so it enters here, with no dependencies.
    for (unsigned long long id : drawnFrom)
        if (!withNode.contains(id))
            nodes.emplace_back(id, std::vector<unsigned long long>(), std::string());

    std::vector<int> order;
    try {
        order = ts::TopologicalSorter::getTopologicalSortOrder(nodes);
    } catch (const ts::TopologicalException& e) {
        // The exception names the circle by its members or, without them, by a code; either serves
        // as a position in nodes and is range-checked first.
        const int at = !e.members.empty() ? e.members.front() : e.code;
        if (at >= 0 && size_t(at) < nodes.size()) {
            const ovLayer l(ovObject(nodes[size_t(at)].id));
            const ovGlyph g = l.isValid() ? l.glyph() : ovGlyph();
            signalError(QStringLiteral("Circular component references with the glyph '%1:%2'\n")
                            .arg(url(g.isValid() ? g.name() : QString()), l.isValid() ? l.name() : QString()));
        }
        // Leaves before the first layer is touched: with a circle no order exists, and changed
        // stays as it came.
        return false;
    }

    // The order is used back to front, since a composite takes over what its bases hold at that
    // moment: A and acute have to be done before Aacute draws from them.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const ts::TopologicalNode& node = nodes[size_t(*it)];
        const ovLayer l(ovObject(node.id));
        const ovGlyph g = l.isValid() ? l.glyph() : ovGlyph();
        if (!l.isValid() || !g.isValid())
            continue;
        bool hasComposite = false;
        for (const ovShape& s : l.shapes())
            if (s.isValid() && s.isComposite()) {
                hasComposite = true;
                break;
            }
        if (!hasComposite)
            continue;
        // This runs for each layer with a composite, also for one that is merely drawn from.
        // Components are updated just in the marked nodes, and the glyph enters changed if an
        // update reported something.
        if (ts::Glyph* tsg = g.tsGlyphPtr())
            tsg->killData(ts::dtTessaron);
        if (!node.name.empty() && refreshComponents(l.shapes(), 0))
            changed.insert(g.tsGlyphId());
    }
    return true;
}

} // namespace

// Each shape is asked twice, through content() and through the data it holds itself, because a
// builder or included shapes in either place are enough to count.
bool PackageImpl::layerNeedsComponentWork(const LayerImpl* layer)
{
    if (!layer)
        return false;
    for (const ovShape& shape : layer->shapes) {
        const ShapeImpl* s = shape.d();
        if (!s)
            continue;
        const ShapeDataImpl* data = s->content();
        if (data && (data->builder.impl() || !data->includesList().isEmpty()))
            return true;
        const ShapeDataImpl* held = s->shapeData.live();
        if (held && (held->builder.impl() || !held->includesList().isEmpty()))
            return true;
    }
    return false;
}

bool PackageImpl::glyphNeedsComponentWork(GlyphImpl* glyph)
{
    if (!glyph)
        return false;
    // Layers not yet imported cannot be judged, so the glyph is counted in until they are.
    if (glyph->needImport)
        return true;
    // Layers set aside hold no shapes yet, and the shapes they keep stored hold no components.
    for (const ovLayer& l : glyph->layersRead())
        if (layerNeedsComponentWork(l.d()))
            return true;
    return false;
}

// Rebuilds all layers of the glyphs given: the empty name is not used because allLayers is true,
// and the empty id set asks for every glyph. The set of changed glyphs and the result are dropped,
// so a circle shows up here just as a signalled error.
void PackageImpl::updateLoadedComposites(const QList<ovGlyph>& glyphs)
{
    QSet<unsigned int> changed;
    updateCompositesIn(ovPackage(ovObject(this)), glyphs, QString(), true, QSet<unsigned int>(), changed);
}

bool ovPackage::updateComposites(const QString& layerName, bool allLayers, const QSet<unsigned int>& glyphIds,
                                 QSet<unsigned int>& changed, bool interpolate) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    // Components here draw their base layers as they are; there is no interpolating mode to
    // switch off.
    Q_UNUSED(interpolate);
    QList<ovGlyph> glyphs;
    for (const ovGlyph& g : applicationGlyphsInOrder(p->package))
        if (PackageImpl::glyphNeedsComponentWork(g.d()))
            glyphs << g;
    return updateCompositesIn(*this, glyphs, layerName, allLayers, glyphIds, changed);
}

// --- layer renames -----------------------------------------------------------------------------

namespace {

// A component's layer reference: the name, then its dot suffix, then its hash suffix.
struct LayerReference {
    // The marks stay with their suffixes, so name + dot + hash gives the text back: "Bold.alt#2"
    // splits into "Bold", ".alt" and "#2", or into "Bold.alt" and "#2" when the dot is not cut.
    QString name, dot, hash;
    LayerReference(const QString& text, bool cutDot)
    {
        // The hash is cut first, so a dot behind it does not count: "Bold#1.5" gives "Bold" and
        // "#1.5".
        const int h = text.indexOf(QLatin1Char('#'));
        name = h < 0 ? text : text.left(h);
        hash = h < 0 ? QString() : text.mid(h);
        if (cutDot) {
            const int d = name.indexOf(QLatin1Char('.'));
            if (d >= 0) {
                dot = name.mid(d);
                name = name.left(d);
            }
        }
    }
};

// The rename function gets the whole reference and returns the new one, or a null string to leave
// the component alone. An empty glyphNames admits components of every glyph; otherwise the name of
// the drawn glyph decides, not that of the glyph holding the component.
template <typename Rename>
void renameReferences(const QList<ovShape>& shapes, const QSet<QString>& glyphNames, const Rename& rename, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const ovShape& s : validShapes(shapes)) {
        if (s.isComponent()) {
            const ovCompositeShapesBuilder b = builderOf(s);
            if (glyphNames.isEmpty() || glyphNames.contains(b.glyphName())) {
                const QString renamed = rename(b.layerName());
                if (!renamed.isNull())
                    b.setLayerName(renamed);
            }
        }
        renameReferences(s.includesList(), glyphNames, rename, depth + 1);
    }
}

} // namespace

void _rename_components(const QList<ovShape>& shapes, const QString& oldName, const QString& newName,
                        const QSet<QString>& glyphNames)
{
    // An old name without a dot also covers references with a dot suffix: with "Bold" to "Black",
    // "Bold.alt#2" becomes "Black.alt#2". An old name with a dot must match up to the hash: with
    // "Bold.alt" to "Black", the same reference becomes "Black#2".
    const bool cutDot = !oldName.contains(QLatin1Char('.'));
    renameReferences(shapes, glyphNames, [&](const QString& text) {
        const LayerReference r(text, cutDot);
        return r.name == oldName ? newName + r.dot + r.hash : QString();
    }, 0);
}

void _rename_components(const QList<ovShape>& shapes, const QMap<QString, QString>& names,
                        const QSet<QString>& glyphNames)
{
    // Each reference is looked up once under its old name, so a map of A to B and B to A swaps the
    // two; two single renames in a row would turn both into A.
    renameReferences(shapes, glyphNames, [&](const QString& text) {
        const LayerReference r(text, true);
        auto it = names.constFind(r.name);
        return it == names.cend() ? QString() : *it + r.dot + r.hash;
    }, 0);
}

void ovPackage::rename_components_glyphs(const QString& oldName, const QString& newName,
                                         const QSet<QString>& glyphNames) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || oldName == newName)
        return;
    for (const ovGlyph& g : applicationGlyphsInOrder(p->package))
        for (const ovLayer& l : *g.layers(false))
            if (l.isValid())
                _rename_components(l.shapes(), oldName, newName, glyphNames);
}

void ovPackage::rename_components_glyphs(const QMap<QString, QString>& names, const QSet<QString>& glyphNames) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    for (const ovGlyph& g : applicationGlyphsInOrder(p->package))
        for (const ovLayer& l : *g.layers(false))
            if (l.isValid())
                _rename_components(l.shapes(), names, glyphNames);
}

QString ovPackage::renameLayer(const QString& oldName, const QString& newName) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return QString();
    if (p->isReleased())
        return newName;
    if (newName.isEmpty())
        return QString();
    const QString result = p->renameMaster(oldName, newName);
    // Every layer and reference bears the name the master really got; without a master of the old
    // name the requested name stands, and never an empty one.
    const QString target = result.isEmpty() ? newName : result;
    if (target.isEmpty() || target == oldName)
        return result;
    if (p->package && p->package->font)
        for (ts::Glyph* g : p->package->font->glyphs) {
            if (!g)
                continue;
            ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph();
            if (app.isValid()) {
                app.renameLayer(oldName, target, true);
            } else if (ts::TessaronData* record = g->tsData()) {
                if (ts::Layer* l = record->findLayer(oldName.toStdString(), true))
                    l->name = target.toStdString();
            }
        }
    rename_components_glyphs(oldName, target, {});
    // Empty when no master had the old name, even though layers and references may have been
    // renamed.
    return result;
}

// The map is changed for the caller: a value becomes the name the master really got. The masters
// therefore go first, then the layers, then the references, since the later steps read the settled
// names. Pairs with equal names or a blank new name are passed over throughout.
bool ovPackage::renameLayers(QMap<QString, QString>& names) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    for (auto it = names.begin(); it != names.end(); ++it)
        if (it.key() != it.value() && !it.value().isEmpty()) {
            const QString got = p->renameMaster(it.key(), it.value());
            // No master of the old name: the layers still take the requested name.
            if (!got.isEmpty())
                it.value() = got;
        }
    bool result = false;
    if (p->package && p->package->font)
        for (ts::Glyph* g : p->package->font->glyphs) {
            if (!g)
                continue;
            ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph();
            if (app.isValid()) {
                // All layers have to be present before the renames, or those imported later would
                // still bear their old names.
                if (app.needCompleteImport())
                    app.completeImport();
                for (auto it = names.cbegin(); it != names.cend(); ++it)
                    if (it.key() != it.value() && !it.value().isEmpty())
                        result = app.renameLayer(it.key(), it.value(), true) || result;
            } else if (ts::TessaronData* record = g->tsData()) {
                for (auto it = names.cbegin(); it != names.cend(); ++it)
                    if (it.key() != it.value() && !it.value().isEmpty())
                        if (ts::Layer* l = record->findLayer(it.key().toStdString(), true)) {
                            l->name = it.value().toStdString();
                            result = true;
                        }
            }
        }
    // The overload called below does not filter its map, and a blank new name would strip the
    // layer name from references, so unusable pairs are dropped here.
    QMap<QString, QString> effective;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.key() != it.value() && !it.value().isEmpty())
            effective.insert(it.key(), it.value());
    rename_components_glyphs(effective, {});
    // True when at least one glyph layer was renamed; a renamed master or reference alone does not
    // count.
    return result;
}

ovGlyph ovPackage::isComponent(const ovShapeData& data, QTransform& t, const QString& layerName) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !data.live())
        return ovGlyph();
    // Finds the first glyph, in font order, whose layer consists of exactly one shape using this
    // shape data, so a layer with a second shape does not match. An empty layerName looks at each
    // glyph's active layer. On a hit t takes that shape's transform; otherwise it keeps its value
    // and the glyph returned is invalid.
    for (const ovGlyph& g : applicationGlyphsInOrder(p->package)) {
        const ovLayer l = layerName.isEmpty() ? g.activeLayer(false) : g.findLayer(layerName, Qt::CaseSensitive);
        if (!l.isValid() || l.shapesCount() != 1)
            continue;
        const ovShape s = l.shapes().front();
        if (s.isValid() && s.shapeData() == data) {
            t = s.transform();
            return g;
        }
    }
    return ovGlyph();
}
