// The compact integer and decimal encodings of the binary block form, over a Qt data stream.
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <string>

class BINWriter {
public:
    explicit BINWriter(QDataStream* stream = nullptr, bool ownsStream = false);
    ~BINWriter();
    BINWriter(const BINWriter&) = delete;
    BINWriter& operator=(const BINWriter&) = delete;

    void setStream(QDataStream* stream)
    {
        m_stream = stream;
        m_bytes = nullptr;
    }
    QDataStream* stream() const { return m_stream; }
    // Appends to bytes instead of the stream, in the stream's big-endian form: a save makes
    // millions of small writes, each of which would pass through a device otherwise.
    void setBuffer(std::string* bytes)
    {
        m_bytes = bytes;
        m_stream = nullptr;
    }
    std::string* buffer() const { return m_bytes; }
    void setPrecisionCount(int n);
    int precision() const { return m_precision; }
    double tolerance() const { return m_tolerance; }

    void writeInt(int v);
    void writeFloat(double v);
    void writeCData(const QByteArray& data);
    void writeBlock(const QByteArray& data);
    void writeRaw(const char* data, int len) { raw(data, len); }

    BINWriter& operator<<(int v) { writeInt(v); return *this; }
    BINWriter& operator<<(unsigned int v) { writeInt(static_cast<int>(v)); return *this; }
    BINWriter& operator<<(double v) { writeFloat(v); return *this; }
    BINWriter& operator<<(float v) { writeFloat(static_cast<double>(v)); return *this; }
    BINWriter& operator<<(const QPointF& p);
    BINWriter& operator<<(const QRectF& r);
    BINWriter& operator<<(char c);
    BINWriter& operator<<(unsigned char c);
    BINWriter& operator<<(const QString& s);
    BINWriter& operator<<(const QByteArray& a);

private:
    void raw(const char* data, int len);
    void byte(char c)
    {
        if (m_bytes)
            m_bytes->push_back(c);
        else
            raw(&c, 1);
    }
    void length32(quint32 n);

    QDataStream* m_stream;
    std::string* m_bytes = nullptr;
    QDataStream* m_owned;
    double m_tolerance = 0.0001;
    int m_precision = 4;
};

// Reads what BINWriter wrote. A read that would pass the end of the stream, or a length prefix
// larger than the bytes left, sets the failed flag and yields zero or empty values; nothing is
// allocated for a length that the remaining bytes cannot hold.
class BINReader {
public:
    explicit BINReader(QDataStream* stream = nullptr, bool ownsStream = false);
    ~BINReader();
    BINReader(const BINReader&) = delete;
    BINReader& operator=(const BINReader&) = delete;

    void setStream(QDataStream* stream) { m_stream = stream; }
    QDataStream* stream() const { return m_stream; }
    // Reads the bytes in place instead of through a stream: every small read through a device
    // costs more than the value it gives. The bytes must stay as they are while this reads them.
    void setMemory(const QByteArray* bytes);
    bool inMemory() const { return m_mem != nullptr; }
    const char* memory() const { return m_mem; }

    int readInt();
    // Short forms come back as the nearest double of their decimal; the five-byte form is a float.
    double readFloat();
    bool readRawData(QByteArray& out);

    BINReader& operator>>(int& v) { v = readInt(); return *this; }
    BINReader& operator>>(unsigned int& v) { v = static_cast<unsigned int>(readInt()); return *this; }
    BINReader& operator>>(double& v) { v = readFloat(); return *this; }
    BINReader& operator>>(float& v) { v = static_cast<float>(readFloat()); return *this; }
    BINReader& operator>>(QPointF& p);
    BINReader& operator>>(QRectF& r);
    BINReader& operator>>(char& c);
    BINReader& operator>>(unsigned char& c);
    BINReader& operator>>(QString& s);
    BINReader& operator>>(QByteArray& a);
    // Step over what the reads above would read, with the same checks and failures, without
    // making the value.
    void skipString();
    void skipByteArray();
    bool skipRawData();

    bool failed() const { return m_failed; }
    void setFailed() { m_failed = true; }
    // For a reader put back to a place before a failed walk.
    void clearFailed() { m_failed = false; }
    bool atEnd() const;
    qint64 pos() const;
    qint64 remaining() const;
    qint64 size() const;
    // Moves to the position, clamped to the bytes there are.
    void seek(qint64 to);
    // Reads exactly len bytes, or fails without reading when fewer remain.
    bool readBytes(char* out, qint64 len);

private:
    QDataStream* m_stream;
    bool m_owns;
    bool m_failed = false;
    const char* m_mem = nullptr;
    qint64 m_memSize = 0;
    qint64 m_memPos = 0;
};
