/*
 * Adds guidelines to a layer, an element's content or a font master, deletes them from there, and
 * reverts both. Adding finds the host, makes the name unique there, takes a snapshot on the first
 * redo and appends the guideline. Deleting chooses the host by the owner's type code, takes
 * same-named twins out of the other masters when matching is on, and notes them in the entry so
 * that undo can append them again. A font has one host that works on its current master, so an
 * edit in another master runs inside a MasterSwitch. The constructors only prepare data; the
 * guidelines move in redo and undo.
 */
#include "model/commands/commguidelines.h"

#include "model/layer/namecounter.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovnotices.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"

namespace {

// Compared with ovObject::type(): the layer, content and font codes choose a host, the contour and
// element codes steer the anchor search.
enum : int { ContourType = 47, ElementType = 59, ElementDataType = 60, LayerType = 61, FontType = 66 };

// Editing across masters reaches the same-named guidelines of the other masters.
bool acrossMasters(const ovGuideLine& g)
{
    // The name is the sole link between twins, so an unnamed guideline is never matched, whatever
    // the preferences say.
    return ovPreferences::_editorMatch && (ovPreferences::_match & 0x10) && !g.name().isEmpty();
}

// The master is current for the lifetime of the switch, the one before it again afterwards.
class MasterSwitch {
public:
    // The old master is read in the initialiser list, before setMaster runs in the body; read
    // afterwards, it would be the new one and nothing would be restored.
    MasterSwitch(const ovPackage& font, const QString& master) : font(font), previous(font.master())
    {
        font.setMaster(master, false);
    }
    ~MasterSwitch()
    {
        // With no earlier master name there is nothing to go back to, and the new master stays
        // current.
        if (!previous.isEmpty())
            font.setMaster(previous, false);
    }
    // A copy would restore the earlier master a second time, at the end of its own life.
    MasterSwitch(const MasterSwitch&) = delete;
    MasterSwitch& operator=(const MasterSwitch&) = delete;

private:
    ovPackage font;
    QString previous;
};

// A guideline added to a named master is added and taken away there, through that master's host.
std::unique_ptr<MasterSwitch> switchToMaster(const ovPackage& font, const QString& master, GuidelinesHostIntf*& host)
{
    // Without a live font and a master name the host stays as the caller set it; this is the path
    // for layers and element contents.
    if (!font.isLive() || master.isEmpty())
        return nullptr;
    std::unique_ptr<MasterSwitch> switched(new MasterSwitch(font, master));
    // Fetched after the switch, for the master now current. The caller must hold the returned
    // object for as long as it uses the host, since its destruction switches back.
    host = font.guidelinesHost();
    return switched;
}

// Keeps the list free of nulls and duplicates, so a repeated redo can offer the same objects
// again.
void addObject(QList<ovObject>& objects, const ovObject& o)
{
    if (o.impl() && !objects.contains(o))
        objects.append(o);
}

// Accepts a null list. Of several live objects with the same name the first wins; without a match
// the result is an empty object, which callers detect through impl().
ovObject firstNamed(const QList<ovObject>* list, const QString& name)
{
    if (list)
        for (const ovObject& o : *list)
            if (o.isLive() && o.name() == name)
                return o;
    return ovObject();
}

} // namespace

// --- adding --------------------------------------------------------------------------------------

commAddGuidelineImpl::commAddGuidelineImpl(const ovObject& g, GuidelinesHostIntf* h)
    : guideline(g), host(h), storage(new StorageInfo)
{
}

// The host stays null until redo or undo looks it up through the font, under the named master.
commAddGuidelineImpl::commAddGuidelineImpl(const ovObject& g, const QString& m, const ovPackage& f)
    : guideline(g), master(m), font(f), storage(new StorageInfo)
{
}

void commAddGuidelineImpl::checkInitHistoryState(unsigned int index)
{
    if (HistObjectImpl* h = HistObjectImpl::cast(guideline))
        h->checkInitHistoryState(index);
}

// Keeps the name if the host does not have it yet, otherwise counts upwards. If updateNameCounter
// leaves base "Top" and counter 1 and "Top" is taken, "Top.1" is tried, then "Top.2". Without a
// name or a host nothing is renamed.
void commAddGuidelineImpl::uniqueName() const
{
    const QString name = guideline.name();
    if (name.isEmpty() || !host)
        return;
    QString base = name;
    int counter = 1;
    updateNameCounter(base, counter);
    QString candidate = name;
    while (host->hasGuidelineName(candidate))
        candidate = QStringLiteral("%1.%2").arg(base).arg(counter++);
    guideline.setName(candidate);
}

void commAddGuidelineImpl::redo()
{
    if (!guideline.isLive())
        return;
    // Held to the end of the method, so that the name check and the append both happen in the
    // target master.
    const std::unique_ptr<MasterSwitch> switched = switchToMaster(font, master, host);
    uniqueName();
    // The first redo records the guideline after uniqueName has settled its name; later ones read
    // that record back, so the name and data from the first time return.
    if (!isSaved) {
        checkInitHistoryState(0);
        storage->mode = 3;
        saved.clear();
        {
            BlockWriterYKC writer(&saved, storage.get(), nullptr);
            writer.dictCreate(HistObjectImpl::kSnapshotTag);
            guideline.impl()->writeDataBlock(writer);
            writer.dictClose();
        }
        isSaved = true;
    } else {
        // The reader works on a copy, which leaves the saved bytes intact for the next redo.
        QByteArray bytes = saved;
        BlockReaderYKC reader(&bytes, storage.get());
        int tag = 0;
        // Must be the tag written above. If it does not match, the guideline keeps its present
        // state and is still appended.
        if (reader.readTag(tag) && tag == HistObjectImpl::kSnapshotTag && reader.dictOpen()) {
            guideline.impl()->readDataBlock(reader);
            reader.dictClose();
        }
    }
    guideline.centerNode().changed();
    guideline.vectorNode().changed();
    if (host)
        host->appendGuideline(guideline);
}

// Takes the guideline out but leaves its data and the snapshot alone; the next redo relies on that
// snapshot.
void commAddGuidelineImpl::undo()
{
    if (!guideline.isLive())
        return;
    // The font's host works on the current master: the guideline leaves the master it went to.
    const std::unique_ptr<MasterSwitch> switched = switchToMaster(font, master, host);
    if (host)
        host->removeGuideline(guideline);
}

// This form puts nothing in the objects list, so the caller has to see that the host outlives the
// command.
commAddGuideline::commAddGuideline(const ovObject& guideline, GuidelinesHostIntf* host)
    : ovCommand(new commAddGuidelineImpl(guideline, host))
{
}

commAddGuideline::commAddGuideline(const ovObject& guideline, const ovObject& target)
    : ovCommand(new commAddGuidelineImpl(guideline, nullptr))
{
    auto* d = static_cast<commAddGuidelineImpl*>(impl());
    if (target.isLive() && target.type() == LayerType) {
        // The host pointer does not own its target; this entry keeps the target alive for later
        // undo and redo.
        d->objects.append(target);
        d->host = ovLayer(target).guidelinesHost();
    } else if (target.isLive() && target.type() == ElementDataType) {
        d->objects.append(target);
        d->host = ovShapeData(target).guidelinesHost();
    }
}

commAddGuideline::commAddGuideline(const ovObject& guideline, const QString& master, const ovObject& font)
    : ovCommand(new commAddGuidelineImpl(guideline, master, ovPackage(font)))
{
}

// --- deleting ------------------------------------------------------------------------------------

void commDeleteGuidelineImpl::HasObjectDetector::visit(ovObject* object)
{
    const int type = object->type();
    // Anchors are read from the element as a whole, so there is no need to descend into contours.
    if (type == ContourType) {
        skipChildren = true;
        return;
    }
    if (type != ElementType)
        return;
    const ovShape element(*object);
    for (const ovAnchor& a : element.anchors())
        if (a.hasObject(guideline)) {
            // One bound anchor is enough; returning here records the content once per element.
            found.append(element.shapeData());
            return;
        }
}

// Deletes the entries in list order. For each, the twins in other masters go first, then the
// guideline itself through its own host.
void commDeleteGuidelineImpl::redo()
{
    QList<ovObject> deleted;
    for (CommGuidelineInfo& entry : list) {
        deleted.append(entry.guideline);
        const ovObject& owner = entry.host;
        GuidelinesHostIntf* host = nullptr;
        // A dead owner gets -1, which matches no type code, so the host stays null.
        const int type = owner.isLive() ? owner.type() : -1;
        if (type == ElementDataType) {
            host = ovShapeData(owner).guidelinesHost();
            addObject(objects, owner);
        } else if (type == LayerType) {
            const ovLayer layer(owner);
            HasObjectDetector detector(entry.guideline);
            // Contents with anchors bound to the guideline join the objects list before the
            // guideline is removed.
            owner.accept(&detector);
            addObject(objects, owner);
            for (const ovObject& data : detector.found)
                addObject(objects, data);
            host = layer.guidelinesHost();
            // Twins are searched for anew on each redo; without clearing, a redo after an undo
            // would list them twice and the next undo would append them twice.
            entry.layerGuidelines.clear();
            const ovGlyph glyph = layer.glyph();
            if (acrossMasters(entry.guideline) && glyph.isValid() && layer.isMasterLayer(true, true) &&
                !layer.isMaskService())
                if (QList<ovLayer>* layers = glyph.layers(true))
                    for (const ovLayer& other : *layers) {
                        // The entry's own layer is skipped because its guideline is removed
                        // further down, with the other host types.
                        if (!other.isLive() || other == layer || other.isMaskService())
                            continue;
                        const ovObject twin = firstNamed(other.guidelines(false), entry.guideline.name());
                        if (!twin.impl())
                            continue;
                        // The pair keeps both the layer and the removed guideline, so undo can
                        // return that same object to where it was.
                        entry.layerGuidelines.append(qMakePair(ovObject(other), twin));
                        other.removeGuideline(ovGuideLine(twin));
                        addObject(objects, other);
                    }
        } else if (type == FontType) {
            const ovPackage font(owner);
            host = font.guidelinesHost();
            entry.masterGuidelines.clear();
            if (acrossMasters(entry.guideline) && font.mastersCount() >= 2) {
                const QString current = font.master();
                for (const QString& name : font.masters(false)) {
                    // The current master is left to the common removal below; names starting with
                    // # are passed over.
                    if (name.startsWith(QLatin1Char('#')) || name == current)
                        continue;
                    // Lasts for one pass and also ends on continue, so the original master is
                    // current again for the common removal after the loop.
                    MasterSwitch at(font, name);
                    const ovObject twin = firstNamed(&font.guidelines(false), entry.guideline.name());
                    if (!twin.impl())
                        continue;
                    entry.masterGuidelines.append(qMakePair(name, twin));
                    host->removeGuideline(twin);
                }
            }
        }
        // A host the command cannot reach ends it here, unannounced.
        if (!host)
            return;
        host->removeGuideline(entry.guideline);
        owner.changed();
    }
    // One notice covers the whole list, sent after the last removal.
    if (ovNotices* hub = ovNotices::instance())
        hub->noticeSnapLinesDeleted(deleted);
}

// Puts the guidelines back from the notes redo left in the entries: twins first, then the entry's
// own guideline.
void commDeleteGuidelineImpl::undo()
{
    const QList<CommGuidelineInfo> entries = list;
    for (const CommGuidelineInfo& entry : entries) {
        const ovObject& owner = entry.host;
        GuidelinesHostIntf* host = nullptr;
        const int type = owner.isLive() ? owner.type() : -1;
        if (type == ElementDataType) {
            host = ovShapeData(owner).guidelinesHost();
        } else if (type == LayerType) {
            host = ovLayer(owner).guidelinesHost();
            if (acrossMasters(entry.guideline))
                for (const auto& twin : entry.layerGuidelines)
                    if (GuidelinesHostIntf* other = ovLayer(twin.first).guidelinesHost())
                        other->appendGuideline(twin.second);
        } else if (type == FontType) {
            const ovPackage font(owner);
            host = font.guidelinesHost();
            if (host && acrossMasters(entry.guideline) && !entry.masterGuidelines.isEmpty())
                for (const auto& twin : entry.masterGuidelines) {
                    // The same host pointer serves all masters; the switch decides which one
                    // receives the twin, and it ends before the next twin.
                    MasterSwitch at(font, twin.first);
                    host->appendGuideline(twin.second);
                }
        }
        if (!host)
            return;
        host->appendGuideline(entry.guideline);
        owner.changed();
    }
}

// The caller fills in guideline and host for each entry; redo fills the twin lists.
commDeleteGuideline::commDeleteGuideline(const QList<CommGuidelineInfo>& list)
    : ovCommand(new commDeleteGuidelineImpl(list))
{
}
