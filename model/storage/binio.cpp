/*
 * Writes and reads numbers in a compact form of one to five bytes, and texts and byte arrays in
 * the big-endian layout of QDataStream. The writer appends to a memory buffer if it has one and
 * otherwise uses the stream; the reader likewise prefers memory over its stream. The bytes carry
 * no type, so values must be read in the order and with the types they were written in. A failed
 * read sets a flag that makes the later ones fail too, so a caller can read several values and
 * check afterwards.
 */
#include "model/storage/binio.h"

#include <QIODevice>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// m_owned stays null for a borrowed stream, so the destructor's delete then does nothing.
BINWriter::BINWriter(QDataStream* stream, bool ownsStream) : m_stream(stream), m_owned(ownsStream ? stream : nullptr) {}

BINWriter::~BINWriter() { delete m_owned; }

// Four decimals give a tolerance of 0.0001. With zero or fewer, no decimals are tried and numbers
// are rounded to whole ones.
void BINWriter::setPrecisionCount(int n)
{
    m_precision = n;
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    m_tolerance = n <= 0 ? 1.0 : 1.0 / p;
}

// With neither a buffer nor a stream the bytes are dropped silently.
void BINWriter::raw(const char* data, int len)
{
    if (len <= 0)
        return;
    if (m_bytes)
        m_bytes->append(data, len);
    else if (m_stream)
        m_stream->writeRawData(data, len);
}

void BINWriter::length32(quint32 n)
{
    const char b[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
    raw(b, 4);
}

// Small magnitudes get short forms, told apart by the first byte: 0 to 240 is the value itself,
// 0xF1 to 0xF7 a negative and 0xF8 to 0xFE a positive two-byte form, 0xFF a full integer.
// readInt() must follow each change made here.
void BINWriter::writeInt(int v)
{
    // Negating as unsigned keeps the smallest int, whose magnitude does not fit an int, from
    // overflowing.
    unsigned int m = v < 0 ? 0u - static_cast<unsigned int>(v) : static_cast<unsigned int>(v);
    if (m <= 120) {
        // -120 becomes 0 and 120 becomes 240.
        byte(static_cast<char>(v + 120));
        return;
    }
    unsigned int r = m - 120;
    // The limit keeps the upper part of r between 0 and 6, so the negative lead bytes end at 0xF7
    // and the positive ones at 0xFE. It covers magnitudes up to 1911. For 1000, r is 880 or 0x370,
    // written as 0xFB 0x70.
    if (r <= 0x6FF) {
        char b[2] = {static_cast<char>((v < 0 ? 0xF1 : 0xF8) + (r >> 8)), static_cast<char>(r & 0xFF)};
        raw(b, 2);
        return;
    }
    unsigned int u = static_cast<unsigned int>(v);
    char b[5] = {static_cast<char>(0xFF), static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                 static_cast<char>(u >> 8), static_cast<char>(u)};
    raw(b, 5);
}

namespace {

// The decimals g and the scaled integer d of a magnitude x; false when d does not fit.
bool decimalForm(double x, int precision, double tolerance, long long& d, int& g)
{
    const double limit = static_cast<double>(std::numeric_limits<int>::max());
    d = 0;
    g = 0;
    // The negated test also turns away NaN, for which the comparison is false.
    if (!(std::isfinite(x) && x + 0.5 < limit))
        return false;
    d = static_cast<long long>(x + 0.5);
    // Decimals are added until the scaled value is close to a whole number: 2.5 is not near 3, but
    // 25 is exact, so d = 25 and g = 1.
    if (std::fabs(x - static_cast<double>(d)) > tolerance && precision > 0) {
        for (g = 1; g <= precision; ++g) {
            x *= 10.0;
            if (!(x + 0.5 < limit))
                return false;
            d = static_cast<long long>(x + 0.5);
            if (std::fabs(x - static_cast<double>(d)) <= tolerance)
                break;
        }
        // When no decimal was close enough the loop leaves g one too high, while d is scaled for
        // the last decimal tried.
        if (g > precision)
            g = precision;
    }
    return true;
}

struct Encoded {
    unsigned char bytes[5];
    int size = 0;
    // What BINReader gives back for the bytes.
    double back = 0;
    // The value may have another form once read back: rounded at its last decimal, or a float.
    bool lossy = false;
};

// Picks the shortest form that holds d and g. The first byte has the sign in 0x80; below it lie a
// plain value up to 63, or 0x40 with g and the top two bits of d, or 0x60 with g, or 0x70 for a
// float.
Encoded encodeDecimal(double a, int precision, double tolerance)
{
    Encoded e;
    unsigned char s = a < 0 ? 0x80 : 0;
    long long d = 0;
    int g = 0;
    const bool fits = decimalForm(std::fabs(a), precision, tolerance, d, g);
    // A negative value rounded to zero is zero: a sign kept would read back as -0.
    if (fits && d == 0)
        s = 0;
    // The limits on g keep it out of the bits that mark the form. 12.5 has d = 125 and g = 1 and
    // becomes 0x44 0x7D; 1433.6 has d = 14336 and becomes 0x61 0x38 0x00.
    if (fits && ((g == 0 && d <= 63) || (g <= 3 && d <= 1023) || (g <= 7 && d <= 32767))) {
        if (g == 0 && d <= 63) {
            e.bytes[0] = static_cast<unsigned char>(s | d);
            e.size = 1;
        } else if (g <= 3 && d <= 1023) {
            e.bytes[0] = static_cast<unsigned char>(s | 0x40 | (g << 2) | (d >> 8));
            e.bytes[1] = static_cast<unsigned char>(d & 0xFF);
            e.size = 2;
        } else {
            e.bytes[0] = static_cast<unsigned char>(s | 0x60 | g);
            e.bytes[1] = static_cast<unsigned char>(d >> 8);
            e.bytes[2] = static_cast<unsigned char>(d & 0xFF);
            e.size = 3;
        }
        // The same arithmetic as in readFloat(), so that back is exactly the number the reader
        // will return.
        double scale = 1.0;
        for (int i = 0; i < g; ++i)
            scale *= 10.0;
        e.back = (s ? -1.0 : 1.0) * static_cast<double>(d) / scale;
        // With the last decimal in use the value may have been rounded there.
        e.lossy = g > 0 && g == precision;
        return e;
    }
    const float f = static_cast<float>(a);
    unsigned int u;
    std::memcpy(&u, &f, 4);
    // The float's bytes follow lowest first, unlike the other forms. The float holds its own sign,
    // and the reader takes it from there and not from the first byte.
    e.bytes[0] = static_cast<unsigned char>(s | 0x70);
    e.bytes[1] = static_cast<unsigned char>(u);
    e.bytes[2] = static_cast<unsigned char>(u >> 8);
    e.bytes[3] = static_cast<unsigned char>(u >> 16);
    e.bytes[4] = static_cast<unsigned char>(u >> 24);
    e.size = 5;
    e.back = static_cast<double>(f);
    e.lossy = true;
    return e;
}

} // namespace

void BINWriter::writeFloat(double a)
{
    // A value is written as the number it reads back as, so that a file read and written again
    // keeps its bytes: rounded at its last decimal it may have a shorter form (0.12996 becomes
    // 0.1300, read back as 0.13), and a float may lie within the tolerance of a short decimal.
    Encoded e = encodeDecimal(a, m_precision, m_tolerance);
    // Each round encodes what the previous bytes read back as and stops when the bytes repeat.
    // With four decimals 0.12996 first gives 0x64 0x05 0x14 and then the shorter 0x48 0x0D. The
    // limit of eight rounds bounds the loop in any case.
    for (int round = 0; e.lossy && round < 8; ++round) {
        const Encoded again = encodeDecimal(e.back, m_precision, m_tolerance);
        if (again.size == e.size && std::memcmp(again.bytes, e.bytes, e.size) == 0)
            break;
        e = again;
    }
    raw(reinterpret_cast<const char*>(e.bytes), e.size);
}

// The two leading bytes are what writeInt() produces for 255, so a reader meets them as an
// ordinary integer; the length and bytes after them are the layout readRawData() expects.
void BINWriter::writeCData(const QByteArray& data)
{
    const char b[2] = {static_cast<char>(0xF8), static_cast<char>(0x87)};
    raw(b, 2);
    writeInt(data.size());
    raw(data.constData(), data.size());
}

// No length is written, so the reader has to know the size from elsewhere.
void BINWriter::writeBlock(const QByteArray& data) { raw(data.constData(), data.size()); }

BINWriter& BINWriter::operator<<(const QPointF& p)
{
    writeFloat(p.x());
    writeFloat(p.y());
    return *this;
}

BINWriter& BINWriter::operator<<(const QRectF& r)
{
    writeFloat(r.x());
    writeFloat(r.y());
    writeFloat(r.width());
    writeFloat(r.height());
    return *this;
}

BINWriter& BINWriter::operator<<(char c)
{
    byte(c);
    return *this;
}

BINWriter& BINWriter::operator<<(unsigned char c)
{
    byte(static_cast<char>(c));
    return *this;
}

// Texts and byte arrays as a big-endian QDataStream writes them: a null one as the length
// 0xFFFFFFFF, otherwise the byte length and the UTF-16 code units or the bytes.
BINWriter& BINWriter::operator<<(const QString& s)
{
    if (!m_bytes) {
        if (m_stream)
            *m_stream << s;
        return *this;
    }
    if (s.isNull()) {
        length32(0xFFFFFFFFu);
        return *this;
    }
    const int n = s.size();
    // The length counts bytes, not units: "ab" is written as 00 00 00 04 00 61 00 62.
    length32(static_cast<quint32>(n) * 2u);
    const size_t at = m_bytes->size();
    m_bytes->resize(at + 2 * static_cast<size_t>(n));
    char* out = &(*m_bytes)[at];
    const QChar* in = s.constData();
    for (int i = 0; i < n; ++i) {
        const ushort u = in[i].unicode();
        out[2 * i] = static_cast<char>(u >> 8);
        out[2 * i + 1] = static_cast<char>(u);
    }
    return *this;
}

BINWriter& BINWriter::operator<<(const QByteArray& a)
{
    if (!m_bytes) {
        if (m_stream)
            *m_stream << a;
        return *this;
    }
    if (a.isNull()) {
        length32(0xFFFFFFFFu);
        return *this;
    }
    length32(static_cast<quint32>(a.size()));
    raw(a.constData(), a.size());
    return *this;
}

BINReader::BINReader(QDataStream* stream, bool ownsStream) : m_stream(stream), m_owns(ownsStream) {}

BINReader::~BINReader()
{
    if (m_owns)
        delete m_stream;
}

// Only the pointer is kept, so the array must outlive the reading and stay unchanged. Null
// switches back to the stream.
void BINReader::setMemory(const QByteArray* bytes)
{
    m_mem = bytes ? bytes->constData() : nullptr;
    m_memSize = bytes ? bytes->size() : 0;
    m_memPos = 0;
}

// True after a failure as well, so that a loop running until the end stops on damaged input.
bool BINReader::atEnd() const
{
    if (m_mem)
        return m_failed || m_memPos >= m_memSize;
    return m_failed || !m_stream || m_stream->atEnd();
}

qint64 BINReader::pos() const
{
    if (m_mem)
        return m_memPos;
    return (m_stream && m_stream->device()) ? m_stream->device()->pos() : 0;
}

qint64 BINReader::size() const
{
    if (m_mem)
        return m_memSize;
    return (m_stream && m_stream->device()) ? m_stream->device()->size() : 0;
}

void BINReader::seek(qint64 to)
{
    if (m_mem) {
        // In memory a target outside the data is clamped to its nearest end.
        m_memPos = qBound<qint64>(0, to, m_memSize);
        return;
    }
    if (m_stream && m_stream->device())
        m_stream->device()->seek(to);
}

qint64 BINReader::remaining() const
{
    if (m_mem)
        return m_memSize - m_memPos;
    if (!m_stream || !m_stream->device())
        return 0;
    QIODevice* dev = m_stream->device();
    // A sequential device has no size to subtract from, so the bytes it has available now are the
    // limit.
    if (dev->isSequential())
        return dev->bytesAvailable();
    return qMax<qint64>(0, dev->size() - dev->pos());
}

// Either all len bytes are delivered or the read fails. The length is checked against what remains
// before anything is copied, and every later call fails once m_failed is set.
bool BINReader::readBytes(char* out, qint64 len)
{
    if (m_mem) {
        if (m_failed || len < 0 || len > m_memSize - m_memPos) {
            m_failed = true;
            return false;
        }
        if (len > 0)
            std::memcpy(out, m_mem + m_memPos, size_t(len));
        m_memPos += len;
        return true;
    }
    if (m_failed || !m_stream || len < 0 || len > remaining()) {
        m_failed = true;
        return false;
    }
    if (len == 0)
        return true;
    if (m_stream->readRawData(out, static_cast<int>(len)) != len) {
        m_failed = true;
        return false;
    }
    return true;
}

// Returns 0 on failure, which looks the same as a stored 0; m_failed tells them apart.
int BINReader::readInt()
{
    unsigned char b[4];
    if (!readBytes(reinterpret_cast<char*>(b), 1))
        return 0;
    unsigned char b0 = b[0];
    if (b0 <= 240)
        return static_cast<int>(b0) - 120;
    if (b0 < 255) {
        if (!readBytes(reinterpret_cast<char*>(b), 1))
            return 0;
        // 0xF1 0x50 gives -(0 + 80 + 120) = -200.
        if (b0 <= 247)
            return -((((b0 - 0xF1) << 8) + b[0]) + 120);
        return (((b0 - 0xF8) << 8) + b[0]) + 120;
    }
    if (!readBytes(reinterpret_cast<char*>(b), 4))
        return 0;
    return static_cast<int>((static_cast<unsigned int>(b[0]) << 24) | (static_cast<unsigned int>(b[1]) << 16) |
                            (static_cast<unsigned int>(b[2]) << 8) | b[3]);
}

// The inverse of encodeDecimal(): the marker bits of the first byte tell how many bytes follow.
// 0x85 alone is -5; 0x44 0x7D has g = 1 and d = 125 and gives 12.5.
double BINReader::readFloat()
{
    unsigned char b[4];
    if (!readBytes(reinterpret_cast<char*>(b), 1))
        return 0.0;
    unsigned char b0 = b[0];
    double sign = (b0 & 0x80) ? -1.0 : 1.0;
    int g = 0;
    int d = 0;
    if (!(b0 & 0x40))
        return sign * (b0 & 0x3F);
    if ((b0 & 0x60) == 0x40) {
        if (!readBytes(reinterpret_cast<char*>(b), 1))
            return 0.0;
        g = (b0 >> 2) & 7;
        d = ((b0 & 3) << 8) | b[0];
    } else if ((b0 & 0x70) == 0x60) {
        if (!readBytes(reinterpret_cast<char*>(b), 2))
            return 0.0;
        g = b0 & 0x0F;
        d = (b[0] << 8) | b[1];
    } else {
        if (!readBytes(reinterpret_cast<char*>(b), 4))
            return 0.0;
        // Lowest byte first, matching the writer. The sign taken from the first byte is not
        // applied, as the float has its own.
        unsigned int u = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned int>(b[3]) << 24);
        float f;
        std::memcpy(&f, &u, 4);
        return static_cast<double>(f);
    }
    // The decimal in double precision: read as a float, 1433.6 would come back as 1433.5999755859375
    // and be written again in the five-byte form.
    double scale = 1.0;
    for (int i = 0; i < g; ++i)
        scale *= 10.0;
    return sign * d / scale;
}

bool BINReader::readRawData(QByteArray& out)
{
    out.clear();
    int len = readInt();
    // Checked before the resize, so a damaged length cannot ask for more memory than there is
    // input.
    if (m_failed || len < 0 || len > remaining()) {
        m_failed = true;
        return false;
    }
    out.resize(len);
    return readBytes(out.data(), len);
}

BINReader& BINReader::operator>>(QPointF& p)
{
    // Separate statements fix the order of the reads; as constructor arguments they could be
    // evaluated in any order.
    double x = readFloat();
    double y = readFloat();
    p = QPointF(x, y);
    return *this;
}

BINReader& BINReader::operator>>(QRectF& r)
{
    double x = readFloat();
    double y = readFloat();
    double w = readFloat();
    double h = readFloat();
    r = QRectF(x, y, w, h);
    return *this;
}

BINReader& BINReader::operator>>(char& c)
{
    // A failed read leaves 0 and not the old value.
    c = 0;
    readBytes(&c, 1);
    return *this;
}

BINReader& BINReader::operator>>(unsigned char& c)
{
    char b = 0;
    readBytes(&b, 1);
    c = static_cast<unsigned char>(b);
    return *this;
}

namespace {
bool readLength(BINReader& r, quint32& len)
{
    unsigned char b[4];
    if (!r.readBytes(reinterpret_cast<char*>(b), 4))
        return false;
    len = (static_cast<quint32>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return true;
}
} // namespace

namespace {

// Texts met again and again in the libs of a font's glyphs (the virtual tags and the keys that
// hold them), read as the program's own copies: one of these costs no allocation, and copies of
// it taken on several threads share no reference count.
const QString kKnownTexts[] = {
    QStringLiteral("__virtual_tags"), QStringLiteral("mark_color"), QStringLiteral("selections"),
    QStringLiteral("ALL"), QStringLiteral("blank"), QStringLiteral("noblank"), QStringLiteral("noncomposite"),
    QStringLiteral("composite"), QStringLiteral("manualcomposite"), QStringLiteral("auto"), QStringLiteral("color"),
    QStringLiteral("image"), QStringLiteral("svg"), QStringLiteral("transformed"), QStringLiteral("varsel"),
    QStringLiteral("otnone"), QStringLiteral("otsimp"), QStringLiteral("otliga"), QStringLiteral("otmark"),
    QStringLiteral("otcomp"), QStringLiteral("lc"), QStringLiteral("uc"), QStringLiteral("sc"), QStringLiteral("fig"),
    QStringLiteral("asc"), QStringLiteral("desc"), QStringLiteral("Tos"), QStringLiteral("tos"), QStringLiteral("Bos"),
    QStringLiteral("bos"), QStringLiteral("noexport"), QStringLiteral("zyyy"), QStringLiteral("zinh"),
    QStringLiteral("latn"), QStringLiteral("grek"), QStringLiteral("cyrl"), QStringLiteral("hani"),
    QStringLiteral("hira"), QStringLiteral("kana"), QStringLiteral("hang"), QStringLiteral("bopo"),
    QStringLiteral("arab"), QStringLiteral("hebr"), QStringLiteral("deva"), QStringLiteral("thai"),
};

// The known texts by length, first and last unit.
class KnownTexts {
public:
    // Each bucket fills from the front and -1 marks a free place, so find() can stop at the first
    // negative entry.
    KnownTexts()
    {
        for (auto& b : m_buckets)
            b.fill(-1);
        for (int i = 0; i < int(sizeof(kKnownTexts) / sizeof(kKnownTexts[0])); ++i) {
            const QString& t = kKnownTexts[i];
            auto& bucket = m_buckets[slot(t.size(), t.front().unicode(), t.back().unicode())];
            // A text that finds no room is simply read as any other.
            for (short& e : bucket)
                if (e < 0) {
                    e = short(i);
                    break;
                }
        }
    }

    // The text whose UTF-16 big-endian form the n units at p are, or nothing.
    const QString* find(const unsigned char* p, int n) const
    {
        if (n < 2 || n > kLongest)
            return nullptr;
        const ushort first = ushort((p[0] << 8) | p[1]);
        const ushort last = ushort((p[2 * n - 2] << 8) | p[2 * n - 1]);
        for (short e : m_buckets[slot(n, first, last)]) {
            if (e < 0)
                return nullptr;
            const QString& t = kKnownTexts[e];
            // Different texts can share a bucket, so length and all units are compared before a
            // match counts.
            if (t.size() != n)
                continue;
            const QChar* c = t.constData();
            int i = 0;
            while (i < n && c[i].unicode() == ushort((p[2 * i] << 8) | p[2 * i + 1]))
                ++i;
            if (i == n)
                return &t;
        }
        return nullptr;
    }

private:
    // The length of "manualcomposite". A longer text added to the list would not be found unless
    // this grows with it.
    static constexpr int kLongest = 15;
    // The mask keeps the result within the 128 buckets; "lc" gives 74 + 1188 + 99 = 1361 and lands
    // in bucket 81.
    static unsigned slot(int n, ushort first, ushort last) { return (unsigned(n) * 37u + first * 11u + last) & 127u; }
    std::array<std::array<short, 4>, 128> m_buckets;
};


const KnownTexts& knownTexts()
{
    // Built on the first call, which the language makes safe between threads, and not changed
    // afterwards.
    static const KnownTexts known;
    return known;
}

} // namespace

BINReader& BINReader::operator>>(QString& s)
{
    s = QString();
    quint32 len = 0;
    // A failed length and the null mark both leave s null; m_failed is set just in the first case.
    if (!readLength(*this, len) || len == 0xFFFFFFFFu)
        return *this;
    // Units take two bytes each, so an odd length is damaged input, as is one beyond the remaining
    // bytes.
    if ((len & 1) || len > remaining()) {
        m_failed = true;
        return *this;
    }
    if (len == 0) {
        // An empty text is not null, so the difference the writer recorded survives.
        s = QLatin1String("");
        return *this;
    }
    const int n = static_cast<int>(len / 2);
    if (m_mem) {
        // Straight from the bytes in memory, without a copy of them in between.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(m_mem + m_memPos);
        // Moved past the text before the lookup, so both ways out leave the reader at the next
        // value. The length check above covers the direct access to the bytes.
        m_memPos += len;
        if (const QString* known = knownTexts().find(p, n)) {
            s = *known;
            return *this;
        }
        s = QString(n, Qt::Uninitialized);
        QChar* out = s.data();
        for (int i = 0; i < n; ++i)
            out[i] = QChar(static_cast<ushort>((p[2 * i] << 8) | p[2 * i + 1]));
        return *this;
    }
    QByteArray bytes(static_cast<int>(len), Qt::Uninitialized);
    if (!readBytes(bytes.data(), len))
        return *this;
    s.resize(n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (int i = 0; i < s.size(); ++i)
        s[i] = QChar(static_cast<ushort>((p[2 * i] << 8) | p[2 * i + 1]));
    return *this;
}

// Makes the same length checks as reading a text but builds none, so the reader ends up at the
// same position either way.
void BINReader::skipString()
{
    quint32 len = 0;
    if (!readLength(*this, len) || len == 0xFFFFFFFFu)
        return;
    if ((len & 1) || len > remaining()) {
        m_failed = true;
        return;
    }
    seek(pos() + len);
}

// Any length that fits is accepted, odd ones too, since the content is bytes and not UTF-16 units.
void BINReader::skipByteArray()
{
    quint32 len = 0;
    if (!readLength(*this, len) || len == 0xFFFFFFFFu)
        return;
    if (len > remaining()) {
        m_failed = true;
        return;
    }
    seek(pos() + len);
}

// The length here is in the compact form of writeInt(), not the four bytes skipByteArray()
// expects; the two cannot stand in for each other.
bool BINReader::skipRawData()
{
    int len = readInt();
    if (m_failed || len < 0 || len > remaining()) {
        m_failed = true;
        return false;
    }
    seek(pos() + len);
    return true;
}

BINReader& BINReader::operator>>(QByteArray& a)
{
    a = QByteArray();
    quint32 len = 0;
    if (!readLength(*this, len) || len == 0xFFFFFFFFu)
        return *this;
    if (len > remaining()) {
        m_failed = true;
        return *this;
    }
    if (len == 0) {
        // Gives an empty array that is not null, as opposed to the 0xFFFFFFFF case above.
        a = QByteArray("");
        return *this;
    }
    a.resize(static_cast<int>(len));
    // After a failed read the resized array holds no valid content, so a null one is returned
    // instead.
    if (!readBytes(a.data(), len))
        a = QByteArray();
    return *this;
}
