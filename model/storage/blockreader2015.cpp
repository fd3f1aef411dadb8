/*
 * Decodes the older binary layout in two layers: a small reader turns bytes into integers,
 * decimals and strings, and the block reader builds tags, pens, brushes, transforms and nested
 * objects from them. Both work on one QDataStream, whose status is the shared error state: after a
 * failure further primitive reads give zeros, and a zero tag ends the tag loops. Composite values
 * are runs of tag and value pairs closed by tag 0, so values must be read in exactly the stored
 * order.
 */
#include "model/storage/blockreader2015.h"

#include "model/storage/storageinfo.h"

#include <QIODevice>

namespace {

// A sequential device has no usable size or position, so what is available now has to serve as the
// limit there.
qint64 remainingBytes(QDataStream* s)
{
    if (!s || !s->device())
        return 0;
    QIODevice* d = s->device();
    return d->isSequential() ? d->bytesAvailable() : qMax<qint64>(0, d->size() - d->pos());
}

} // namespace

bool BINReader_BinaryFormatVersion_2015::bytes(unsigned char* out, int n)
{
    // The length is checked before anything is read, so out holds either all n bytes or zeros,
    // never a partial value.
    if (!m_stream || m_stream->status() != QDataStream::Ok || remainingBytes(m_stream) < n) {
        if (m_stream)
            m_stream->setStatus(QDataStream::ReadPastEnd);
        for (int i = 0; i < n; ++i)
            out[i] = 0;
        return false;
    }
    m_stream->readRawData(reinterpret_cast<char*>(out), n);
    return true;
}

// In the first byte 0x80 is the sign and 0x40 marks the long form; without it the low six bits are
// the value, so 0x85 is -5. In the long form bits 4 and 5 hold the count of following bytes less
// one: D0 2C 01 has two bytes, 0x012C, and gives -300.
int BINReader_BinaryFormatVersion_2015::readInt()
{
    unsigned char b = 0;
    if (!bytes(&b, 1))
        return 0;
    unsigned int magnitude;
    if (!(b & 0x40)) {
        magnitude = b & 0x3F;
    } else {
        int n = ((b >> 4) & 3) + 1;
        unsigned char v[4] = {0, 0, 0, 0};
        if (!bytes(v, n))
            return 0;
        magnitude = v[0] | (v[1] << 8) | (v[2] << 16) | (static_cast<unsigned int>(v[3]) << 24);
    }
    // Negating as unsigned wraps instead of overflowing, which matters for a magnitude of
    // 0x80000000.
    return static_cast<int>((b & 0x80) ? 0u - magnitude : magnitude);
}

// Gives a signed whole number from 0 to 63 in one byte, or a mantissa divided by a power of ten.
// The top bits of the first byte choose a mantissa of 10, 16 or 24 bits. Example: 49 3A has
// mantissa 0x13A = 314 and exponent 2, which gives 3.14.
double BINReader_BinaryFormatVersion_2015::readDouble()
{
    unsigned char b = 0;
    if (!bytes(&b, 1))
        return 0.0;
    double sign = (b & 0x80) ? -1.0 : 1.0;
    if (!(b & 0x40))
        return sign * (b & 0x3F);
    unsigned int m = 0;
    int e = 0;
    unsigned char v[3] = {0, 0, 0};
    if ((b & 0x60) == 0x40) {
        if (!bytes(v, 1))
            return 0.0;
        m = ((b & 3) << 8) | v[0];
        e = (b >> 2) & 7;
    } else if ((b & 0x70) == 0x60) {
        if (!bytes(v, 2))
            return 0.0;
        m = (v[0] << 8) | v[1];
        e = b & 0x0F;
    } else {
        if (!bytes(v, 3))
            return 0.0;
        m = (v[0] << 16) | (v[1] << 8) | v[2];
        e = b & 0x0F;
    }
    double scale = 1.0;
    for (int i = 0; i < e; ++i)
        scale *= 10.0;
    return sign * m / scale;
}

BINReader_BinaryFormatVersion_2015& BINReader_BinaryFormatVersion_2015::operator>>(char& c)
{
    unsigned char b = 0;
    bytes(&b, 1);
    c = static_cast<char>(b);
    return *this;
}

BINReader_BinaryFormatVersion_2015& BINReader_BinaryFormatVersion_2015::operator>>(unsigned char& c)
{
    bytes(&c, 1);
    return *this;
}

BINReader_BinaryFormatVersion_2015& BINReader_BinaryFormatVersion_2015::operator>>(QString& s)
{
    s = QString();
    unsigned char l[4];
    if (!bytes(l, 4))
        return *this;
    // The length is big-endian, unlike readInt(), and counts bytes, not characters; 0xFFFFFFFF
    // stands for a null string.
    quint32 len = (static_cast<quint32>(l[0]) << 24) | (l[1] << 16) | (l[2] << 8) | l[3];
    if (len == 0xFFFFFFFFu)
        return *this;
    // Two bytes make one UTF-16 unit, so an odd length is damaged data. Testing against the
    // remaining bytes first keeps a bad length from causing a huge allocation.
    if ((len & 1) || len > remainingBytes(m_stream)) {
        m_stream->setStatus(QDataStream::ReadPastEnd);
        return *this;
    }
    QByteArray raw(static_cast<int>(len), Qt::Uninitialized);
    m_stream->readRawData(raw.data(), static_cast<int>(len));
    s = QLatin1String("");
    s.resize(static_cast<int>(len / 2));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(raw.constData());
    for (int i = 0; i < s.size(); ++i)
        s[i] = QChar(static_cast<ushort>((p[2 * i] << 8) | p[2 * i + 1]));
    return *this;
}

BlockReader_BinaryFormatVersion_2015::BlockReader_BinaryFormatVersion_2015(QDataStream* stream, StorageInfo* storage)
    : m_stream(stream), m_ownsStream(false), m_storage(storage)
{
}

// The stream works on the caller's array through the pointer, so the array must outlive this
// reader; the stream itself is deleted by the destructor.
BlockReader_BinaryFormatVersion_2015::BlockReader_BinaryFormatVersion_2015(QByteArray* array, StorageInfo* storage)
    : m_stream(new QDataStream(array, QIODevice::ReadOnly)), m_ownsStream(true), m_storage(storage)
{
}

BlockReader_BinaryFormatVersion_2015::~BlockReader_BinaryFormatVersion_2015()
{
    if (m_ownsStream)
        delete m_stream;
}

bool BlockReader_BinaryFormatVersion_2015::failed() const { return !m_stream || m_stream->status() != QDataStream::Ok; }

bool BlockReader_BinaryFormatVersion_2015::readTag(int& tag, int* length)
{
    tag = takeTag(length);
    return tag != 0;
}

int BlockReader_BinaryFormatVersion_2015::takeTag(int* length)
{
    int tag = bin().readInt();
    // The length is consumed even when the caller passes no place for it, otherwise the next read
    // would start on it. Negative tags are followed directly by their value.
    if (tag > 0) {
        int len = bin().readInt();
        if (length)
            *length = len;
    }
    return tag;
}

// The storage calls back into this reader, so nested records come through here again and m_depth
// counts the levels. Refusing marks the stream corrupt, which makes the tag loops further out end
// as well.
ovObject BlockReader_BinaryFormatVersion_2015::readObject()
{
    if (!m_storage || m_depth >= kMaxDepth) {
        if (m_stream)
            m_stream->setStatus(QDataStream::ReadCorruptData);
        return ovNull();
    }
    ++m_depth;
    ovObject o = m_storage->readObject(*this);
    --m_depth;
    return o;
}

void BlockReader_BinaryFormatVersion_2015::readValue(double& v) { v = bin().readDouble(); }
void BlockReader_BinaryFormatVersion_2015::readValue(int& v) { v = bin().readInt(); }
void BlockReader_BinaryFormatVersion_2015::readValue(unsigned int& v) { v = static_cast<unsigned int>(bin().readInt()); }
void BlockReader_BinaryFormatVersion_2015::readValue(char& v) { bin() >> v; }
void BlockReader_BinaryFormatVersion_2015::readValue(unsigned char& v) { bin() >> v; }

void BlockReader_BinaryFormatVersion_2015::readValue(bool& v)
{
    unsigned char b = 0;
    bin() >> b;
    v = b != 0;
}

void BlockReader_BinaryFormatVersion_2015::readValue(QString& v) { bin() >> v; }

void BlockReader_BinaryFormatVersion_2015::readValue(QRectF& v)
{
    double x = bin().readDouble();
    double y = bin().readDouble();
    double w = bin().readDouble();
    double h = bin().readDouble();
    v = QRectF(x, y, w, h);
}

void BlockReader_BinaryFormatVersion_2015::readValue(QPointF& v)
{
    double x = bin().readDouble();
    double y = bin().readDouble();
    v = QPointF(x, y);
}

void BlockReader_BinaryFormatVersion_2015::readValue(QColor& v)
{
    unsigned int rgb = static_cast<unsigned int>(bin().readInt());
    // The alpha bits of the stored number are dropped; the color is always opaque.
    v = QColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

int BlockReader_BinaryFormatVersion_2015::takeInt() { return bin().readInt(); }

void BlockReader_BinaryFormatVersion_2015::readPen(QPen& pen)
{
    if (m_depth >= kMaxDepth)
        return;
    ++m_depth;
    int tag = 0;
    // failed() is tested as well because a tag can be read whole while the length after it runs
    // past the end.
    while (readTag(tag, nullptr) && !failed()) {
        switch (tag) {
        case -9: {
            int s = takeInt();
            // Pen styles are consecutive numbers, so a range test is enough; cap and join styles
            // are separate bit values and are compared one by one. A value outside the enum leaves
            // the pen's setting as it was.
            if (s >= Qt::NoPen && s <= Qt::CustomDashLine)
                pen.setStyle(static_cast<Qt::PenStyle>(s));
            break;
        }
        case -10: {
            int c = takeInt();
            if (c == Qt::FlatCap || c == Qt::SquareCap || c == Qt::RoundCap)
                pen.setCapStyle(static_cast<Qt::PenCapStyle>(c));
            break;
        }
        case -11: {
            int j = takeInt();
            if (j == Qt::MiterJoin || j == Qt::BevelJoin || j == Qt::RoundJoin || j == Qt::SvgMiterJoin)
                pen.setJoinStyle(static_cast<Qt::PenJoinStyle>(j));
            break;
        }
        case -13: pen.setMiterLimit(takeInt()); break;
        case -14: pen.setCosmetic(takeInt() != 0); break;
        case -81: pen.setWidthF(bin().readDouble()); break;
        case -67: {
            QBrush b;
            readBrush(b);
            pen.setBrush(b);
            break;
        }
        default: break;
        }
    }
    --m_depth;
}

void BlockReader_BinaryFormatVersion_2015::readBrush(QBrush& brush)
{
    int tag = 0;
    while (readTag(tag, nullptr) && !failed()) {
        if (tag == -9) {
            int s = takeInt();
            // The range ends before the gradient and texture styles, which need more data than a
            // style number.
            if (s >= Qt::NoBrush && s <= Qt::DiagCrossPattern)
                brush.setStyle(static_cast<Qt::BrushStyle>(s));
        } else if (tag == -65) {
            QColor c;
            readValue(c);
            brush.setColor(c);
        }
    }
}

void BlockReader_BinaryFormatVersion_2015::readTransform(QTransform& t)
{
    double m[6] = {1, 0, 0, 1, 0, 0};
    int tag = 0;
    while (readTag(tag, nullptr) && !failed()) {
        // Tags -24 to -29 select m[0] to m[5]; -26, for example, gives index 2. Elements without a
        // tag keep their identity value.
        if (tag <= -24 && tag >= -29)
            m[-24 - tag] = bin().readDouble();
    }
    t = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

void BlockReader_BinaryFormatVersion_2015::readImage(QImage& image)
{
    if (failed())
        return;
    QImage read;
    *m_stream >> read;
    image = read;
}
