/*
 * Keeps what one save, load, snapshot or clipboard act shares, and turns the object frames met by
 * a BlockReader into live objects. An object is created by its type, listed in readObjects and
 * only then reads its body, which may come back here for nested objects. Later references resolve
 * by that position, by identity in mode 3 or by a text id in JSON. Two hash tables number written
 * objects and find the positions of names. A thread-local pointer marks a thread reading one glyph
 * apart; the readers throw ReadInPlace there when they need more than that glyph.
 */
#include "model/storage/storageinfo.h"

#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/datablock.h"
#include "model/storage/tagtypes.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr size_t kMinSlots = 16;

// At most three slots in four taken, so that the probes stay short.
size_t slotsFor(size_t count)
{
    // Doubles from 16 until three quarters of the slots hold the count: 12 entries fit in 16
    // slots, 13 need 32. The result stays a power of two, which the index masks and hash shifts
    // rely on.
    size_t capacity = kMinSlots;
    while (capacity - capacity / 4 < count)
        capacity <<= 1;
    return capacity;
}

} // namespace

WrittenObjects::WrittenObjects(const WrittenObjects& other)
{
    if (other.m_count == 0)
        return;
    // The block is sized up front, so the inserts below do not grow it. Entries get the copy's own
    // round, 1, whatever round the source had reached.
    rehash(slotsFor(size_t(other.m_count)));
    for (size_t i = 0; i <= other.m_mask; ++i)
        if (other.m_slots[i].round == other.m_round)
            insert(other.m_slots[i].id, other.m_slots[i].index);
}

WrittenObjects::WrittenObjects(WrittenObjects&& other) noexcept
    : m_slots(std::exchange(other.m_slots, nullptr)),
      m_mask(std::exchange(other.m_mask, 0)),
      m_shift(std::exchange(other.m_shift, 63)),
      m_count(std::exchange(other.m_count, 0)),
      m_round(std::exchange(other.m_round, 1))
{
}

// The parameter is already a separate table; after the swaps its destructor frees the block this
// table had.
WrittenObjects& WrittenObjects::operator=(WrittenObjects other) noexcept
{
    std::swap(m_slots, other.m_slots);
    std::swap(m_mask, other.m_mask);
    std::swap(m_shift, other.m_shift);
    std::swap(m_count, other.m_count);
    std::swap(m_round, other.m_round);
    return *this;
}

WrittenObjects::~WrittenObjects() { ::operator delete(m_slots); }

bool WrittenObjects::insert(objId id, int index)
{
    // Growing comes before the probe, so at least a quarter of the slots stay empty and the loop
    // finds a free one for a new identity. With 16 slots the thirteenth insert doubles the block
    // first. This happens even when the identity turns out to be present.
    if (!m_slots || size_t(m_count) + 1 > (m_mask + 1) - (m_mask + 1) / 4)
        rehash(m_slots ? (m_mask + 1) * 2 : kMinSlots);
    for (size_t i = home(id);; i = (i + 1) & m_mask) {
        Slot& s = m_slots[i];
        // A slot of an earlier round counts as empty and is overwritten. Single entries are never
        // removed, so no gap can open between an identity's home slot and the slot that holds it.
        if (s.round != m_round) {
            s.id = id;
            s.index = index;
            s.round = m_round;
            ++m_count;
            return true;
        }
        if (s.id == id)
            return false;
    }
}

void WrittenObjects::clear()
{
    m_count = 0;
    if (!m_slots)
        return;
    // Once in 255 rounds the slots are emptied for real, before a round number comes back.
    if (++m_round == 0) {
        std::memset(static_cast<void*>(m_slots), 0, (m_mask + 1) * sizeof(Slot));
        m_round = 1;
    }
}

void WrittenObjects::reserve(int count)
{
    // Taking the larger count keeps a small or negative request from asking for a block too small
    // for the present entries.
    const size_t wanted = slotsFor(size_t(std::max(count, m_count)));
    if (!m_slots || wanted > m_mask + 1)
        rehash(wanted);
}

void WrittenObjects::rehash(size_t capacity)
{
    // Zeroed, the block is all empty slots. It is zeroed here rather than taken zeroed from the
    // kernel: such a page is mapped to the shared zero page when a probe first reads it, and the
    // first write to it then has the kernel interrupt every core running a thread of the save
    // to flush that mapping. (The compiler turns malloc and a memset of zeros into calloc.)
    Slot* block = static_cast<Slot*>(::operator new(capacity * sizeof(Slot)));
    std::memset(static_cast<void*>(block), 0, capacity * sizeof(Slot));
    Slot* old = m_slots;
    const size_t oldCapacity = old ? m_mask + 1 : 0;
    m_slots = block;
    m_mask = capacity - 1;
    // The shift leaves as many top bits of the hash as the capacity needs: 16 slots give 64 - 4 =
    // 60, so home() yields 0 to 15. It must be set before the loop below, which places entries
    // with home().
    m_shift = 64;
    for (size_t c = capacity; c > 1; c >>= 1)
        --m_shift;
    for (size_t k = 0; k < oldCapacity; ++k) {
        if (old[k].round != m_round)
            continue;
        size_t i = home(old[k].id);
        // The identities differ already, so only a free slot is sought. m_count stays as it was,
        // since the stale slots left behind were not counted.
        while (m_slots[i].round == m_round)
            i = (i + 1) & m_mask;
        m_slots[i] = old[k];
    }
    ::operator delete(old);
}

namespace {
// The storage a glyph is read into apart on this thread, or null.
thread_local const StorageInfo* t_apart = nullptr;
} // namespace

// Remembers the pointer it replaces, so that nested scopes on one thread unwind in reverse order.
StorageInfo::ReadingApart::ReadingApart(const StorageInfo* storage) : m_previous(t_apart) { t_apart = storage; }

StorageInfo::ReadingApart::~ReadingApart() { t_apart = m_previous; }

bool StorageInfo::readingApart() { return t_apart != nullptr; }

// Needs a block with at least one empty slot, or the search for an absent name would not end. The
// caller tells a hit from a free slot by the position. The product wraps at 32 bits and its top
// bits pick the slot, 4 of them when m_shift is 28.
size_t NameIndex::probe(const QString& name, uint hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t((hash * 0x9E3779B9u) >> m_shift);; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.position < 0 || (s.hash == hash && s.name == name))
            return i;
    }
}

int NameIndex::find(const QString& name) const
{
    if (m_slots.empty())
        return -1;
    // A miss lands on an empty slot, whose position is -1, so the answer needs no test of its own.
    return m_slots[probe(name, qHash(name))].position;
}

bool NameIndex::tryInsert(const QString& name, int position)
{
    // Must come before the probe: growing moves the entries to another block, and the reference
    // taken below would be left dangling.
    grow();
    const uint hash = qHash(name);
    Slot& s = m_slots[probe(name, hash)];
    if (s.position >= 0)
        return false;
    s.name = name;
    s.hash = hash;
    // The sign of the position is the mark of a taken slot, so the position passed in must be 0 or
    // more.
    s.position = position;
    ++m_count;
    return true;
}

void NameIndex::insert(const QString& name, int position)
{
    if (!tryInsert(name, position))
        m_slots[probe(name, qHash(name))].position = position;
}

void NameIndex::clear()
{
    m_slots.clear();
    m_count = 0;
}

void NameIndex::reserve(int count)
{
    const size_t wanted = slotsFor(size_t(std::max(count, m_count)));
    if (wanted > m_slots.size())
        rehash(wanted);
}

void NameIndex::grow()
{
    if (m_slots.empty() || size_t(m_count) + 1 > m_slots.size() - m_slots.size() / 4)
        rehash(m_slots.empty() ? kMinSlots : m_slots.size() * 2);
}

void NameIndex::rehash(size_t capacity)
{
    std::vector<Slot> old(capacity);
    old.swap(m_slots);
    m_shift = 32;
    for (size_t c = capacity; c > 1; c >>= 1)
        --m_shift;
    const size_t mask = capacity - 1;
    for (Slot& s : old) {
        if (s.position < 0)
            continue;
        // The stored hash is used again, so no text is hashed or compared while the entries move.
        size_t i = size_t((s.hash * 0x9E3779B9u) >> m_shift);
        while (m_slots[i].position >= 0)
            i = (i + 1) & mask;
        m_slots[i] = std::move(s);
    }
}

unsigned char StorageInfo::nextSessionId()
{
    static std::atomic<unsigned int> counter{0};
    // Counter values 0, 254 and 255 give 1, 255 and 1, so 0 is not handed out. The increment is
    // atomic, so threads calling at once draw different counter values.
    return static_cast<unsigned char>(counter.fetch_add(1) % 255 + 1);
}

StorageInfo::StorageInfo(int mode) : mode(mode), sessionId(nextSessionId()) {}

StorageInfo::~StorageInfo()
{
    // The mapped objects go first, while the pools still exist, because their release may call
    // back into this storage.
    clearMap();
    delete indices;
    delete workspace;
}

StorageInfo::Indices* StorageInfo::ensureIndices()
{
    if (!indices)
        indices = new Indices;
    return indices;
}

void StorageInfo::shareForReadingApart(StorageInfo& apart) const
{
    apart.mode = mode;
    apart.formatVersion = formatVersion;
    apart.precision = precision;
    apart.readFlags = readFlags;
    apart.newerLayout = newerLayout;
    apart.contoursAtOnce = contoursAtOnce;
    apart.shapesOnDemand = shapesOnDemand;
    apart.glyphsAtOnce = glyphsAtOnce;
    apart.binaryVersion = binaryVersion;
    // Shared, never changed by the readers: the copies share the data.
    apart.fileBytes = fileBytes;
    apart.storedContext = storedContext;
    // Pools that the target had are dropped first; when this storage has none, the target ends
    // with a null pointer rather than stale pools.
    delete apart.indices;
    apart.indices = nullptr;
    if (indices) {
        // Readers look names up by their place only; the index by name is the writers' and would be
        // copied whole for every thread.
        apart.indices = new Indices;
        apart.indices->pens = indices->pens;
        apart.indices->brushes = indices->brushes;
        apart.indices->colors = indices->colors;
        apart.indices->names = indices->names;
        apart.indices->images = indices->images;
        apart.indices->keys = indices->keys;
        apart.indices->values = indices->values;
    }
}

// A negative position releases the whole list, one past the end nothing. The list keeps its
// entries, so the positions of the other objects do not move.
void StorageInfo::releaseReadFrom(int first)
{
    // A copy: releasing an object may read or drop entries of the storage.
    const QVector<ovObject> made = readObjects.mid(std::max(first, 0));
    for (const ovObject& o : made)
        o.release();
}

void StorageInfo::add2map(const ovObject& object)
{
    if (!object.isLive())
        return;
    if (!m_mapped.contains(object.identity()))
        m_mapped.insert(object.identity(), object);
}

void StorageInfo::append2map(const QSet<ovObject>& objects)
{
    for (const ovObject& o : objects)
        add2map(o);
}

void StorageInfo::clearMap()
{
    // Taken out first: an object destroyed here may reach this storage again from its hooks.
    QHash<objId, ovObject> held;
    held.swap(m_mapped);
    held.clear();
}

QString StorageInfo::storeImage(const QImage& image)
{
    if (image.isNull())
        return QString();
    QString key = QString::number(static_cast<qulonglong>(image.cacheKey()), 16);
    ensureIndices()->images.insert(key, image);
    return key;
}

QImage StorageInfo::restoreImage(const QString& key) const { return indices ? indices->images.value(key) : QImage(); }

void StorageInfo::appendName(const QString& name)
{
    Indices* ix = ensureIndices();
    // The list's size before the append is the position the new name will take, which keeps index
    // and list in step; a repeated name changes neither.
    if (ix->nameIndex.tryInsert(name, ix->names.size()))
        ix->names.append(name);
}

int StorageInfo::getNameIx(const QString& name) const { return indices ? indices->nameIndex.find(name) : -1; }

QString StorageInfo::getName(int index) const
{
    if (!indices || index < 0 || index >= indices->names.size())
        return QString();
    return indices->names.at(index);
}

QString StorageInfo::sharedText(const QString& text)
{
    // QString copies share their characters, so returning the set's own entry lets the caller drop
    // its separate copy.
    const auto it = m_sharedTexts.constFind(text);
    if (it != m_sharedTexts.constEnd())
        return *it;
    m_sharedTexts.insert(text);
    return text;
}

// The pools, the read objects and the JSON ids survive a reset.
void StorageInfo::reset()
{
    clearMap();
    historyImages.clear();
    sessionId = nextSessionId();
    nextIndex = 0;
    // References of the new session count from 0 again, so none may point into the old numbering.
    writtenObjects.clear();
}

int StorageInfo::getObjectTypeByFileExt(const QString& fileName)
{
    // Only the part after the last dot counts, in upper or lower case: "a.b.SHAPE" gives 59.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("sdata"))
        return 60;
    if (suffix == QLatin1String("guide"))
        return 51;
    if (suffix == QLatin1String("shape"))
        return 59;
    if (suffix == QLatin1String("contour"))
        return 47;
    return -1;
}

void StorageInfo::appendRead(const ovObject& object)
{
    if (readObjects.isEmpty())
        readObjects.reserve(4096);
    readObjects.append(object);
}

ovObject StorageInfo::readObject(BlockReader& reader)
{
    if (mode == 5)
        return readObject_json(reader, -1);
    return readFramedObject(reader, -1);
}

ovObject StorageInfo::readObject(BlockReader& reader, int type)
{
    if (mode == 5)
        return readObject_json(reader, type);
    return readFramedObject(reader, type);
}

// An untyped read (expected < 0) takes the stored type; a typed read creates the expected type,
// refuses an object whose data fails and turns a dangling index into a new object.
ovObject StorageInfo::readFramedObject(BlockReader& reader, int expected)
{
    const bool typed = expected >= 0;
    // Taken before any tag inside the dictionary is read: a stored type of 0 is resolved from the
    // tag that introduced this object.
    int ownTag = reader.lastTag;
    if (!reader.dictOpen())
        return ovNull();
    // An empty dictionary stands for a null object and takes no place in readObjects.
    if (reader.dictAtEnd()) {
        reader.dictClose();
        return ovNull();
    }
    int tag = 0;
    if (!reader.readTag(tag)) {
        reader.dictClose();
        throw BlockParserException{typed ? 0 : 2};
    }
    // Apart, only the glyph itself is read: anything else needs the objects around it.
    if (t_apart && (tag != -2 || t_apart != this || !readObjects.isEmpty())) {
        // An empty readObjects means that the glyph has not been created yet; once it is listed,
        // the next framed object inside it ends up here.
        reader.dictClose();
        throw ReadInPlace{};
    }
    ovObject result;
    if (tag == -2) {
        int stored = 0;
        reader.readValue(stored);
        // The expected type wins over the stored one: expected 59 with stored 60 creates a 59. The
        // stored value is still read, to move past it.
        int type = typed ? expected : (stored == 0 ? TagTypes::tagToType(ownTag) : stored);
        if (!ovObject::createObject(type, result)) {
            reader.dictClose();
            throw BlockParserException{4};
        }
        // Listed before its body is read, so nested objects take the places after it (5, then 6)
        // and can refer back to it.
        appendRead(result);
        if (!result.impl()->readDataBlock(reader)) {
            reader.dictClose();
            if (typed)
                throw BlockParserException{0};
            // Keeps its place among the read objects, so later references stay right.
            return ovNull();
        }
    } else if (tag == -1) {
        if (mode == 3) {
            unsigned long long id = 0;
            reader.readValue(id);
            result = m_mapped.value(id);
            // At its first appearance the object's type follows the identity, then its data,
            // which the object reads again: this is how a snapshot restores what it contains.
            int next = 0;
            if (result.isLive() && !reader.dictAtEnd() && reader.readTag(next) && next == -2) {
                int ignored = 0;
                reader.readValue(ignored);
                result.impl()->readDataBlock(reader);
            }
        } else {
            int index = 0;
            reader.readValue(index);
            // With steppedOverFrom at 100, index 99 resolves while 100 or 250 throws: stepped-over
            // objects are absent from the list, so later positions may designate another object.
            if (steppedOverFrom >= 0 && index >= steppedOverFrom)
                throw SteppedOverReference{};
            if (index >= 0 && index < readObjects.size()) {
                result = readObjects.at(index);
            } else if (typed) {
                // The new object reads no body and is not listed, so later positions do not shift.
                if (!ovObject::createObject(expected, result)) {
                    reader.dictClose();
                    throw BlockParserException{4};
                }
            } else {
                reader.dictClose();
                throw BlockParserException{8};
            }
        }
    } else {
        reader.dictClose();
        throw BlockParserException{2};
    }
    reader.dictClose();
    return result;
}

// Reads just enough of the frame to tell the type: no object is created and readObjects does not
// change. A reference answers with the type of the object it designates, or -1 when it designates
// none.
int StorageInfo::getObjectType(BlockReader& reader)
{
    if (t_apart)
        throw ReadInPlace{};
    int ownTag = reader.lastTag;
    if (!reader.dictOpen())
        throw BlockParserException{1};
    int tag = 0;
    if (!reader.readTag(tag) || (tag != -2 && tag != -1)) {
        reader.dictClose();
        throw BlockParserException{2};
    }
    int type = -1;
    if (tag == -2) {
        int stored = 0;
        reader.readValue(stored);
        type = stored == 0 ? TagTypes::tagToType(ownTag) : stored;
    } else if (mode == 3) {
        unsigned long long id = 0;
        reader.readValue(id);
        ovObject o = m_mapped.value(id);
        type = o.isLive() ? o.type() : -1;
    } else {
        int index = 0;
        reader.readValue(index);
        if (steppedOverFrom >= 0 && index >= steppedOverFrom)
            throw SteppedOverReference{};
        type = (index >= 0 && index < readObjects.size()) ? readObjects.at(index).type() : -1;
    }
    reader.dictClose();
    return type;
}

ovObject StorageInfo::readObject_json(BlockReader& reader, int type)
{
    if (t_apart)
        throw ReadInPlace{};
    if (auto* q = dynamic_cast<BlockReaderQJSON*>(&reader)) {
        ovObject wrapped;
        if (q->readObject_2017(type, wrapped))
            return wrapped;
    }
    if (reader.dictOpen()) {
        if (reader.dictAtEnd()) {
            reader.dictClose();
            return ovNull();
        }
        int tag = 0;
        if (!reader.readTag(tag))
            throw BlockParserException{0};
        QString idText;
        if (tag == -65) {
            reader.readValue(idText);
            if (!reader.readTag(tag))
                throw BlockParserException{0};
        }
        if (tag == -2) {
            int objType = type;
            // A caller's type of 1 or more is used, and the stored one is then read as text only
            // to pass it.
            if (type < 1) {
                reader.readValue(objType);
            } else {
                QString ignored;
                reader.readValue(ignored);
            }
            ovObject result;
            if (!ovObject::createObject(objType, result))
                throw BlockParserException{4};
            if (!idText.isEmpty()) {
                // Registered before the body is read, so objects inside it can refer to this one
                // by id. A repeated id designates the latest object.
                idMap.insert(idText, result);
                result.setProperty("id", idText);
            }
            appendRead(result);
            if (!result.impl()->readDataBlock(reader))
                throw BlockParserException{0};
            reader.dictClose();
            return result;
        }
        if (tag == -1) {
            QString ref;
            reader.readValue(ref);
            // A reference of decimal digits is a position, even when an object carries those
            // digits as its id.
            bool isIndex = false;
            // "12" asks for the thirteenth object read, "a12" for the object with that id. A
            // position out of range leaves the default ovObject instead of throwing.
            const int index = ref.toInt(&isIndex);
            ovObject result;
            if (isIndex) {
                if (index >= 0 && index < readObjects.size())
                    result = readObjects.at(index);
            } else {
                result = idMap.value(ref);
            }
            reader.dictClose();
            return result;
        }
        throw BlockParserException{2};
    }
    // A bare value instead of a dictionary is an id: digits are not taken as a position here, and
    // an unknown id throws.
    QString ref;
    reader.readValue(ref);
    auto it = idMap.constFind(ref);
    if (it == idMap.constEnd())
        throw BlockParserException{8};
    return it.value();
}

ovObject StorageInfo::readObject(BlockReader_BinaryFormatVersion_2015& reader)
{
    if (t_apart)
        throw ReadInPlace{};
    ovObject object;
    int tag = 0;
    // No dictionary is opened around the object in this layout, so the loop runs until no tag is
    // left or the reader fails, and returns what it has by then.
    while (reader.readTag(tag, nullptr)) {
        if (reader.failed())
            break;
        if (tag == -1) {
            unsigned int id = 0;
            reader.readValue(id);
        } else if (tag == -2) {
            // The type is read each time to move on, but once a live object exists, later type
            // entries keep it.
            int type = reader.takeInt();
            if (object.isNull() || !object.isLive()) {
                if (!ovObject::createObject(type, object))
                    return ovNull();
                // Listed like the newer layouts' objects, so that a failed read can let them go.
                appendRead(object);
            }
        } else if (tag == -3) {
            if (object.isLive())
                object.impl()->readDataBlock_BinaryFormatVersion_2015(reader);
        }
    }
    return object;
}
