// Reader of the older binary layout of package files of format versions 1 to 6.
#pragma once

#include <QColor>
#include <QDataStream>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include "model/object/ovobject.h"

class StorageInfo;

// Primitive values of the older layout: sign-and-magnitude integers with little-endian long
// forms, decimals with big-endian mantissas. Reads past the end yield zeros and mark the stream.
class BINReader_BinaryFormatVersion_2015 {
public:
    explicit BINReader_BinaryFormatVersion_2015(QDataStream* stream) : m_stream(stream) {}

    int readInt();
    double readDouble();
    BINReader_BinaryFormatVersion_2015& operator>>(int& v) { v = readInt(); return *this; }
    BINReader_BinaryFormatVersion_2015& operator>>(unsigned int& v) { v = static_cast<unsigned int>(readInt()); return *this; }
    BINReader_BinaryFormatVersion_2015& operator>>(double& v) { v = readDouble(); return *this; }
    BINReader_BinaryFormatVersion_2015& operator>>(char& c);
    BINReader_BinaryFormatVersion_2015& operator>>(unsigned char& c);
    BINReader_BinaryFormatVersion_2015& operator>>(QString& s);

private:
    bool bytes(unsigned char* out, int n);
    QDataStream* m_stream;
};

class BlockReader_BinaryFormatVersion_2015 {
public:
    BlockReader_BinaryFormatVersion_2015(QDataStream* stream, StorageInfo* storage);
    BlockReader_BinaryFormatVersion_2015(QByteArray* array, StorageInfo* storage);
    ~BlockReader_BinaryFormatVersion_2015();
    BlockReader_BinaryFormatVersion_2015(const BlockReader_BinaryFormatVersion_2015&) = delete;
    BlockReader_BinaryFormatVersion_2015& operator=(const BlockReader_BinaryFormatVersion_2015&) = delete;

    StorageInfo* storage() const { return m_storage; }
    QDataStream& dataStream() { return *m_stream; }
    QDataStream* dataStreamPtr() { return m_stream; }

    // False exactly when the tag is 0; a positive tag is followed by a length.
    bool readTag(int& tag, int* length);
    int takeTag(int* length);
    ovObject readObject();

    void readValue(double& v);
    void readValue(int& v);
    void readValue(unsigned int& v);
    void readValue(char& v);
    void readValue(bool& v);
    void readValue(unsigned char& v);
    void readValue(QString& v);
    void readValue(QRectF& v);
    void readValue(QPointF& v);
    void readValue(QColor& v);
    int takeInt();
    void readPen(QPen& pen);
    void readBrush(QBrush& brush);
    void readTransform(QTransform& t);
    void readImage(QImage& image);

    // True once a read ran past the end of the data.
    bool failed() const;
    // Why objects read from the data were refused, in the order found.
    void addError(const QString& message) { m_errors.append(message); }
    const QStringList& errorMessages() const { return m_errors; }
    bool hasErrorMsg() const { return !m_errors.isEmpty(); }

    // Objects nest through pens, brushes and object records; deeper input is refused.
    static constexpr int kMaxDepth = 200;

private:
    BINReader_BinaryFormatVersion_2015 bin() { return BINReader_BinaryFormatVersion_2015(m_stream); }

    QDataStream* m_stream;
    bool m_ownsStream;
    StorageInfo* m_storage;
    int m_depth = 0;
    QStringList m_errors;
};
