#include "model/object/ovhistorystack.h"

#include "model/object/historystorage.h"
#include "model/font/ovglyphguideline.h"
#include "model/glyph/ovglyphhistory.h"
#include "model/object/storageinfokeeper.h"

#include <algorithm>
#include <set>

namespace {

constexpr int kPackageType = 66;
constexpr const char* kOnlyKerning = "__only_kerning_comm";
constexpr const char* kStopPackageState = "__stop_package_history_state";
constexpr const char* kStopGlyphState = "__stop_glyph_history_state";

// Gathers the state indexes still used by the history objects of a glyph's tree.
class HistoryIndexCleaner : public Visitor {
public:
    HistoryIndexCleaner() : Visitor(1) {}
    void visit(ovObject* object) override
    {
        switch (object->type()) {
        case 51:
        case 59:
        case 60:
        case 61:
        case 62:
        case kPackageType:
            if (HistObjectImpl* h = HistObjectImpl::cast(*object))
                h->extendHistoryStates(used, false);
            break;
        default: break;
        }
    }
    QSet<unsigned int> used;
};

bool restoreIfHistory(const ovObject& o, unsigned int index)
{
    HistObjectImpl* h = HistObjectImpl::cast(o);
    return h && h->restoreHistoryState(index);
}

QList<unsigned int> sorted(const QSet<unsigned int>& set)
{
    QList<unsigned int> out = set.values();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

HistoryStackImpl::HistoryStackImpl(Kind kind, HistoryCanvasView* canvas, const ovPackage& package)
    : kind(kind), canvas(canvas), package(package)
{
    // The font holds its stack; the stack names its font without keeping it alive.
    this->package.setWeakRef(true);
}

void HistoryStackImpl::release()
{
    ObjectImpl::release();
    canvas = nullptr;
    package = ovPackage();
}

void HistoryStackImpl::setIndex(unsigned int index)
{
    if (kind == CanvasStack)
        _history_canvas_set_index(index);
    else
        _history_package_set_index(index);
}

void HistoryStackImpl::clearAboveHistory(unsigned int index)
{
    if (kind == CanvasStack)
        _history_canvas_clear_above_history(index);
    else
        _history_package_clear_above_history(index);
}

void HistoryStackImpl::update(bool rebuild)
{
    if (kind == CanvasStack)
        _update_canvas_stack(rebuild);
    else
        _update_package_stack(rebuild);
}

QList<ovGlyph> HistoryStackImpl::canvasGlyphs()
{
    QList<ovGlyph> out;
    if (canvas)
        canvas->glyphs(out);
    return out;
}

void HistoryStackImpl::_history_canvas_set_index(unsigned int index)
{
    if (!canvas)
        return;
    const ovPackage p = canvas->package();
    if (hasProperty(kOnlyKerning)) {
        restoreIfHistory(p.kerningContainer(), index);
        current = index;
        return;
    }
    for (const ovGlyph& g : canvasGlyphs())
        g.historyStackSetIx(current, index);
    if (const QMap<unsigned int, HistoryStorage>* storages = p.historyStorages()) {
        const unsigned int lo = std::min(current, index), hi = std::max(current, index);
        for (auto it = storages->lowerBound(lo); it != storages->end() && it.key() <= hi; ++it) {
            if (it->model != HistoryModelMetrics)
                continue;
            for (const ovObject& o : it->objects) {
                if (o.type() == kPackageType)
                    continue;
                GlyphSetHistoryIx walk(0, index);
                o.accept(&walk);
            }
        }
    }
    // A metric line that went back writes its height into the master it shows.
    for (const ovObject& g : p.allGuidelines())
        if (restoreIfHistory(g, index))
            ovGlyphGuideline(g).applyChanges();
    for (const ovObject& o : {p.kerningContainer(), p.featuresContainer(), p.commandsContainer(), p.mastersContainer()})
        restoreIfHistory(o, index);
    // The masters' restore may have given the current master guidelines of another state.
    if (p.isValid() && p.mastersCount() > 0) {
        const QList<ovObject> lines = p.guidelines(false);
        for (const ovObject& g : lines)
            restoreIfHistory(g, index);
    }
    current = index;
}

void HistoryStackImpl::_history_package_set_index(unsigned int index)
{
    if (hasProperty(kOnlyKerning)) {
        restoreIfHistory(package.kerningContainer(), index);
        current = index;
        return;
    }
    // The lines are refreshed from the masters before they go back, so a metric line that went
    // back writes its height into the master again; left alone, the next refresh would put the
    // line where the undone step had moved it.
    for (const ovObject& g : package.allGuidelines())
        if (restoreIfHistory(g, index))
            ovGlyphGuideline(g).applyChanges();
    HistObjectImpl* ph = HistObjectImpl::cast(package);
    // Ordinary glyph steps give the font object no state, so its own index would stay at 0 and
    // every move would walk the whole timeline from the start; the walk starts where the stack is.
    const unsigned int j = std::max(ph ? ph->currentHistoryIndex() : 0u, current);
    const QMap<unsigned int, HistoryStorage>* storages = package.historyStorages();
    auto recorded = [&](unsigned int k) { return k == 0 || (storages && storages->contains(k)); };
    bool landed = false;
    if (j < index) {
        for (unsigned int k = j + 1; k <= index; ++k)
            if (recorded(k)) {
                _history_package_set_index_glyphs(k);
                landed = k == index;
            }
    } else {
        for (long long k = j == 0 ? 0 : (long long)j - 1; k >= (long long)index; --k)
            if (recorded(unsigned(k))) {
                _history_package_set_index_glyphs(unsigned(k));
                landed = k == index;
            }
    }
    // The walk visits only recorded steps from where the font object is, which ordinary glyph
    // steps do not move; a target that is no recorded step still has to be reached.
    if (!landed)
        _history_package_set_index_glyphs(index);
    for (const ovObject& o : {package.kerningContainer(), package.featuresContainer(), package.mastersContainer(),
                              package.commandsContainer()})
        restoreIfHistory(o, index);
    current = index;
}

void HistoryStackImpl::_history_package_set_index_glyphs(unsigned int index)
{
    restoreIfHistory(package, index);
    for (const ovGlyph& g : package.applicationGlyphs()) {
        unsigned int target = index;
        unsigned int stop = 0;
        if (g.getProperty(kStopPackageState, stop, 0u) && stop < index)
            target = stop;
        // From where the glyph is: the stack's own index says where the font was when the move
        // began, and after the first step of a longer move the glyph is no longer there.
        g.historyStackSetIx(g.historyStackState(), target);
        // The glyph now shows the font's step, also when that lies in the stack position it was
        // in already (where the glyph's own move leaves its index alone); a stale index would
        // later read as a glyph lagging behind and hold it back on redo.
        if (GlyphImpl* gi = g.d())
            gi->historyStackState = target;
    }
}

void HistoryStackImpl::_history_canvas_clear_above_history(unsigned int index)
{
    const QList<ovGlyph> glyphs = canvasGlyphs();
    for (const ovGlyph& g : glyphs)
        g.historyStackClearAbove(index);
    const ovPackage p = canvas ? canvas->package() : ovPackage();
    if (!p.isValid())
        return;
    auto cut = [](const ovObject& o) {
        if (HistObjectImpl* h = HistObjectImpl::cast(o))
            h->clearAboveHistory(h->currentHistoryIndex());
    };
    for (const ovObject& g : p.allGuidelines())
        cut(g);
    for (const ovObject& o : {p.kerningContainer(), p.featuresContainer(), p.mastersContainer(), p.commandsContainer()})
        cut(o);
    for (const HistoryStorage& s : *p.historyStorages())
        for (const ovObject& o : s.objects)
            cut(o);
}

void HistoryStackImpl::_history_package_clear_above_history(unsigned int index)
{
    if (!package.isValid())
        return;
    QSet<unsigned int> used;
    if (HistObjectImpl* ph = HistObjectImpl::cast(package)) {
        ph->clearAboveHistory(index);
        ph->extendHistoryStates(used, false);
    }
    QList<ovObject> containers = package.kerningContainers();
    containers << package.featuresContainer() << package.mastersContainer() << package.commandsContainer();
    for (const ovObject& o : containers) {
        if (HistObjectImpl* h = HistObjectImpl::cast(o)) {
            h->clearAboveHistory(h->currentHistoryIndex());
            h->extendHistoryStates(used, false);
        }
    }
    // Font guidelines belong to no glyph: their redo part goes here, or a dropped step would
    // stay reachable through them.
    for (const ovObject& g : package.allGuidelines()) {
        if (HistObjectImpl* h = HistObjectImpl::cast(g)) {
            h->clearAboveHistory(h->currentHistoryIndex());
            h->extendHistoryStates(used, false);
        }
    }
    HistoryIndexCleaner cleaner;
    for (const ovGlyph& g : package.applicationGlyphs())
        g.accept(&cleaner);
    used += cleaner.used;
    QMap<unsigned int, HistoryStorage>* storages = package.historyStorages();
    for (auto it = storages->begin(); it != storages->end();) {
        if (!used.contains(it.key()))
            it = storages->erase(it);
        else
            ++it;
    }
}

void HistoryStackImpl::_update_package_stack(bool rebuild)
{
    current = 0;
    if (!package.isLive())
        return;
    QSet<unsigned int> states;
    if (HistObjectImpl* ph = HistObjectImpl::cast(package)) {
        if (ph->states().isEmpty())
            ph->checkInitHistoryState(0);
        ph->extendHistoryStates(states, false);
        current = ph->currentHistoryIndex();
    }
    QList<ovObject> containers{package.kerningContainer(), package.featuresContainer(), package.mastersContainer()};
    containers += package.allGuidelines();
    containers << package.commandsContainer();
    for (const ovObject& o : containers) {
        if (HistObjectImpl* h = HistObjectImpl::cast(o)) {
            h->extendHistoryStates(states, false);
            current = std::max(current, h->currentHistoryIndex());
        }
    }
    states += _get_glyphs_states();
    if (rebuild)
        indexes = sorted(states);
}

QSet<unsigned int> HistoryStackImpl::_get_glyphs_states()
{
    QSet<unsigned int> out;
    QList<ovGlyph> glyphs;
    for (unsigned int id : *package.historyGlyphs()) {
        const ovGlyph g = package.findTsId(id);
        if (!g.isValid())
            continue;
        g.updateHistoryStack();
        current = std::max(current, g.historyStackState());
        glyphs.append(g);
    }
    QSet<objId> seen;
    for (const ovGlyph& g : glyphs) {
        seen.insert(g.identity());
        const QList<unsigned int> stack = g.historyStack();
        const unsigned int at = g.historyStackState();
        // A glyph lags behind the font only when one of its own steps lies between where it is
        // and where the font is; one that merely shows the same step is not held back.
        const bool behind = std::any_of(stack.begin(), stack.end(),
                                        [&](unsigned int ix) { return ix > at && ix <= current; });
        if (behind) {
            g.setProperty(kStopPackageState, at);
            // A glyph that lags behind the font contributes only the indexes it has reached.
            const int pos = stack.indexOf(at);
            for (int i = 0; i <= pos; ++i)
                out.insert(stack[i]);
        } else {
            g.removeProperty(kStopPackageState);
            for (unsigned int ix : stack)
                out.insert(ix);
        }
    }
    for (const HistoryStorage& s : *package.historyStorages()) {
        for (const ovObject& o : s.objects) {
            const ovGlyph g(o);
            if (!g.isValid() || seen.contains(g.identity()))
                continue;
            seen.insert(g.identity());
            for (unsigned int ix : g.historyStack())
                out.insert(ix);
        }
    }
    return out;
}

void HistoryStackImpl::_update_canvas_stack(bool rebuild)
{
    if (!canvas || isReleased())
        return;
    current = 0;
    if (rebuild)
        indexes.clear();
    QList<ovGlyph> glyphs;
    if (!canvas->glyphs(glyphs) || glyphs.isEmpty()) {
        indexes.clear();
        return;
    }
    const ovPackage p = canvas->package();
    StorageInfoKeeper::instance()->setActiveHistoryStorages(p.tsId());
    for (const ovGlyph& g : glyphs) {
        g.updateHistoryStack();
        current = std::max(current, g.historyStackState());
    }
    for (const ovGlyph& g : glyphs) {
        HistObjectImpl* h = HistObjectImpl::cast(g);
        if (h && h->states().isEmpty())
            h->checkInitHistoryState(0);
    }
    QSet<unsigned int> states;
    for (const ovGlyph& g : glyphs) {
        const unsigned int at = g.historyStackState();
        if (at < current)
            g.setProperty(kStopGlyphState, at);
        else
            g.removeProperty(kStopGlyphState);
        for (unsigned int ix : g.historyStack())
            states.insert(ix);
    }
    if (p.isLive()) {
        QList<ovObject> containers = p.allGuidelines();
        containers << p.kerningContainer() << p.featuresContainer() << p.mastersContainer() << p.commandsContainer();
        for (const ovObject& o : containers) {
            if (HistObjectImpl* h = HistObjectImpl::cast(o)) {
                h->extendHistoryStates(states, false);
                current = std::max(current, h->currentHistoryIndex());
            }
        }
    }
    if (rebuild)
        indexes = sorted(states);
}

// ---------------------------------------------------------------------------------------------

ovHistoryStack::ovHistoryStack(HistoryCanvasView* canvas)
    : ovObject(new HistoryStackImpl(HistoryStackImpl::CanvasStack, canvas, canvas ? canvas->package() : ovPackage()))
{
}

ovHistoryStack::ovHistoryStack(const ovPackage& package)
    : ovObject(new HistoryStackImpl(HistoryStackImpl::PackageStack, nullptr, package))
{
}

HistoryStackImpl* ovHistoryStack::d() const { return isLive() ? dynamic_cast<HistoryStackImpl*>(impl()) : nullptr; }

QList<unsigned int> ovHistoryStack::historyStackStates() const
{
    HistoryStackImpl* s = d();
    return s ? s->indexes : QList<unsigned int>();
}

unsigned int ovHistoryStack::historyStackIx() const
{
    HistoryStackImpl* s = d();
    return s ? s->current : 0;
}

int ovHistoryStack::kind() const
{
    HistoryStackImpl* s = d();
    return s ? s->kind : -1;
}

void ovHistoryStack::historyStackSetIndex(unsigned int index) const
{
    if (HistoryStackImpl* s = d())
        s->setIndex(index);
}

void ovHistoryStack::historyStackClearAboveHistory(unsigned int index) const
{
    if (HistoryStackImpl* s = d())
        s->clearAboveHistory(index);
}

void ovHistoryStack::updateStack() const
{
    if (HistoryStackImpl* s = d())
        s->update(true);
}

void ovHistoryStack::updateStackIx() const
{
    if (HistoryStackImpl* s = d())
        s->update(false);
}

void ovHistoryStack::clearContent() const
{
    if (HistoryStackImpl* s = d()) {
        s->indexes.clear();
        s->current = 0;
    }
}
