/*
 * Runs edits whose results are kept as snapshots: the state before and after is recorded once, and
 * later undos and redos write one of the two back. The font-wide command takes its before state in
 * the constructor and its after state in the first redo, so whatever changes the collected objects
 * between those calls is what it holds. The two glyph commands do their work inside the first redo
 * and record both sides there.
 */
#include "model/commands/commsnapshots.h"

#include "model/contour/ovdecomposer.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/storage/blockwriterykc.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

// The state is replaced first, so an object without history support leaves a fresh state, not the
// previous content.
void takeSnapshot(const ovObject& object, HistoryStateInfo& state)
{
    state = HistoryStateInfo(true);
    if (HistObjectImpl* h = HistObjectImpl::cast(object))
        h->createHistoryStateInfo(state);
}

void restoreSnapshot(const ovObject& object, HistoryStateInfo& state)
{
    if (HistObjectImpl* h = HistObjectImpl::cast(object))
        h->setHistoryState(state);
}

namespace {

void snapshot(const ovObject& object, HistoryStateInfo& state) { takeSnapshot(object, state); }
void restore(const ovObject& object, HistoryStateInfo& state) { restoreSnapshot(object, state); }

// The glyph's own data block, written straight into the state with the state's storage.
void writeSnapshot(const ovGlyph& glyph, HistoryStateInfo& state)
{
    // Reset ahead of the writer, which is handed pointers into this state's data and storage.
    state = HistoryStateInfo(true);
    ObjectImpl* impl = glyph.impl();
    if (!impl)
        return;
    BlockWriterYKC writer(&state.data, state.storage.data(), nullptr);
    // The object's block has to sit inside this dictionary, opened before and closed after it.
    writer.dictCreate(HistObjectImpl::kSnapshotTag);
    impl->writeDataBlock(writer);
    writer.dictClose();
}

void restoreAll(SnapshotMap& map)
{
    // Runs in ascending identity, the key order of the map, not in the order the objects were
    // collected.
    for (auto& [id, held] : map)
        restore(held.object, held.state);
}

} // namespace

// --- font-wide reference detection ---------------------------------------------------------------

void commStorageFontDecompositeImpl::DataAccumulator::visit(ovObject* object)
{
    const int type = object->type();
    if (type == 60) {
        // Elements included in composites are their content's, not the layer's.
        skipChildren = true;
        return;
    }
    const bool contourElement = type == 59 && ovShape(*object).shapeType() == 1;
    // Other objects are not captured, but skipChildren stays untouched, so the walk can still go
    // on below them.
    if (!contourElement && type != 61)
        return;
    const auto take = [this](const ovObject& o) {
        // Keyed by identity, so content met through two elements shares one entry, which is simply
        // taken again.
        HeldSnapshot& held = map[static_cast<unsigned long long>(o.identity())];
        held.object = o;
        snapshot(o, held.state);
    };
    take(*object);
    // An element's block names its content; the contours live there and need a snapshot of their own.
    if (contourElement)
        if (const ovShapeData data = ovShape(*object).shapeData(); data.isLive())
            take(data);
}

void commStorageFontDecompositeImpl::collect(SnapshotMap& into) const
{
    ts::Package* package = font.tsPackage();
    if (!package || !package->font)
        return;
    DataAccumulator v(into);
    // Testing hasInstance first keeps the walk to glyphs the application has already opened.
    for (ts::Glyph* g : package->font->glyphs)
        if (g && ovGlyph::hasInstance(g))
            ovGlyph(g, package).accept(&v);
}

commStorageFontDecompositeImpl::commStorageFontDecompositeImpl(const ovPackage& f, bool apply) : font(f)
{
    // Taken even when apply is false, and ahead of the font-data rebuild below.
    collect(before);
    ts::Package* package = font.tsPackage();
    if (!apply || !package || !package->font)
        return;
    // The font data takes exactly what the application shows, for the font-data pass to work on.
    for (ts::Glyph* g : package->font->glyphs) {
        if (!g || !ovGlyph::hasInstance(g))
            continue;
        const ovGlyph app(g, package);
        if (!app.isValid())
            continue;
        // The order matters: the application's glyph is completed while the font data still
        // exists, then that data is dropped and asked for anew.
        app.ensureComplete(true);
        g->killData(ts::dtTessaron);
        app.tsGlyph(true, 15);
    }
}

void commStorageFontDecompositeImpl::redo()
{
    // The first redo only records, since the objects already hold the result; restoring starts
    // with the second.
    if (!captured) {
        collect(after);
        captured = true;
        return;
    }
    restoreAll(after);
}

void commStorageFontDecompositeImpl::undo() { restoreAll(before); }

commStorageFontDecomposite::commStorageFontDecomposite(const ovPackage& font, bool apply)
    : ovCommand(new commStorageFontDecompositeImpl(font, apply))
{
}

// --- a glyph's components ------------------------------------------------------------------------

commGlyphsDecompositeImpl::commGlyphsDecompositeImpl(const ovPackage& f, const ovGlyph& g) : font(f), glyph(g) {}

void commGlyphsDecompositeImpl::redo()
{
    QList<ovLayer>* layers = glyph.layers(true);
    // Without layers both snapshots are still taken and success stays false. One layer that
    // decomposes is enough for true, even if the others have nothing to decompose.
    if (!done) {
        snapshot(glyph, before);
        success = false;
        if (layers)
            for (const ovLayer& l : *layers)
                if (l.isValid() && l.decompose(l.shapes()))
                    success = true;
        snapshot(glyph, after);
        done = true;
        return;
    }
    // Components let go of their content before the glyph is restored over them.
    if (layers)
        for (const ovLayer& l : *layers) {
            if (!l.isValid())
                continue;
            for (const ovShape& s : l.shapes())
                if (s.isValid() && s.isComponent()) {
                    // The included parts give up their owner's data before the component's builder
                    // is deactivated.
                    for (const ovShape& part : s.includesList())
                        part.removeOwnerShapeData();
                    s.deactivateBuilder();
                }
        }
    restore(glyph, after);
}

void commGlyphsDecompositeImpl::undo()
{
    if (done)
        restore(glyph, before);
}

commGlyphsDecomposite::commGlyphsDecomposite(const ovPackage& font, const ovGlyph& glyph)
    : ovCommand(new commGlyphsDecompositeImpl(font, glyph))
{
}

bool commGlyphsDecomposite::isSuccess() const
{
    // False before the first redo; an undo does not reset it, as it tells how the decomposition
    // went.
    auto* d = dynamic_cast<commGlyphsDecompositeImpl*>(impl());
    return d && d->success;
}

// --- a glyph's stems -----------------------------------------------------------------------------

void commDecompositeImpl::redo()
{
    if (done) {
        restore(glyph, after);
        return;
    }
    writeSnapshot(glyph, before);
    const ovLayer active = glyph.activeLayer(true);
    // The active layer is handled even when it is no master layer, and changed() is called just
    // for layers where disconnect reports a change.
    if (QList<ovLayer>* layers = glyph.layers(true))
        for (const ovLayer& l : *layers)
            if (l.isValid() && (l == active || l.isMasterLayer(true, true)) && ovDecomposer::disconnect(l, true, true))
                l.changed();
    writeSnapshot(glyph, after);
    done = true;
}

// Relies on an earlier redo, which fills the before state.
void commDecompositeImpl::undo() { restore(glyph, before); }

commDecomposite::commDecomposite(const ovPackage& font, const ovGlyph& glyph)
    : ovCommand(new commDecompositeImpl(font, glyph))
{
}
