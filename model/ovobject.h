// Handles on reference-counted application objects, the implementation base and the visitor.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <atomic>

typedef unsigned long long objId;

class BlockWriter;
class BlockReader;
class BlockReader_BinaryFormatVersion_2015;
class Visitor;
class ovObject;

// Base of every object implementation. Its address is the object's identity.
class ObjectImpl {
public:
    ObjectImpl();
    virtual ~ObjectImpl();
    ObjectImpl(const ObjectImpl&) = delete;
    ObjectImpl& operator=(const ObjectImpl&) = delete;

    void ref() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // True when the last reference went and the caller must delete the object.
    bool deref() { return m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // Takes a reference only while the count is above 0 (the object is not being destroyed).
    bool tryRef();
    int refcnt() const { return m_refs.load(std::memory_order_relaxed); }

    virtual int type() const { return 0; }
    virtual void release() { m_released = true; }
    bool isReleased() const { return m_released; }
    // Unique for the run, never a reused address: a kept identity of a dead object finds nothing.
    objId identity() const { return m_id; }
    // The live implementation of an identity with a reference taken, or null.
    static ObjectImpl* lookup(objId id);
    // Whether the implementation of that identity is still allocated (count 0 included).
    static bool isAllocated(objId id, const ObjectImpl* impl);

    // Writes the object as a dictionary under the tag: framing, then its own entries.
    void writeBlock(int tag, BlockWriter& writer);
    // The object framing inside an already opened dictionary, then writeDataBlock.
    void writeBlock(BlockWriter& writer, int type);

    virtual void writeDataBlock(BlockWriter&) {}
    // False when a tag was met that the object does not know; reading stops there.
    virtual bool readDataBlock(BlockReader&) { return true; }
    virtual bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015&) { return true; }
    // Walks the object's children; the base has none.
    virtual void acceptChildren(Visitor*) {}

    QString name;
    QMap<QByteArray, QVariant> properties;

private:
    std::atomic<int> m_refs{0};
    bool m_released = false;
    objId m_id;
};

class ovObject {
public:
    ovObject() = default;
    explicit ovObject(ObjectImpl* impl);
    // Turns an identity back into a strong handle through the registry of live objects; empty for
    // the identity of an object that is gone.
    explicit ovObject(objId id);
    ovObject(const ovObject& other);
    ovObject(ovObject&& other) noexcept;
    virtual ~ovObject();
    ovObject& operator=(const ovObject& other);
    ovObject& operator=(ovObject&& other) noexcept;
    bool operator==(const ovObject& other) const { return d == other.d; }
    bool operator!=(const ovObject& other) const { return d != other.d; }

    // A weak handle whose object is gone holds nothing.
    ObjectImpl* impl() const { return (m_weak && !weakAlive()) ? nullptr : d; }
    bool isNull() const { return impl() == nullptr; }
    // A handle is live when it has an implementation that is not released.
    bool isLive() const
    {
        ObjectImpl* i = impl();
        return i && !i->isReleased();
    }
    objId identity() const { return impl() ? d->identity() : 0; }
    int type() const { return impl() ? d->type() : 0; }
    int refcnt() const { return impl() ? d->refcnt() : 0; }

    // The identity; a strong handle takes a reference that keeps the object alive until pushId.
    objId pullId() const;
    objId pushId() const;
    static bool haveObject(objId id);

    void release() const;
    // A weak handle keeps its implementation pointer without holding a reference.
    void setWeakRef(bool weak);

    QString name() const;
    void setName(const QString& name) const;
    bool getProperty(const char* name, int& value, int defaultValue) const;
    bool getProperty(const char* name, QString& value) const;
    QVariant property(const char* name) const;
    bool hasProperty(const char* name) const;
    void setProperty(const char* name, const QVariant& value) const;
    void removeProperty(const char* name) const;

    void accept(Visitor* visitor) const;

    // Asks the factory registered with the model for a new object of the type number.
    static bool createObject(int type, ovObject& out);

private:
    bool weakAlive() const;

    ObjectImpl* d = nullptr;
    bool m_weak = false;
    objId m_weakId = 0;
};

class ovNull : public ovObject {
public:
    ovNull() = default;
};

class Visitor {
public:
    explicit Visitor(int direction) : direction(direction) {}
    virtual ~Visitor() = default;
    virtual void visit(ovObject* object) = 0;

    int direction;
    bool stop = false;
    bool skipChildren = false;
};

inline uint qHash(const ovObject& o, uint seed = 0) { return ::qHash(o.identity(), seed); }
Q_DECLARE_METATYPE(ovObject)
