/*
 * Reads tagged values from a byte stream in which each dictionary is preceded by its length. m_end
 * holds the byte where the innermost open dictionary ends, or 0 when none is open, and m_ends
 * keeps the ends of those around it. A caller loops on readTag until it returns false, reads one
 * value per tag and then calls dictClose. The first short read or impossible length latches
 * m_failed, after which numbers and texts read as zero or empty and the loops end.
 */
#include "model/storage/blockreaderykc.h"

#include "model/storage/tagtypes.h"

#include <QBuffer>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

// The stream is borrowed: it must outlive the reader and is not deleted here.
BlockReaderYKC::BlockReaderYKC(QDataStream* stream, StorageInfo* storage)
    : BlockReader(storage), m_bin(stream, false), m_stream(stream), m_ownsStream(false)
{
}

// Builds its own stream over the caller's array. The stream works on that array by pointer, so the
// array must stay alive and unchanged while the reader is in use.
BlockReaderYKC::BlockReaderYKC(QByteArray* array, StorageInfo* storage)
    : BlockReader(storage), m_bin(nullptr, false), m_stream(new QDataStream(array, QIODevice::ReadOnly)), m_ownsStream(true)
{
    m_bin.setStream(m_stream);
    m_bin.setMemory(array);
}

BlockReaderYKC::~BlockReaderYKC()
{
    if (m_ownsStream)
        delete m_stream;
}

qint64 BlockReaderYKC::pos() const { return m_bin.pos(); }

qint64 BlockReaderYKC::streamSize() const { return m_bin.size(); }

bool BlockReaderYKC::streamAtEnd() const { return !m_stream || m_bin.atEnd(); }

void BlockReaderYKC::fail(const QString& message)
{
    // The first failure wins, since errors that follow from it would only hide the byte where the
    // trouble began.
    if (m_failed)
        return;
    m_failed = true;
    // The primitive reader is marked as well, so that both flags agree; restore clears the two
    // together.
    m_bin.setFailed();
    errorMsg(QStringLiteral("Binary block data: %1 at byte %2").arg(message).arg(pos()));
}

// Turns a short read of the primitive reader into the reader's failure.
bool BlockReaderYKC::check()
{
    if (!m_failed && m_bin.failed())
        fail(QStringLiteral("unexpected end of data"));
    return !m_failed;
}

bool BlockReaderYKC::readTag(int& tag)
{
    if (m_failed || streamAtEnd())
        return false;
    // Tested before the tag is taken, or the first bytes after this dictionary would be read as a
    // tag.
    if (m_end > 0 && pos() >= m_end)
        return false;
    int t = takeInt();
    if (!check())
        return false;
    lastTag = t;
    tag = t;
    if (streamAtEnd()) {
        // A tag is always followed by its value or dictionary: the data was cut off.
        fail(QStringLiteral("tag %1 without a value").arg(t));
        return false;
    }
    // A tag that uses up the last bytes of its dictionary has no value, so it ends the loop too.
    return !dictAtEnd();
}

bool BlockReaderYKC::readToken(QString& token)
{
    if (m_failed)
        return false;
    int t = takeInt();
    if (!check())
        return false;
    lastTag = t;
    token = TagTypes::tagToToken(t);
    return !dictAtEnd();
}

int BlockReaderYKC::takeInt()
{
    if (m_failed)
        return 0;
    int v = m_bin.readInt();
    check();
    return v;
}

bool BlockReaderYKC::dictOpen()
{
    if (m_failed)
        return false;
    int len = m_bin.readInt();
    if (!check())
        return false;
    // An empty dictionary is just its length. That has been consumed and nothing was opened, so
    // dictClose must not follow.
    if (len <= 0)
        return false;
    // A nested dictionary must fit into the one around it. With the outer end at 100 and the
    // position at 40, a length of 70 would reach 110 and is refused.
    qint64 limit = m_end > 0 ? m_end : pos() + m_bin.remaining();
    if (pos() + len > limit) {
        fail(QStringLiteral("dictionary of %1 bytes runs past its end").arg(len));
        return false;
    }
    if (m_ends.size() >= kMaxDepth) {
        fail(QStringLiteral("dictionaries nested too deep"));
        return false;
    }
    m_ends.append(m_end);
    m_end = pos() + len;
    return true;
}

// Call this only after dictOpen or arrayOpen returned true; otherwise it closes the enclosing
// dictionary and skips its remaining entries.
void BlockReaderYKC::dictClose()
{
    if (m_end > 0 && !m_failed) {
        // A short rest of 1 to 8 bytes is read away and anything else is a seek. A negative rest,
        // from a value that ran past the end, moves back to the end.
        qint64 r = m_end - pos();
        if (r >= 1 && r <= 8) {
            char scratch[8];
            m_bin.readBytes(scratch, r);
            check();
        } else if (r != 0) {
            m_bin.seek(m_end);
        }
    }
    // The enclosing end comes back even after a failure, so opens and closes stay paired for the
    // callers.
    if (!m_ends.isEmpty()) {
        m_end = m_ends.takeLast();
    } else {
        m_end = 0;
    }
}

bool BlockReaderYKC::dictAtEnd()
{
    if (m_failed || streamAtEnd())
        return true;
    // Outside any dictionary only the end of the stream, tested above, counts as the end.
    if (m_end == 0)
        return false;
    return pos() >= m_end;
}

int BlockReaderYKC::progress()
{
    qint64 size = streamSize();
    if (size <= 0)
        return 0;
    return static_cast<int>(pos() * 100.0 / size);
}

bool BlockReaderYKC::arrayOpen()
{
    if (!dictOpen())
        return false;
    // The count must be read to reach the first element, but it is dropped: loops stop at the byte
    // end, not after a number of elements.
    int count = 0;
    readValue(count);
    return true;
}

void BlockReaderYKC::arrayClose() { dictClose(); }

void BlockReaderYKC::readValue(double& v)
{
    v = m_failed ? 0.0 : m_bin.readFloat();
    check();
}

void BlockReaderYKC::readValue(int& v) { v = takeInt(); }
void BlockReaderYKC::readValue(unsigned int& v) { v = static_cast<unsigned int>(takeInt()); }
void BlockReaderYKC::readValue(short& v) { v = static_cast<short>(takeInt()); }
void BlockReaderYKC::readValue(unsigned short& v) { v = static_cast<unsigned short>(takeInt()); }

void BlockReaderYKC::readValue(unsigned long long& v)
{
    // Low half first. The casts to unsigned int stop a negative half from spreading its sign into
    // the upper bits; halves 1 and 2 give 8589934593.
    unsigned long long lo = static_cast<unsigned int>(takeInt());
    unsigned long long hi = static_cast<unsigned int>(takeInt());
    v = lo | (hi << 32);
}

void BlockReaderYKC::readValue(bool& v) { v = takeInt() != 0; }

void BlockReaderYKC::readValue(char& v)
{
    v = 0;
    if (!m_failed)
        m_bin >> v;
    check();
}

void BlockReaderYKC::readValue(unsigned char& v)
{
    v = 0;
    if (!m_failed)
        m_bin >> v;
    check();
}

void BlockReaderYKC::readValue(QString& v)
{
    v = QString();
    if (!m_failed)
        m_bin >> v;
    check();
}

void BlockReaderYKC::readValue(QByteArray& v)
{
    v = QByteArray();
    if (!m_failed)
        m_bin >> v;
    check();
}

void BlockReaderYKC::readValueUTF8(QString& v)
{
    QByteArray bytes;
    readValue(bytes);
    if (bytes.isNull()) {
        v = QString();
        return;
    }
    // The text stops at the first zero byte if there is one, so the bytes of "ab", a zero and "c"
    // give "ab".
    int zero = bytes.indexOf('\0');
    v = QString::fromUtf8(bytes.constData(), zero >= 0 ? zero : bytes.size());
}

// Unlike the number and text reads, this does not reset v first, so after an earlier failure the
// caller's point is kept.
void BlockReaderYKC::readValue(QPointF& v)
{
    if (!m_failed)
        m_bin >> v;
    check();
}

void BlockReaderYKC::readValue(QRectF& v)
{
    if (!m_failed)
        m_bin >> v;
    check();
}

void BlockReaderYKC::readValue(QColor& v)
{
    unsigned int argb = static_cast<unsigned int>(takeInt());
    // Multiplying by 257 spreads 8 bits evenly over 16: 255 becomes 65535 and 128 becomes 32896.
    v = QColor(QRgba64::fromRgba64(qRed(argb) * 257, qGreen(argb) * 257, qBlue(argb) * 257, qAlpha(argb) * 257));
}

void BlockReaderYKC::skipString()
{
    if (!m_failed)
        m_bin.skipString();
    check();
}

void BlockReaderYKC::skipBytes()
{
    if (!m_failed)
        m_bin.skipByteArray();
    check();
}

bool BlockReaderYKC::skipRawData()
{
    if (m_failed)
        return false;
    const bool ok = m_bin.skipRawData();
    if (!ok)
        fail(QStringLiteral("raw data longer than the bytes left"));
    return ok;
}

BlockReaderYKC::Place BlockReaderYKC::place() const
{
    Place p;
    p.pos = pos();
    p.end = m_end;
    p.depth = m_ends.size();
    p.lastTag = lastTag;
    p.messages = m_errors.size();
    return p;
}

void BlockReaderYKC::restore(const Place& p)
{
    m_failed = false;
    m_bin.clearFailed();
    m_bin.seek(p.pos);
    // This can only drop dictionaries opened since the place was taken. Those open at that time
    // must not have been closed in between, because their ends would be lost.
    m_ends.resize(p.depth);
    m_end = p.end;
    lastTag = p.lastTag;
    while (m_errors.size() > p.messages)
        m_errors.removeLast();
}

void BlockReaderYKC::resumeAt(qint64 at, qint64 end, int tag)
{
    // The enclosing dictionaries are unknown here, so after the one ending at end is closed the
    // reader acts as if at top level.
    m_ends.clear();
    m_end = end;
    m_bin.seek(at);
    lastTag = tag;
}

bool BlockReaderYKC::readRawData(QByteArray& v)
{
    v.clear();
    if (m_failed)
        return false;
    bool ok = m_bin.readRawData(v);
    if (!ok)
        fail(QStringLiteral("raw data longer than the bytes left"));
    return ok;
}

void BlockReaderYKC::readImage(QImage& image)
{
    if (!dictOpen())
        return;
    // The image is decoded from a copy of its own dictionary, so a broken image cannot read
    // past the dictionary's end.
    QByteArray bytes(static_cast<int>(m_end - pos()), Qt::Uninitialized);
    if (m_bin.readBytes(bytes.data(), bytes.size())) {
        QDataStream in(bytes);
        QImage read;
        in >> read;
        // A picture that fails to decode leaves the caller's image as it was and is not a failure
        // of the reader.
        if (in.status() == QDataStream::Ok)
            image = read;
    }
    check();
    dictClose();
}

bool BlockReaderYKC::readVariant(QVariant& v)
{
    int tag = 0;
    if (!readTag(tag))
        return false;
    // Each variant is a tag naming its kind followed by the value, so the tag alone picks the way
    // to read it.
    switch (tag) {
    case 1100:
        return readVariantDict(v);
    case 1101: {
        // A zero length is a valid empty list and gives an invalid variant with success; only a
        // real failure returns false.
        if (!dictOpen()) {
            v = QVariant();
            return !m_failed;
        }
        int count = 0;
        readValue(count);
        QVariantList list;
        // Room for the count written, but never for more elements than the bytes left could hold.
        if (count > 0 && !m_failed)
            list.reserve(int(std::min<qint64>(count, (m_end - pos()) / 2)));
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
        return !m_failed;
    }
    case -1105: {
        bool b = false;
        readValue(b);
        v = b;
        return !m_failed;
    }
    case -1104: {
        double d = 0;
        readValue(d);
        v = d;
        return !m_failed;
    }
    case -1103: {
        int i = 0;
        readValue(i);
        v = i;
        return !m_failed;
    }
    case -1102: {
        QString s;
        readValue(s);
        v = s;
        return !m_failed;
    }
    // The size of an unknown kind cannot be told, so nothing is skipped here. The enclosing map or
    // list gives up and its close moves past the rest.
    default:
        return false;
    }
}

bool BlockReaderYKC::readVariantDict(QVariant& v)
{
    if (!dictOpen()) {
        v = QVariant();
        return !m_failed;
    }
    QVariantMap map;
    int tag = 0;
    // An entry is the tag -1101, the key text, and then a variant with a tag of its own.
    while (readTag(tag)) {
        QString key;
        QVariant value;
        // A failed entry still leaves the dictionary, so the caller's open dictionaries stay
        // balanced.
        if (tag != -1101) {
            dictClose();
            return false;
        }
        readValue(key);
        if (!readVariant(value)) {
            dictClose();
            return false;
        }
        map.insert(key, value);
    }
    dictClose();
    v = map;
    return !m_failed;
}
