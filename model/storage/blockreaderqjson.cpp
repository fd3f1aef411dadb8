/*
 * Serves a JSON document, parsed whole up front, as a run of tagged values. The shared state is
 * one stack: opening a dictionary or array replaces its value with an end marker and puts its
 * entries above that, the next one to read on top. readTag and readToken look at the top entry
 * without removing it, a value read or a nested open consumes it, and dictClose drops what is left
 * down to the marker. lastTag, set while peeking, lets dictOpen fill in an object type when the
 * dictionary names none.
 */
#include "model/storage/blockreaderqjson.h"

#include "model/storage/tagtypes.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>

namespace {

// Arrays under these tags hold objects, so arrayOpen adds an objectType entry to elements that
// lack one.
const int kObjectListTags[] = {57, 1201, 1202, 1204, 1206, 1213, 1214, 1217, 1234, 1235, 1236, 1237, 1240, 1243, 1406};

// Marks on the stack where an open container began. Its tag and key are never served, because the
// readers test topIsEnd first.
BlockReaderQJSON::StackElm endMarker() { return BlockReaderQJSON::StackElm{0, QJsonValue(), QString(), true}; }

} // namespace

bool BlockReaderQJSON::isObjectListTag(int tag)
{
    return std::find(std::begin(kObjectListTags), std::end(kObjectListTags), tag) != std::end(kObjectListTags);
}

// Gives the reading rank of a tag, where a lower rank is read earlier. Tags that share a rank,
// such as 1201 and -76 at 10, are ordered by key in _sort_stack_by_tags.
int BlockReaderQJSON::_tag_to_ix(int tag)
{
    switch (tag) {
    case -65: case -1: return 0;
    case -2: return 1;
    case -7: return 6;
    case -999: case -201: case 1011: return 7;
    case -250: case -177: case 10: return 8;
    case -257: case -22: case 519: return 9;
    case -318: case -76: case 14: case 21: case 22: case 1201: case 1217: case 1234: case 1235: case 1236: return 10;
    case -264: case -19: case 56: case 214: case 1218: case 1237: return 11;
    case -301: case -20: case 27: case 76: case 95: case 1213: case 1243: return 12;
    case -68: case -17: case -16: case 118: case 1026: case 1214: return 13;
    case -18: case 15: case 25: case 28: case 510: return 14;
    case -80: case -69: case -12: case 100: case 122: case 1202: return 15;
    case -304: case -81: case -4: case 23: case 123: case 202: return 16;
    case -82: case -5: case 13: case 145: case 201: return 17;
    case -302: case -70: case 19: case 1012: case 1020: return 18;
    case -305: case -38: return 19;
    case 146: return 20;
    case -41: return 21;
    case 40: return 22;
    case -25: return 23;
    case 39: return 24;
    case -99: return 25;
    case 73: return 26;
    case 74: return 27;
    // Tags without a rank come after the ranked ones, in key order among themselves.
    default: return 99999;
    }
}

// Sorts backwards on purpose, since the last element becomes the top of the stack. Ranks 0, 1 and
// 99999 end up as 99999, 1, 0, so rank 0 is read first.
bool BlockReaderQJSON::_sort_stack_by_tags(const StackElm& a, const StackElm& b)
{
    int ra = _tag_to_ix(a.tag), rb = _tag_to_ix(b.tag);
    if (ra != rb)
        return rb < ra;
    return b.key < a.key;
}

BlockReaderQJSON::BlockReaderQJSON(QDataStream* stream, StorageInfo* storage) : BlockReader(storage)
{
    // A null stream or device leaves the bytes empty; parse then fails and reports an error
    // message.
    QByteArray bytes;
    if (stream && stream->device())
        bytes = stream->device()->readAll();
    parse(bytes);
}

BlockReaderQJSON::BlockReaderQJSON(const QByteArray& text, StorageInfo* storage) : BlockReader(storage) { parse(text); }

BlockReaderQJSON::~BlockReaderQJSON() = default;

void BlockReaderQJSON::parse(const QByteArray& bytes)
{
    QJsonParseError error;
    m_document = QJsonDocument::fromJson(bytes, &error);
    // After a parse error the stack stays empty, which topIsEnd treats as an end, so later reads
    // give defaults and opens fail.
    if (m_document.isNull()) {
        errorMsg(error.errorString());
        return;
    }
    // The root waits on the stack as an unopened value, so the caller starts with dictOpen. A
    // document whose root is an array is served as an empty dictionary.
    m_stack.append(StackElm{0, m_document.isObject() ? QJsonValue(m_document.object()) : QJsonValue(QJsonObject()),
                            QString(), false});
}

// The null value given at an end marker becomes the default of the calling readValue, such as 0,
// false or an empty text. The marker itself must stay, because dictClose searches for it.
QJsonValue BlockReaderQJSON::pop()
{
    // A matched sequence never pops an end marker; a hostile one gets nothing.
    if (topIsEnd())
        return QJsonValue();
    return m_stack.takeLast().value;
}

const QJsonValue* BlockReaderQJSON::currentValue() const { return m_stack.isEmpty() ? nullptr : &m_stack.last().value; }

bool BlockReaderQJSON::readTag(int& tag)
{
    if (topIsEnd())
        return false;
    // The entry stays on the stack: the caller must read, open or close something next, or the
    // same tag comes back forever.
    tag = m_stack.last().tag;
    lastTag = tag;
    return tag != -999999;
}

bool BlockReaderQJSON::readToken(QString& token)
{
    token.clear();
    if (topIsEnd())
        return false;
    lastTag = m_stack.last().tag;
    token = m_stack.last().key;
    // An empty key stops a token loop just as the end of the dictionary does, which is why empty
    // map keys need a marker text.
    return !token.isEmpty();
}

void BlockReaderQJSON::readValue(double& v) { v = pop().toDouble(0); }
// QJsonValue::toInt falls back to 0 for anything but a whole number within int range, so 1.5 or a
// text reads as 0.
void BlockReaderQJSON::readValue(int& v) { v = pop().toInt(0); }
void BlockReaderQJSON::readValue(short& v) { v = static_cast<short>(pop().toInt(0)); }
int BlockReaderQJSON::takeInt() { return pop().toInt(0); }
// Goes through QVariant because toInt would turn a number above the int range, such as 3000000000,
// into 0. This way a number held as text is converted as well.
void BlockReaderQJSON::readValue(unsigned int& v) { v = pop().toVariant().toUInt(); }
void BlockReaderQJSON::readValue(unsigned short& v) { v = static_cast<unsigned short>(pop().toVariant().toUInt()); }
void BlockReaderQJSON::readValue(unsigned long long& v) { v = pop().toVariant().toULongLong(); }
void BlockReaderQJSON::readValue(bool& v) { v = pop().toBool(false); }

void BlockReaderQJSON::readValue(char& v)
{
    // A character is stored as a text of which the first UTF-8 byte counts; an empty or non-text
    // value gives 0.
    QByteArray u = pop().toString().toUtf8();
    v = u.isEmpty() ? 0 : u.at(0);
}

void BlockReaderQJSON::readValue(unsigned char& v)
{
    QByteArray u = pop().toString().toUtf8();
    v = u.isEmpty() ? 0 : static_cast<unsigned char>(u.at(0));
}

void BlockReaderQJSON::readValue(QString& v)
{
    // Writers put numbers and truth values bare where a text is read back (the master's other
    // values, libs): they read as the text the token reader sees, not as nothing.
    const QJsonValue value = pop();
    switch (value.type()) {
    // The shortest form that reads back as the same double, so 0.1 becomes "0.1" rather than a
    // long tail of digits.
    case QJsonValue::Double: v = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest); break;
    case QJsonValue::Bool: v = value.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
    default: v = value.toString(); break;
    }
}
void BlockReaderQJSON::readValueUTF8(QString& v) { v = pop().toString(); }

void BlockReaderQJSON::readValue(QByteArray& v) { v = QByteArray::fromHex(pop().toString().toLatin1()); }

// Raw data is plain hex text here, so there is no length that could fail and the result is true
// even for an empty value.
bool BlockReaderQJSON::readRawData(QByteArray& v)
{
    readValue(v);
    return true;
}

void BlockReaderQJSON::readImage(QImage& image)
{
    if (!dictOpen())
        return;
    int tag = 0;
    if (readTag(tag) && tag == -78) {
        QString hex;
        readValue(hex);
        QImage read;
        // The caller's image is replaced once the PNG data has decoded; otherwise it keeps what it
        // held.
        if (read.loadFromData(QByteArray::fromHex(hex.toLocal8Bit()), "PNG"))
            image = read;
    }
    dictClose();
}

namespace {
QStringList splitNumbers(const QString& s) { return s.split(QLatin1Char(' ')); }
} // namespace

// Expects four numbers split by single spaces, so "0 0 100 50" gives a 100 by 50 rectangle at the
// origin. With another count v keeps its old value, though the entry is consumed.
void BlockReaderQJSON::readValue(QRectF& v)
{
    QStringList p = splitNumbers(pop().toString());
    if (p.size() == 4)
        v = QRectF(p[0].toDouble(), p[1].toDouble(), p[2].toDouble(), p[3].toDouble());
}

void BlockReaderQJSON::readValue(QPointF& v)
{
    QStringList p = splitNumbers(pop().toString());
    if (p.size() == 2)
        v = QPointF(p[0].toDouble(), p[1].toDouble());
}

void BlockReaderQJSON::readValue(QColor& v) { v.setNamedColor(pop().toString()); }

bool BlockReaderQJSON::canOpenDict() { return !topIsEnd() && m_stack.last().value.isObject(); }

bool BlockReaderQJSON::dictOpen()
{
    if (!canOpenDict())
        return false;
    // m_depth counts open dictionaries and arrays together. Being refused leaves the value on the
    // stack and sets an error message, which the reading loops test.
    if (m_depth >= kMaxDepth) {
        errorMsg(QStringLiteral("JSON dictionaries nested too deep"));
        return false;
    }
    ++m_depth;
    QJsonObject obj = m_stack.takeLast().value.toObject();
    QList<StackElm> made;
    QJsonValue identity;
    bool hasIdentity = false, hasType = false, hasHref = false;
    for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
        int tag = TagTypes::tokenToTag(it.key());
        // Both identity tags are folded into one -65 entry, added after the loop, so callers have
        // a single tag to handle.
        if (tag == -65 || tag == -465) {
            identity = it.value();
            hasIdentity = true;
            continue;
        }
        if (tag == -2)
            hasType = true;
        if (tag == -1)
            hasHref = true;
        made.append(StackElm{tag, it.value(), it.key(), false});
    }
    // With neither a type nor a reference given, the type follows from the tag the dictionary was
    // found under. Anything that wants plain data must set lastTag to 0 before opening, as
    // readVariant does.
    if (!hasType && !hasHref && lastTag > 0) {
        int type = TagTypes::tagToType(lastTag);
        if (type > 0)
            made.append(StackElm{-2, QJsonValue(type), QStringLiteral("objectType"), false});
    }
    // Cleared so that a dictionary nested in this one cannot inherit the type of the outer tag.
    lastTag = 0;
    if (hasIdentity && !identity.isNull())
        made.append(StackElm{-65, identity, QStringLiteral("id"), false});
    std::sort(made.begin(), made.end(), _sort_stack_by_tags);
    // The marker must go below the entries; dictClose and topIsEnd find the end of this dictionary
    // by it.
    m_stack.append(endMarker());
    m_stack.append(made);
    return true;
}

// Removes entries down to and including the nearest end marker, so unread entries are skipped. It
// needs a successful open before it, or it would close the container around the current one.
void BlockReaderQJSON::dictClose()
{
    while (!m_stack.isEmpty()) {
        bool end = m_stack.takeLast().end;
        if (end) {
            if (m_depth > 0)
                --m_depth;
            break;
        }
    }
}

bool BlockReaderQJSON::dictAtEnd() { return topIsEnd(); }

bool BlockReaderQJSON::arrayOpen()
{
    if (topIsEnd() || !m_stack.last().value.isArray())
        return false;
    if (m_depth >= kMaxDepth) {
        errorMsg(QStringLiteral("JSON arrays nested too deep"));
        return false;
    }
    ++m_depth;
    StackElm top = m_stack.takeLast();
    QJsonArray array = top.value.toArray();
    // The decision needs the tag of the array's own entry, since the elements pushed below carry
    // tag 0 and no key.
    bool objectList = !m_plainArrays && isObjectListTag(top.tag);
    m_stack.append(endMarker());
    // Pushed from last to first so that element 0 lands on top: [a, b, c] goes on as c, b, a.
    for (int i = array.size() - 1; i >= 0; --i) {
        QJsonValue e = array.at(i);
        // Without this entry dictOpen could take a type from lastTag, which may still hold the
        // array's own tag when the first element is opened.
        if (objectList && e.isObject() && !e.toObject().contains(QStringLiteral("objectType"))) {
            QJsonObject o = e.toObject();
            o.insert(QStringLiteral("objectType"), 0);
            e = o;
        }
        m_stack.append(StackElm{0, e, QString(), false});
    }
    return true;
}

void BlockReaderQJSON::arrayClose() { dictClose(); }

bool BlockReaderQJSON::readVariant(QVariant& v)
{
    if (topIsEnd())
        return false;
    // A variant map is free-form data: no object type is added to it.
    lastTag = 0;
    if (dictOpen()) {
        QVariantMap map;
        QString key;
        // readToken leaves the entry in place and the nested readVariant consumes its value, so
        // each round takes one entry off.
        while (readToken(key)) {
            QVariant value;
            if (!readVariant(value)) {
                dictClose();
                return false;
            }
            map.insert(key == QLatin1String("_._empty-key_._") ? QString() : key, value);
        }
        dictClose();
        v = map;
        return true;
    }
    // Set for this one call, so that arrays read later by object readers get their object types
    // again.
    m_plainArrays = true;
    bool isArray = arrayOpen();
    m_plainArrays = false;
    if (isArray) {
        QVariantList list;
        while (!hasErrorMsg() && !dictAtEnd()) {
            QVariant e;
            if (!readVariant(e)) {
                arrayClose();
                return false;
            }
            list.append(e);
        }
        arrayClose();
        v = list;
        return true;
    }
    if (hasErrorMsg())
        return false;
    // This refers into the stack. The readValue in the chosen branch pops the entry, so top must
    // not be used after that call.
    const QJsonValue& top = m_stack.last().value;
    if (top.isBool()) {
        bool b = false;
        readValue(b);
        v = b;
    } else if (top.isDouble()) {
        double d = 0;
        readValue(d);
        v = d;
    } else if (top.isString()) {
        QString s;
        readValue(s);
        v = s;
    } else {
        return false;
    }
    return true;
}

// Reads an object wrapped in a dictionary of exactly two entries, one of them keyed by the token
// of the type. The checks before dictOpen only look at the top value, so a refusal there leaves it
// for another way of reading.
bool BlockReaderQJSON::readObject_2017(int type, ovObject& object)
{
    if (topIsEnd() || !m_stack.last().value.isObject())
        return false;
    QJsonObject obj = m_stack.last().value.toObject();
    if (obj.size() != 2)
        return false;
    int typeTag = TagTypes::typeToTag(type);
    QString token = TagTypes::tagToToken(typeTag);
    if (!obj.contains(token))
        return false;
    if (!dictOpen())
        return false;
    int t = 0;
    while (true) {
        if (!readTag(t)) {
            dictClose();
            return true;
        }
        if (t == typeTag) {
            object = BlockReader::readObject(type);
        } else if (t == -2) {
            int ignored = 0;
            readValue(ignored);
        } else {
            return false;
        }
    }
}
