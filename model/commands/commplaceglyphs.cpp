/*
 * Pastes copied glyphs into font window cells, either as new glyphs or as components of the glyphs
 * in the cells. The first redo does the real work and records it: added glyphs in subCommand,
 * glyph contents as snapshots in redoStates and undoStates. Later redos replay that record instead
 * of pasting again, so names and targets stay the same. Undo reverses subCommand and then writes
 * the undo snapshots back.
 */
#include "model/commands/commplaceglyphs.h"

#include "model/commands/commglyphs.h"
#include "model/commands/commsnapshots.h"
#include "model/commands/displayorder.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovnotices.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

namespace {

// The glyph handle travels with its state, so a restore needs no lookup by cell, and cells may
// show other glyphs by then.
QPair<ovGlyph, HistoryStateInfo> snapshotOf(const ovGlyph& g)
{
    QPair<ovGlyph, HistoryStateInfo> entry(g, HistoryStateInfo(true));
    takeSnapshot(g, entry.second);
    return entry;
}

// States are written in list order, so for a glyph that is listed more than once the last snapshot
// decides.
void restoreAll(QList<QPair<ovGlyph, HistoryStateInfo>>& states)
{
    for (auto& [glyph, state] : states)
        restoreSnapshot(glyph, state);
}

} // namespace

commPlaceGlyphsImpl::commPlaceGlyphsImpl(const ovPackage& f, bool a, const QList<int>& p, FontChartItemModel* m,
                                         bool n, const QList<ovGlyph>& g, double upm, bool c)
    : font(f), apply(a), positions(p), model(m), newGlyphMode(n), glyphs(g), unitsPerEm(upm), copy(c)
{
    for (const ovGlyph& glyph : glyphs)
        objects.append(glyph);
}

ovGlyph commPlaceGlyphsImpl::getOvGlyph(int position) const
{
    // An empty handle stands for a missing model, package or glyph; callers test isLive before
    // they use the result.
    if (!model)
        return ovGlyph();
    ts::Glyph* g = model->getGlyph(position, 0);
    ts::Package* package = model->package(0);
    if (!g || !package)
        return ovGlyph();
    ovGlyph glyph(g, package);
    glyph.ensureComplete(true);
    return glyph;
}

void commPlaceGlyphsImpl::announce(bool glyphsOnly) const
{
    ovNotices* hub = ovNotices::instance();
    if (!hub)
        return;
    const unsigned int id = font.tsId();
    // The set is filled during the first redo and not cleared, so replays and undos announce the
    // same glyphs.
    if (!changedGlyphs.isEmpty()) {
        hub->noticePriorityGlyphsUpdated(id, changedGlyphs);
        hub->noticeGlyphsUpdated(id, changedGlyphs);
    }
    if (!glyphsOnly)
        hub->noticeShapeNameChanged(ovObject(), font);
}

void commPlaceGlyphsImpl::placeNewGlyphs()
{
    const QString master = font.master();
    for (const ovGlyph& g : glyphs) {
        // The copied glyph itself is renamed and then joins the font, so its name must be one the
        // font does not use yet. The font data gets the same name further down.
        const QString name = font.findNewName(g.name());
        g.setName(name);
        if (QList<ovLayer>* layers = g.layers(true))
            for (const ovLayer& l : *layers)
                if (l.isValid())
                    for (const ovShape& s : l.shapes())
                        ovLayer::_process_layers_references(s, copy, 1, ovPreferences::_importLockComposites);
        ts::Glyph* data = g.tsGlyph(false, 7);
        // The pasted glyph opens on the layer of the font's current master when it has one of
        // exactly that name; otherwise its active layer stays.
        const ovLayer current = g.findLayer(master, Qt::CaseSensitive);
        if (current.isValid())
            g.setActiveLayer(current, false);
        if (!data)
            continue;
        data->setName(name.toStdString());
        // The source glyph in the same font may still hold these code points, so the new glyph
        // starts without them.
        data->unicodes.clear();
        changedGlyphs.insert(data->id);
    }
    // When no glyph had font data, subCommand stays empty, and later redos and undos have nothing
    // to replay.
    if (changedGlyphs.isEmpty())
        return;
    // In this mode no snapshots are taken, so undo rests on this command alone.
    subCommand = commAddGlyphs(glyphs, font);
    subCommand.redo();
    font.resetGlyphsSet();
    if (ovNotices* hub = ovNotices::instance()) {
        const unsigned int id = font.tsId();
        hub->noticePackageContentUpdated(id, 0);
        hub->noticePriorityGlyphsUpdated(id, changedGlyphs);
        hub->noticeGlyphsUpdated(id, changedGlyphs);
        hub->noticeShapeNameChanged(ovObject(), font);
        // Making the first pasted glyph current belongs to the first redo only; a replay runs
        // subCommand and announce without it.
        if (ts::Glyph* first = glyphs.value(0).tsGlyphPtr())
            hub->noticeSetCurrentGlyph(id, first->id);
    }
}

void commPlaceGlyphsImpl::placeComponents()
{
    // Works in three passes: create glyphs for cells that have none, add the components, then
    // empty the copied glyphs.
    ts::Package* package = font.tsPackage();
    ts::Font* data = package ? package->font : nullptr;
    if (!data || !model)
        return;
    // Cells without a glyph get one named after the cell, with the cell's code point while no
    // other glyph has it.
    QList<ovGlyph> created;
    for (int position : positions) {
        if (getOvGlyph(position).isLive())
            continue;
        const QString caption = model->getHeaderContent(position, 1, static_cast<unsigned int>(-1));
        auto* g = new ts::Glyph(ovPackage::findNewName(package, caption.toStdString(), false));
        // A value of -1 means that the cell has no code point.
        const int unicode = model->getUnicode(position);
        if (unicode != -1 && !data->findUnicode(static_cast<unsigned>(unicode)))
            g->unicodes.push_back(static_cast<unsigned>(unicode));
        created << ovGlyph(g, package);
        // The application glyph holds the font-data glyph from here on.
        g->remove();
    }
    // The next pass looks each cell up through the model again, so the new glyphs must be in the
    // font, and announced, before it starts.
    if (!created.isEmpty()) {
        subCommand = commAddGlyphs(created, font);
        subCommand.redo();
        if (ovNotices* hub = ovNotices::instance())
            hub->noticePackageContentUpdated(font.tsId(), 0);
    }

    // Index of the glyph to paste. With one glyph it stays 0. With two glyphs and three cells, the
    // first two cells get one each and the loop ends before the third. A cell without a live glyph
    // is skipped and uses up none.
    int k = 0;
    for (int position : positions) {
        ovGlyph target = getOvGlyph(position);
        if (!target.isLive())
            continue;
        // Taken before layers or components are added, so undo returns to the glyph as the cell
        // showed it.
        undoStates << snapshotOf(target);
        const ovGlyph source = glyphs.value(k);
        // Only a glyph created above receives the source's layers, with name, advance width and
        // style but no shapes. A glyph that was already in the font keeps its own layers.
        if (source.isValid() && created.contains(target))
            if (QList<ovLayer>* layers = source.layers(true))
                for (const ovLayer& l : *layers) {
                    if (!l.isValid())
                        continue;
                    ovLayer layer = ovLayer::createInstance();
                    layer.setName(l.name());
                    layer.setAdvanceWidth(l.advanceWidth());
                    layer.assignStyle(l);
                    target.addLayer(layer, false, false, true);
                }
        // The call is handed createdComponents, which undo walks to detach the components'
        // content. A glyph counts as changed only when the call succeeds.
        if (font.addComponentGlyph(target, source, false, &createdComponents))
            if (ts::Glyph* t = target.tsGlyphPtr())
                changedGlyphs.insert(t->id);
        redoStates << snapshotOf(target);
        // One pasted glyph goes into every cell; several go one per cell until they run out.
        if (glyphs.size() >= 2 && ++k >= glyphs.size())
            break;
    }

    // The pasted glyphs are left empty; undo leaves them so.
    for (const ovGlyph& g : glyphs) {
        if (!g.impl())
            continue;
        undoStates << snapshotOf(g);
        if (QList<ovLayer>* layers = g.layers(true))
            for (const ovLayer& l : *layers)
                if (l.isValid())
                    l.removeAllShapes(AnyShape, false);
        // A second snapshot of the same glyph in the same list, now without shapes. As restoreAll
        // goes in order, this one is written last and the glyph ends up empty after undo.
        undoStates << snapshotOf(g);
    }
}

void commPlaceGlyphsImpl::redo()
{
    // Set before the work starts, so even a first redo that returned early is not pasted again
    // later.
    if (!done) {
        done = true;
        if (newGlyphMode) {
            placeNewGlyphs();
        } else {
            placeComponents();
        }
    } else {
        // The added glyphs must be back in the font before their recorded contents are written to
        // them.
        if (subCommand.isLive())
            subCommand.redo();
        restoreAll(redoStates);
    }
    announce(false);
}

void commPlaceGlyphsImpl::undo()
{
    // Components let go of their content before their glyphs are restored over them.
    for (const ovShape& s : createdComponents) {
        // The list is filled only when pasting as components, so for new glyphs this loop does
        // nothing.
        for (const ovShape& part : s.includesList())
            part.removeOwnerShapeData();
        s.deactivateBuilder();
    }
    if (subCommand.isLive())
        subCommand.undo();
    restoreAll(undoStates);
    announce(false);
}

commPlaceGlyphs::commPlaceGlyphs(const ovPackage& font, bool apply, const QList<int>& positions,
                                 FontChartItemModel* model, bool newGlyphMode, const QList<ovGlyph>& glyphs,
                                 double unitsPerEm, bool copy)
    : ovCommand(new commPlaceGlyphsImpl(font, apply, positions, model, newGlyphMode, glyphs, unitsPerEm, copy))
{
}
