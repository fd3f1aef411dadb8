#include "model/storage/parallelglyphreader.h"

#include "model/glyph/ovglyph.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/storedblocks.h"
#include "model/storage/storageinfo.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kGlyphType = 62;
constexpr int kProjectStorage = 2;
// Below this many glyphs the threads cost more than they save.
constexpr int kDefaultFrom = 1024;
constexpr int kMaxThreads = 16;

enum SlotState { Pending = 0, Read = 1, InPlace = 2 };

struct Slot {
    std::atomic<int> state{Pending};
    // The glyph read, the one object a glyph read apart makes, and whatever else a read that
    // failed left.
    ovObject glyph;
    QVector<ovObject> others;
    // The glyph's place among the objects it read (0) when it stepped over its layer list, or -1.
    int steppedOverAt = -1;
    int lastTag = 0;
};

int threadsWanted(const StorageInfo& storage)
{
    int n = storage.glyphListThreads;
    if (n == 0) {
        bool set = false;
        const int env = qEnvironmentVariableIntValue("ORVANTA_GLYPH_LIST_THREADS", &set);
        n = set ? env : int(std::thread::hardware_concurrency());
    }
    return std::clamp(n, 1, kMaxThreads);
}

void releaseAll(Slot& slot)
{
    if (slot.glyph.isLive())
        slot.glyph.release();
    for (const ovObject& o : slot.others)
        o.release();
    slot.glyph = ovObject();
    slot.others.clear();
}

} // namespace

struct ParallelGlyphList::State {
    BlockReaderYKC* reader = nullptr;
    StorageInfo* storage = nullptr;
    // Where each glyph's dictionary starts (at its length) and ends, as the list's reader meets
    // them, and the list's bounds at its first glyph.
    std::vector<qint64> starts, ends;
    BlockReaderYKC::Place first;
    std::unique_ptr<Slot[]> entries;
    int count = 0;
    int next = 0;
    int taken = 0;
    int declined = 0;

    // Each thread's storage and view of the bytes, made on the reading thread before the threads
    // start, while nothing else reads or changes the reading storage.
    struct Worker {
        explicit Worker(int mode) : storage(mode) {}
        StorageInfo storage;
        QByteArray view;
    };
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> threads;
    std::atomic<int> handedOut{0};
    std::atomic<bool> quit{false}, awaiting{false};
    std::mutex mutex;
    std::condition_variable ready;

    void work(Worker& w);
    void stop();
};

void ParallelGlyphList::State::work(Worker& w)
{
    StorageInfo& mine = w.storage;
    BlockReaderYKC r(&w.view, &mine);
    const StorageInfo::ReadingApart apart(&mine);
    for (;;) {
        const int i = handedOut.fetch_add(1);
        if (i >= count || quit.load(std::memory_order_relaxed))
            break;
        Slot& slot = entries[size_t(i)];
        BlockReaderYKC::Place at = first;
        at.pos = starts[size_t(i)];
        at.messages = 0;
        r.restore(at);
        // Emptied, not let go: the list keeps the room it reserved for the next glyph.
        mine.readObjects.resize(0);
        mine.steppedOverFrom = -1;
        mine.onDemandGlyph = -1;
        mine.glyphOnDemand = true;
        bool ok = false;
        try {
            const ovObject o = mine.readObject(r, kGlyphType);
            const BlockReaderYKC::Place after = r.place();
            ok = o.isLive() && o.type() == kGlyphType && !r.failed() && !r.hasErrorMsg() &&
                 after.pos == ends[size_t(i)] && after.depth == first.depth && mine.readObjects.size() == 1 &&
                 mine.readObjects.constFirst() == o;
        } catch (...) {
            ok = false;
        }
        mine.glyphOnDemand = false;
        for (int k = 0; k < mine.readObjects.size(); ++k) {
            if (k == 0)
                slot.glyph = mine.readObjects.at(k);
            else
                slot.others.append(mine.readObjects.at(k));
        }
        mine.readObjects.resize(0);
        slot.steppedOverAt = mine.steppedOverFrom;
        slot.lastTag = r.lastTag;
        slot.state.store(ok ? Read : InPlace, std::memory_order_release);
        if (awaiting.load()) {
            { std::lock_guard<std::mutex> lock(mutex); }
            ready.notify_all();
        }
    }
}

void ParallelGlyphList::State::stop()
{
    if (threads.empty())
        return;
    quit.store(true);
    for (std::thread& t : threads)
        t.join();
    threads.clear();
    workers.clear();
    // What was read and never taken goes; its objects never joined the numbering.
    for (int i = next; i < count; ++i) {
        Slot& slot = entries[size_t(i)];
        if (slot.state.load(std::memory_order_acquire) != Pending)
            releaseAll(slot);
    }
    next = count;
}

ParallelGlyphList::ParallelGlyphList(BlockReader& reader, StorageInfo* storage) : d(new State)
{
    auto* r = dynamic_cast<BlockReaderYKC*>(&reader);
    // Only a compact project file being opened: its glyphs may leave their layers stored, which
    // is what a glyph read apart can do alone. Snapshots, the clipboard and a second reading
    // with everything at once read in order.
    if (!r || !storage || storage->mode != kProjectStorage || !storage->shapesOnDemand ||
        StorageInfo::readingApart() || r->failed() || r->hasErrorMsg() || !r->reads(storage->fileBytes))
        return;
    const int threads = threadsWanted(*storage);
    if (threads <= 1)
        return;
    const int from = storage->glyphListApartFrom > 0 ? storage->glyphListApartFrom : kDefaultFrom;

    // Steps over the glyphs' dictionaries, which carry their lengths; the first that is not one
    // and all after it are read in place.
    d->first = r->place();
    while (!r->dictAtEnd()) {
        const qint64 at = r->place().pos;
        if (!r->dictOpen())
            break;
        r->dictClose();
        if (r->failed())
            break;
        d->starts.push_back(at);
        d->ends.push_back(r->place().pos);
    }
    r->restore(d->first);
    d->count = int(d->starts.size());
    if (d->count < from || d->count < 2) {
        d->count = 0;
        return;
    }
    d->reader = r;
    d->storage = storage;
    // The stepped-over lists of every thread share the reading storage's context.
    storedblocks::contextOf(storage);
    d->entries.reset(new Slot[size_t(d->count)]);
    const int wanted = std::min(threads, d->count);
    for (int t = 0; t < wanted; ++t) {
        auto w = std::make_unique<State::Worker>(storage->mode);
        storage->shareForReadingApart(w->storage);
        // The reader's copy shares the storage's bytes, which the stepped-over lists point into.
        w->view = storage->fileBytes;
        d->workers.push_back(std::move(w));
    }
    d->threads.reserve(size_t(wanted));
    State* s = d.get();
    for (int t = 0; t < wanted; ++t) {
        State::Worker* w = d->workers[size_t(t)].get();
        d->threads.emplace_back([s, w] { s->work(*w); });
    }
}

ParallelGlyphList::~ParallelGlyphList() { d->stop(); }

bool ParallelGlyphList::take(ovObject& glyph)
{
    State& s = *d;
    if (s.next >= s.count)
        return false;
    BlockReaderYKC& r = *s.reader;
    if (r.hasErrorMsg() || r.place().pos != s.starts[size_t(s.next)]) {
        // The list was left where the threads did not look: the rest is read in place.
        s.stop();
        return false;
    }
    Slot& slot = s.entries[size_t(s.next++)];
    while (slot.state.load(std::memory_order_acquire) == Pending) {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.awaiting.store(true);
        s.ready.wait_for(lock, std::chrono::milliseconds(5),
                         [&] { return slot.state.load(std::memory_order_acquire) != Pending; });
        s.awaiting.store(false);
    }
    if (slot.state.load(std::memory_order_acquire) != Read) {
        releaseAll(slot);
        ++s.declined;
        return false;
    }
    StorageInfo& st = *s.storage;
    const int base = st.readObjects.size();
    st.readObjects.append(slot.glyph);
    if (slot.steppedOverAt >= 0 && st.steppedOverFrom < 0)
        st.steppedOverFrom = base + slot.steppedOverAt;
    glyph = slot.glyph;
    slot.glyph = ovObject();
    // What reading the glyph leaves to the reading thread, done in the list's order as a read
    // here does it: its entry in the glyphs' registry and its name's identifier.
    if (GlyphImpl* gi = ovGlyph(glyph).d()) {
        ovGlyph::registerInstance(gi->tsGlyphId, glyph);
        gi->storeTsName();
    }
    r.dictOpen();
    r.dictClose();
    r.lastTag = slot.lastTag;
    st.glyphOnDemand = false;
    ++s.taken;
    return true;
}

int ParallelGlyphList::takenCount() const { return d->taken; }

int ParallelGlyphList::declinedCount() const { return d->declined; }
