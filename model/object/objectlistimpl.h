// Object lists: an ordered list of shared objects stored, compared, visited and kept in the undo
// history like any object; ObjectsImpl is the list behind the ovObjects handle, and the shape
// list holds the included shapes of a composite.
#pragma once

#include "model/object/histobjectimpl.h"

#include <QList>

class ovDomDocument;
class ovDomElement;
class QDomElement;
class StorageInfo;

template <class T> class ObjectListImpl : public HistObjectImpl {
public:
    ObjectListImpl() = default;
    // Shares the members' objects; no dependency link is made.
    explicit ObjectListImpl(const QList<T>& list) : members(list) {}
    ~ObjectListImpl() override = default;

    int type() const override { return -11; }
    // Walks a copy, so a visitor may change the list; the list itself is not visited.
    void accept(Visitor* visitor) override;
    void release() override;
    // One child element per member, named by its tag, with its type (-1 for a null member).
    void writeDataXML(ovDomElement& element, ovDomDocument& doc, StorageInfo* info) const;
    // Objects are not read back from XML: one null member per child element.
    bool readDataXML(const QDomElement& element, StorageInfo* info);
    void writeDataBlock(BlockWriter& writer) override;
    // Members read again keep their dependency links; new ones are linked, dropped ones unlinked.
    bool readDataBlock(BlockReader& reader) override;
    bool isEqual(const ovObject& other) const override;
    void checkInitHistoryState(unsigned int index) override;
    // Records the membership only: the members are mapped first, so the state holds their
    // identities and each member keeps its own history.
    void createHistoryState(unsigned int index, unsigned long long glyphId, bool flag) override;
    using HistObjectImpl::createHistoryState;

    // Unlinks every member and empties the list; the members themselves live on.
    void clearContent();
    // Adds the member at the index (appends when out of range) and depends on it.
    void insertLinked(int index, const T& member);
    // Takes out the member at the index and drops the link when no other place holds it.
    void removeLinkedAt(int index);

    QList<T> members;

protected:
    bool sameMembers(const ovObject& other) const;
};

extern template class ObjectListImpl<ovObject>;

// A handle over a list object; copies share the list.
template <class T> class ovObjectsList : public ovObject {
public:
    ovObjectsList() = default;
    explicit ovObjectsList(const ovObject& o) : ovObject(o) {}
    static ovObjectsList create(const QList<T>& list = QList<T>()) { return ovObjectsList(ovObject(new ObjectListImpl<T>(list))); }

    ObjectListImpl<T>* list() const { return dynamic_cast<ObjectListImpl<T>*>(impl()); }
};

class ObjectsImpl : public ObjectListImpl<ovObject> {
public:
    int type() const override { return 16; }
    bool isEqual(const ovObject& other) const override;
};

// The undo-tracked collection of top-level objects.
class ovObjects : public ovObject {
public:
    ovObjects();
    explicit ovObjects(const ovObject& o) : ovObject(o) {}

    int size() const;
    ovObject at(int i) const;
    QList<ovObject> members() const;
    void append(const ovObject& member) const;
    void insert(int i, const ovObject& member) const;
    void removeAt(int i) const;
    void move(int from, int to) const;

private:
    ObjectListImpl<ovObject>* list() const;
};
