/*
 * Gives model objects an identity, a reference count and optional extra data, and implements the
 * handles that reach them. The constructor enters an object in a registry of separately locked
 * parts and the destructor takes it out; lookups by number and checks of weak handles go through
 * that registry. The strong handle that drops the last reference calls destroy(), which cuts the
 * dependency links before deleting. Name, version, properties and links sit in a side block made
 * on first need and freed once empty. Writing an object a second time yields a reference instead
 * of its data.
 */
#include "model/object/ovobject.h"

#include "model/object/ovchangescontroller.h"
#include "model/object/ovmodel.h"
#include "model/storage/storageinfo.h"
#include "model/storage/datablock.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

constexpr int kRegistryParts = 64;

// The live implementations of one part of the registry by identity (never 0): open addressing with
// linear probing, so an object made or dropped allocates and frees nothing; a removal moves the
// later entries of its run back instead of leaving a mark. The table only grows: one left to shrink
// would copy its entries again at every halving while a large font's objects go.
class LiveTable {
public:
    int size() const { return count; }

    ObjectImpl* value(objId id) const
    {
        // Without cells, mask and shift have no usable values yet, so home() must not be called.
        if (cells.empty())
            return nullptr;
        // The search ends because insert() keeps some cells free. An empty cell proves the
        // identity absent, since remove() closes the gaps within a run.
        for (size_t i = home(id);; i = (i + 1) & mask) {
            if (cells[i].id == id)
                return cells[i].impl;
            if (cells[i].id == 0)
                return nullptr;
        }
    }

    // An identity already present gets its pointer replaced and is not counted again. With 256
    // cells the 180th entry triggers growth, as 180 * 10 = 1800 exceeds 256 * 7 = 1792. A table
    // without cells also grows first, as 10 exceeds 0, so home() is usable below.
    void insert(objId id, ObjectImpl* impl)
    {
        // At most seven entries in ten cells keeps the runs short.
        if ((size_t(count) + 1) * 10 > cells.size() * 7)
            grow();
        size_t i = home(id);
        while (cells[i].id != 0 && cells[i].id != id)
            i = (i + 1) & mask;
        if (cells[i].id == 0)
            ++count;
        cells[i] = Cell{id, impl};
    }

    void remove(objId id)
    {
        if (cells.empty())
            return;
        size_t hole = home(id);
        while (cells[hole].id != id) {
            if (cells[hole].id == 0)
                return;
            hole = (hole + 1) & mask;
        }
        // An entry further on may fill the hole when its home is not after the hole within the run.
        for (size_t j = (hole + 1) & mask; cells[j].id != 0; j = (j + 1) & mask) {
            // Both distances wrap at the table's end. With the hole at 6, an entry at 7 whose home
            // is 5 has distances 2 and 1 and moves back; one whose home is 7 has 0 and 1 and
            // stays, because a search for it starts at 7 and would miss it at 6.
            const size_t distanceFromHome = (j - home(cells[j].id)) & mask;
            const size_t distanceFromHole = (j - hole) & mask;
            if (distanceFromHome >= distanceFromHole) {
                cells[hole] = cells[j];
                hole = j;
            }
        }
        // This is the last hole, after the moves, and not necessarily the cell where the identity
        // was found.
        cells[hole] = Cell{};
        --count;
    }

private:
    // An identity of 0 marks a free cell.
    struct Cell {
        objId id = 0;
        ObjectImpl* impl = nullptr;
    };

    // The identities of one part step by the number of parts; the multiplication spreads them
    // over the table's top bits.
    size_t home(objId id) const
    {
        // Identities 1, 65 and 129 share a part and divide to 0, 1 and 2, so the quotients are
        // consecutive. The product wraps modulo 2^64, and the shift keeps as many top bits as the
        // table size needs.
        return size_t(((id / kRegistryParts) * 0x9E3779B97F4A7C15ull) >> shift) & mask;
    }

    void grow()
    {
        std::vector<Cell> old;
        old.swap(cells);
        // The size stays a power of two, which lets "& mask" stand for the remainder when probing
        // wraps around.
        const size_t size = std::max<size_t>(256, old.size() * 2);
        cells.assign(size, Cell{});
        mask = size - 1;
        shift = 64;
        // Takes off one for each halving: 256 cells give eight steps and a shift of 56, leaving
        // the top 8 bits as the cell number.
        for (size_t n = size; n > 1; n >>= 1)
            --shift;
        // The entries must be placed anew because home() depends on the shift. Their identities
        // differ, so looking for a free cell is enough.
        for (const Cell& s : old) {
            if (s.id == 0)
                continue;
            size_t i = home(s.id);
            while (cells[i].id != 0)
                i = (i + 1) & mask;
            cells[i] = s;
        }
    }

    std::vector<Cell> cells;
    size_t mask = 0;
    int shift = 64;
    int count = 0;
};

// Live implementations by identity. Handles are copied and dropped on any thread, so the
// registry is locked; a lookup takes its reference under the same lock as the removal. It is split
// by identity into parts of a lock each: a save imports glyphs on several threads at once, and
// under one lock the objects they make and drop kept those threads waiting on each other.
struct alignas(64) RegistryPart {
    std::mutex mutex;
    LiveTable live;
};

struct Registry {
    std::atomic<objId> next{1};
    RegistryPart parts[kRegistryParts];
    RegistryPart& partOf(objId id) { return parts[id % kRegistryParts]; }
};

Registry& registry()
{
    // Never freed, so handles dropped while static objects are being destroyed at exit still find
    // the registry.
    static Registry* r = new Registry;
    return *r;
}

// The link lists are kept in address order without duplicates, which allows binary search.
// std::less gives a total order even for pointers into unrelated allocations, which a plain < does
// not promise.
bool insertSorted(QVector<ObjectImpl*>& list, ObjectImpl* p)
{
    auto it = std::lower_bound(list.begin(), list.end(), p, std::less<ObjectImpl*>());
    if (it != list.end() && *it == p)
        return false;
    list.insert(it, p);
    return true;
}

bool removeSorted(QVector<ObjectImpl*>& list, ObjectImpl* p)
{
    auto it = std::lower_bound(list.begin(), list.end(), p, std::less<ObjectImpl*>());
    if (it == list.end() || *it != p)
        return false;
    list.erase(it);
    return true;
}

} // namespace

// Lets ovObject::name() return a reference even when there is no usable object behind the handle.
const QString ObjectImpl::_empty_name;

ObjectImpl::ObjectImpl()
{
    Registry& r = registry();
    // Relaxed order is enough: the number only has to be unique, and the part's mutex orders the
    // table entry itself.
    m_id = r.next.fetch_add(1, std::memory_order_relaxed);
    RegistryPart& part = r.partOf(m_id);
    std::lock_guard<std::mutex> lock(part.mutex);
    part.live.insert(m_id, this);
}

// Leaving the registry comes first and under the lock, so a concurrent lookup() that finds the
// entry still reads a valid reference count.
ObjectImpl::~ObjectImpl()
{
    {
        RegistryPart& part = registry().partOf(m_id);
        std::lock_guard<std::mutex> lock(part.mutex);
        part.live.remove(m_id);
    }
    // Must stay outside the lock. Freeing the properties may drop the last handle to another
    // object of the same part, whose destructor locks this mutex again.
    delete m_ext;
}

// Runs when the last reference is gone. The links are raw pointers that hold no reference, so the
// partners have to forget this object before its memory goes; detached() is called while the
// object is still whole.
void ObjectImpl::destroy(ObjectImpl* impl)
{
    impl->independentAll();
    impl->detached();
    delete impl;
}

// Takes a reference only while at least one exists. A count of 0 means destruction has begun and
// must not be undone. A failed exchange reloads n, so the loop tests the fresh count again.
bool ObjectImpl::tryRef()
{
    int n = m_refs.load(std::memory_order_relaxed);
    while (n > 0) {
        if (m_refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

// Compares addresses without touching impl, which may point to freed memory. A new object at the
// same address has another identity and therefore does not match.
bool ObjectImpl::isAllocated(objId id, const ObjectImpl* impl)
{
    RegistryPart& part = registry().partOf(id);
    std::lock_guard<std::mutex> lock(part.mutex);
    return part.live.value(id) == impl;
}

// Locks one part after another, so the sum is no snapshot while other threads make or drop
// objects.
int ObjectImpl::liveCount()
{
    int count = 0;
    for (RegistryPart& part : registry().parts) {
        std::lock_guard<std::mutex> lock(part.mutex);
        count += part.live.size();
    }
    return count;
}

// The caller receives a reference it has to give back. An object already on its way to destruction
// is still in the table, but tryRef() refuses it and the result is null.
ObjectImpl* ObjectImpl::lookup(objId id)
{
    if (id == 0)
        return nullptr;
    RegistryPart& part = registry().partOf(id);
    std::lock_guard<std::mutex> lock(part.mutex);
    ObjectImpl* impl = part.live.value(id);
    return (impl && impl->tryRef()) ? impl : nullptr;
}

ObjectImpl::ObjectImplExtData* ObjectImpl::ext()
{
    if (!m_ext)
        m_ext = new ObjectImplExtData;
    return m_ext;
}

// Call this after anything that may have emptied the side block. It may free the block, so
// pointers into it must not be used afterwards.
void ObjectImpl::validateExtData()
{
    if (m_ext && m_ext->isEmpty()) {
        delete m_ext;
        m_ext = nullptr;
    }
}

void ObjectImpl::storeProperty(const char* name, const QVariant& value) { ext()->properties.insert(name, value); }

// An empty or released object is not stored; it takes the entry away instead.
void ObjectImpl::setProperty(const char* name, const ovObject& value)
{
    if (!value.isLive()) {
        removeProperty(name);
        return;
    }
    storeProperty(name, QVariant::fromValue(value));
}

// A null variant removes the entry. The typed versions below store directly, so a 0 or an empty
// text stays as an entry.
void ObjectImpl::setProperty(const char* name, const QVariant& value)
{
    if (value.isNull()) {
        removeProperty(name);
        return;
    }
    storeProperty(name, value);
}

void ObjectImpl::setProperty(const char* name, const QTransform& value) { storeProperty(name, QVariant::fromValue(value)); }
void ObjectImpl::setProperty(const char* name, const QPointF& value) { storeProperty(name, value); }
void ObjectImpl::setProperty(const char* name, const QString& value)
{
    // A null string becomes an empty one, so the stored value is never a null text.
    storeProperty(name, QVariant(value.isNull() ? QString(QLatin1String("")) : value));
}
void ObjectImpl::setProperty(const char* name, const QRectF& value) { storeProperty(name, value); }
void ObjectImpl::setProperty(const char* name, int value) { storeProperty(name, value); }
void ObjectImpl::setProperty(const char* name, unsigned int value) { storeProperty(name, value); }
void ObjectImpl::setProperty(const char* name, unsigned long long value) { storeProperty(name, value); }
void ObjectImpl::setProperty(const char* name, double value) { storeProperty(name, value); }

namespace {
// The pointer leads into the stored map, so it is good only until the properties change. The
// getters copy from it at once.
const QVariant* findProperty(const ObjectImpl::ObjectImplExtData* ext, const char* name)
{
    if (!ext)
        return nullptr;
    auto it = ext->properties.constFind(name);
    return it == ext->properties.constEnd() ? nullptr : &it.value();
}
} // namespace

bool ObjectImpl::getProperty(const char* name, ovObject& value) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v)
        return false;
    // An entry of another kind still counts as found: the result is an empty handle and true.
    value = v->canConvert<ovObject>() ? v->value<ovObject>() : ovObject();
    return true;
}

bool ObjectImpl::getProperty(const char* name, QVariant& value) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v)
        return false;
    value = *v;
    return true;
}

bool ObjectImpl::getProperty(const char* name, QTransform& value) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v)
        return false;
    // An entry that holds no transform gives the identity transform and true.
    value = v->canConvert<QTransform>() ? v->value<QTransform>() : QTransform();
    return true;
}

bool ObjectImpl::getProperty(const char* name, QPointF& value) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v)
        return false;
    value = v->toPointF();
    return true;
}

bool ObjectImpl::getProperty(const char* name, QString& value) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v)
        return false;
    value = v->toString();
    return true;
}

bool ObjectImpl::getProperty(const char* name, QRectF& value) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v)
        return false;
    value = v->toRectF();
    return true;
}

// The number getters return true only for an entry that converts. A missing one gives def, while
// one that does not convert gives Qt's 0; both return false.
bool ObjectImpl::getProperty(const char* name, unsigned int& value, unsigned int def) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v) {
        value = def;
        return false;
    }
    bool ok = false;
    value = v->toUInt(&ok);
    return ok;
}

bool ObjectImpl::getProperty(const char* name, int& value, int def) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v) {
        value = def;
        return false;
    }
    bool ok = false;
    value = v->toInt(&ok);
    return ok;
}

bool ObjectImpl::getProperty(const char* name, unsigned long long& value, unsigned long long def) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v) {
        value = def;
        return false;
    }
    bool ok = false;
    value = v->toULongLong(&ok);
    return ok;
}

bool ObjectImpl::getProperty(const char* name, double& value, double def) const
{
    const QVariant* v = findProperty(m_ext, name);
    if (!v) {
        value = def;
        return false;
    }
    bool ok = false;
    value = v->toDouble(&ok);
    return ok;
}

void ObjectImpl::removeProperty(const char* name)
{
    if (!m_ext)
        return;
    // The value given back may hold the last reference to an object that holds this one.
    ovObject self(this);
    m_ext->properties.remove(name);
    // The local handle keeps this object alive up to here, even if the removed value held the last
    // reference to it.
    validateExtData();
}

void ObjectImpl::clearProperties()
{
    if (!m_ext)
        return;
    ovObject self(this);
    m_ext->properties.clear();
    validateExtData();
}

// Ends the object's use while its memory stays until the last handle goes. The flag is set first,
// so changes reported while the properties are dropped are already ignored by changed().
void ObjectImpl::release()
{
    m_flags |= Released;
    if (m_ext) {
        ovObject self(this);
        m_ext->properties.clear();
        independentAll();
    }
}

// A type without its own clone() yields an empty handle.
ovObject ObjectImpl::clone() const { return ovObject(); }

// The base compares only the type; an empty handle counts as -1.
bool ObjectImpl::isEqual(const ovObject& other) const { return (other.isNull() ? -1 : other.type()) == type(); }

// Setting the present name again, or an empty one where no side block exists, does nothing and
// calls no nameChanged().
void ObjectImpl::setName(const QString& name)
{
    if (m_ext && m_ext->name == name)
        return;
    if (!m_ext && name.isEmpty())
        return;
    ext()->name = name;
    validateExtData();
    nameChanged();
}

// Returns whether the version changed. A missing side block counts as version 0, so setting 0 then
// creates nothing.
bool ObjectImpl::setVersion(int version)
{
    if ((version == 0 && !m_ext) || (m_ext && m_ext->version == version))
        return false;
    ext()->version = version;
    validateExtData();
    return true;
}

void ObjectImpl::dependent(const ovObject& other)
{
    if (other.isLive())
        dependent(other.impl());
}

// Records the link on both sides: this object among the other's dependents, the other among its
// own dependencies. Neither entry holds a reference. A repeated call adds nothing.
void ObjectImpl::dependent(ObjectImpl* other)
{
    insertSorted(other->ext()->dependents, this);
    insertSorted(ext()->dependencies, other);
}

void ObjectImpl::independent(const ovObject& other)
{
    if (other.isLive())
        independent(other.impl());
}

// Undoes both halves of dependent(). Each side may lose its side block here, so m_ext is tested
// anew for each.
void ObjectImpl::independent(ObjectImpl* other)
{
    if (!other)
        return;
    if (other->m_ext) {
        removeSorted(other->m_ext->dependents, this);
        other->validateExtData();
    }
    if (m_ext) {
        removeSorted(m_ext->dependencies, other);
        validateExtData();
    }
}

void ObjectImpl::independent(objId id)
{
    if (id == 0 || !m_ext)
        return;
    for (ObjectImpl* d : m_ext->dependencies) {
        if (d->identity() == id) {
            independent(d);
            // Has to leave the loop at once: the call has just changed the list being walked and
            // may have freed the block that holds it.
            return;
        }
    }
}

// Cuts the links in both directions. The partners' entries are removed directly and the own lists
// are cleared only after each walk, so no list changes while it is being iterated.
void ObjectImpl::independentAll()
{
    if (!m_ext)
        return;
    for (ObjectImpl* d : m_ext->dependencies) {
        if (d->m_ext) {
            removeSorted(d->m_ext->dependents, this);
            d->validateExtData();
        }
    }
    m_ext->dependencies.clear();
    for (ObjectImpl* x : m_ext->dependents) {
        if (x->m_ext) {
            removeSorted(x->m_ext->dependencies, this);
            x->validateExtData();
        }
    }
    m_ext->dependents.clear();
    validateExtData();
}

void ObjectImpl::writeBlock(int tag, BlockWriter& writer)
{
    writer.dictCreate(tag);
    // The type number is left at 0 when the tag already implies the type, and also for tag 0.
    int t = (tag == 0 || TagTypes::tagToType(tag) == type()) ? 0 : type();
    writeBlock(writer, t);
    writer.dictClose();
}

void ObjectImpl::writeBlock(BlockWriter& writer, int typeNumber)
{
    StorageInfo* storage = writer.storage();
    ovObject self(this);
    if (storage && storage->mode == 3) {
        // In this mode the identity is written every time, but the data only on the first
        // appearance.
        writer.appendValue(-1, static_cast<unsigned long long>(identity()), 0ULL);
        if (storage->isMapped(identity()))
            return;
        // Marked before the data is written, so an object that leads back to this one writes just
        // the identity and the recursion ends.
        storage->add2map(self);
        // The type marks the first appearance: without it an object whose data is empty (a list
        // emptied by an edit) would read as a bare reference and keep its later content on undo.
        writer.appendValue(-2, typeNumber, 16777215);
        writeDataBlock(writer);
        return;
    }
    if (storage) {
        // Objects written in an earlier set are looked up first and become references with the
        // index they got there.
        if (const WrittenObjects* before = storage->writtenBefore) {
            const int b = before->find(identity());
            if (b >= 0) {
                writer.appendHref(b, self);
                return;
            }
        }
        const int written = storage->writtenObjects.find(identity());
        if (written >= 0) {
            // Noted only when an earlier set exists: this reference points to an object of the
            // current set, not of the earlier one.
            if (storage->writtenBefore)
                storage->repeatedWithin = true;
            writer.appendHref(written, self);
            return;
        }
        // Numbered before its data, which stops cycles here too. If 5 is next, this object gets 5
        // and the next new one, even one nested inside it, gets 6.
        storage->writtenObjects.insert(identity(), storage->nextIndex++);
        if (storage->writtenOrder)
            storage->writtenOrder->push_back(identity());
    }
    // Without a storage nothing is remembered, so the object is written in full each time.
    writer.appendValue(-2, typeNumber, 16777215);
    QString id;
    if (storage && storage->mode == 5 && self.getProperty("id", id))
        writer.appendValue(-65, id.toUtf8());
    writeDataBlock(writer);
}

ovObject::ovObject(ObjectImpl* impl) : d(impl)
{
    if (d)
        d->ref();
}

// lookup() has already taken the reference, so none is added here. An unknown identity gives an
// empty handle.
ovObject::ovObject(objId id) : d(ObjectImpl::lookup(id)) {}

// A copy is always strong, also of a weak handle.
ovObject::ovObject(const ovObject& other) : d(other.impl())
{
    if (d)
        d->ref();
}

// Unlike a copy, a move carries the weak state over. The reference changes hands without touching
// the count, and the source is left empty and strong.
ovObject::ovObject(ovObject&& other) noexcept : d(other.d), m_weak(other.m_weak), m_weakId(other.m_weakId)
{
    other.d = nullptr;
    other.m_weak = false;
    other.m_weakId = 0;
}

ovObject::~ovObject()
{
    // A weak handle holds no reference and may outlive its target, so it must not touch it here.
    if (d && !m_weak && d->deref())
        ObjectImpl::destroy(d);
}

// The pointer alone cannot tell a new object at a reused address from the old one; the remembered
// identity can.
bool ovObject::weakAlive() const { return d && ObjectImpl::isAllocated(m_weakId, d); }

// The target keeps its own weak flag: a weak target takes no reference.
ovObject& ovObject::operator=(const ovObject& other)
{
    ObjectImpl* n = other.impl();
    if (n == impl())
        return *this;
    if (m_weak) {
        d = n;
        m_weakId = n ? n->identity() : 0;
        return *this;
    }
    // The new reference is taken before the old one is dropped, as the old object may hold the
    // last reference to the new one.
    if (n)
        n->ref();
    ObjectImpl* old = d;
    // The handle already shows the new object when destroying the old one runs further code.
    d = n;
    if (old && old->deref())
        ObjectImpl::destroy(old);
    return *this;
}

ovObject& ovObject::operator=(ovObject&& other) noexcept
{
    // Two strong handles just swap, and the old reference is dropped when the source goes. With a
    // weak one on either side the copy assignment decides, since weak flags stay with their
    // handles.
    if (this != &other && !m_weak && !other.m_weak) {
        std::swap(d, other.d);
        return *this;
    }
    return *this = static_cast<const ovObject&>(other);
}

// Leaves a reference behind with the returned number, which keeps the object alive until a
// matching pushId(). A weak handle adds none, so both calls of a pair must be made on handles of
// the same kind.
objId ovObject::pullId() const
{
    ObjectImpl* i = impl();
    if (!i)
        return 0;
    if (!m_weak)
        i->ref();
    return i->identity();
}

objId ovObject::pushId() const
{
    ObjectImpl* i = impl();
    if (!i)
        return 0;
    // Gives back the reference of pullId without destroying: the caller still holds a handle.
    if (!m_weak)
        i->deref();
    return i->identity();
}

bool ovObject::haveObject(objId id)
{
    ObjectImpl* i = ObjectImpl::lookup(id);
    if (!i)
        return false;
    // Gives back the reference taken by lookup(). If the other holders let go in the meantime it
    // is the last one, and the object has to be destroyed here.
    if (i->deref())
        ObjectImpl::destroy(i);
    return true;
}

void ObjectImpl::changed()
{
    // While the Changed flag is set, further changes are not reported again.
    if (m_flags & (Released | Changed | IgnoreChanges))
        return;
    // The changes controller is the reading thread's: a glyph read apart that changes itself
    // while it is read is read again in its place there.
    if (StorageInfo::readingApart())
        throw StorageInfo::ReadInPlace{};
    // Set after the throw above, so a refused change leaves no mark, and before the call below, so
    // a nested changed() on this object returns at once.
    m_flags |= Changed;
    ovChangesController::instance()->changed(ovObject(this));
}

void ovObject::changed() const
{
    if (impl())
        d->changed();
}

// An object already released is not released a second time.
void ovObject::release() const
{
    if (impl() && !d->isReleased())
        d->release();
}

void ovObject::setWeakRef(bool weak)
{
    if (!impl() || weak == m_weak)
        return;
    if (weak) {
        // Gives back the reference without destroying: the last one leaves the object allocated.
        d->deref();
        m_weakId = d->identity();
    } else {
        d->ref();
        m_weakId = 0;
    }
    m_weak = weak;
}

const QString& ovObject::name() const
{
    ObjectImpl* i = impl();
    return (i && !i->isReleased()) ? i->name() : ObjectImpl::_empty_name;
}

void ovObject::setName(const QString& name) const
{
    if (impl())
        d->setName(name);
}

void ovObject::setProperty(const char* name, const QVariant& value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, const QRectF& value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, const ovObject& value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, const QTransform& value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, const QPointF& value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, const QString& value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, int value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, unsigned int value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, unsigned long long value) const { if (impl()) d->setProperty(name, value); }
void ovObject::setProperty(const char* name, double value) const { if (impl()) d->setProperty(name, value); }

// True is stored as the number 1; false leaves no entry at all.
void ovObject::setProperty(const char* name, bool value) const
{
    if (!impl())
        return;
    d->setProperty(name, value ? 1 : 0);
    if (!value)
        d->removeProperty(name);
}

bool ovObject::getProperty(const char* name, QVariant& value) const { return impl() && d->getProperty(name, value); }
bool ovObject::getProperty(const char* name, QString& value) const { return impl() && d->getProperty(name, value); }
bool ovObject::getProperty(const char* name, ovObject& value) const { return impl() && d->getProperty(name, value); }
bool ovObject::getProperty(const char* name, QTransform& value) const { return impl() && d->getProperty(name, value); }
bool ovObject::getProperty(const char* name, QPointF& value) const { return impl() && d->getProperty(name, value); }
bool ovObject::getProperty(const char* name, QRectF& value) const { return impl() && d->getProperty(name, value); }
bool ovObject::getProperty(const char* name, int& value, int def) const { return impl() && d->getProperty(name, value, def); }
bool ovObject::getProperty(const char* name, unsigned int& value, unsigned int def) const
{
    return impl() && d->getProperty(name, value, def);
}
bool ovObject::getProperty(const char* name, unsigned long long& value, unsigned long long def) const
{
    return impl() && d->getProperty(name, value, def);
}
bool ovObject::getProperty(const char* name, double& value, double def) const { return impl() && d->getProperty(name, value, def); }

// The return value is the flag itself, not whether an entry was found. With def true and no entry,
// value becomes true but the result is false. An empty handle leaves value untouched.
bool ovObject::getProperty(const char* name, bool& value, bool def) const
{
    if (!impl())
        return false;
    int v = 0;
    bool ok = d->getProperty(name, v, def ? 1 : 0);
    value = ok ? v != 0 : def;
    return ok && v != 0;
}

bool ovObject::getProperty(const char* name) const
{
    int v = 0;
    return impl() && d->getProperty(name, v, 0) && v != 0;
}

QVariant ovObject::property(const char* name) const
{
    QVariant v;
    getProperty(name, v);
    return v;
}

void ovObject::removeProperty(const char* name) const { if (impl()) d->removeProperty(name); }
void ovObject::clearProperties() const { if (impl()) d->clearProperties(); }
void ovObject::dependent(const ovObject& other) const { if (impl()) d->dependent(other); }
void ovObject::independent(const ovObject& other) const { if (impl()) d->independent(other); }

void ovObject::accept(Visitor* visitor) const
{
    if (!isLive() || !visitor)
        return;
    // A strong copy keeps the object alive during the visit, even if the visitor drops other
    // handles to it.
    ovObject self(*this);
    visitor->visit(&self);
    bool skip = visitor->skipChildren;
    // Reset before returning, so the request covers only this object's children and not the next
    // object visited. The stop flag is left set and ends the rest of the walk.
    visitor->skipChildren = false;
    if (skip || visitor->stop)
        return;
    d->accept(visitor);
}

bool ovObject::createObject(int type, ovObject& out)
{
    // Emptied first, so the caller gets an empty handle on each failing path and not its former
    // object.
    out = ovNull();
    IObjectFactory* factory = ovModel::instance()->objectFactory();
    if (!factory)
        return false;
    bool ok = false;
    out = factory->createObject(type, &ok);
    // Whatever the factory returned along with a failure is dropped.
    if (!ok)
        out = ovNull();
    return ok;
}
