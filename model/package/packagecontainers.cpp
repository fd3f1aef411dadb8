/*
 * Lets the master list, the kerning and the feature code of a font be written and read as separate
 * blocks for the undo history, and hands out the objects that do so. A container finds its font
 * again through a stored identity on each call, then leaves the block format to PackageImpl and
 * adds only the outer tags and the care for shared state, such as the current master. The font
 * makes its features, masters and commands containers together on first request, and kerning
 * containers one per master name. releaseContainers lets go of them all.
 */
#include "model/package/packagecontainers.h"

#include "model/storage/blockvalueskip.h"
#include "model/package/packageimpl.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/LayoutFea.h"

namespace {

constexpr int kTagDictFontMasters = 116;
constexpr int kTagMasters = 1020;
constexpr int kTagKerningMaster = -84;
constexpr int kTagKerning = 9;
constexpr int kTagFeatures = 510;
// The master name a kerning block leaves out. Writer and reader must share it, because a block
// without a name is read into this master.
const char* const kRegular = "Regular";

} // namespace

// --- PackageContainerBase -----------------------------------------------------------------------

PackageContainerBase::PackageContainerBase(const ovObject& package) : m_package(package.identity()) {}

ovPackage PackageContainerBase::package() const { return ovPackage(ovObject(m_package)); }

// Null when the identity no longer leads to a live object or leads to one of another type; the
// type test is what makes the static_cast valid.
PackageImpl* PackageContainerBase::packageImpl() const
{
    // The font holds its containers, so the object outlives the handle made here.
    const ovObject o(m_package);
    return o.isLive() && o.type() == PackageImpl::kType ? static_cast<PackageImpl*>(o.impl()) : nullptr;
}

void PackageContainerBase::checkInitHistoryState(unsigned int index)
{
    if (!m_states.isEmpty())
        return;
    // The first state is accepted at once, so that merely making a container does not count as a
    // change to the font.
    createHistoryState(index, 0, false);
    acceptHistoryStates();
}

// Without storage, or with acceptHistory off, the states stay as they are, so an ordinary snapshot
// does not pass for a save.
void PackageContainerBase::acceptIfSaving(const BlockWriter& w)
{
    if (w.storage() && w.storage()->acceptHistory)
        acceptHistoryStates();
}

// --- PackageMastersContainerImpl ----------------------------------------------------------------

void PackageMastersContainerImpl::writeDataBlock(BlockWriter& w)
{
    PackageImpl* p = packageImpl();
    // Written even when the font is gone; the block is then an empty dictionary.
    w.dictCreate(kTagDictFontMasters);
    if (p)
        p->writePackageMasters(w, false);
    w.dictClose();
    acceptIfSaving(w);
}

bool PackageMastersContainerImpl::readDataBlock(BlockReader& r)
{
    PackageImpl* p = packageImpl();
    int tag = 0;
    if (!p || !r.readTag(tag) || tag != kTagDictFontMasters || !r.dictOpen())
        return false;
    // The dictionary holds the masters array, or nothing for a font without masters.
    bool ok = true;
    if (!r.dictAtEnd()) {
        if (!r.readTag(tag))
            return false;
        // A foreign tag makes the read fail but does not return here: the dictionary must still be
        // closed and the cached master dropped.
        ok = tag == kTagMasters && p->readPackageMasters(r, tag);
    } else {
        // Tag 0 tells readPackageMasters that there is no array to read.
        p->readPackageMasters(r, 0);
    }
    r.dictClose();
    // The current master is looked up again by name: the records are new.
    p->currentMasterCache = nullptr;
    return ok && !r.hasErrorMsg();
}

// --- KerningContainerImpl -----------------------------------------------------------------------

void KerningContainerImpl::writeDataBlock(BlockWriter& w)
{
    PackageImpl* p = packageImpl();
    if (!p)
        return;
    PackageMaster& m = p->currentMaster();
    if (m.name != QLatin1String(kRegular))
        w.appendValueNoDefault(kTagKerningMaster, m.name.toUtf8());
    StorageInfo* storage = w.storage();
    p->writeKerningInfo(w, &m.kerning, storage);
    // Copied after the kerning is written, so it is the table the written indexes refer to.
    if (storage && storage->indices) {
        names = storage->indices->names;
        nameIndex = storage->indices->nameIndex;
    }
    acceptIfSaving(w);
}

bool KerningContainerImpl::readDataBlock(BlockReader& r)
{
    StorageInfo* storage = r.storage();
    // Kerning edits are undone by their commands; an undo snapshot leaves the kerning alone.
    if (storage && storage->mode == 3)
        return true;
    PackageImpl* p = packageImpl();
    if (!p)
        return false;
    // Has to come before the kerning is read: the indexes in the block resolve only against the
    // table kept at the last write.
    if (storage) {
        StorageInfo::Indices* ix = storage->ensureIndices();
        ix->names = names;
        ix->nameIndex = nameIndex;
    }
    QString master = QLatin1String(kRegular);
    int tag = 0;
    // The master name must precede the kerning, since the method returns after the first kerning
    // value. A block with no kerning tag changes nothing and still succeeds.
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagKerningMaster) {
            r.readValueUTF8(master);
            continue;
        }
        if (tag != kTagKerning)
            return false;
        // With "Bold" current and a block that names no master, "Regular" becomes current,
        // receives the kerning, and "Bold" is set again. The result is kept in ok so that the
        // restore also happens after a failed read.
        const QString remembered = p->currentMasterName;
        p->setKeyLayer(master, false);
        bool ok = true;
        if (r.dictOpen()) {
            ok = p->readKerningInfo(r, &p->currentMaster().kerning);
            r.dictClose();
        } else {
            // No dictionary to open means no kerning, so pairs from the present state must go.
            p->currentMaster().kerning.clear();
        }
        p->setKeyLayer(remembered, false);
        return ok && !r.hasErrorMsg();
    }
    return !r.hasErrorMsg();
}

// --- FeaturesContainerImpl ----------------------------------------------------------------------

void FeaturesContainerImpl::writeDataBlock(BlockWriter& w)
{
    if (PackageImpl* p = packageImpl())
        p->writeFeatures(w);
    acceptIfSaving(w);
}

bool FeaturesContainerImpl::readDataBlock(BlockReader& r)
{
    PackageImpl* p = packageImpl();
    int tag = 0;
    if (!p || !r.readTag(tag) || tag != kTagFeatures)
        return false;
    if (!r.dictOpen()) {
        // An empty dictionary: a font without feature code.
        if (p->package && p->package->font)
            if (otl::LayoutFea* layout = p->package->font->getLayoutFea())
                layout->clearFeaText(false);
        // dictOpen also answers false on broken data, so the error state decides whether this was
        // really an empty block.
        return !r.hasErrorMsg();
    }
    // readFeatures works inside the dictionary opened above; opening and closing it stay here.
    const bool ok = p->readFeatures(r);
    r.dictClose();
    return ok && !r.hasErrorMsg();
}

// --- PackageImpl: the containers of a font -------------------------------------------------------

// Made on first request: a font that never takes part in the history needs none.
void PackageImpl::createContainers()
{
    // Each container is tested by itself, so a repeated call keeps those that exist along with
    // their history.
    const ovObject self(this);
    if (featuresContainer.isNull())
        featuresContainer = ovObject(new FeaturesContainerImpl(self));
    if (mastersContainer.isNull())
        mastersContainer = ovObject(new PackageMastersContainerImpl(self));
    if (commandsContainer.isNull())
        commandsContainer = ovObject(new CommandsContainerImpl(self));
}

// Returns the container kept under this master name, or makes one and replaces an entry whose
// object is no longer live.
ovObject PackageImpl::kerningContainer(const QString& master)
{
    auto it = kerningContainers.find(master);
    if (it != kerningContainers.end() && it->isLive())
        return *it;
    ovObject made(new KerningContainerImpl(ovObject(this)));
    kerningContainers.insert(master, made);
    // A container made after some edits starts at the step the font is at: undoing past it
    // leaves the kerning as it was when first asked for.
    if (auto* h = HistObjectImpl::cast(made)) {
        // The index comes from the history stack if the font has one, otherwise from the font
        // itself. At step 12 the first state is stored under 12, not 0.
        const HistObjectImpl* stack = HistObjectImpl::cast(historyStack);
        h->checkInitHistoryState(stack ? stack->currentHistoryIndex() : currentHistoryIndex());
    }
    return made;
}

void PackageImpl::releaseContainers()
{
    auto drop = [](ovObject& o) {
        // Emptying the handle after the release lets a second call pass without effect and lets
        // createContainers make new objects.
        if (o.isLive())
            o.release();
        o = ovObject();
    };
    drop(featuresContainer);
    drop(commandsContainer);
    for (ovObject& k : kerningContainers)
        drop(k);
    kerningContainers.clear();
    drop(mastersContainer);
}

// --- ovPackage ------------------------------------------------------------------------------------

ovObject ovPackage::kerningContainer() const
{
    // Follows the current master: after a switch to another master the same call gives another
    // container.
    PackageImpl* p = packageImplOf(*this);
    return p ? p->kerningContainer(p->currentMaster().name) : ovObject();
}

ovObject ovPackage::featuresContainer() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return ovObject();
    p->createContainers();
    return p->featuresContainer;
}

ovObject ovPackage::mastersContainer() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return ovObject();
    p->createContainers();
    return p->mastersContainer;
}

ovObject ovPackage::commandsContainer() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return ovObject();
    p->createContainers();
    return p->commandsContainer;
}

// Lists only containers already asked for and still live; it makes none, so a master can be
// absent.
QList<ovObject> ovPackage::kerningContainers() const
{
    PackageImpl* p = packageImplOf(*this);
    QList<ovObject> out;
    if (p)
        for (const ovObject& k : p->kerningContainers)
            if (k.isLive())
                out << k;
    return out;
}
