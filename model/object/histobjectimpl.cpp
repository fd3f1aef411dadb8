/*
 * Keeps the undo history of one object as a list of states, where a state is either a serialized
 * snapshot of the object's data or a command that can be redone and undone. Snapshots are written
 * by writeDataBlock and read back by readDataBlock, wrapped in a tagged dictionary. A restore
 * sorts the list, picks the state to land on, and then loads that one snapshot or walks through
 * the states in between when commands are involved. The current index, the accepted index and the
 * optional lock are shared by these methods and decide what counts as changed and how far a
 * restore may go.
 */
#include "model/object/histobjectimpl.h"

#include "model/object/ovcommand.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include <QDataStream>

#include <algorithm>

namespace {

QSharedPointer<StorageInfo> newHistoryStorage() { return QSharedPointer<StorageInfo>::create(3); }

void runCommand(const ovObject& command, bool redo)
{
    // A handle without an implementation, or with one that is not a command, makes the cast give
    // null and is passed over.
    if (auto* c = dynamic_cast<CommandImpl*>(command.impl())) {
        if (redo)
            c->redo();
        else
            c->undo();
    }
}

} // namespace

HistoryStateInfo::HistoryStateInfo(bool ownStorage)
{
    if (ownStorage)
        storage = newHistoryStorage();
}

HistoryStateInfo::HistoryStateInfo(unsigned int index)
    : index(index), storage(StorageInfoKeeper::instance()->storageInfo(index))
{
}

HistObjectImpl::HistObjectImpl() { setFlag(HistoryCapable, true); }

HistObjectImpl::~HistObjectImpl() = default;

HistObjectImpl* HistObjectImpl::cast(const ovObject& object)
{
    ObjectImpl* impl = object.impl();
    if (!impl || !(impl->flags() & HistoryCapable))
        return nullptr;
    // The flag checked above vouches for the type, as the constructor of HistObjectImpl sets it; a
    // class outside this hierarchy that set HistoryCapable would make this cast invalid.
    return static_cast<HistObjectImpl*>(impl);
}

void HistObjectImpl::release()
{
    ObjectImpl::release();
    m_states.clear();
}

void HistObjectImpl::checkInitHistoryState(unsigned int)
{
    if (!m_states.isEmpty())
        return;
    // The snapshot takes the data as it is at this moment, so a base state from before an edit
    // exists only if this runs before that edit.
    createHistoryState(0, 0, false);
    m_accepted = 0;
}

void HistObjectImpl::createHistoryState(unsigned int index, unsigned long long glyphId, bool)
{
    HistoryStateInfo state(index);
    // The state is filled before it is appended, because the list stores a copy and later changes
    // to the local would not reach it.
    createHistoryStateInfo(state);
    state.appendGlyphId(glyphId);
    m_states.append(state);
    m_current = index;
}

void HistObjectImpl::createHistoryStateInfo(HistoryStateInfo& state)
{
    state.data.clear();
    state.data.reserve(4096);
    {
        // The inner scope ends the writer and the stream before the buffer is squeezed, so neither
        // is still attached when its memory may move.
        QDataStream stream(&state.data, QIODevice::WriteOnly);
        BlockWriterYKC writer(&stream, state.storage.data(), nullptr, false);
        writer.dictCreate(kSnapshotTag);
        writeDataBlock(writer);
        writer.dictClose();
    }
    state.data.squeeze();
}

void HistObjectImpl::createHistoryState(unsigned int index, const ovObject& command, unsigned long long glyphId)
{
    HistoryStateInfo state(index);
    state.commandState = true;
    state.objects.append(command);
    state.appendGlyphId(glyphId);
    m_states.append(state);
    // Recording performs the command as well, so a caller that had already run it would apply it
    // twice.
    runCommand(command, true);
    m_current = index;
}

void HistObjectImpl::clearHistory()
{
    if (m_states.isEmpty())
        return;
    // With both indexes at 0 the object reports no changes after its history is dropped. The lock
    // is left as it was.
    m_current = 0;
    m_accepted = 0;
    m_states.clear();
}

bool HistObjectImpl::setHistoryState(HistoryStateInfo& state)
{
    // The reader gets an implicitly shared copy, so the recorded bytes stay intact and the same
    // state can be restored again.
    QByteArray bytes = state.data;
    BlockReaderYKC reader(&bytes, state.storage.data());
    int tag = 0;
    if (!reader.readTag(tag) || tag != kSnapshotTag)
        return true;
    if (reader.dictOpen()) {
        if (!readDataBlock(reader))
            return false;
        reader.dictClose();
    }
    changed();
    return true;
}

void HistObjectImpl::sortHistoryStates()
{
    // Stability matters when an index occurs twice: a restore takes the last match, which is then
    // the state appended later.
    std::stable_sort(m_states.begin(), m_states.end(),
                     [](const HistoryStateInfo& a, const HistoryStateInfo& b) { return a.index < b.index; });
}

bool HistObjectImpl::restoreHistoryState(unsigned int target)
{
    if (m_states.isEmpty())
        return false;
    // The lock lowers the target: with a lock of 5 and a target of 8 the restore goes no further
    // than 5. A lock of 0 or -1 does not limit anything.
    unsigned int limit = target;
    if (m_lock >= 1 && static_cast<unsigned int>(m_lock) < target)
        limit = static_cast<unsigned int>(m_lock);
    sortHistoryStates();
    const int n = m_states.size();
    // p is the position to land on and c the one the object stands at. With states 0, 3 and 7, a
    // current index of 7 and a limit of 5, p is 1 and c is 2.
    int p = -1, c = -1;
    for (int i = 0; i < n; ++i) {
        if (m_states[i].index <= limit)
            p = i;
        if (m_states[i].index <= m_current)
            c = i;
    }
    if (p < 0)
        return false;
    if (m_states[p].index == m_current)
        return false;
    // c stays -1 when the current index lies below the first state, hence the clamp to 0.
    const int lo = std::max(0, std::min(c, p));
    const int hi = std::max(c, p);
    bool commands = false;
    for (int i = lo; i <= hi; ++i)
        commands = commands || m_states[i].commandState;
    // A snapshot holds the object's data by itself, so without commands on the way the states in
    // between need no visit.
    if (!commands) {
        if (!setHistoryState(m_states[p]))
            return false;
        m_current = m_states[p].index;
        return true;
    }
    if (m_current < limit) {
        // Going forward, the state at c is already in effect and is left out, while the one at p
        // is included. From 0 to 5 over commands 3 and 5, command 3 is redone first and then 5.
        for (int i = c + 1; i <= p; ++i) {
            HistoryStateInfo& s = m_states[i];
            if (s.commandState) {
                if (!s.objects.isEmpty())
                    runCommand(s.objects.first(), true);
            } else if (!setHistoryState(s)) {
                return false;
            }
        }
    } else {
        for (int i = c; i >= p; --i) {
            HistoryStateInfo& s = m_states[i];
            if (s.commandState) {
                // The command at p stays performed, since p is where the object lands; going from
                // 5 to 3, command 5 is undone and command 3 is not.
                if (i > p && !s.objects.isEmpty())
                    runCommand(s.objects.first(), false);
            } else if (i < c && !setHistoryState(s)) {
                return false;
            }
        }
        // Landing on a command state, the object's own data is that of the last snapshot
        // before it; the walk above ended on a later one.
        if (m_states[p].commandState) {
            for (int i = p - 1; i >= 0; --i) {
                if (!m_states[i].commandState) {
                    if (!setHistoryState(m_states[i]))
                        return false;
                    break;
                }
            }
        }
    }
    m_current = m_states[p].index;
    return true;
}

bool HistObjectImpl::restoreCurrentHistoryState()
{
    for (int i = m_states.size() - 1; i >= 0; --i) {
        HistoryStateInfo& s = m_states[i];
        if (s.index != m_current)
            continue;
        // The command took effect when it was recorded or redone, so running it here would apply
        // it a second time.
        if (s.commandState)
            return true;
        return setHistoryState(s);
    }
    return false;
}

bool HistObjectImpl::getCurrentHistoryRec(HistoryStateInfo& out) const
{
    for (int i = m_states.size() - 1; i >= 0; --i) {
        if (m_states[i].index == m_current) {
            out = m_states[i];
            return true;
        }
    }
    return false;
}

bool HistObjectImpl::getHistoryStateInfo(unsigned int index, HistoryStateInfo& out)
{
    for (int i = 0; i < m_states.size(); ++i) {
        if (m_states[i].index == index) {
            out = m_states[i];
            return true;
        }
        // The search relies on ascending order: with states 0, 3 and 7, index 5 meets 7 first and
        // yields the state of 3.
        if (m_states[i].index > index) {
            if (i == 0)
                return false;
            out = m_states[i - 1];
            return true;
        }
    }
    return false;
}

bool HistObjectImpl::hasHistoryState(unsigned int index) const
{
    for (int i = 1; i < m_states.size(); ++i)
        if (m_states[i].index == index)
            return true;
    return false;
}

bool HistObjectImpl::appendGlyphIfExistsState(unsigned int index, unsigned long long glyphId)
{
    for (HistoryStateInfo& s : m_states) {
        if (s.index == index) {
            // An id of 0 turns the call into a plain test for a state at the index.
            if (glyphId != 0)
                s.appendGlyphId(glyphId);
            return true;
        }
    }
    return false;
}

void HistObjectImpl::clearAboveHistory(unsigned int index)
{
    // States past the current one go even when the given index is higher: with a current index of
    // 5, an index of 9 still cuts at 5. The accepted index is not touched, so an object whose
    // accepted state was cut off keeps reporting changes.
    const unsigned int bound = std::min(index, m_current);
    while (!m_states.isEmpty() && m_states.last().index > bound)
        m_states.removeLast();
    m_current = m_states.isEmpty() ? 0 : m_states.last().index;
}

void HistObjectImpl::extendHistoryStates(QSet<unsigned int>& out, bool notAboveCurrent) const
{
    for (const HistoryStateInfo& s : m_states)
        if (!notAboveCurrent || s.index <= m_current)
            out.insert(s.index);
}

QSet<unsigned int> HistObjectImpl::historyStates(bool notAboveCurrent) const
{
    QSet<unsigned int> out;
    extendHistoryStates(out, notAboveCurrent);
    return out;
}

bool HistObjectImpl::getLockHistState(unsigned int& lock) const
{
    if (m_lock < 0)
        return false;
    lock = static_cast<unsigned int>(m_lock);
    return true;
}
