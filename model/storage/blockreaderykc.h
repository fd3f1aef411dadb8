// The compact binary block reader. Every dictionary carries its byte length, so the reader keeps
// the end of each open dictionary and leaving one moves to its end whatever was left unread.
#pragma once

#include "model/storage/binio.h"
#include "model/storage/datablock.h"

#include <QVector>

class BlockReaderYKC : public BlockReader {
public:
    BlockReaderYKC(QDataStream* stream, StorageInfo* storage);
    BlockReaderYKC(QByteArray* array, StorageInfo* storage);
    ~BlockReaderYKC() override;

    bool readTag(int& tag) override;
    bool readToken(QString& token) override;
    void readValue(double& v) override;
    void readValue(int& v) override;
    void readValue(unsigned int& v) override;
    void readValue(char& v) override;
    void readValue(unsigned char& v) override;
    void readValue(short& v) override;
    void readValue(unsigned short& v) override;
    void readValue(unsigned long long& v) override;
    void readValue(bool& v) override;
    void readValue(QString& v) override;
    void readValue(QByteArray& v) override;
    void readValueUTF8(QString& v) override;
    void readImage(QImage& image) override;
    void readValue(QRectF& v) override;
    void readValue(QPointF& v) override;
    void readValue(QColor& v) override;
    bool readRawData(QByteArray& v) override;
    int takeInt() override;
    bool dictOpen() override;
    void dictClose() override;
    bool dictAtEnd() override;
    int progress() override;
    bool arrayOpen() override;
    void arrayClose() override;
    bool readVariant(QVariant& v) override;
    bool readVariantDict(QVariant& v) override;

    // True once the input turned out truncated or malformed; every later read yields nothing.
    bool failed() const { return m_failed; }

    // Step over a text, a byte array (UTF-8 texts too) or raw data as readValue and readRawData
    // read them, with the same failures.
    void skipString();
    void skipBytes();
    bool skipRawData();

    // The reader's place: where it stands, the dictionaries open around it, the last tag and the
    // messages so far. A walk that gives up puts the reader back to where it started.
    struct Place {
        qint64 pos = 0;
        qint64 end = 0;
        int depth = 0;
        int lastTag = 0;
        int messages = 0;
    };
    Place place() const;
    void restore(const Place& place);
    // Starts reading at a place of the same bytes met by an earlier reader: at pos, inside a
    // dictionary that ends at end, right after tag.
    void resumeAt(qint64 pos, qint64 end, int tag);
    // Whether this reader reads these very bytes in place.
    bool reads(const QByteArray& bytes) const { return !bytes.isEmpty() && m_bin.memory() == bytes.constData(); }

private:
    bool check();
    void fail(const QString& message);
    qint64 pos() const;
    qint64 streamSize() const;
    bool streamAtEnd() const;

    BINReader m_bin;
    QDataStream* m_stream;
    bool m_ownsStream;
    qint64 m_end = 0;
    QVector<qint64> m_ends;
    bool m_failed = false;
    int m_variantDepth = 0;
};
