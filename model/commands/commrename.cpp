/*
 * Renames glyphs and carries the new names through components, recipes, metric expressions,
 * kerning and feature code. Both commands first work out an identifier map while the glyphs still
 * have their old names, then rename feature code and kerning, then walk the glyphs, and finally
 * clear the font's lookup maps. The map command records a reverse map as it goes forward, and undo
 * runs the same routine with it. The single-glyph command undoes itself by swapping the two names,
 * then puts back code points and the glyph that held the new name.
 */
#include "model/commands/commrename.h"

#include "model/commands/commkerning.h"
#include "model/commands/commkerningclasses.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovnotices.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/commands/renamebymap.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <QSet>

#include <iterator>

namespace {

std::string toStd(const QString& s)
{
    // The text goes through UTF-8 with its explicit length, and fromStd reads it back the same
    // way.
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Kerning and feature code know glyphs by these name identifiers, which are not the id field of
// ts::Glyph.
unsigned idOf(const QString& name) { return otl::_names.id(toStd(name)); }

// Font-data components name their glyph by text.
bool renameComponentList(std::list<ts::Component>& list, const QMap<QString, QString>& map, bool suffixes)
{
    bool changed = false;
    for (ts::Component& c : list) {
        QString to;
        if (rename_by_map(fromStd(c.name), to, map, suffixes)) {
            c.name = toStd(to);
            changed = true;
        }
    }
    return changed;
}

// Marks sit on pairs of glyph identifiers that the kerning's own renaming leaves alone.
void renameMarks(ts::Kerning& k, const std::map<unsigned, unsigned>& ids)
{
    // A new map is built because keys cannot change in place, and because each key must be
    // translated once from its old form. With A and B swapped, the pair (A, B) becomes (B, A), and
    // no entry is renamed twice.
    std::map<ts::KerningObjectPair, unsigned> next;
    for (const auto& [pair, mark] : k.marks) {
        ts::KerningObjectPair key = pair;
        // Only sides that name a glyph are translated; the identifier of a group is left as it is.
        for (ts::KerningObject* side : {&key.left, &key.right})
            if (side->mode == ts::glyphMode)
                if (auto it = ids.find(side->id); it != ids.end())
                    side->id = it->second;
        // If two pairs become the same one, the mark of the later pair in the old order stays.
        next[key] = mark;
    }
    k.marks.swap(next);
}

// The identifiers the kerning and the feature code rename. Their own renaming lets every dotted
// name follow its base; a glyph of the font that keeps its name is mapped onto itself, so that
// there they follow exactly the renames the glyph names take.
std::map<unsigned, unsigned> identifierMap(ts::Font* data, const QMap<QString, QString>& map,
                                           const QList<QPair<QString, QString>>& glyphRenames)
{
    std::map<unsigned, unsigned> ids;
    // Empty names and names mapped to themselves are left out.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (it.key() != it.value() && !it.key().isEmpty() && !it.value().isEmpty())
            ids[idOf(it.key())] = idOf(it.value());
    // These overwrite the entries above and add the suffixed variants that the plain map does not
    // list.
    for (const auto& r : glyphRenames)
        ids[idOf(r.first)] = idOf(r.second);
    // emplace keeps an existing entry, so only glyphs without a rename are mapped to themselves.
    // If a becomes b without suffixes and the font has a.alt, the entry a.alt to a.alt stops the
    // kerning from turning it into b.alt.
    for (const ts::Glyph* g : data->glyphs)
        if (g)
            ids.emplace(otl::_names.id(g->name), otl::_names.id(g->name));
    return ids;
}

// The glyphs whose names the map renames, with their old and new names.
QList<QPair<QString, QString>> glyphRenamesOf(ts::Font* data, const QMap<QString, QString>& map, bool suffixes)
{
    QList<QPair<QString, QString>> out;
    for (const ts::Glyph* g : data->glyphs) {
        QString to;
        const QString from = g ? fromStd(g->name) : QString();
        // A rename that gives the name the glyph already has is not listed.
        if (g && rename_by_map(from, to, map, suffixes) && to != from)
            out << qMakePair(from, to);
    }
    return out;
}

void renameLayoutNames(ts::Font* data, const std::map<unsigned, unsigned>& ids)
{
    otl::LayoutFea* fea = data ? data->getLayoutFea() : nullptr;
    if (!fea || ids.empty())
        return;
    // A feature text the renaming cannot parse stays as it was; the rest of the rename goes on.
    try {
        fea->renameGlyph(ids, true, true);
    } catch (...) {
    }
}

} // namespace

// --- inside glyphs -------------------------------------------------------------------------------

void renameComponentShapes(const QList<ovShape>& shapes, const QMap<QString, QString>& map, bool suffixes)
{
    // Components may sit inside composites at any depth, so the function calls itself for a
    // composite's parts.
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        if (s.isComponent()) {
            ShapeDataImpl* data = s.shapeData().live();
            // A component keeps its glyph's name in the builder. Without shape data the builder
            // object is empty, b.c() fails and the shape is left alone.
            ovCompositeShapesBuilder b(data ? data->builder : ovObject());
            QString to;
            if (b.c() && rename_by_map(b.glyphName(), to, map, suffixes))
                b.setGlyphName(to);
        } else if (s.isComposite()) {
            renameComponentShapes(s.includesList(), map, suffixes);
        }
    }
}

void renameGlyphComponents(const ovGlyph& glyph, const QMap<QString, QString>& map, bool recipes, bool components,
                           bool suffixes)
{
    // Without layers the function ends here, before the font-data components further down are
    // reached.
    QList<ovLayer>* layers = glyph.layers(true);
    if (!layers)
        return;
    for (const ovLayer& l : *layers) {
        if (!l.isValid())
            continue;
        // Recipes come before the instance check, so those of instance layers are renamed as well,
        // while the shapes of such layers are not.
        if (recipes && !l.d()->recipe.isEmpty())
            renameRecipeMap(l.d()->recipe, map, suffixes);
        if (!components || l.isInstance())
            continue;
        renameComponentShapes(l.shapes(), map, suffixes);
        // A layer can hold components in this font-data part besides its shapes, and they name
        // their glyphs by text too.
        if (ts::Layer* rest = l.tsRestEdit())
            renameComponentList(rest->components, map, suffixes);
    }
    // The font-data glyph's own components are what the font writes for a glyph the application
    // has not taken over yet.
    if (!components)
        return;
    if (ts::Glyph* g = glyph.tsGlyphPtr()) {
        renameComponentList(g->components, map, suffixes);
        // The record keeps a component list for each layer, apart from the glyph's own list.
        if (ts::TessaronData* record = g->tsData())
            for (ts::Layer& l : record->layers)
                renameComponentList(l.components, map, suffixes);
    }
}

bool renameGlyphMetrics(const ovGlyph& glyph, const QMap<QString, QString>& map, bool suffixes)
{
    QList<ovLayer>* layers = glyph.layers(true);
    if (!layers)
        return false;
    // Becomes true only when a setter reports a change, not merely because an expression was
    // rewritten.
    bool changed = false;
    for (const ovLayer& l : *layers) {
        if (!l.isValid())
            continue;
        QString text = l.metricsLeft();
        // The compound assignment calls the setter even when changed is already true; a
        // short-circuiting || would skip it. The same holds for the two below.
        if (renameMetricExpression(text, map, suffixes))
            changed |= l.setMetricsLeft(text);
        text = l.metricsRight();
        if (renameMetricExpression(text, map, suffixes))
            changed |= l.setMetricsRight(text);
        text = l.metricsWidth();
        if (renameMetricExpression(text, map, suffixes))
            changed |= l.setMetricsWidth(text);
    }
    return changed;
}

// --- by map --------------------------------------------------------------------------------------

commRenameMapImpl::commRenameMapImpl(const ovObject& f, const QMap<QString, QString>& r, bool s)
    : font(f), renames(r), suffixes(s)
{
}

void commRenameMapImpl::redo() { processRename(renames, true); }
// reverse is filled by the forward run, so undo has names to restore only after a redo that went
// through.
void commRenameMapImpl::undo() { processRename(reverse, false); }

void commRenameMapImpl::processRename(const QMap<QString, QString>& map, bool forward)
{
    ts::Package* package = font.isValid() ? font.getTsPackage() : nullptr;
    ts::Font* data = package ? package->font : nullptr;
    if (!data)
        return;
    // The reverse map lists each renamed glyph by its full name, suffixed ones included, so undo
    // needs no suffix rule.
    const bool withSuffixes = suffixes && forward;

    // The renames the glyph names take, suffixed variants included.
    struct Step {
        ts::Glyph* glyph;
        QString from, to;
    };
    // All renames are decided before any name changes, so one rename cannot feed into the next.
    QList<Step> steps;
    QSet<QString> leaving;
    for (ts::Glyph* g : data->glyphs) {
        QString to;
        const QString from = fromStd(g->name);
        if (g && rename_by_map(from, to, map, withSuffixes) && to != from) {
            steps << Step{g, from, to};
            leaving.insert(from);
        }
    }
    if (forward) {
        // Cleared before the checks, so that after a refused redo undo finds an empty map and
        // renames nothing.
        reverse.clear();
        // A new name may only be one that its glyph gives up in the same step (a swap), and no two
        // glyphs may take the same one.
        QSet<QString> taken;
        refused = false;
        for (const Step& s : steps) {
            ts::Glyph* holder = data->findName(toStd(s.to));
            // For a swap of a and b, b is held by another glyph but is also in leaving, so it
            // passes. With a to c and b to c, the second step finds c in taken and the whole map
            // is refused.
            if ((holder && holder != s.glyph && !leaving.contains(s.to)) || taken.contains(s.to))
                refused = true;
            taken.insert(s.to);
        }
        // Up to here only the command's own fields have changed, so a refusal leaves the font as
        // it was.
        if (refused)
            return;
    }

    font.clearKerningCache();
    QList<QPair<QString, QString>> renamed;
    for (const Step& st : steps)
        renamed << qMakePair(st.from, st.to);
    // Must come before the glyph loop, since the entries that keep a name are read from the
    // glyphs' present names.
    const std::map<unsigned, unsigned> ids = identifierMap(data, map, renamed);
    renameLayoutNames(data, ids);
    for (const QString& name : font.masters(true))
        if (ts::Kerning* k = kerningOfMaster(font, name)) {
            k->renameGlyph(ids);
            renameMarks(*k, ids);
        }

    // Keyed by glyph and not by name, so that in a swap a name already given out is not taken for
    // one still to be changed.
    QMap<ts::Glyph*, QString> newNames;
    for (const Step& s : steps)
        newNames.insert(s.glyph, s.to);
    // The walk goes over a copy, so a change to the font's own list cannot upset it.
    const std::vector<ts::Glyph*> glyphs(data->glyphs.begin(), data->glyphs.end());
    for (ts::Glyph* g : glyphs) {
        if (!g)
            continue;
        ovGlyph glyph(g, package);
        // Runs for glyphs that keep their name too, because they may use a renamed glyph as a
        // component.
        renameGlyphComponents(glyph, map, true, true, withSuffixes);
        auto renamed = newNames.constFind(g);
        if (renamed != newNames.constEnd()) {
            const QString from = fromStd(g->name);
            g->setName(toStd(*renamed));
            ovGlyph::syncName(g);
            // New names are unique after the check above, so no entry overwrites another. After a
            // swap the map holds b to a and a to b.
            if (forward)
                reverse.insert(*renamed, from);
        }
        renameGlyphMetrics(glyph, map, withSuffixes);
    }

    // The font's lookup maps may still hold the old names.
    data->clearMaps();
    font.dropRules();
    if (ovNotices* h = ovNotices::instance()) {
        h->noticeGlyphUpdated(font.tsId(), 0);
        h->noticePackageContentUpdated(font.tsId(), 0);
    }
}

commRenameMap::commRenameMap(const ovObject& font, const QMap<QString, QString>& renames, bool suffixes)
    : ovCommand(new commRenameMapImpl(font, renames, suffixes))
{
}

bool commRenameMap::isApplied() const
{
    auto* d = dynamic_cast<commRenameMapImpl*>(impl());
    // Tells how the name check of the last redo went; undo does not touch the flag.
    return d && !d->refused;
}

// --- one glyph -----------------------------------------------------------------------------------

commGlyphRenameImpl::commGlyphRenameImpl(const ovPackage& f, const ovGlyph& g, const QString& to, bool fea, bool kern,
                                         bool refs, bool keep, bool suff)
    : font(f), glyph(g), newName(to), features(fea), kerning(kern), references(refs), keepOther(keep), suffixes(suff)
{
    if (HistObjectImpl* h = HistObjectImpl::cast(glyph))
        h->checkInitHistoryState(0);
    // Read once, before the rename. If there is no font data the name stays empty, and redo and
    // undo then do nothing.
    if (ts::Glyph* t = glyph.isValid() ? glyph.tsGlyph(false, 7) : nullptr)
        oldName = fromStd(t->name);
}

void commGlyphRenameImpl::redo()
{
    ts::Font* data = fontDataOf(font);
    ts::Glyph* own = glyph.isValid() ? glyph.tsGlyph(false, 7) : nullptr;
    if (!data || !own || oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return;
    // The font gives a renamed glyph the Unicode value of its new name; undo takes it away again.
    unicodes.clear();
    for (ts::Glyph* g : data->glyphs) {
        QString to;
        // Covers each glyph the rename will reach, suffixed variants included. Identifiers are
        // stored, and undo skips a glyph that is no longer found.
        if (g && rename_by_map(fromStd(g->name), to, {{oldName, newName}}, suffixes))
            unicodes << Renamed{g->id, g->unicodes};
    }
    // The holder of the new name must be looked up before the rename, while the name still leads
    // to it.
    other = data->findName(toStd(newName));
    if (other == own)
        other = nullptr;
    otherRemoved = false;
    if (other) {
        // Name, code points and position are all read before the deletion or rename below can
        // alter them.
        otherName = other->name;
        otherUnicodes = other->unicodes;
        otherIndex = int(std::distance(data->glyphs.begin(), data->findGlyph(other)));
        // The glyph that leaves the font is kept, so that undo can put it back.
        if (!keepOther) {
            // Deleted before the rename, so that the new name is free when the glyph takes it.
            font.deleteGlyph(other);
            otherRemoved = true;
        }
    }
    rename(newName, oldName);
    // Read after the rename, since with keepOther the font may have given this glyph another name
    // to make room.
    if (other && keepOther)
        otherFreshName = other->name;
}

void commGlyphRenameImpl::undo()
{
    ts::Font* data = fontDataOf(font);
    if (!data || oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return;
    // The glyph gives the name up first, because the other glyph can get it back only once it is
    // free.
    rename(oldName, newName);
    // Must follow the rename, which sets code points of its own.
    for (const Renamed& r : unicodes)
        if (ts::Glyph* g = data->findID(r.glyph))
            g->unicodes = r.unicodes;
    if (other) {
        if (otherRemoved) {
            font.addGlyph(other);
            // addGlyph does not take a position, so the glyph is taken out of the list again and
            // inserted at its old index.
            auto it = data->findGlyph(other);
            if (it != data->glyphs.end()) {
                data->glyphs.erase(it);
                auto at = data->glyphs.begin();
                // The bound uses the size after the erase. With otherIndex 2 and four glyphs left
                // it goes back to place 2; if only one glyph were left, the index would become 1
                // and the glyph would go to the end.
                std::advance(at, qBound(0, otherIndex, int(data->glyphs.size())));
                data->glyphs.insert(at, other);
            }
        } else {
            font.renameGlyph(other, fromStd(otherName), false, true, nullptr);
        }
        // Comes after the renaming above, so that the saved code points are the ones that remain.
        other->unicodes = otherUnicodes;
        // Needed because the glyph list and code points have changed since rename cleared the
        // maps.
        data->rebuildMaps();
        // With the pointer dropped, another undo cannot put the same glyph back twice.
        other = nullptr;
        otherRemoved = false;
    }
}

void commGlyphRenameImpl::rename(const QString& to, const QString& from)
{
    ts::Package* package = font.isValid() ? font.getTsPackage() : nullptr;
    ts::Font* data = package ? package->font : nullptr;
    if (!data)
        return;
    // Both directions use this routine: redo passes the new name as target, undo the old one.
    const QMap<QString, QString> map{{from, to}};
    // Worked out before the loop below changes the glyph names it reads.
    const std::map<unsigned, unsigned> ids = identifierMap(data, map, glyphRenamesOf(data, map, suffixes));
    if (features)
        renameLayoutNames(data, ids);
    if (kerning) {
        font.clearKerningCache();
        bool changed = false;
        for (const QString& name : font.masters(false)) {
            // Masters whose name starts with # are passed over here.
            if (name.startsWith(QLatin1Char('#')))
                continue;
            if (ts::Kerning* k = kerningOfMaster(font, name)) {
                // As with the metrics, the compound assignment makes sure that the kerning of each
                // master is renamed even after one reported a change.
                changed |= k->renameGlyph(ids);
                renameMarks(*k, ids);
            }
        }
        if (changed)
            if (ovNotices* h = ovNotices::instance())
                h->noticeKerningGroupUpdated(font.tsId());
    }
    const std::vector<ts::Glyph*> glyphs(data->glyphs.begin(), data->glyphs.end());
    for (ts::Glyph* g : glyphs) {
        // The copied list may hold a glyph that has left the font during the walk, so each one is
        // looked up again before use.
        if (!g || data->findGlyph(g) == data->glyphs.end())
            continue;
        ovGlyph app(g, package);
        // Component names follow the rename in any case; references decides only about recipes
        // and, below, metric expressions.
        renameGlyphComponents(app, map, references, true, suffixes);
        QString result;
        // The rename goes through the font, which is told by keepOther how to treat a glyph that
        // already has the name.
        if (rename_by_map(fromStd(g->name), result, map, suffixes))
            font.renameGlyph(g, result, keepOther, false, nullptr);
        if (references)
            renameGlyphMetrics(app, map, suffixes);
    }
    data->clearMaps();
    font.dropRules();
}

commGlyphRename::commGlyphRename(const ovPackage& font, const ovGlyph& glyph, const QString& newName, bool features,
                                 bool kerning, bool references, bool keepOther, bool suffixes)
    : ovCommand(new commGlyphRenameImpl(font, glyph, newName, features, kerning, references, keepOther, suffixes))
{
}
