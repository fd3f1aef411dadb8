/*
 * Reads objects back from framed dictionaries, snapshots, JSON and the 2015 layout, and keeps the
 * tables that tie one transfer together. A new object is created from its type, listed in
 * readObjects and only then reads its data, so its contents can refer back to it. Later references
 * are resolved by position in readObjects, by identity in m_mapped (mode 3) or by text id in idMap
 * (JSON). The position of an object in readObjects is therefore part of the format, and the
 * readers must list objects in the order they meet them.
 */
#include "model/storageinfo.h"

#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/datablock.h"
#include "model/storage/tagtypes.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>

unsigned char StorageInfo::nextSessionId()
{
    static std::atomic<unsigned int> counter{0};
    // Counter values 0, 254 and 255 give 1, 255 and 1, so 0 is never handed out. The atomic add
    // gives concurrent callers different counter values.
    return static_cast<unsigned char>(counter.fetch_add(1) % 255 + 1);
}

StorageInfo::StorageInfo(int mode) : mode(mode), sessionId(nextSessionId()) {}

StorageInfo::~StorageInfo()
{
    // The map goes first, while indices and workspace still exist, because objects destroyed with
    // it may reach this storage.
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

// Releases what was read from position first on: with five objects listed, 3 releases the last
// two. A negative value releases them all and one past the end releases none. Nothing is removed
// from readObjects here.
void StorageInfo::releaseReadFrom(int first)
{
    // A copy: releasing an object may read or drop entries of the storage.
    const QVector<ovObject> made = readObjects.mid(std::max(first, 0));
    for (const ovObject& o : made)
        o.release();
}

// Fills the map against which a mode 3 read resolves identities. Objects that are not live are
// left out, and the first handle stored for an identity stays.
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
    // The key is QImage's cache key in hex. Copies that still share their pixels have the same
    // key, so storing one image twice keeps a single entry; a modified copy gets its own.
    QString key = QString::number(static_cast<qulonglong>(image.cacheKey()), 16);
    ensureIndices()->images.insert(key, image);
    return key;
}

QImage StorageInfo::restoreImage(const QString& key) const { return indices ? indices->images.value(key) : QImage(); }

void StorageInfo::appendName(const QString& name)
{
    Indices* ix = ensureIndices();
    if (ix->nameIndex.contains(name))
        return;
    // The size before the append is the position the name is about to take, which keeps nameIndex
    // and names in step. A repeated name keeps its first index.
    ix->nameIndex.insert(name, ix->names.size());
    ix->names.append(name);
}

int StorageInfo::getNameIx(const QString& name) const { return indices ? indices->nameIndex.value(name, -1) : -1; }

QString StorageInfo::getName(int index) const
{
    if (!indices || index < 0 || index >= indices->names.size())
        return QString();
    return indices->names.at(index);
}

// Returns the copy already held when an equal text was seen before, so equal strings from
// different places share one buffer.
QString StorageInfo::sharedText(const QString& text)
{
    const auto it = m_sharedTexts.constFind(text);
    if (it != m_sharedTexts.constEnd())
        return *it;
    m_sharedTexts.insert(text);
    return text;
}

// Starts a new session on the same storage. readObjects, idMap and indices are not touched here.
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
    // Only the text after the last dot counts, in any case: "a.b.SHAPE" gives 59. Any other suffix
    // gives -1.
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
    // Reserving once avoids repeated regrowth while a large file is read.
    if (readObjects.isEmpty())
        readObjects.reserve(4096);
    readObjects.append(object);
}

ovObject StorageInfo::readObject(BlockReader& reader)
{
    // Mode 5 is JSON, which has its own rules for ids and references; -1 asks for the type stored
    // in the data.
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
    // Taken before the next tag is read: it is the tag of the entry that holds the object, and a
    // stored type of 0 is looked up from it.
    int ownTag = reader.lastTag;
    if (!reader.dictOpen())
        return ovNull();
    // An empty dictionary is how a null object is stored, not an error.
    if (reader.dictAtEnd()) {
        reader.dictClose();
        return ovNull();
    }
    int tag = 0;
    if (!reader.readTag(tag)) {
        reader.dictClose();
        throw BlockParserException{typed ? 0 : 2};
    }
    ovObject result;
    if (tag == -2) {
        int stored = 0;
        // Read in a typed call too, though its value is then ignored, because the object's data
        // starts after it.
        reader.readValue(stored);
        int type = typed ? expected : (stored == 0 ? TagTypes::tagToType(ownTag) : stored);
        if (!ovObject::createObject(type, result)) {
            reader.dictClose();
            throw BlockParserException{4};
        }
        // Listed before its data is read, so an object at position 0 has its first child at 1.
        // Listing it afterwards would shift every reference in the file.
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
            // Objects in the stepped-over parts were not created, so from this position on
            // readObjects need not match the file's numbering. With steppedOverFrom at 40,
            // reference 39 is resolved and 40 throws instead of giving a wrong object.
            if (steppedOverFrom >= 0 && index >= steppedOverFrom)
                throw SteppedOverReference{};
            if (index >= 0 && index < readObjects.size()) {
                result = readObjects.at(index);
            } else if (typed) {
                // The substitute is not added to readObjects, so the positions of later objects do
                // not move.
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

// Finds the type of the object in the next entry without creating or listing anything. The entry
// is consumed, so a caller that also wants the object must put the reader back. A reference that
// cannot be resolved gives -1, while a dictionary that does not open or starts with another tag
// throws.
int StorageInfo::getObjectType(BlockReader& reader)
{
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
    // A QJSON reader gets the first try with its own 2017 form; when it declines, the general form
    // below is read.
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
        // An optional id comes before the type or reference tag, so one more tag has to be read
        // after it.
        if (tag == -65) {
            reader.readValue(idText);
            if (!reader.readTag(tag))
                throw BlockParserException{0};
        }
        if (tag == -2) {
            int objType = type;
            // Any type below 1 counts as not given. Otherwise the stored type is read as text and
            // dropped, only to move on to the data.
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
                // Registered before the data is read, so that the object's own contents can refer
                // to it by id.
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
            const int index = ref.toInt(&isIndex);
            ovObject result;
            if (isIndex) {
                // "12" means position 12 and "a12" an id. Neither throws when nothing is found:
                // the result is then an empty handle.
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
    // A bare value outside a dictionary is looked up as an id only, even when it is all digits,
    // and an unknown one throws.
    QString ref;
    reader.readValue(ref);
    auto it = idMap.constFind(ref);
    if (it == idMap.constEnd())
        throw BlockParserException{8};
    return it.value();
}

ovObject StorageInfo::readObject(BlockReader_BinaryFormatVersion_2015& reader)
{
    ovObject object;
    int tag = 0;
    // This layout has no dictionary around the object: the tags follow one another until readTag
    // finds no more or the reader fails. What was built by then is returned.
    while (reader.readTag(tag, nullptr)) {
        if (reader.failed())
            break;
        if (tag == -1) {
            // The id is read only to move past it; nothing here refers to it.
            unsigned int id = 0;
            reader.readValue(id);
        } else if (tag == -2) {
            // Taken before the check, so that a repeated type entry is still stepped past. Only
            // the first one creates the object.
            int type = reader.takeInt();
            if (object.isNull() || !object.isLive()) {
                if (!ovObject::createObject(type, object))
                    return ovNull();
                // Listed like the newer layouts' objects, so that a failed read can let them go.
                appendRead(object);
            }
        } else if (tag == -3) {
            // Data can be read only once a type entry has created the object, so -2 has to come
            // before -3.
            if (object.isLive())
                object.impl()->readDataBlock_BinaryFormatVersion_2015(reader);
        }
    }
    return object;
}
