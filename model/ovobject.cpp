#include "model/ovobject.h"

#include "model/ovmodel.h"
#include "model/storageinfo.h"
#include "model/storage/datablock.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

ObjectImpl::ObjectImpl() = default;
ObjectImpl::~ObjectImpl() = default;

void ObjectImpl::writeBlock(int tag, BlockWriter& writer)
{
    writer.dictCreate(tag);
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

ovObject::ovObject(const ovObject& other) : d(other.d)
{
    if (d)
        d->ref();
}

ovObject::ovObject(ovObject&& other) noexcept : d(other.d), m_weak(other.m_weak)
{
    other.d = nullptr;
    other.m_weak = false;
}

ovObject::~ovObject()
{
    if (d && !m_weak && d->deref())
        delete d;
}

ovObject& ovObject::operator=(const ovObject& other)
{
    if (this != &other) {
        ovObject copy(other);
        std::swap(d, copy.d);
        std::swap(m_weak, copy.m_weak);
    }
    return *this;
}

ovObject& ovObject::operator=(ovObject&& other) noexcept
{
    if (this != &other) {
        std::swap(d, other.d);
        std::swap(m_weak, other.m_weak);
    }
    return *this;
}

void ovObject::release() const
{
    if (d && !d->isReleased())
        d->release();
}

void ovObject::setWeakRef(bool weak)
{
    if (!d || weak == m_weak)
        return;
    if (weak) {
        // The caller keeps the object alive elsewhere; a weak handle on the last reference
        // would dangle, so it stays strong then.
        if (d->deref()) {
            d->ref();
            return;
        }
    } else {
        d->ref();
    }
    m_weak = weak;
}

QString ovObject::name() const { return d ? d->name : QString(); }
void ovObject::setName(const QString& name) const
{
    if (d)
        d->name = name;
}

bool ovObject::getProperty(const char* name, int& value, int defaultValue) const
{
    value = defaultValue;
    if (!d)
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
    if (!d)
        return false;
    auto it = d->properties.constFind(name);
    if (it == d->properties.constEnd())
        return false;
    value = it.value().toString();
    return true;
}

QVariant ovObject::property(const char* name) const
{
    return d ? d->properties.value(name) : QVariant();
}

bool ovObject::hasProperty(const char* name) const { return d && d->properties.contains(name); }

void ovObject::setProperty(const char* name, const QVariant& value) const
{
    if (d)
        d->properties.insert(name, value);
}

void ovObject::removeProperty(const char* name) const
{
    if (d)
        d->properties.remove(name);
}

void ovObject::accept(Visitor* visitor) const
{
    if (!isLive() || !visitor)
        return;
    ovObject self(*this);
    visitor->visit(&self);
    if (visitor->skipChildren) {
        visitor->skipChildren = false;
        return;
    }
    if (visitor->stop)
        return;
    d->acceptChildren(visitor);
}

bool ovObject::createObject(int type, ovObject& out)
{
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
