// Streaming JSON block reader: cuts the input into a queue of tokens, refilled in batches, and
// answers the block reader interface from the front of the queue.
#pragma once

#include "model/storage/datablock.h"

#include <QDataStream>
#include <QList>
#include <QStringList>
#include <QMap>

class BlockReaderJSON : public BlockReader {
public:
    enum StackBlockInfo { blockDict = 0, blockArray = 1, blockObject = 2 };

    BlockReaderJSON(QDataStream* stream, StorageInfo* storage);
    ~BlockReaderJSON() override;

    bool readTag(int& tag) override;
    bool readToken(QString& key) override;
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
    void debug() override;

    QString takeToken();
    QString currToken();
    // Keys without a tag read so far: their values were passed over, the entries after them read.
    const QStringList& skippedKeys() const { return m_skippedKeys; }

    static QString unescape(const QString& raw);

private:
    // Tokens keep whether they were quoted, so a string that reads like a bracket, "id" or a
    // number is never taken for one.
    struct Token {
        QString text;
        bool quoted;
    };
    bool _read_tokens(int count);
    QString _read_string_token();
    Token take(bool& ok);
    bool front(Token& t);
    bool isStructural(const Token& t, const char* text) const { return !t.quoted && t.text == QLatin1String(text); }
    // Takes one value, a whole dictionary or array included; false at the end of the input.
    bool skipValue();

    QDataStream* m_stream;
    QList<QPair<int, int>> m_stack;
    QMap<QString, int> m_ids;
    QList<Token> m_queue;
    QByteArray m_word;
    int m_depth = 0;
    QStringList m_skippedKeys;
};
