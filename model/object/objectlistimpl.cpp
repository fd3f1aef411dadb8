/*
 * Keeps an ordered list of shared objects and gives it the behaviour of one object: walking,
 * storing, comparing and snapshotting. writeDataBlock() serves storage and also fills the buffer
 * of an undo state. Membership and dependency links are separate things: insertLinked(),
 * removeLinkedAt(), clearContent() and the two readers change both together, while the ovObjects
 * handle edits the members directly and makes no links.
 */
#include "model/object/objectlistimpl.h"

#include "model/shapes/ovshape.h"

#include "model/storage/blockwriterykc.h"
#include "model/storage/datablock.h"
#include "model/storage/ovdomxml.h"
#include "model/storage/storageinfo.h"

#include <QDataStream>
#include <QDomElement>

namespace {
constexpr int kObjectTag = 2;
}

template <class T> void ObjectListImpl<T>::accept(Visitor* visitor)
{
    const QList<T> copy = members;
    for (const T& m : copy) {
        if (!m.isLive() || !visitor)
            continue;
        T member = m;
        visitor->visit(&member);
        // The answer is taken and reset here, so that one member's skip does not carry over to its
        // siblings.
        const bool skip = visitor->skipChildren;
        visitor->skipChildren = false;
        if (!skip && !visitor->stop)
            member.impl()->accept(visitor);
    }
}

template <class T> void ObjectListImpl<T>::release()
{
    const QList<T> copy = members;
    for (const T& m : copy)
        if (m.isLive())
            m.release();
    HistObjectImpl::release();
}

template <class T> void ObjectListImpl<T>::writeDataBlock(BlockWriter& writer)
{
    for (const T& m : members)
        writer.appendObject(kObjectTag, m);
}

template <class T>
void ObjectListImpl<T>::writeDataXML(ovDomElement& element, ovDomDocument& doc, StorageInfo*) const
{
    for (const T& m : members) {
        const ObjectImpl* i = m.impl();
        ovDomElement child = doc.createElement(i ? i->tag() : QStringLiteral("object"));
        child.setAttribute(QStringLiteral("type"), i ? i->type() : -1);
        element.appendChild(child);
    }
}

template <class T> bool ObjectListImpl<T>::readDataXML(const QDomElement& element, StorageInfo*)
{
    // The members are dropped, so the list no longer depends on them.
    for (int i = members.size() - 1; i >= 0; --i)
        independent(members[i]);
    QList<T> fresh;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        fresh.append(T());
    members = fresh;
    return true;
}

template <class T> bool ObjectListImpl<T>::readDataBlock(BlockReader& reader)
{
    // old holds the links still unaccounted for. With members [A, B] and a block of [A, C], A is
    // matched and leaves old, C is new and gets linked, and B, left over, is unlinked at the end.
    QList<T> old = members;
    QList<T> fresh;
    int tag = 0;
    while (reader.readTag(tag)) {
        if (tag != kObjectTag) {
            // Scalar values carry no length in every encoding, so only a dictionary can be
            // stepped over; anything else ends the read rather than misreading what follows.
            if (!reader.dictOpen())
                break;
            reader.dictClose();
            continue;
        }
        T object(reader.readObject());
        const int at = old.indexOf(object);
        if (object.impl() && at >= 0)
            old.removeAt(at);
        else if (object.isLive())
            dependent(object);
        // Null objects are kept too, so that the others stay at the positions they were written
        // in.
        fresh.append(object);
    }
    for (int i = old.size() - 1; i >= 0; --i)
        if (old[i].impl() && !old[i].impl()->isReleased())
            independent(old[i].impl());
    members = fresh;
    return true;
}

template <class T> void ObjectListImpl<T>::clearContent()
{
    for (const T& m : members)
        independent(m.impl());
    members.clear();
}

template <class T> void ObjectListImpl<T>::insertLinked(int index, const T& member)
{
    if (index < 0 || index > members.size())
        members.append(member);
    else
        members.insert(index, member);
    if (member.isLive())
        dependent(member.impl());
}

template <class T> void ObjectListImpl<T>::removeLinkedAt(int index)
{
    if (index < 0 || index >= members.size())
        return;
    const T gone = members.takeAt(index);
    // The check comes after the removal: from [A, B, A], taking index 0 leaves an A behind and the
    // link stays; taking that one too drops it.
    if (gone.impl() && !members.contains(gone))
        independent(gone.impl());
}

// Compares pair by pair through isEqual(), so order counts and two lists may be equal without
// sharing a single object.
template <class T> bool ObjectListImpl<T>::sameMembers(const ovObject& other) const
{
    auto* o = dynamic_cast<const ObjectListImpl<T>*>(other.impl());
    if (!o || o->members.size() != members.size())
        return false;
    for (int i = 0; i < members.size(); ++i) {
        const T& theirs = o->members[i];
        const T& mine = members[i];
        if (!theirs.isLive()) {
            if (mine.impl())
                return false;
        } else if (!mine.impl() || !mine.impl()->isEqual(theirs)) {
            return false;
        }
    }
    return true;
}

template <class T> bool ObjectListImpl<T>::isEqual(const ovObject& other) const { return sameMembers(other); }

template <class T> void ObjectListImpl<T>::checkInitHistoryState(unsigned int index)
{
    if (m_states.isEmpty())
        createHistoryState(index, 0, false);
    // Runs even when the list already has a state, so members added later get their first state
    // too.
    for (const T& m : members)
        if (HistObjectImpl* h = HistObjectImpl::cast(m))
            h->checkInitHistoryState(index);
}

template <class T> void ObjectListImpl<T>::createHistoryState(unsigned int index, unsigned long long glyphId, bool)
{
    HistoryStateInfo state(index);
    state.appendGlyphId(glyphId);
    for (const T& m : members)
        state.storage->add2map(m);
    {
        // The inner scope destroys the writer and the stream before the state is copied into
        // m_states, when its data must be complete.
        QDataStream stream(&state.data, QIODevice::WriteOnly);
        BlockWriterYKC writer(&stream, state.storage.data(), nullptr, false);
        writeDataBlock(writer);
    }
    m_states.append(state);
    setCurrentHistoryIndex(index);
}

// The method bodies are visible in this source only, so a list of another element type needs its
// own line here to link.
template class ObjectListImpl<ovObject>;
template class ObjectListImpl<ovShape>;

bool ObjectsImpl::isEqual(const ovObject& other) const
{
    // A plain list, whose type is -11, does not equal this one even with the same members.
    if (other.isNull() || other.type() != 16)
        return false;
    return sameMembers(other);
}

ovObjects::ovObjects() : ovObject(new ObjectsImpl) {}

ObjectListImpl<ovObject>* ovObjects::list() const { return dynamic_cast<ObjectListImpl<ovObject>*>(impl()); }

int ovObjects::size() const { return list() ? list()->members.size() : 0; }

ovObject ovObjects::at(int i) const
{
    auto* l = list();
    return (l && i >= 0 && i < l->members.size()) ? l->members.at(i) : ovObject();
}

QList<ovObject> ovObjects::members() const { return list() ? list()->members : QList<ovObject>(); }

void ovObjects::append(const ovObject& member) const
{
    if (auto* l = list())
        l->members.append(member);
}

void ovObjects::insert(int i, const ovObject& member) const
{
    // Clamps the index: with three members, -1 inserts at 0 and 9 at 3, whereas insertLinked()
    // would append for both.
    if (auto* l = list())
        l->members.insert(qBound(0, i, l->members.size()), member);
}

void ovObjects::removeAt(int i) const
{
    auto* l = list();
    if (l && i >= 0 && i < l->members.size())
        l->members.removeAt(i);
}

void ovObjects::move(int from, int to) const
{
    auto* l = list();
    // Both positions must exist already: in [A, B, C], moving 0 to 2 gives [B, C, A], and 3 is
    // refused.
    if (l && from >= 0 && from < l->members.size() && to >= 0 && to < l->members.size())
        l->members.move(from, to);
}
