// JSON block reader over a document parsed at once; members of every dictionary are served in a
// fixed rank order (identity, object type, name, ...) whatever their order in the file.
#pragma once

#include "model/storage/datablock.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QList>

class BlockReaderQJSON : public BlockReader {
public:
    // One entry waiting to be read. Dictionary members carry tag and key, while array elements and
    // the root have tag 0 and an empty key.
    struct StackElm {
        int tag;
        QJsonValue value;
        QString key;
        // True for the marker below the entries of an open container, false for real entries.
        bool end;
    };

    // Reads the device to its end at once; the stream is not kept afterwards.
    BlockReaderQJSON(QDataStream* stream, StorageInfo* storage);
    BlockReaderQJSON(const QByteArray& text, StorageInfo* storage);
    ~BlockReaderQJSON() override;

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
    bool canOpenDict() override;
    bool dictOpen() override;
    void dictClose() override;
    bool dictAtEnd() override;
    // The text is parsed before the first read, so there is no byte position to measure and a
    // fixed middle value is given.
    int progress() override { return 50; }
    bool arrayOpen() override;
    void arrayClose() override;
    bool readVariant(QVariant& v) override;
    bool readVariantDict(QVariant& v) override { return readVariant(v); }

    // Returns true once the dictionary has been read to its end and closed.
    bool readObject_2017(int type, ovObject& object);
    // Peeks at the top value without consuming it. The pointer goes into the stack, so it must not
    // be kept across a read, open or close; it is null when the stack is empty.
    const QJsonValue* currentValue() const;

    static int _tag_to_ix(int tag);
    static bool _sort_stack_by_tags(const StackElm& a, const StackElm& b);
    static bool isObjectListTag(int tag);

private:
    void parse(const QByteArray& bytes);
    QJsonValue pop();
    bool topIsEnd() const { return m_stack.isEmpty() || m_stack.last().end; }

    QJsonDocument m_document;
    // The last element is the next one to read.
    QList<StackElm> m_stack;
    // Counts open containers and must match the end markers on the stack.
    int m_depth = 0;
    // Arrays read as variants are plain data and get no object types.
    bool m_plainArrays = false;
};
