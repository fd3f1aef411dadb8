/*
 * Adds and deletes glyphs undoably, giving the same glyph objects back on undo. The delete
 * commands collect the kerning pairs of each master at construction, while places in the font are
 * read during redo, just before the glyphs leave. Deleting a list also turns other glyphs'
 * components of the deleted glyphs into plain shapes or groups and takes off metric expressions
 * that name them. Undo works from what the last redo recorded: first the glyphs and their places,
 * then components, metrics and kerning. Redo and undo must therefore alternate, beginning with
 * redo.
 */
#include "model/commands/commglyphs.h"

#include "model/commands/commkerning.h"
#include "model/object/ovnotices.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/commands/renamebymap.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Every master's pairs that name the glyph itself, the instance record left out.
QMap<QString, SavedPairs> collectPairs(const ovPackage& font, const QList<unsigned>& ids)
{
    QMap<QString, SavedPairs> out;
    for (const QString& name : font.masters(false)) {
        if (name == QLatin1String("#instance"))
            continue;
        // A master without kerning still gets an entry, with an empty list, which applyPairs
        // passes over without effect.
        SavedPairs& list = out[name];
        list.clear();
        if (const ts::Kerning* k = kerningOfMaster(font, name))
            for (unsigned id : ids)
                _collect_glyph_pairs(id, k, list);
    }
    return out;
}

void noticeDeleted(const ovPackage& font, const ts::KerningObjectPair& pair)
{
    if (ovNotices* h = ovNotices::instance())
        h->noticeKerningDeleted(font.tsId(), pair);
}

void noticeChanged(const ovPackage& font, const ts::KerningObjectPair& pair, double value)
{
    if (ovNotices* h = ovNotices::instance())
        h->noticeKerningChanged(font.tsId(), &pair, value);
}

void noticeFontKerning(const ovPackage& font)
{
    if (ovNotices* h = ovNotices::instance())
        h->noticeFontKerningChanged(font.tsId(), font.master());
}

// Saved pairs of the masters still there go (remove) or come back; each pair is announced when
// asked.
void applyPairs(const ovPackage& font, const QMap<QString, SavedPairs>& pairs, bool remove, bool announce)
{
    // The masters are read anew on each call, since one may have been removed after the pairs were
    // saved; its pairs are then left alone.
    const QStringList masters = font.masters(false);
    for (auto it = pairs.constBegin(); it != pairs.constEnd(); ++it) {
        if (!masters.contains(it.key()))
            continue;
        ts::Kerning* k = kerningOfMaster(font, it.key());
        if (!k)
            continue;
        for (const auto& [pair, value] : *it) {
            if (remove) {
                k->deleteKerningValue(pair.left, pair.right);
                if (announce)
                    noticeDeleted(font, pair);
            } else {
                k->setKerningValue(pair.left, pair.right, value, true);
                if (announce)
                    noticeChanged(font, pair, value);
            }
        }
        // Cleared once per master after all its pairs have changed, so that no flattened values
        // from before the change remain.
        ts::Kerning::clearFlatMap(k->flatCache);
    }
}

int indexOf(ts::Font* data, const ts::Glyph* g)
{
    auto it = data->findGlyph(g);
    return it == data->glyphs.end() ? -1 : int(std::distance(data->glyphs.begin(), it));
}

// A glyph put back goes to the place it had, not to the end of the font.
void moveTo(ts::Font* data, ts::Glyph* g, int index)
{
    auto it = data->findGlyph(g);
    // An index of -1, which indexOf gives for a glyph it did not find, leaves the glyph where it
    // is.
    if (index < 0 || it == data->glyphs.end())
        return;
    // The glyph is taken out first, so the index counts the list without it: moving D to 1 in A B
    // C D leaves A B C, then gives A D B C. The bound uses the shortened size, which keeps advance
    // from running past the end.
    data->glyphs.erase(it);
    auto at = data->glyphs.begin();
    std::advance(at, qBound(0, index, int(data->glyphs.size())));
    data->glyphs.insert(at, g);
    data->rebuildMaps();
}

} // namespace

void _collect_glyph_pairs(unsigned int id, const ts::Kerning* kerning, SavedPairs& out)
{
    if (!kerning)
        return;
    // The mode is checked along with the id, because a side of another mode may carry the same
    // number without meaning this glyph. A pair with the glyph on both sides is added once.
    for (const auto& [pair, value] : kerning->pairs)
        if ((pair.left.mode == ts::glyphMode && pair.left.id == id) ||
            (pair.right.mode == ts::glyphMode && pair.right.id == id))
            out << qMakePair(pair, value);
}

// --- one glyph -----------------------------------------------------------------------------------

commAddGlyphImpl::commAddGlyphImpl(const ovGlyph& g, const ovPackage& f) : glyph(g), font(f) {}

void commAddGlyphImpl::redo() { font.addGlyph(glyph); }
void commAddGlyphImpl::undo() { font.deleteGlyph(glyph); }

commDeleteGlyphImpl::commDeleteGlyphImpl(const ovGlyph& g, const ovPackage& f) : glyph(g), font(f)
{
    // The pairs are saved here and not in redo, so kerning changed between construction and redo
    // is not seen. If the handle gives no glyph, nothing is saved and redo removes no pairs.
    if (ts::Glyph* t = glyph.tsGlyph(false, 7))
        pairs = collectPairs(font, {otl::_names.id(t->name)});
    objects << glyph;
}

void commDeleteGlyphImpl::redo()
{
    ts::Font* data = fontDataOf(font);
    ts::Glyph* t = glyph.tsGlyph(false, 7);
    // The place must be read before the deletion; afterwards the glyph is no longer in the list to
    // be found.
    index = data && t ? indexOf(data, t) : -1;
    font.deleteGlyph(glyph);
    font.clearKerningCache();
    applyPairs(font, pairs, true, true);
}

void commDeleteGlyphImpl::undo()
{
    font.addGlyph(glyph);
    // The glyph has to be in the list again before it can be moved, so this follows addGlyph.
    if (ts::Font* data = fontDataOf(font))
        moveTo(data, glyph.tsGlyph(false, 7), index);
    font.clearKerningCache();
    applyPairs(font, pairs, false, true);
}

// --- many glyphs ---------------------------------------------------------------------------------

commAddGlyphsImpl::commAddGlyphsImpl(const QList<ts::Glyph*>& g, const ovPackage& f) : glyphs(g), font(f) {}

void commAddGlyphsImpl::redo()
{
    ts::Font* data = fontDataOf(font);
    if (!data)
        return;
    // The glyphs go straight into the font data rather than through the package's addGlyph, so the
    // package's glyph set and kerning cache are reset once after the loop.
    for (ts::Glyph* g : glyphs)
        data->addGlyph(g);
    font.resetGlyphsSet();
    font.clearKerningCache();
}

void commAddGlyphsImpl::undo()
{
    for (ts::Glyph* g : glyphs)
        font.deleteGlyph(g);
    font.resetGlyphsSet();
    font.clearKerningCache();
}

commAddOvGlyphsImpl::commAddOvGlyphsImpl(const QList<ovGlyph>& g, const ovPackage& f) : glyphs(g), font(f) {}

void commAddOvGlyphsImpl::redo()
{
    for (const ovGlyph& g : glyphs)
        font.addGlyph(g);
}

void commAddOvGlyphsImpl::undo()
{
    for (const ovGlyph& g : glyphs)
        font.deleteGlyph(g);
}

commDeleteGlyphsImpl::commDeleteGlyphsImpl(const QList<ts::Glyph*>& g, const ovPackage& f) : glyphs(g), font(f)
{
    QList<unsigned> ids;
    for (ts::Glyph* t : glyphs)
        if (t)
            ids << otl::_names.id(t->name);
    // Per master, glyph by glyph in list order.
    for (const QString& name : font.masters(false)) {
        if (name == QLatin1String("#instance"))
            continue;
        // A pair between two deleted glyphs is saved twice, once for each id: deleting A and B
        // lists the pair A B under both. Putting it back sets the same value again, which changes
        // nothing.
        SavedPairs& list = pairs[name];
        if (const ts::Kerning* k = kerningOfMaster(font, name))
            for (unsigned id : ids)
                _collect_glyph_pairs(id, k, list);
    }
    for (ts::Glyph* t : glyphs)
        if (t)
            objects << ovGlyph(t, font.tsPackage());
}

void commDeleteGlyphsImpl::redo()
{
    ts::Package* package = font.tsPackage();
    ts::Font* data = fontDataOf(font);
    if (!package || !data)
        return;
    // Recorded afresh on each redo. The made map is deliberately not cleared here: later redos
    // take their copies and groups from it.
    decomposed.clear();
    font.clearKerningCache();
    // Components and metric expressions refer to glyphs by name, so the search below goes by names
    // and not by pointers.
    QSet<QString> names;
    for (ts::Glyph* t : glyphs)
        if (t)
            names.insert(fromStd(t->name));
    // The deleted glyphs' own components let go; their content comes back with the history step.
    for (ts::Glyph* t : glyphs) {
        if (!t)
            continue;
        const ovGlyph g(t, package);
        if (QList<ovLayer>* layers = g.layers(true))
            for (const ovLayer& l : *layers)
                if (l.isValid())
                    for (const ovShape& s : l.shapes())
                        if (s.isValid() && s.isComponent()) {
                            s.setShapeBuilder(ovShapeBuilder());
                            s.shapeData().clearIncludesList();
                        }
    }
    left.clear();
    right.clear();
    width.clear();
    for (ts::Glyph* t : data->glyphs) {
        if (!t || !ovGlyph::hasInstance(t))
            continue;
        const ovGlyph g(t, package);
        QList<ovLayer>* layers = g.layers(true);
        if (!layers)
            continue;
        // Metric expressions on the deleted glyphs' own layers are left in place, as those glyphs
        // leave the font together with them.
        const bool deleted = names.contains(fromStd(t->name));
        for (const ovLayer& l : *layers) {
            if (!l.isValid())
                continue;
            const auto key = static_cast<unsigned long long>(l.identity());
            if (!deleted) {
                if (metricExpressionNames(l.metricsLeft(), names)) {
                    // The text is copied into the map before the reset wipes it from the layer.
                    // The layer's identity is the key, so each layer has at most one saved text
                    // per side.
                    left.insert(key, {l, l.metricsLeft()});
                    l.resetMetricsLeft();
                }
                if (metricExpressionNames(l.metricsRight(), names)) {
                    right.insert(key, {l, l.metricsRight()});
                    l.resetMetricsRight();
                }
                if (metricExpressionNames(l.metricsWidth(), names)) {
                    width.insert(key, {l, l.metricsWidth()});
                    l.resetMetricsWidth();
                }
            }
            for (const ovShape& s : l.shapes()) {
                if (!s.isValid() || !s.isComponent())
                    continue;
                ovCompositeShapesBuilder b(s.shapeBuilder());
                if (!b.c() || !names.contains(b.glyphName()))
                    continue;
                const QTransform placed = s.transform();
                QList<ovShape> included = s.includesList();
                // Recorded before anything on the element changes. The included list is still the
                // element's own here: copies taken in below are not part of it, so a component
                // that held no shapes holds none again after undo.
                decomposed << DecomposedShape{s, s.shapeData(), b.glyphName(), b.layerName(), placed, g,
                                              b, included};
                // A component draws its base through the layer it names and need hold no shapes of
                // it: copies of the base's shapes are taken in first, while the base is still
                // there, so that the user goes on drawing them.
                Made& given = made[static_cast<unsigned long long>(s.identity())];
                if (included.isEmpty()) {
                    // Cloned on the first redo; later ones find the copies in place and include
                    // the same objects again. A base without usable shapes leaves the list empty,
                    // and the element then becomes an empty group.
                    if (given.copies.isEmpty())
                        for (const ovShape& part : b.getLayer().shapes())
                            if (part.isValid() && !part.impl()->isReleased())
                                given.copies << ovShape(part.impl()->clone());
                    for (const ovShape& copy : given.copies)
                        s.include(copy, 0);
                    // Read again because the count, now with the copies, decides between a plain
                    // shape and a group.
                    included = s.includesList();
                }
                b.d()->deactivate();
                // With exactly one included shape the element becomes that shape, taking over its
                // data and style, so no group of one arises. None or several go under a group
                // builder.
                if (included.size() == 1) {
                    const ovShape only = included.first();
                    s.setShapeBuilder(ovShapeBuilder());
                    // This empties the old data object, which the record keeps for undo; the next
                    // line then swaps in the included shape's data. The handle taken above keeps
                    // that shape reachable after the list is cleared.
                    s.shapeData().clearIncludesList();
                    s.setShapeData(only.shapeData());
                    s.assignStyle(only);
                    s.setTransform(placed * only.transform(), false);
                } else {
                    if (!given.group.isLive())
                        given.group = ovGroupShapesBuilder();
                    s.setShapeBuilder(given.group);
                }
            }
        }
    }
    places.clear();
    // Places in the whole list, taken before any glyph leaves it.
    for (ts::Glyph* t : glyphs)
        if (t)
            places << GlyphPlace{t, indexOf(data, t)};
    // Undo needs ascending places. Deleting B and D from A B C D E records 1 and 3; adding them
    // back gives A C E B D, then B to 1 gives A B C E D and D to 3 gives A B C D E. Moving D first
    // would end in A B C E D.
    std::sort(places.begin(), places.end(), [](const GlyphPlace& a, const GlyphPlace& b) { return a.index < b.index; });
    // The glyphs leave only after the passes above, which still needed the base layers for copying
    // and the full list for the places.
    for (ts::Glyph* t : glyphs)
        if (t)
            font.deleteGlyph(t);
    // The pairs go without a notice for each; the one font-wide notice that follows covers them
    // all.
    applyPairs(font, pairs, true, false);
    noticeFontKerning(font);
}

void commDeleteGlyphsImpl::undo()
{
    ts::Font* data = fontDataOf(font);
    if (!data)
        return;
    // All glyphs are added before any is moved, and before the components below are bound to their
    // bases by name again.
    for (ts::Glyph* t : glyphs)
        if (t)
            font.addGlyph(t);
    // Back to their places, lowest first, so that each later place counts the earlier ones in.
    for (const GlyphPlace& p : places)
        moveTo(data, p.glyph, p.index);
    font.clearKerningCache();
    for (const DecomposedShape& d : decomposed) {
        if (!d.shape.isValid())
            continue;
        // This clears the data the element got from redo, before the saved data replaces it.
        d.shape.shapeData().clearIncludesList();
        // The element's own data and builder go back rather than new ones, so that the history
        // states that name them by identity still find them.
        const ovShapeData saved(d.shapeData);
        if (saved.isLive()) {
            // Emptied first so that the saved shapes included below are not added to leftovers
            // from redo.
            saved.clearIncludesList();
            d.shape.setShapeData(saved);
            for (const ovShape& part : d.included)
                if (part.isValid())
                    saved.include(part, 0);
        } else {
            d.shape.setShapeData(ovShapeData());
        }
        d.shape.bindDependencies();
        // A new builder is the fallback if the saved one is no longer live. Names and package are
        // set in both cases, since a new builder knows none of them.
        ovCompositeShapesBuilder b(d.builder.isLive() ? ovCompositeShapesBuilder(d.builder)
                                                      : ovCompositeShapesBuilder());
        b.setGlyphName(d.glyphName);
        b.setLayerName(d.layerName);
        b.setPackage(font);
        d.shape.setShapeBuilder(b);
        d.shape.setTransform(d.transform, false);
        // Called last, when base name, layer, package and transform are all back in place.
        if (ShapeBuilderImpl* impl = d.shape.shapeBuilder().d())
            impl->update();
    }
    // Only layers that are still alive get their expressions back.
    for (const SavedMetric& m : left)
        if (m.layer.isValid())
            m.layer.setMetricsLeft(m.text);
    for (const SavedMetric& m : right)
        if (m.layer.isValid())
            m.layer.setMetricsRight(m.text);
    for (const SavedMetric& m : width)
        if (m.layer.isValid())
            m.layer.setMetricsWidth(m.text);
    // Kerning returns once the glyphs are in the font again, silently as in redo, with one notice
    // at the end.
    applyPairs(font, pairs, false, false);
    noticeFontKerning(font);
}

// --- handles -------------------------------------------------------------------------------------

commAddGlyph::commAddGlyph(ts::Glyph* glyph, ts::Package* package)
    : ovCommand(new commAddGlyphImpl(ovGlyph(glyph, package), ovPackage(package)))
{
}

commAddGlyph::commAddGlyph(const ovObject& glyph, const ovObject& font)
    : ovCommand(new commAddGlyphImpl(ovGlyph(glyph), ovPackage(font)))
{
}

// Build this while the glyph is still in the font: the constructor looks up its kerning pairs at
// once.
commDeleteGlyph::commDeleteGlyph(ts::Glyph* glyph, ts::Package* package)
    : ovCommand(new commDeleteGlyphImpl(ovGlyph(glyph, package), ovPackage(package)))
{
}

commDeleteGlyph::commDeleteGlyph(const ovObject& glyph, const ovObject& font)
    : ovCommand(new commDeleteGlyphImpl(ovGlyph(glyph), ovPackage(font)))
{
}

commAddGlyphs::commAddGlyphs(const QList<ts::Glyph*>& glyphs, ts::Package* package)
    : ovCommand(new commAddGlyphsImpl(glyphs, ovPackage(package)))
{
}

// Unlike the overload above, this one adds each glyph through the package's addGlyph and does no
// resets of its own.
commAddGlyphs::commAddGlyphs(const QList<ovGlyph>& glyphs, const ovObject& font)
    : ovCommand(new commAddOvGlyphsImpl(glyphs, ovPackage(font)))
{
}

// The list may contain null entries, which the command skips throughout. The kerning pairs are
// collected here, before the first redo.
commDeleteGlyphs::commDeleteGlyphs(const QList<ts::Glyph*>& glyphs, ts::Package* package)
    : ovCommand(new commDeleteGlyphsImpl(glyphs, ovPackage(package)))
{
}
