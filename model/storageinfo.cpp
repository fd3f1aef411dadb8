#include "model/storageinfo.h"

#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/datablock.h"
#include "model/storage/tagtypes.h"

#include <atomic>

unsigned char StorageInfo::nextSessionId()
{
    static std::atomic<unsigned int> counter{0};
    return static_cast<unsigned char>(counter.fetch_add(1) % 255 + 1);
}

StorageInfo::StorageInfo(int mode) : mode(mode), sessionId(nextSessionId()) {}

StorageInfo::~StorageInfo()
{
    delete indices;
    delete workspace;
}

StorageInfo::Indices* StorageInfo::ensureIndices()
{
    if (!indices)
        indices = new Indices;
    return indices;
}

void StorageInfo::add2map(const ovObject& object)
{
    if (!object.isLive())
        return;
    if (!storedObjects.contains(object.identity()))
        storedObjects.insert(object.identity(), object);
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

ovObject StorageInfo::readFramedObject(BlockReader& reader, int forcedType)
{
    int ownTag = reader.lastTag;
    if (!reader.dictOpen())
        return ovNull();
    if (reader.dictAtEnd()) {
        reader.dictClose();
        return ovNull();
    }
    int tag = 0;
    if (!reader.readTag(tag)) {
        reader.dictClose();
        if (reader.hasErrorMsg())
            return ovNull();
        throw BlockParserException{0};
    }
    ovObject result;
    if (tag == -2) {
        int stored = 0;
        reader.readValue(stored);
        int type = forcedType >= 0 ? forcedType : (stored == 0 ? TagTypes::tagToType(ownTag) : stored);
        if (!ovObject::createObject(type, result)) {
            reader.dictClose();
            throw BlockParserException{4};
        }
        appendRead(result);
        if (!result.impl()->readDataBlock(reader))
            result = ovNull();
    } else if (tag == -1) {
        if (mode == 3) {
            unsigned long long id = 0;
            reader.readValue(id);
            result = storedObjects.value(id);
            if (result.isLive() && !reader.dictAtEnd())
                result.impl()->readDataBlock(reader);
        } else {
            int index = 0;
            reader.readValue(index);
            if (index < 0 || index >= readObjects.size()) {
                reader.dictClose();
                throw BlockParserException{8};
            }
            result = readObjects.at(index);
        }
    } else {
        reader.dictClose();
        throw BlockParserException{2};
    }
    reader.dictClose();
    return result;
}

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
        ovObject o = storedObjects.value(id);
        type = o.isLive() ? o.type() : -1;
    } else {
        int index = 0;
        reader.readValue(index);
        type = (index >= 0 && index < readObjects.size()) ? readObjects.at(index).type() : -1;
    }
    reader.dictClose();
    return type;
}

ovObject StorageInfo::readObject_json(BlockReader& reader, int type)
{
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
            ovObject result = idMap.value(ref);
            if (result.isNull()) {
                bool ok = false;
                int index = ref.toInt(&ok);
                if (ok && index >= 0 && index < readObjects.size())
                    result = readObjects.at(index);
            }
            reader.dictClose();
            return result;
        }
        throw BlockParserException{2};
    }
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
    while (reader.readTag(tag, nullptr)) {
        if (reader.failed())
            break;
        if (tag == -1) {
            unsigned int id = 0;
            reader.readValue(id);
        } else if (tag == -2) {
            int type = reader.takeInt();
            if (object.isNull() || !object.isLive()) {
                if (!ovObject::createObject(type, object))
                    return ovNull();
            }
        } else if (tag == -3) {
            if (object.isLive())
                object.impl()->readDataBlock_BinaryFormatVersion_2015(reader);
        }
    }
    return object;
}
