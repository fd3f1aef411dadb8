/*
 * Implements the counted handles on which the model's objects rest. An implementation enters a
 * locked registry under a fresh id when constructed and leaves it when destroyed, so an id can be
 * turned back into a handle and a weak handle can tell whether its target still exists. Strong
 * handles share an implementation through its count, and the last one to go deletes it. Block
 * writing, visiting and creation through the model's factory build on these handles.
 */
#include "model/ovobject.h"

#include "model/ovmodel.h"
#include "model/storageinfo.h"
#include "model/storage/datablock.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include <QHash>
#include <mutex>

namespace {

// Live implementations by identity. Handles are copied and dropped on any thread, so the
// registry is locked; a lookup takes its reference under the same lock as the removal.
struct Registry {
    std::mutex mutex;
    QHash<objId, ObjectImpl*> live;
    // Ids start at 1, which leaves 0 to mean no object in lookup(), pullId() and pushId().
    objId next = 1;
};

Registry& registry()
{
    // Never deleted, so handles destroyed during static teardown still find a registry.
    static Registry* r = new Registry;
    return *r;
}

} // namespace

ObjectImpl::ObjectImpl()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    m_id = r.next++;
    r.live.insert(m_id, this);
}

ObjectImpl::~ObjectImpl()
{
    Registry& r = registry();
    // The mutex is not recursive and is taken here, so an implementation must not be deleted by
    // code that holds the lock.
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.remove(m_id);
}

// Adds a reference only while the count is above zero; a plain increment could revive an object
// another thread is about to delete. If the count drops from 1 to 0 in between, the exchange
// fails, reloads n as 0 and the loop ends.
bool ObjectImpl::tryRef()
{
    int n = m_refs.load(std::memory_order_relaxed);
    while (n > 0) {
        if (m_refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

// The pointer is compared but not dereferenced, so it may be dangling. The id is needed as well
// because a new object can reuse the address.
bool ObjectImpl::isAllocated(objId id, const ObjectImpl* impl)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.live.value(id) == impl;
}

// The result already carries a reference that the caller must adopt or give back. An object whose
// count has reached zero is reported as missing.
ObjectImpl* ObjectImpl::lookup(objId id)
{
    if (id == 0)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ObjectImpl* impl = r.live.value(id);
    return (impl && impl->tryRef()) ? impl : nullptr;
}

void ObjectImpl::writeBlock(int tag, BlockWriter& writer)
{
    writer.dictCreate(tag);
    // The type number is written as 0 when there is no tag or the tag already implies the type.
    int t = (tag == 0 || TagTypes::tagToType(tag) == type()) ? 0 : type();
    writeBlock(writer, t);
    writer.dictClose();
}

void ObjectImpl::writeBlock(BlockWriter& writer, int typeNumber)
{
    StorageInfo* storage = writer.storage();
    ovObject self(this);
    if (storage && storage->mode == 3) {
        writer.appendValue(-1, static_cast<unsigned long long>(identity()), 0ULL);
        if (storage->storedObjects.contains(identity()))
            return;
        storage->add2map(self);
        writeDataBlock(writer);
        return;
    }
    if (storage) {
        auto it = storage->writtenObjects.constFind(identity());
        if (it != storage->writtenObjects.constEnd()) {
            writer.appendHref(it.value(), self);
            return;
        }
        // Entered before the data is written, so an object that refers back to itself yields a
        // reference instead of endless recursion. The size before insertion is the number: 0, then
        // 1, and so on.
        storage->writtenObjects.insert(identity(), storage->writtenObjects.size());
    }
    writer.appendValue(-2, typeNumber, 16777215);
    if (storage && storage->mode == 5) {
        auto p = properties.constFind("id");
        if (p != properties.constEnd())
            writer.appendValue(-65, p.value().toString().toUtf8());
    }
    writeDataBlock(writer);
}

ovObject::ovObject(ObjectImpl* impl) : d(impl)
{
    if (d)
        d->ref();
}

// No ref() here: lookup() has already counted this handle.
ovObject::ovObject(objId id) : d(ObjectImpl::lookup(id)) {}

// A copy is always strong, also of a weak handle.
ovObject::ovObject(const ovObject& other) : d(other.impl())
{
    if (d)
        d->ref();
}

bool ovObject::weakAlive() const { return d && ObjectImpl::isAllocated(m_weakId, d); }

// On a strong handle this leaves one extra reference standing for the id until pushId() returns
// it. Weak handles count nothing in either call, so the weak flag must not change between the two.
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
    // If the other handles went away meanwhile, the reference from lookup() is the last and the
    // object must be deleted here.
    if (i->deref())
        delete i;
    return true;
}

ovObject::ovObject(ovObject&& other) noexcept : d(other.d), m_weak(other.m_weak), m_weakId(other.m_weakId)
{
    other.d = nullptr;
    other.m_weak = false;
    other.m_weakId = 0;
}

ovObject::~ovObject()
{
    if (d && !m_weak && d->deref())
        delete d;
}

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
    // The new target is counted before the old one is dropped, since deleting the old one may drop
    // other handles to the new.
    if (n)
        n->ref();
    ObjectImpl* old = d;
    d = n;
    if (old && old->deref())
        delete old;
    return *this;
}

ovObject& ovObject::operator=(ovObject&& other) noexcept
{
    // Two strong handles swap, so the old target lives on in other until that handle goes. With a
    // weak side this is a copy and other keeps its target.
    if (this != &other && !m_weak && !other.m_weak) {
        std::swap(d, other.d);
        return *this;
    }
    return *this = static_cast<const ovObject&>(other);
}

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

QString ovObject::name() const { return impl() ? d->name : QString(); }
void ovObject::setName(const QString& name) const
{
    if (impl())
        d->name = name;
}

// True means the property exists, not that it converted: text "abc" with default 5 returns true
// and 5. The string overload leaves value alone when the property is missing.
bool ovObject::getProperty(const char* name, int& value, int defaultValue) const
{
    value = defaultValue;
    if (!impl())
        return false;
    auto it = d->properties.constFind(name);
    if (it == d->properties.constEnd())
        return false;
    bool ok = false;
    int v = it.value().toInt(&ok);
    if (ok)
        value = v;
    return true;
}

bool ovObject::getProperty(const char* name, QString& value) const
{
    if (!impl())
        return false;
    auto it = d->properties.constFind(name);
    if (it == d->properties.constEnd())
        return false;
    value = it.value().toString();
    return true;
}

QVariant ovObject::property(const char* name) const
{
    return impl() ? d->properties.value(name) : QVariant();
}

bool ovObject::hasProperty(const char* name) const { return impl() && d->properties.contains(name); }

void ovObject::setProperty(const char* name, const QVariant& value) const
{
    if (impl())
        d->properties.insert(name, value);
}

void ovObject::removeProperty(const char* name) const
{
    if (impl())
        d->properties.remove(name);
}

void ovObject::accept(Visitor* visitor) const
{
    if (!isLive() || !visitor)
        return;
    // The strong copy keeps the object alive while the visitor runs.
    ovObject self(*this);
    visitor->visit(&self);
    if (visitor->skipChildren) {
        // Reset here so the skip applies to this object only; stop is left set for the rest of the
        // walk.
        visitor->skipChildren = false;
        return;
    }
    if (visitor->stop)
        return;
    d->acceptChildren(visitor);
}

bool ovObject::createObject(int type, ovObject& out)
{
    // Cleared first, so a missing or failing factory leaves a null handle.
    out = ovNull();
    IObjectFactory* factory = ovModel::instance()->objectFactory();
    if (!factory)
        return false;
    bool ok = false;
    out = factory->createObject(type, &ok);
    if (!ok)
        out = ovNull();
    return ok;
}
