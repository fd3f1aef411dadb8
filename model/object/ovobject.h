// Handles on reference-counted application objects, the implementation base and the visitor.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>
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

// Base of every object implementation. Its identity is a number unique for the run.
class ObjectImpl {
public:
    // Name, version, named properties and dependency links; created on first need and freed
    // as soon as it holds nothing.
    struct ObjectImplExtData {
        QVector<ObjectImpl*> dependents;   // sorted by address, no duplicates
        QVector<ObjectImpl*> dependencies; // sorted by address, no duplicates
        QHash<QByteArray, QVariant> properties;
        QString name;
        int version = 0;
        bool isEmpty() const
        {
            return dependents.isEmpty() && dependencies.isEmpty() && properties.isEmpty() && name.isEmpty() && version == 0;
        }
    };
    enum Flags : unsigned char { Released = 1, Changed = 2, IgnoreChanges = 4, DeferredUpdate = 0x20, HistoryCapable = 0x80 };

    ObjectImpl();
    virtual ~ObjectImpl();
    ObjectImpl(const ObjectImpl&) = delete;
    ObjectImpl& operator=(const ObjectImpl&) = delete;

    void ref() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // True when the last reference went and the caller must destroy the object (destroy()).
    bool deref() { return m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // Takes a reference only while the count is above 0 (the object is not being destroyed).
    bool tryRef();
    int refcnt() const { return m_refs.load(std::memory_order_relaxed); }
    // The end of the last reference: links removed, detached(), deleted.
    static void destroy(ObjectImpl* impl);

    // Unique for the run, never a reused address: a kept identity of a dead object finds nothing.
    objId identity() const { return m_id; }
    // The live implementation of an identity with a reference taken, or null.
    static ObjectImpl* lookup(objId id);
    // Whether the implementation of that identity is still allocated (count 0 included).
    static bool isAllocated(objId id, const ObjectImpl* impl);
    // How many implementations are allocated (count 0 included): what a closed font must give back.
    static int liveCount();

    virtual void accept(Visitor*) {}
    virtual int type() const { return 0; }
    virtual bool update() { return true; }

    virtual void setProperty(const char* name, const ovObject& value);
    virtual void setProperty(const char* name, const QVariant& value);
    virtual void setProperty(const char* name, const QTransform& value);
    virtual void setProperty(const char* name, const QPointF& value);
    virtual void setProperty(const char* name, const QString& value);
    virtual void setProperty(const char* name, const QRectF& value);
    virtual void setProperty(const char* name, int value);
    virtual void setProperty(const char* name, unsigned int value);
    virtual void setProperty(const char* name, unsigned long long value);
    virtual void setProperty(const char* name, double value);
    virtual bool getProperty(const char* name, ovObject& value) const;
    virtual bool getProperty(const char* name, QVariant& value) const;
    virtual bool getProperty(const char* name, QTransform& value) const;
    virtual bool getProperty(const char* name, QPointF& value) const;
    virtual bool getProperty(const char* name, QString& value) const;
    virtual bool getProperty(const char* name, QRectF& value) const;
    virtual bool getProperty(const char* name, unsigned int& value, unsigned int def) const;
    virtual bool getProperty(const char* name, int& value, int def) const;
    virtual bool getProperty(const char* name, unsigned long long& value, unsigned long long def) const;
    virtual bool getProperty(const char* name, double& value, double def) const;
    virtual void getProperties(QList<ovObject>&) {}
    // Marks the object changed and hands it to the change collector, once until the collector
    // clears its list; released objects and objects that ignore changes are never collected.
    virtual void changed();
    bool isChanged() const { return m_flags & Changed; }

    virtual bool ignoreChanges() const { return m_flags & IgnoreChanges; }
    virtual void setIgnoreChanges(bool on) { m_flags = on ? (m_flags | IgnoreChanges) : (m_flags & ~IgnoreChanges); }
    unsigned char flags() const { return m_flags; }
    void setFlag(unsigned char bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

    // Marks released, frees the properties and removes every link; name and version stay.
    virtual void release();
    bool isReleased() const { return m_flags & Released; }
    virtual bool isValid() const { return true; }
    virtual void remove() {}
    virtual void remove(const ovObject&) {}
    virtual ovObject clone() const;
    virtual QString tag() const { return QStringLiteral("object"); }

    // Writes the object as a dictionary under the tag: framing, then its own entries.
    void writeBlock(int tag, BlockWriter& writer);
    // The object framing inside an already opened dictionary, then writeDataBlock.
    void writeBlock(BlockWriter& writer, int type);
    virtual void writeDataBlock(BlockWriter&) {}
    // False when a tag was met that the object does not know; reading stops there.
    virtual bool readDataBlock(BlockReader&) { return true; }
    virtual bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015&) { return true; }

    virtual bool isEqual(const ovObject& other) const;
    virtual void detached() {}
    virtual void attached() {}
    virtual void nameChanged() {}
    virtual void setName(const QString& name);

    const QString& name() const { return m_ext ? m_ext->name : _empty_name; }
    int version() const { return m_ext ? m_ext->version : 0; }
    bool setVersion(int version);
    bool hasProperty(const char* name) const { return m_ext && m_ext->properties.contains(name); }
    bool hasProperties() const { return m_ext && !m_ext->properties.isEmpty(); }
    void removeProperty(const char* name);
    void clearProperties();

    void dependent(const ovObject& other);
    void dependent(ObjectImpl* other);
    void independent(const ovObject& other);
    void independent(ObjectImpl* other);
    void independent(objId id);
    void independentAll();
    const ObjectImplExtData* extData() const { return m_ext; }
    void validateExtData();

    static const QString _empty_name;

private:
    ObjectImplExtData* ext();
    void storeProperty(const char* name, const QVariant& value);

    std::atomic<int> m_refs{0};
    unsigned char m_flags = 0;
    objId m_id;
    ObjectImplExtData* m_ext = nullptr;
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
    void changed() const;
    bool isChanged() const { return impl() && d->isChanged(); }
    bool ignoreChanges() const { return impl() && d->ignoreChanges(); }
    void setIgnoreChanges(bool on) const
    {
        if (impl())
            d->setIgnoreChanges(on);
    }
    // A weak handle keeps its implementation pointer without holding a reference.
    void setWeakRef(bool weak);

    const QString& name() const;
    bool hasName() const { return !name().isEmpty(); }
    bool nameEmpty() const { return name().isEmpty(); }
    void setName(const QString& name) const;
    int version() const { return impl() ? d->version() : 0; }
    bool setVersion(int v) const { return impl() ? d->setVersion(v) : false; }

    void setProperty(const char* name, const QVariant& value) const;
    void setProperty(const char* name, const QRectF& value) const;
    void setProperty(const char* name, const ovObject& value) const;
    void setProperty(const char* name, const QTransform& value) const;
    void setProperty(const char* name, const QPointF& value) const;
    void setProperty(const char* name, const QString& value) const;
    void setProperty(const char* name, const char* value) const { setProperty(name, QString::fromUtf8(value)); }
    void setProperty(const char* name, int value) const;
    void setProperty(const char* name, unsigned int value) const;
    void setProperty(const char* name, unsigned long long value) const;
    void setProperty(const char* name, double value) const;
    // A false boolean and an absent one are the same: false removes the property.
    void setProperty(const char* name, bool value) const;
    bool getProperty(const char* name, QVariant& value) const;
    bool getProperty(const char* name, QString& value) const;
    bool getProperty(const char* name, ovObject& value) const;
    bool getProperty(const char* name, QTransform& value) const;
    bool getProperty(const char* name, QPointF& value) const;
    bool getProperty(const char* name, QRectF& value) const;
    bool getProperty(const char* name, int& value, int defaultValue) const;
    bool getProperty(const char* name, unsigned int& value, unsigned int defaultValue) const;
    bool getProperty(const char* name, unsigned long long& value, unsigned long long defaultValue) const;
    bool getProperty(const char* name, double& value, double defaultValue) const;
    bool getProperty(const char* name, bool& value, bool defaultValue) const;
    // True when the property is present, converts to int and is not 0.
    bool getProperty(const char* name) const;
    // The stored variant, or an invalid one.
    QVariant property(const char* name) const;
    bool hasProperty(const char* name) const { return impl() && d->hasProperty(name); }
    bool hasProperties() const { return impl() && d->hasProperties(); }
    void removeProperty(const char* name) const;
    void clearProperties() const;

    void dependent(const ovObject& other) const;
    void independent(const ovObject& other) const;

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
