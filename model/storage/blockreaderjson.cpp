/*
 * Answers typed reads from a queue of tokens cut out of a JSON stream. _read_tokens() fills the
 * queue, front() looks at its head, and take() removes the head while keeping m_stack in step with
 * the brackets. take() and dictOpen() also put made-up pairs back into the queue, so callers see
 * "objectType" and "href" entries in a uniform shape. readTag() turns keys into tags and records
 * the latest in lastTag, which decides the type of the dictionary opened next. A successful open
 * must be matched by its close, or depth and stack drift apart.
 */
#include "model/storage/blockreaderjson.h"

#include "model/storage/storageinfo.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/tagtypes.h"

#include <QIODevice>
#include <QVariantList>
#include <QVariantMap>

BlockReaderJSON::BlockReaderJSON(QDataStream* stream, StorageInfo* storage) : BlockReader(storage), m_stream(stream) {}
BlockReaderJSON::~BlockReaderJSON() = default;

// Called after the opening quote was consumed; reads up to the closing one. Escapes stay in the
// text undecoded, so whoever uses the token must pass it through unescape().
QString BlockReaderJSON::_read_string_token()
{
    QByteArray buf;
    buf.reserve(512);
    bool escaped = false;
    char c;
    while (m_stream->readRawData(&c, 1) == 1) {
        if (c == '"' && !escaped)
            break;
        // A backslash that is itself escaped does not escape what follows: in \\" the second
        // backslash resets the flag, and the quote ends the string.
        escaped = (c == '\\' && !escaped);
        buf.append(c);
    }
    int zero = buf.indexOf('\0');
    return QString::fromUtf8(buf.constData(), zero >= 0 ? zero : buf.size());
}

// Queues tokens until count is reached or the input ends; a closing bracket after a bare word adds
// two at once, so the queue may end one above count. Brackets get an underscore prefix and quoted
// = false, which is how isStructural() knows them from strings.
bool BlockReaderJSON::_read_tokens(int count)
{
    if (!m_stream)
        return false;
    auto flushWord = [&] {
        if (!m_word.isEmpty()) {
            m_queue.append(Token{QString::fromUtf8(m_word), false});
            m_word.clear();
        }
    };
    char c;
    while (m_stream->status() == QDataStream::Ok && !m_stream->atEnd() && m_queue.size() < count) {
        if (m_stream->readRawData(&c, 1) != 1)
            break;
        switch (c) {
        // White space and colons are passed over without ending a bare word; a comma, a brace or a
        // closing bracket ends it.
        case '\t': case '\n': case '\r': case ' ': case ':': break;
        case '"': m_queue.append(Token{_read_string_token(), true}); break;
        case ',': flushWord(); break;
        case '[': m_queue.append(Token{QStringLiteral("_["), false}); break;
        case ']': flushWord(); m_queue.append(Token{QStringLiteral("_]"), false}); break;
        case '{': flushWord(); m_queue.append(Token{QStringLiteral("_{"), false}); break;
        case '}': flushWord(); m_queue.append(Token{QStringLiteral("_}"), false}); break;
        default: m_word.append(c); break;
        }
    }
    // A bare word still open at the end of the input is dropped, since no delimiter completed it.
    if (m_stream->atEnd())
        m_word.clear();
    return !m_queue.isEmpty();
}

// Copies the head token without consuming it. A refill happens just when the queue is empty, so
// tokens put back at the front are served before new input.
bool BlockReaderJSON::front(Token& t)
{
    if (m_queue.isEmpty())
        _read_tokens(1000);
    if (m_queue.isEmpty())
        return false;
    t = m_queue.first();
    return true;
}

// ok tells merely whether there was a token. A bracket that does not match the stack still gives
// ok = true, with an empty text and an error message, so callers that care must test hasErrorMsg()
// too.
BlockReaderJSON::Token BlockReaderJSON::take(bool& ok)
{
    Token t;
    if (!front(t)) {
        ok = false;
        return Token{QString(), false};
    }
    ok = true;
    // Removed before the look ahead below, because front() refills an empty queue only; with the
    // bracket still there, next would be the bracket itself.
    m_queue.removeFirst();
    if (!t.quoted) {
        if (t.text == QLatin1String("_[")) {
            m_stack.append(qMakePair(int(blockArray), lastTag));
        } else if (t.text == QLatin1String("_{")) {
            Token next;
            bool hasNext = front(next);
            if (!m_stack.isEmpty() && m_stack.last().first == blockArray) {
                bool href = hasNext && next.quoted && next.text == QLatin1String("href");
                // An element of an object list that names neither a reference nor its type gets
                // the pair "objectType", 0 in front. The value is prepended first, so the key ends
                // up ahead of it.
                if (!href && BlockReaderQJSON::isObjectListTag(m_stack.last().second) &&
                    !(hasNext && next.quoted && next.text == QLatin1String("objectType"))) {
                    m_stack.append(qMakePair(int(blockObject), lastTag));
                    m_queue.prepend(Token{QStringLiteral("0"), false});
                    m_queue.prepend(Token{QStringLiteral("objectType"), true});
                } else {
                    m_stack.append(qMakePair(int(href ? blockObject : blockDict), lastTag));
                }
            } else {
                m_stack.append(qMakePair(int(blockDict), lastTag));
            }
        } else if (t.text == QLatin1String("_]")) {
            if (m_stack.isEmpty()) {
                errorMsg(QStringLiteral("Empty stack"));
                return Token{QString(), false};
            }
            if (m_stack.takeLast().first != blockArray) {
                errorMsg(QStringLiteral("Error stack tag, expected blockArray"));
                return Token{QString(), false};
            }
        } else if (t.text == QLatin1String("_}")) {
            if (m_stack.isEmpty()) {
                errorMsg(QStringLiteral("Empty stack"));
                return Token{QString(), false};
            }
            if (m_stack.takeLast().first == blockArray) {
                errorMsg(QStringLiteral("Error stack tag, expected blockDict"));
                return Token{QString(), false};
            }
        }
    } else if (t.text == QLatin1String("id") && m_storage) {
        // The id names the object created last; the pair is consumed here and entered both in
        // this reader's map (for "href" dictionaries) and in the storage's (for bare references).
        bool ok2 = false;
        Token idText = take(ok2);
        QString id = unescape(idText.text);
        int index = m_storage->readObjects.size() - 1;
        m_ids.insert(id, index);
        if (index >= 0) {
            m_storage->idMap.insert(id, m_storage->readObjects.at(index));
            m_storage->readObjects.at(index).setProperty("id", id);
        }
        // Taking again gives the caller the token after the pair, with its stack handling, be it
        // the next key or the closing brace.
        return take(ok);
    }
    return t;
}

QString BlockReaderJSON::takeToken()
{
    bool ok = false;
    return take(ok).text;
}

QString BlockReaderJSON::currToken()
{
    Token t;
    return front(t) ? t.text : QString();
}

bool BlockReaderJSON::readToken(QString& key)
{
    key.clear();
    Token t;
    if (!front(t))
        return false;
    // The closing bracket stays in the queue, because dictClose() or arrayClose() has to take it.
    if (isStructural(t, "_}") || isStructural(t, "_]"))
        return false;
    bool ok = false;
    key = take(ok).text;
    return ok && !key.isEmpty();
}

bool BlockReaderJSON::readTag(int& tag)
{
    // A key this version has no tag for (a newer writer's entry, a damaged file) passes over its
    // value, so that the entries after it are still read rather than the dictionary ending there.
    for (;;) {
        QString key;
        if (!readToken(key))
            return false;
        const int found = TagTypes::tokenToTag(unescape(key));
        // Results of tokenToTag() below -999998 count as no tag.
        if (found >= -999998) {
            tag = found;
            lastTag = found;
            return true;
        }
        // Set before the value is skipped, because take() enters lastTag on the stack with each
        // bracket it opens and would otherwise file the value under the previous key.
        lastTag = found;
        m_skippedKeys.append(unescape(key));
        if (!skipValue()) {
            errorMsg(QStringLiteral("Unexpected end after the key '%1'").arg(unescape(key)));
            return false;
        }
    }
}

// Counts brackets until they balance. For {"a":[1]} the depth goes 1, 2, 1, 0 and the loop ends; a
// plain value leaves it at 0 and ends after one pass.
bool BlockReaderJSON::skipValue()
{
    int depth = 0;
    do {
        bool ok = false;
        const Token t = take(ok);
        if (!ok || hasErrorMsg())
            return false;
        if (isStructural(t, "_{") || isStructural(t, "_["))
            ++depth;
        else if (isStructural(t, "_}") || isStructural(t, "_]"))
            --depth;
    } while (depth > 0);
    // The depth is -1 when a closing bracket stood where the value should be.
    return depth == 0;
}

// Decodes the escapes that _read_string_token() left in place. A trailing lone backslash is
// dropped.
QString BlockReaderJSON::unescape(const QString& raw)
{
    if (!raw.contains(QLatin1Char('\\')))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        QChar c = raw[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= raw.size())
            break;
        QChar e = raw[i];
        switch (e.unicode()) {
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case 'b': out += QChar(8); break;
        case 'f': out += QChar(12); break;
        case 'n': out += QChar(10); break;
        case 'r': out += QChar(13); break;
        case 't': out += QChar(9); break;
        case 'u':
            if (i + 4 < raw.size()) {
                bool ok = false;
                const QString digits = raw.mid(i + 1, 4);
                bool allHex = true;
                for (QChar h : digits)
                    allHex = allHex && h.isLetterOrNumber() && QString("0123456789abcdefABCDEF").contains(h);
                ushort code = digits.toUShort(&ok, 16);
                if (ok && allHex) {
                    out += QChar(code);
                    i += 4;
                }
            }
            break;
        default: break;
        }
    }
    return out;
}

void BlockReaderJSON::readValue(QString& v) { v = unescape(takeToken()); }
void BlockReaderJSON::readValueUTF8(QString& v) { readValue(v); }
// Text that is no number gives 0 here and in the integer readers, without an error.
void BlockReaderJSON::readValue(double& v) { v = takeToken().toDouble(); }
void BlockReaderJSON::readValue(int& v) { v = takeToken().toInt(nullptr, 10); }
void BlockReaderJSON::readValue(short& v) { v = static_cast<short>(takeToken().toInt(nullptr, 10)); }
int BlockReaderJSON::takeInt() { return takeToken().toInt(nullptr, 10); }
void BlockReaderJSON::readValue(unsigned int& v) { v = takeToken().toUInt(nullptr, 10); }
void BlockReaderJSON::readValue(unsigned short& v) { v = static_cast<unsigned short>(takeToken().toUInt(nullptr, 10)); }
void BlockReaderJSON::readValue(unsigned long long& v) { v = takeToken().toULongLong(nullptr, 10); }
void BlockReaderJSON::readValue(bool& v) { v = takeToken().toLower() == QLatin1String("true"); }

void BlockReaderJSON::readValue(char& v)
{
    QByteArray u = unescape(takeToken()).toUtf8();
    // Keeps the first UTF-8 byte, so a character outside ASCII is not preserved whole.
    v = u.isEmpty() ? 0 : u.at(0);
}

void BlockReaderJSON::readValue(unsigned char& v)
{
    QByteArray u = unescape(takeToken()).toUtf8();
    v = u.isEmpty() ? 0 : static_cast<unsigned char>(u.at(0));
}

void BlockReaderJSON::readValue(QByteArray& v)
{
    QString s;
    readValue(s);
    v = QByteArray::fromHex(s.toUtf8());
}

bool BlockReaderJSON::readRawData(QByteArray& v)
{
    readValue(v);
    return true;
}

void BlockReaderJSON::readValue(QRectF& v)
{
    QStringList p = unescape(takeToken()).split(QLatin1Char(' '));
    // Four numbers parted by single spaces, as in "0 0 20 10"; with another count v keeps its
    // value, and the token is consumed all the same.
    if (p.size() == 4)
        v = QRectF(p[0].toDouble(), p[1].toDouble(), p[2].toDouble(), p[3].toDouble());
}

void BlockReaderJSON::readValue(QPointF& v)
{
    QStringList p = unescape(takeToken()).split(QLatin1Char(' '));
    if (p.size() == 2)
        v = QPointF(p[0].toDouble(), p[1].toDouble());
}

void BlockReaderJSON::readValue(QColor& v) { v.setNamedColor(unescape(takeToken())); }

void BlockReaderJSON::readImage(QImage& image)
{
    if (!dictOpen())
        return;
    int tag = 0;
    // Just the first entry is looked at; dictClose() passes over whatever else the dictionary
    // holds. Data that does not decode as PNG leaves image unchanged.
    if (readTag(tag) && tag == -78) {
        QString hex;
        readValue(hex);
        QImage read;
        if (read.loadFromData(QByteArray::fromHex(hex.toLocal8Bit()), "PNG"))
            image = read;
    }
    dictClose();
}

// Consumes nothing when the next token is no opening brace or the nesting limit is reached, so the
// caller may try another kind of value.
bool BlockReaderJSON::dictOpen()
{
    Token t;
    if (!front(t) || !isStructural(t, "_{"))
        return false;
    if (m_depth >= kMaxDepth) {
        errorMsg(QStringLiteral("JSON dictionaries nested too deep"));
        return false;
    }
    int tagBefore = lastTag;
    bool ok = false;
    take(ok);
    ++m_depth;
    Token next;
    bool hasNext = front(next);
    if (hasNext && next.quoted && next.text == QLatin1String("href")) {
        take(ok);
        QString id = unescape(take(ok).text);
        // Replaces the id by the object's index, so {"href":"a"} with "a" entered as 7 reads as
        // "href", 7. Ids are entered as take() meets them, so a reference resolves this way after
        // its object was read.
        m_queue.prepend(Token{QString::number(m_ids.value(id, 0)), false});
        m_queue.prepend(Token{QStringLiteral("href"), true});
    } else if (tagBefore > 0) {
        int type = TagTypes::tagToType(tagBefore);
        // The type follows from the tag the dictionary stands under. The test also prevents a
        // second pair when take() has just put one in for a list element.
        if (type > 0 && !(hasNext && next.quoted && next.text == QLatin1String("objectType"))) {
            m_queue.prepend(Token{QString::number(type), false});
            m_queue.prepend(Token{QStringLiteral("objectType"), true});
        }
    }
    // Keeps dictionaries further in from inheriting this type; for the elements of an array the
    // tag survives in the array's stack entry.
    if (tagBefore > 0)
        lastTag = 0;
    return true;
}

// Skips what the caller left unread up to the matching brace, so it may be called at any point in
// the dictionary. Inner braces are counted, and quoted text is ignored even if it looks like one.
void BlockReaderJSON::dictClose()
{
    int nesting = 0;
    while (true) {
        bool ok = false;
        Token t = take(ok);
        if (!ok) {
            errorMsg(QStringLiteral("Unexpected dict finished"));
            break;
        }
        if (t.quoted)
            continue;
        if (t.text == QLatin1String("_{")) {
            ++nesting;
        } else if (t.text == QLatin1String("_}")) {
            if (nesting == 0)
                break;
            --nesting;
        }
    }
    if (m_depth > 0)
        --m_depth;
}

// Serves arrays as well: the top of the stack decides which bracket counts as the end. Exhausted
// input counts as the end too, so loops over damaged data stop.
bool BlockReaderJSON::dictAtEnd()
{
    if (m_stack.isEmpty())
        return false;
    Token t;
    if (!front(t))
        return true;
    if (m_stack.last().first == blockArray)
        return isStructural(t, "_]");
    return isStructural(t, "_}");
}

int BlockReaderJSON::progress()
{
    if (!m_stream || !m_stream->device() || m_stream->device()->size() == 0)
        return 0;
    // Measures the bytes taken from the device, which run ahead of the values delivered because
    // tokens are queued in batches.
    return static_cast<int>(m_stream->device()->pos() * 100.0 / m_stream->device()->size());
}

bool BlockReaderJSON::arrayOpen()
{
    Token t;
    if (!front(t))
        return false;
    if (m_depth >= kMaxDepth) {
        errorMsg(QStringLiteral("JSON arrays nested too deep"));
        return false;
    }
    bool ok = false;
    // Unlike in dictOpen(), the token is taken before it is tested, so a value that is not an
    // array is consumed when this returns false.
    take(ok);
    if (!isStructural(t, "_["))
        return false;
    ++m_depth;
    return true;
}

// Takes exactly one token and skips nothing, so the elements must all have been read before.
void BlockReaderJSON::arrayClose()
{
    bool ok = false;
    Token t = take(ok);
    if (m_depth > 0)
        --m_depth;
    if (!isStructural(t, "_]")) {
        errorMsg(QStringLiteral("Unexpected array finish token: %1").arg(t.text));
        debug();
    }
}

void BlockReaderJSON::debug()
{
    QStringList dump;
    for (const auto& e : m_stack) {
        dump << QString::number(e.first) << TagTypes::tagToToken(e.second);
    }
    errorMsg(dump);
}

// Builds maps and lists by calling itself for every nested value; dictOpen() and arrayOpen() bound
// the depth.
bool BlockReaderJSON::readVariant(QVariant& v)
{
    Token t;
    if (!front(t) || hasErrorMsg())
        return false;
    if (isStructural(t, "_{")) {
        if (!dictOpen())
            return false;
        QVariantMap map;
        QString key;
        while (readToken(key)) {
            QVariant value;
            if (!readVariant(value)) {
                dictClose();
                return false;
            }
            const QString k = unescape(key);
            // The placeholder stands for an empty key, which could not come through directly
            // because readToken() treats an empty key as the end.
            map.insert(k == QLatin1String("_._empty-key_._") ? QString() : k, value);
        }
        dictClose();
        v = map;
        return !hasErrorMsg();
    }
    if (isStructural(t, "_[")) {
        if (!arrayOpen())
            return false;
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
        return !hasErrorMsg();
    }
    // No value here; the bracket is left for the enclosing level to close with.
    if (isStructural(t, "_}") || isStructural(t, "_]"))
        return false;
    bool ok = false;
    take(ok);
    // Quoting decides the type: "12" in quotes stays a string, while a bare 12 becomes the double
    // 12.0.
    if (t.quoted) {
        v = unescape(t.text);
    } else if (t.text == QLatin1String("true") || t.text == QLatin1String("false")) {
        v = t.text == QLatin1String("true");
    } else {
        bool num = false;
        double d = t.text.toDouble(&num);
        if (!num)
            return false;
        v = d;
    }
    return true;
}

bool BlockReaderJSON::readVariantDict(QVariant& v) { return readVariant(v); }
