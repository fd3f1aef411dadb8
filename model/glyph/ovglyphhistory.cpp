/*
 * Moves a glyph and the objects below it between recorded history states, and records, trims and
 * clears those states. ovGlyph is a handle whose methods forward to GlyphImpl, which holds the
 * stack of indices, the current position in it and the objects recorded per index. A move enters
 * at historyStackSetIx and goes one stack entry at a time; _history_step then runs the
 * GlyphSetHistoryIx visitor over the tree and over the recorded objects. Element data can be
 * shared between glyphs, so its states carry glyph ids that are checked before a restore. Indices
 * must be appended in rising order, because the stack code takes the last one as the highest.
 */
#include "model/glyph/ovglyphhistory.h"

#include "model/object/histobjectimpl.h"
#include "model/glyph/ovglyph.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Glyph.h"

#include <QSet>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace {

constexpr int kContour = 47;
constexpr int kGuideLine = 51;
constexpr int kElement = 59;
constexpr int kElementData = 60;
constexpr int kLayer = 61;
constexpr int kGlyph = 62;
constexpr int kBuilderStroke = 82;
constexpr int kTextShape = 185;

// Both ends count, so kBuilderStroke (82) is a builder too, and GlyphSetHistoryIx::visit has to
// single it out after this test.
bool isBuilder(int type) { return type >= 72 && type <= 83; }

// The first element data below an element, without entering it.
class FindElementData : public Visitor {
public:
    FindElementData() : Visitor(1) {}
    void visit(ovObject* object) override
    {
        const int type = object->type();
        if (type == kElementData) {
            data = *object;
            stop = true;
            skipChildren = true;
        } else if (type == kContour || isBuilder(type)) {
            skipChildren = true;
        }
    }
    ovObject data;
};

// Run over element data once it has been restored. The walk does not enter builders, so contours
// below them are not flagged.
class MarkContoursChanged : public Visitor {
public:
    MarkContoursChanged() : Visitor(1) {}
    void visit(ovObject* object) override
    {
        if (object->type() == kContour) {
            object->changed();
            skipChildren = true;
        } else if (isBuilder(object->type())) {
            skipChildren = true;
        }
    }
};

// Gathers handles to the objects in the tree at this moment, so that _history_step can still reach
// an element after it has left the tree. The glyph itself is not gathered.
class CollectHistoryStateObjects : public Visitor {
public:
    CollectHistoryStateObjects() : Visitor(1) {}
    void visit(ovObject* object) override
    {
        const int type = object->type();
        if (type == kContour || isBuilder(type)) {
            skipChildren = true;
            return;
        }
        if (type == kGuideLine || type == kElement || type == kElementData || type == kLayer || type == kTextShape)
            objects.append(*object);
    }
    QList<ovObject> objects;
};

// The glyph type is not in the list below, so GlyphImpl::clearHistory has to clear the glyph's own
// states through the base class after this walk.
class ClearHistory : public Visitor {
public:
    ClearHistory() : Visitor(1) {}
    void visit(ovObject* object) override
    {
        const int type = object->type();
        if (type == kContour || isBuilder(type)) {
            skipChildren = true;
            return;
        }
        if (type == kGuideLine || type == kElement || type == kElementData || type == kLayer)
            if (HistObjectImpl* h = HistObjectImpl::cast(*object))
                h->clearHistory();
    }
};

} // namespace

// How far shared element data of the glyph has been moved on, by this glyph or another.
class GlyphImpl::CheckAboveHistoryStates : public Visitor {
public:
    // The result starts at the requested index and can only rise. With index 5 and element data
    // currently at 8, highest becomes 8, and the caller then keeps states up to 8.
    explicit CheckAboveHistoryStates(unsigned int index) : Visitor(1), highest(index) {}
    void visit(ovObject* object) override
    {
        const int type = object->type();
        if (type == kContour || isBuilder(type)) {
            skipChildren = true;
            return;
        }
        if (type == kElementData)
            if (HistObjectImpl* h = HistObjectImpl::cast(*object))
                highest = std::max(highest, h->currentHistoryIndex());
    }
    unsigned int highest;
};

class GlyphImpl::ClearAboveHistoryStates : public Visitor {
public:
    explicit ClearAboveHistoryStates(unsigned int index) : Visitor(1), index(index) {}
    void visit(ovObject* object) override
    {
        const int type = object->type();
        if (type == kContour || isBuilder(type)) {
            skipChildren = true;
            return;
        }
        HistObjectImpl* h = HistObjectImpl::cast(*object);
        if (!h)
            return;
        // Element data may stand at a higher index than the one given, so the limit is raised to
        // its current state; otherwise that state would be dropped while in use. The other types
        // are cut at the index itself.
        if (type == kElementData)
            h->clearAboveHistory(std::max(h->currentHistoryIndex(), index));
        else if (type == kGuideLine || type == kElement || type == kLayer || type == kGlyph || type == kTextShape)
            h->clearAboveHistory(index);
    }
    unsigned int index;
};

// Returns a default-constructed ovObject when the element has no element data outside contours and
// builders.
ovObject elementDataOf(const ovObject& element)
{
    FindElementData find;
    element.accept(&find);
    return find.data;
}

// ---------------------------------------------------------------------------------------------
// GlyphSetHistoryIx

void GlyphSetHistoryIx::visit(ovObject* object)
{
    if (!object || !object->impl())
        return;
    HistObjectImpl* h = HistObjectImpl::cast(*object);
    // An object whose first state lies above the target did not exist there.
    if (h && !h->states().isEmpty() && h->states().first().index > target)
        return;
    const int type = object->type();
    // Children of a builder are not walked. kBuilderStroke is left alone entirely, while the other
    // builders reach the default case and restore a state of their own.
    if (isBuilder(type)) {
        skipChildren = true;
        if (type == kBuilderStroke)
            return;
    }
    switch (type) {
    case kContour:
        skipChildren = true;
        object->changed();
        break;
    case kElement:
        if (_restore_history_in_shape(*object, target))
            object->changed();
        break;
    case kElementData:
        if (_restore_history_in_shape_data(*object, target))
            object->changed();
        break;
    case kGlyph:
        _restore_history_in_glyph(*object, target);
        break;
    default:
        if (h && h->restoreHistoryState(target))
            object->changed();
        break;
    }
}

void GlyphSetHistoryIx::bindDependencies()
{
    // Elements bind nothing of their own yet; the list is kept so that they can.
}

// A key of 0 owns nothing, even where a state lists id 0, since 0 is the id given to states made
// for no glyph.
bool GlyphSetHistoryIx::ownsState(const HistoryStateInfo& state) const
{
    return glyphKey != 0 && state.hasGlyphId(glyphKey);
}

// Restores the element data first and then, if ownership allows, the element's own state. Returns
// true if either changed. Both ownership tests use the states as they stand before the data is
// touched.
bool GlyphSetHistoryIx::_restore_history_in_shape(const ovObject& element, unsigned int index)
{
    if (!element.isLive())
        return false;
    HistObjectImpl* h = HistObjectImpl::cast(element);
    bool ownState = true;
    // With fewer than two states pick stays 1, which fails the size test further down, so such an
    // element restores only its data.
    int pick = 1;
    if (h) {
        h->sortHistoryStates();
        const QList<HistoryStateInfo>& states = h->states();
        const unsigned int current = h->currentHistoryIndex();
        // An element whose current state was recorded for another glyph keeps its own data;
        // only what it shows through its element data may follow this glyph.
        for (int i = 1; i < states.size(); ++i) {
            if (states[i].index == current) {
                ownState = ownsState(states[i]);
                break;
            }
        }
        const int n = states.size();
        if (n >= 2) {
            // Finds the state whose owner decides the restore: an exact match, else the one before
            // the first later state, but not the state at position 0. With states 0, 3, 6, target
            // 4 picks position 1 (index 3) and target 2 also picks position 1. Target 8 gives 3,
            // the number of states, which means no restore of the element itself.
            pick = -1;
            for (int i = 1; i < n && pick < 0; ++i)
                if (states[i].index == index)
                    pick = i;
            for (int i = 1; i < n && pick < 0; ++i)
                if (states[i].index > index)
                    pick = std::max(1, i - 1);
            if (pick < 0)
                pick = n;
        }
    }
    const bool dataRestored = _restore_history_in_shape_data(elementDataOf(element), index);
    bool result = dataRestored;
    if (h && ownState && pick < h->states().size() && ownsState(h->states()[pick])
        && h->restoreHistoryState(index)) {
        element.changed();
        result = true;
    }
    // Added whether or not anything was restored, because _history_step visits these elements
    // again and passes them on for binding.
    visitedElements.append(element);
    return result;
}

bool GlyphSetHistoryIx::_restore_history_in_shape_data(const ovObject& data, unsigned int index)
{
    HistObjectImpl* h = HistObjectImpl::cast(data);
    if (!h || !data.isLive())
        return false;
    if (!h->states().isEmpty() && h->states().first().index > index)
        return false;
    HistoryStateInfo current;
    if (!h->getCurrentHistoryRec(current))
        return false;
    unsigned int restoreIndex = index;
    // Key 0 stands for no glyph: a state made for none belongs to no glyph.
    const bool listsGlyphs = std::any_of(current.glyphIds.begin(), current.glyphIds.end(),
                                         [](unsigned long long k) { return k != 0; });
    // If the current state names a glyph, the move needs an ownership check; otherwise the data
    // goes straight to the requested index. Here p is the position of the last state at or below
    // the target, and q that of the current state.
    if (listsGlyphs) {
        h->sortHistoryStates();
        const QList<HistoryStateInfo>& states = h->states();
        int p = -1, q = -1;
        for (int i = 0; i < states.size(); ++i) {
            if (states[i].index <= index)
                p = i;
            if (states[i].index <= current.index)
                q = i;
        }
        if (p < 0 || states[p].index == current.index)
            return false;
        // Take states 2 (ours), 4 (another glyph), 6 (ours), with 6 current and target 2: q is 2
        // and p is 0, the loop passes 6, stops at 4, and restoreIndex becomes 4 instead of 2.
        if (ownsState(current)) {
            // Stop at the first state made for another glyph: its edit survives this move.
            const int step = q >= p ? -1 : 1;
            for (int i = std::max(q, 0);; i += step) {
                if (!ownsState(states[i])) {
                    restoreIndex = states[i].index;
                    break;
                }
                if (i == p)
                    break;
            }
        } else if (q < p) {
            // The current state belongs to another glyph, so the neighbouring state in the
            // direction of travel must be ours. With 4 current in the example above, going to 6 is
            // allowed because state 6 is ours.
            if (!ownsState(states[q + 1]))
                return false;
        } else if (q == p) {
            return false;
        } else if (q < 1 || !ownsState(states[q - 1])) {
            return false;
        }
    }
    if (!h->restoreHistoryState(restoreIndex))
        return false;
    // Contours are not restored by this visitor, only flagged, so those below the data must be
    // told that it was replaced.
    MarkContoursChanged contours;
    data.accept(&contours);
    data.changed();
    return true;
}

// Pending dependencies are bound before the state is replaced, and stay bound even when there is
// nothing to restore and the result is false.
bool GlyphSetHistoryIx::_restore_history_in_glyph(const ovObject& glyph, unsigned int index)
{
    ovGlyph g(glyph);
    if (g.isUnbindedDependecies())
        g.bindDependencies();
    HistObjectImpl* h = HistObjectImpl::cast(glyph);
    if (!h || !h->restoreHistoryState(index))
        return false;
    glyph.changed();
    return true;
}

// ---------------------------------------------------------------------------------------------
// GlyphImpl history

void GlyphImpl::checkInitHistoryState(unsigned int index)
{
    // The first state is made for glyph id 0, and its objects are filed under 0, the same index
    // that historyStackSetIx puts in front of the stack. Later calls skip this part but still pass
    // the request on to the layers.
    if (states().isEmpty()) {
        createHistoryState(index, 0, true);
        _collect_history_state_objects(0);
    }
    for (const ovLayer& l : layers)
        if (HistObjectImpl* h = HistObjectImpl::cast(l))
            h->checkInitHistoryState(0);
}

void GlyphImpl::createHistoryState(unsigned int index, unsigned long long glyphId, bool)
{
    HistoryStateInfo state(index);
    state.appendGlyphId(glyphId);
    // The layers are named by identity only, so that restoring finds the same layer objects.
    for (const ovLayer& l : layers)
        if (l.isValid())
            state.storage->add2map(l);
    // Must come before the append, which stores a copy of the state: anything written to it
    // afterwards would not be in m_states.
    createHistoryStateInfo(state);
    m_states.append(state);
    setCurrentHistoryIndex(index);
}

// Asks the glyph itself and then its direct layers, stopping at the first one with changes.
bool GlyphImpl::hasHistoryChanges() const
{
    if (HistObjectImpl::hasHistoryChanges())
        return true;
    for (const ovLayer& l : layers)
        if (HistObjectImpl* h = HistObjectImpl::cast(l))
            if (h->hasHistoryChanges())
                return true;
    return false;
}

void GlyphImpl::clearHistory()
{
    ClearHistory v;
    accept(&v);
    historyStackState = 0;
    historyStack.clear();
    historyStateObjects.clear();
    HistObjectImpl::clearHistory();
}

// An index already on the stack is ignored completely: neither the current position nor the
// recorded objects change.
void GlyphImpl::appendHistoryState(unsigned int index)
{
    if (historyStack.contains(index))
        return;
    historyStack.append(index);
    historyStackState = index;
    _collect_history_state_objects(index);
}

// The first recording for an index wins; a later call with the same index does not refresh the
// list.
void GlyphImpl::_collect_history_state_objects(unsigned int index)
{
    if (historyStateObjects.contains(index))
        return;
    CollectHistoryStateObjects v;
    accept(&v);
    historyStateObjects.insert(index, v.objects);
}

bool GlyphImpl::historyStackCanBeUndoing(unsigned int from, unsigned int to) const
{
    if (historyStack.isEmpty())
        return false;
    // When both ends lie above the newest entry, there is no recorded step between them. With 6 as
    // the last entry, going from 8 to 7 is refused, while 8 to 5 is accepted unless the glyph
    // already stands at 5.
    if (historyStack.last() < from && historyStack.last() < to)
        return false;
    return historyStackState != to;
}

void GlyphImpl::historyStackSetIx(unsigned int from, unsigned int to)
{
    if (!historyStackCanBeUndoing(from, to))
        return;
    // The leading 0 stands for the position before the first entry, so that the first entry can be
    // undone as well. f and t become the positions of the last entries at or below from and to.
    QList<unsigned int> list = historyStack;
    list.prepend(0);
    int f = -1, t = -1;
    for (int p = 0; p < list.size(); ++p) {
        if (list[p] <= from)
            f = p;
        if (list[p] <= to)
            t = p;
        if (list[p] >= from && list[p] >= to)
            break;
    }
    if (f < 0 || t < 0 || f == t)
        return;
    // Keeps the glyph alive while its own restore replaces the handles that hold it.
    const ovObject self(this);
    // With entries 2, 5, 9, a move from 9 to 3 gives f = 3 and t = 1, so it steps from 9 to 5 and
    // from 5 to 2. Going entry by entry lets each step use the objects recorded for both of its
    // ends.
    if (f > t) {
        for (int p = f; p > t; --p)
            _history_step(list[p - 1], list[p]);
    } else {
        for (int p = f; p < t; ++p)
            _history_step(list[p + 1], list[p]);
    }
    // Holds the requested index, which need not be an entry: 3 in the example, although the last
    // step restored 2.
    historyStackState = to;
}

// Restores everything for one step from left to target. The tree is walked first, then the objects
// recorded for the target, the elements just visited, and those recorded for the index being left.
// An index without a recording adds an empty list.
void GlyphImpl::_history_step(unsigned int target, unsigned int left)
{
    const unsigned long long key = identity();
    GlyphSetHistoryIx walk(key, target);
    ovObject(this).accept(&walk);
    // Objects no longer (or not yet) in the tree are reached through the recorded lists.
    QList<ovObject> more = historyStateObjects.value(target);
    more += walk.visitedElements;
    more += historyStateObjects.value(left);
    QList<ovObject> elements = walk.visitedElements;
    for (const ovObject& o : more) {
        GlyphSetHistoryIx again(key, target);
        o.accept(&again);
        elements += again.visitedElements;
    }
    // An element can turn up in several of these passes, so it is handed to the binder once per
    // identity.
    QSet<objId> bound;
    GlyphSetHistoryIx binder(key, target);
    for (const ovObject& e : elements)
        if (!bound.contains(e.identity())) {
            bound.insert(e.identity());
            binder.visitedElements.append(e);
        }
    binder.bindDependencies();
}

// Drops states above index, or above a higher index if element data in this glyph currently stands
// there. That limit is taken from the whole tree before anything is cleared, so that the glyph,
// its layers and the data are cut at the same place.
void GlyphImpl::historyStackClearAbove(unsigned int index)
{
    if (historyStack.isEmpty() || historyStack.last() < index)
        return;
    CheckAboveHistoryStates check(index);
    const ovObject self(this);
    self.accept(&check);
    const unsigned int cut = check.highest;
    ClearAboveHistoryStates clear(cut);
    self.accept(&clear);
    while (!historyStack.isEmpty() && historyStack.last() > cut)
        historyStack.removeLast();
    // The position moves to the newest entry left, or to 0 when none is.
    historyStackState = historyStack.isEmpty() ? 0 : historyStack.last();
    // Objects filed under 0 survive, as no limit lies below 0. Continuing from the iterator that
    // erase returns keeps the loop valid.
    for (auto it = historyStateObjects.begin(); it != historyStateObjects.end();) {
        if (it.key() > cut)
            it = historyStateObjects.erase(it);
        else
            ++it;
    }
}

// ---------------------------------------------------------------------------------------------
// ovGlyph

QList<unsigned int> ovGlyph::historyStack(bool) const
{
    // The methods from here on accept a handle without a glyph: queries then give an empty list, 0
    // or false, and the others do nothing.
    GlyphImpl* g = d();
    return g ? g->historyStack : QList<unsigned int>();
}

void ovGlyph::appendHistoryState(unsigned int index) const
{
    if (GlyphImpl* g = d())
        g->appendHistoryState(index);
}

unsigned int ovGlyph::historyStackState() const
{
    // A result of 0 is ambiguous: it is returned for a handle without a glyph as well as for a
    // cleared history.
    GlyphImpl* g = d();
    return g ? g->historyStackState : 0;
}

void ovGlyph::historyStackSetIx(unsigned int from, unsigned int to) const
{
    if (GlyphImpl* g = d())
        g->historyStackSetIx(from, to);
}

void ovGlyph::historyStackClearAbove(unsigned int index) const
{
    if (GlyphImpl* g = d())
        g->historyStackClearAbove(index);
}

bool ovGlyph::historyStackCanBeUndoing(unsigned int from, unsigned int to) const
{
    GlyphImpl* g = d();
    return g && g->historyStackCanBeUndoing(from, to);
}

QList<ovObject> ovGlyph::historyStateObjects(unsigned int index) const
{
    GlyphImpl* g = d();
    return g ? g->historyStateObjects.value(index) : QList<ovObject>();
}

bool ovGlyph::isUnbindedDependecies() const
{
    GlyphImpl* g = d();
    return g && g->unboundDependencies;
}

void ovGlyph::bindDependencies() const
{
    if (GlyphImpl* g = d())
        g->bindDependencies();
}
