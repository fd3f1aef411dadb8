// A font's part in undo: its snapshot is its own block with the glyphs referred to, since each
// glyph keeps a history of its own; and the font-level guidelines of the current master.
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/object/ovhistorystack.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

#include <QDataStream>

namespace {

constexpr int kContourType = 47;
constexpr int kSnapshotReserve = 8192;

// Objects that the cast does not accept are passed over, so callers can hand in handles without
// testing them first.
void checkInit(const ovObject& o, unsigned int index)
{
    if (HistObjectImpl* h = HistObjectImpl::cast(o))
        h->checkInitHistoryState(index);
}

void clearOf(const ovObject& o)
{
    if (HistObjectImpl* h = HistObjectImpl::cast(o))
        h->clearHistory();
}

} // namespace

// The font takes its full snapshot only while its own state list is empty, with glyph id 0. The
// containers and the guidelines of every master are asked on each call, so one added after that
// snapshot still gets its turn.
void PackageImpl::checkInitHistoryState(unsigned int index)
{
    if (m_states.isEmpty())
        createHistoryState(index, 0, true);
    for (const ovObject* c : {&featuresContainer, &mastersContainer, &commandsContainer})
        checkInit(*c, index);
    for (const PackageMaster& m : masters)
        for (const ovObject& g : m.guidelines)
            checkInit(g, index);
}

// Without withData the state still enters the list, carrying just the index and glyph id. That
// alone makes the list non-empty, so checkInitHistoryState takes no snapshot afterwards.
void PackageImpl::createHistoryState(unsigned int index, unsigned long long glyphId, bool withData)
{
    HistoryStateInfo state(index);
    state.appendGlyphId(glyphId);
    if (withData) {
        StorageInfo* storage = state.storage.data();
        // Entered beforehand, the glyphs are written as their identities only.
        if (storage && package && package->font)
            for (ts::Glyph* g : package->font->glyphs)
                if (g)
                    storage->add2map(ovGlyph(g, package));
        state.data.clear();
        state.data.reserve(kSnapshotReserve);
        {
            // The inner scope destroys writer and stream before squeeze() touches the array they
            // write into.
            QDataStream stream(&state.data, QIODevice::WriteOnly);
            BlockWriterYKC writer(&stream, storage, nullptr, false);
            writer.dictCreate(kSnapshotTag);
            writeDataBlock(writer);
            writer.dictClose();
        }
        // Gives back what the reserve left over, since the state stays in the list: a 3000-byte
        // block would otherwise hold 8192 bytes.
        state.data.squeeze();
    }
    m_states.append(state);
    setCurrentHistoryIndex(index);
}

bool PackageImpl::hasHistoryChanges() const { return hasProperty("__has_history_changes"); }

void PackageImpl::ClearHistory::visit(ovObject* object)
{
    // One visitor serves the whole walk, so the flag a contour set must be reset here or later
    // objects would lose their children too.
    skipChildren = false;
    if (!object || !object->impl())
        return;
    // A contour's nodes keep no history of their own.
    if (object->type() == kContourType) {
        skipChildren = true;
        return;
    }
    clearOf(*object);
}

void PackageImpl::clearHistory()
{
    HistObjectImpl::clearHistory();
    if (package && package->id)
        StorageInfoKeeper::instance()->clearStorages(package->id);
    historyStorages.clear();
    historyStack = ovObject();
    for (const ovObject& k : kerningContainers)
        clearOf(k);
    for (const ovObject* c : {&featuresContainer, &mastersContainer, &commandsContainer})
        clearOf(*c);
    ClearHistory walk;
    accept(&walk);
    // hasInstance is asked before a handle is built, so glyphs without an instance are left alone.
    if (package && package->font)
        for (ts::Glyph* g : package->font->glyphs)
            if (g && ovGlyph::hasInstance(g))
                clearOf(ovGlyph(g, package));
    // The new stack comes last, after the old one was dropped and every part cleared.
    historyStack = ovHistoryStack(ovPackage(ovObject(this)));
}

// Despite its name this signals nothing: it returns the notifier, made on demand, and callers
// invoke changed() on it.
ovObject PackageImpl::guidelinesChanged()
{
    if (!guidelinesNotifier.isLive())
        guidelinesNotifier = ovObject(new ObjectImpl);
    return guidelinesNotifier;
}

void PackageImpl::appendGuideline(const ovGuideLine& g)
{
    QList<ovObject>& list = currentMaster().guidelines;
    if (!g.isLive() || list.contains(g))
        return;
    g.setOwner(ovObject(this));
    list.append(g);
    ovObject notifier = guidelinesChanged();
    // The dependency is set up before the notifier fires.
    notifier.impl()->dependent(g);
    notifier.changed();
    changed();
}

void PackageImpl::removeGuideline(const ovGuideLine& g)
{
    QList<ovObject>& list = currentMaster().guidelines;
    // A guideline outside the current master's list returns here with its owner untouched.
    if (!list.contains(g))
        return;
    list.removeAll(g);
    g.setOwner(ovObject());
    guidelinesChanged().changed();
    changed();
}

void PackageImpl::clearGuidelines()
{
    QList<ovObject>& list = currentMaster().guidelines;
    for (const ovObject& o : list) {
        ovGuideLine(o).setOwner(ovObject());
        independent(o);
    }
    list.clear();
    guidelinesChanged().changed();
    changed();
}

// The bool is ignored. The reference points into a master's record, so don't hold it across
// changes to the master list.
QList<ovObject>& PackageImpl::guidelines_master(bool, const QString& master)
{
    if (!master.isEmpty())
        for (PackageMaster& m : masters)
            if (m.name == master)
                return m.guidelines;
    return currentMaster().guidelines;
}

bool PackageImpl::hasGuidelineName(const QString& name)
{
    // Released guidelines are skipped before their name is read.
    for (const ovObject& g : currentMaster().guidelines)
        if (g.isLive() && g.name() == name)
            return true;
    return false;
}
