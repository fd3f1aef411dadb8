// A list of objects encoded on several threads into the compact binary form. Each object is
// encoded alone into bytes of its own, which the calling thread appends in the list's order; the
// file is the one a single writer makes. The numbers that references carry are what keeps them
// apart: an object knows the numbers of what was written before the list, not of what the objects
// before it in the list wrote, so an object whose bytes would depend on those is written again on
// the calling thread, in order, with the real numbering. The threads also make ready what they
// encode (a glyph is imported from font data there); what must be made ready or written on the
// calling thread is, while the other threads hold nothing of the list.
#include "model/storage/blockwriterykc.h"

#include "model/storage/storageinfo.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::atomic<int> encodingThreadCount{0};

// Past what the machine has, more threads only share the same cores.
constexpr int kMaxThreads = 64;

// Below this many objects the threads cost more to start and feed than they save.
constexpr int kParallelMinimum = 1024;

// The objects prepared between two wake-ups of the waiting encoding threads: a wake-up for every
// object would cost more than the encoding it lets start early.
constexpr int kBatch = 64;

// glibc grows a thread's heap 128 KB at a time, each step an mprotect under the process's memory
// map lock: the threads importing and encoding a large font spent most of their time waiting on
// that lock in the kernel. With this pad a new thread heap is made usable whole (64 MB) at once;
// the pages are still only taken as they are touched, so the memory in use hardly grows.
constexpr int kMallocTopPad = 64 << 20;

void padThreadHeaps()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_TOP_PAD, kMallocTopPad); });
#endif
}

enum SlotState { Pending = 0, Encoded = 1, InOrder = 2 };

struct Slot {
    std::string bytes;
    // The objects written, in order: the calling thread numbers them when it appends the bytes.
    std::vector<objId> order;
    std::atomic<int> state{Pending};
    // Set by `prepare` before the object is handed out: another thread may take it.
    bool detachable = false;
};

// The context of one encoding apart: the numbering of the objects written before the list, the
// pools and settings of the save, and a table of its own for what the object writes.
void detachStorage(StorageInfo& own, const StorageInfo& save, const WrittenObjects& before)
{
    own.formatVersion = save.formatVersion;
    own.precision = save.precision;
    own.sessionId = save.sessionId;
    own.readFlags = save.readFlags;
    own.clipboardOption = save.clipboardOption;
    own.newerLayout = save.newerLayout;
    own.acceptHistory = save.acceptHistory;
    // Shared and only read: the names and pens tables are filled before the list is written.
    own.indices = save.indices;
    own.writtenBefore = &before;
}

// Encodes one object alone; false when it refers to one of its own objects, whose number the
// bytes cannot carry before the objects ahead of it are numbered.
bool encodeApart(BlockWriterYKC& writer, StorageInfo& own, Slot& slot, const ovObject& object)
{
    own.writtenObjects.clear();
    own.nextIndex = 0;
    own.repeatedWithin = false;
    own.writtenOrder = &slot.order;
    writer.setSink(&slot.bytes);
    writer.appendObject(object);
    writer.setSink(nullptr);
    own.writtenOrder = nullptr;
    if (!own.repeatedWithin)
        return true;
    std::string().swap(slot.bytes);
    std::vector<objId>().swap(slot.order);
    return false;
}

} // namespace

void BlockWriterYKC::setEncodingThreads(int n) { encodingThreadCount.store(std::max(0, n)); }

int BlockWriterYKC::encodingThreads(int count)
{
    const int n = encodingThreadCount.load();
    if (n > 0)
        return std::clamp(std::min(n, count), 1, kMaxThreads);
    if (count < kParallelMinimum)
        return 1;
    return std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
}

bool BlockWriterYKC::appendObjectsParallel(const QList<ovObject>& objects, int threads,
                                           const std::function<bool(int)>& prepare,
                                           const std::function<bool(int)>& takeApart,
                                           const std::function<bool(int)>& stopped)
{
    const int count = objects.size();
    StorageInfo* save = m_storage;
    if (!save || save->writtenBefore || threads <= 1 || count < 2) {
        // Without a numbering to merge into (or already apart), the objects go in order here.
        for (int i = 0; i < count; ++i) {
            appendObject(objects.at(i));
            if (stopped(i + 1))
                return false;
        }
        return true;
    }

    std::unique_ptr<Slot[]> entries(new Slot[size_t(count)]);
    // What the list's objects find written before them: a copy, never changed, so that the
    // threads may read it while the save's own table takes the list's objects.
    const WrittenObjects before = save->writtenObjects;
    const unsigned int writerFlags = flags;
    const QString writerLayer = layerName;
    auto makeWriter = [&](StorageInfo& own) {
        auto writer = std::make_unique<BlockWriterYKC>(static_cast<std::string*>(nullptr), &own);
        writer->flags = writerFlags;
        writer->layerName = writerLayer;
        return writer;
    };

    std::mutex mutex;
    std::condition_variable prepared, ready;
    std::atomic<int> next{0}, published{0}, idle{0};
    // The objects whose bytes the calling thread has appended.
    std::atomic<int> appended{0};
    std::atomic<bool> quit{false}, awaiting{false};
    auto work = [&] {
        StorageInfo mine(save->mode);
        detachStorage(mine, *save, before);
        std::unique_ptr<BlockWriterYKC> writer = makeWriter(mine);
        // What a thread made for an object is freed by that thread once the object is appended:
        // freed on the calling thread, each block went back to the encoding thread's heap under
        // that heap's lock, which the encoding thread held most of the time. (The bytes
        // themselves go on with the calling thread's writer.)
        std::vector<int> encoded;
        size_t freed = 0;
        auto release = [&] {
            const int done = appended.load(std::memory_order_acquire);
            for (; freed < encoded.size() && encoded[freed] < done; ++freed) {
                Slot& slot = entries[size_t(encoded[freed])];
                std::string().swap(slot.bytes);
                std::vector<objId>().swap(slot.order);
            }
        };
        for (;;) {
            release();
            const int i = next.fetch_add(1);
            if (i >= count)
                break;
            if (published.load() <= i) {
                std::unique_lock<std::mutex> lock(mutex);
                idle.fetch_add(1);
                // The timeout covers a wake-up that came between the look and the wait.
                while (published.load() <= i && !quit.load())
                    prepared.wait_for(lock, std::chrono::milliseconds(5));
                idle.fetch_sub(1);
            }
            if (quit.load())
                break;
            Slot& slot = entries[size_t(i)];
            if (!slot.detachable)
                continue;
            const bool apart = takeApart(i) && encodeApart(*writer, mine, slot, objects.at(i));
            if (apart)
                encoded.push_back(i);
            slot.state.store(apart ? Encoded : InOrder);
            // The calling thread waits only at the end and before it writes an object itself:
            // most objects are ready before it looks.
            if (awaiting.load()) {
                { std::lock_guard<std::mutex> lock(mutex); }
                ready.notify_one();
            }
        }
        release();
        writer.reset();
        // The pools belong to the save.
        mine.indices = nullptr;
    };
    padThreadHeaps();
    std::vector<std::thread> workers;
    const int wanted = std::min(threads, count);
    workers.reserve(size_t(wanted));
    for (int t = 0; t < wanted; ++t)
        workers.emplace_back(work);
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit.store(true);
        }
        prepared.notify_all();
        for (std::thread& t : workers)
            t.join();
        workers.clear();
    };

    // Waits until another thread is done with object k; false when a stop is asked for meanwhile.
    auto settle = [&](int k) {
        Slot& slot = entries[size_t(k)];
        while (slot.state.load() == Pending) {
            // The thread that took the object may have gone to sleep before it was handed out, and
            // the wake-ups come only every few objects: waited on, it must not sleep on. Under a
            // redirected clock (libfaketime) the timeouts may never come.
            if (idle.load() > 0) {
                std::lock_guard<std::mutex> lock(mutex);
                prepared.notify_all();
            }
            std::unique_lock<std::mutex> lock(mutex);
            awaiting.store(true);
            // The timeout lets a stop request through while a long object is encoded.
            ready.wait_for(lock, std::chrono::milliseconds(50), [&] { return slot.state.load() != Pending; });
            awaiting.store(false);
            if (slot.state.load() != Pending)
                break;
            lock.unlock();
            if (stopped(published.load()))
                return false;
        }
        return true;
    };

    // Appends the objects from the next one up to (not including) `end`, or up to the first one
    // still encoded unless `wait`: their bytes, with what they wrote numbered, or the object
    // written here in order when those bytes would differ from the sequential writer's. False when
    // a stop is asked for while waiting.
    int merged = 0;
    int settledUpTo = 0;
    auto appendUpTo = [&](int end, bool wait) {
        while (merged < end) {
            Slot& slot = entries[size_t(merged)];
            if (slot.state.load() == Pending && (!wait || !settle(merged)))
                return !wait;
            bool inOrder = slot.state.load() != Encoded;
            if (!inOrder)
                for (objId id : slot.order)
                    if (save->writtenObjects.find(id) >= 0) {
                        // Written by an earlier object of the list: here it is a reference.
                        inOrder = true;
                        break;
                    }
            if (inOrder) {
                // An object written here may reach into others (a composite glyph imports the
                // glyphs it is made of), so no other thread holds one of the list meanwhile.
                for (int k = std::max(merged + 1, settledUpTo); k < end; ++k)
                    if (!settle(k))
                        return false;
                settledUpTo = std::max(settledUpTo, end);
                appendObject(objects.at(merged));
            } else {
                for (objId id : slot.order) {
                    // An object written without being made (0) takes its number only.
                    const int index = save->nextIndex++;
                    if (id != 0)
                        save->writtenObjects.insert(id, index);
                }
                appendEncoded(std::move(slot.bytes));
            }
            // The thread that encoded the object frees what is left of it.
            appended.store(++merged, std::memory_order_release);
        }
        return true;
    };

    for (int i = 0; i < count; ++i) {
        Slot& slot = entries[size_t(i)];
        slot.detachable = prepare(i);
        if (!slot.detachable)
            slot.state.store(InOrder, std::memory_order_relaxed);
        published.store(i + 1);
        if (((i + 1) % kBatch == 0 || i + 1 == count) && idle.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex);
            prepared.notify_all();
        }
        // What is ready is appended now, so that little waits in memory; the rest at the end.
        if (!appendUpTo(i + 1, false) || stopped(i + 1)) {
            finish();
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        prepared.notify_all();
    }
    if (!appendUpTo(count, true)) {
        finish();
        return false;
    }
    finish();
    return true;
}
