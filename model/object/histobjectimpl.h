// Objects with undo history: snapshots and command states at history indexes, and the restore
// that moves an object to the last state at or below an index.
#pragma once

#include "model/object/ovobject.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSharedPointer>

#include <set>

class StorageInfo;

// One history state: a snapshot of the object's data, or the commands performed at the index.
struct HistoryStateInfo {
    // With ownStorage the state gets a history storage of its own, shared with no other state.
    explicit HistoryStateInfo(bool ownStorage = false);
    // The state of an index: its storage is the shared one of that index for the active owner.
    explicit HistoryStateInfo(unsigned int index);

    bool hasGlyphs() const { return !glyphIds.empty(); }
    bool hasGlyphId(unsigned long long id) const { return glyphIds.count(id) != 0; }
    void appendGlyphId(unsigned long long id) { glyphIds.insert(id); }

    bool commandState = false;
    unsigned int index = 0;
    QSharedPointer<StorageInfo> storage;
    QByteArray data;
    // For a command state: the commands, the first being the one performed.
    QList<ovObject> objects;
    // The glyphs the state concerns, by identity; 0 stands for none.
    std::set<unsigned long long> glyphIds;
};

// History states are created and restored on the main thread only.
class HistObjectImpl : public ObjectImpl {
public:
    // Tag of the dictionary that holds a snapshot.
    static constexpr int kSnapshotTag = 999;

    HistObjectImpl();
    ~HistObjectImpl() override;

    void release() override;

    // The first state, at index 0 whatever index is given, when the object has none yet.
    virtual void checkInitHistoryState(unsigned int index);
    // Appends a snapshot state of the index; it does not look for an existing state of it.
    virtual void createHistoryState(unsigned int index, unsigned long long glyphId, bool flag);
    // Writes the snapshot: the dictionary 999 around writeDataBlock, with the state's storage.
    virtual void createHistoryStateInfo(HistoryStateInfo& state);
    virtual bool hasHistoryChanges() const { return m_current != m_accepted; }
    virtual void clearHistory();

    // Appends a command state holding the command, performs it and makes the index current.
    void createHistoryState(unsigned int index, const ovObject& command, unsigned long long glyphId);
    // Reads a snapshot back; a snapshot without the dictionary 999 restores nothing and succeeds.
    bool setHistoryState(HistoryStateInfo& state);
    // Moves the object to the last state at or below the target (or the lock); true when
    // something was restored.
    bool restoreHistoryState(unsigned int target);
    bool restoreCurrentHistoryState();
    bool getCurrentHistoryRec(HistoryStateInfo& out) const;
    bool getHistoryStateInfo(unsigned int index, HistoryStateInfo& out);
    // The first state is not considered.
    bool hasHistoryState(unsigned int index) const;
    bool appendGlyphIfExistsState(unsigned int index, unsigned long long glyphId);
    void clearAboveHistory(unsigned int index);
    void acceptHistoryStates() { m_accepted = m_current; }
    void extendHistoryStates(QSet<unsigned int>& out, bool notAboveCurrent) const;
    QSet<unsigned int> historyStates(bool notAboveCurrent) const;
    bool getLockHistState(unsigned int& lock) const;
    void setLockHistState(int lock) { m_lock = lock; }
    void removeLockHistState() { m_lock = -1; }

    unsigned int currentHistoryIndex() const { return m_current; }
    void setCurrentHistoryIndex(unsigned int index) { m_current = index; }
    unsigned int acceptedHistoryIndex() const { return m_accepted; }
    const QList<HistoryStateInfo>& states() const { return m_states; }
    // Ascending by index; states of one index keep their order.
    void sortHistoryStates();

    // Whether the object of a handle keeps history (the flag its base sets).
    static HistObjectImpl* cast(const ovObject& object);

protected:
    QList<HistoryStateInfo> m_states;

private:
    unsigned int m_current = 0;
    unsigned int m_accepted = 0;
    int m_lock = -1;
};
