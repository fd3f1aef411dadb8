// The JSON encoding of the block writer: tags become their tokens, dictionaries objects, arrays
// arrays. Text goes to the output piece by piece; at most two pieces are held back.
#pragma once

#include "model/storage/datablock.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <QVector>

// The binary writer offers the same calls, so code that saves an object can hold a BlockWriter and
// not know which encoding it fills. The calls depend on what was opened before them: a dictCreate
// needs its dictClose, and an arrayCreate that returned true its arrayClose.
class BlockWriterJSON : public BlockWriter {
public:
    // Unscoped on purpose of use: the values convert to int without a cast, and int is what
    // m_kinds holds.
    enum ContainerKind { kindDictionary = 0, kindArray = 1, kindItemWrapper = 2 };

    // The stream has to outlive the writer, because the destructor may still send held-back text
    // to it.
    BlockWriterJSON(QTextStream* output, const QMap<unsigned long long, QString>& objectNames, StorageInfo* storage,
                    ProgressNotifier* progress, bool, bool indented);
    // The byte array has to outlive the writer for the same reason, and is complete only after
    // flush() or destruction.
    BlockWriterJSON(QByteArray* bytes, const QMap<unsigned long long, QString>& objectNames, StorageInfo* storage,
                    ProgressNotifier* progress, bool indented);
    // Flushes what is still pending, so that a writer destroyed without flush() loses nothing.
    ~BlockWriterJSON() override;

    // Call it before reading the output while the writer still exists; until then the last pieces
    // may be missing.
    void flush();
    void setIndent(int count, int width);

    void appendBlock(const QByteArray& data) override;
    // Forwards to the base unchanged. Declaring either appendTransform here hides the base's
    // overloads of that name, so both forms are repeated to stay callable on this type.
    void appendTransform(const QTransform& t) override { BlockWriter::appendTransform(t); }
    void appendInt(int v) override;
    void appendFloat(float v) override;
    void appendString(const QString& s) override;
    void writeVariant(const QString& key, const QVariant& v) override;
    void writeVariantDict(int tag, const QVariant& v) override;
    void writeVariantList(int tag, const QVariant& v) override;
    void appendPair(const QString& key, const QString& value, bool quoted) override;
    using BlockWriter::appendValue;
    // The using line above keeps the base's other appendValue overloads visible.
    // appendValueNoDefault has no such line, so a base overload not repeated below cannot be
    // called through this type.
    void appendValue(int tag, double value, double def) override;
    void appendValue(int tag, int value, int def) override;
    void appendValue(int tag, unsigned int value, unsigned int def) override;
    void appendValue(int tag, unsigned long long value, unsigned long long def) override;
    void appendValue(int tag, char value, char def) override;
    void appendValue(int tag, unsigned char value, unsigned char def) override;
    void appendValue(int tag, const QRectF& value, const QRectF& def) override;
    void appendValue(int tag, const QPointF& value, const QPointF& def) override;
    void appendValue(int tag, const QColor& value, const QColor& def) override;
    void appendValueNoDefault(int tag, const QByteArray& v) override;
    void appendValueNoDefault(int tag, const QString& v) override;
    void appendValueNoDefault(int tag, const QColor& v) override;
    void appendValueNoDefault(int tag, const QPointF& v) override;
    void appendValueNoDefault(int tag, bool v) override;
    void appendValueNoDefault(int tag, double v) override;
    void appendValueNoDefault(int tag, int v) override;
    void appendValueNoDefault(int tag, unsigned int v) override;
    void appendValueNoDefault(int tag, unsigned long long v) override;
    void appendRawData(int tag, const char* data, int length) override;
    void appendPen(int tag, const QPen& pen, bool force) override;
    void appendBrush(int tag, const QBrush& brush, bool force) override;
    void appendTransform(int tag, const QTransform& t) override { BlockWriter::appendTransform(tag, t); }
    void appendImage(int tag, const QImage& image) override;
    void appendObject(const ovObject& object) override;
    void appendObject(int tag, const ovObject& object) override;
    void dictCreate(int tag) override;
    void dictCreate(const QString& key) override;
    void dictClose() override;
    // In the binary writer false means that nothing was opened and arrayClose must be skipped, so
    // code shared by both encodings has to test the result.
    bool arrayCreate(int tag, int count) override;
    bool arrayCreate(const QString& key, int count) override;
    void arrayClose() override;
    void appendHref(int index, const ovObject& object) override;
    bool isFormatted() const override { return m_indented; }
    // Only sets a flag, on by default, so set it before appending the images it is meant for.
    void setWriteImage(bool on) override { m_imagesInline = on; }
    bool isWriteImage() const override { return m_imagesInline; }

    QString dbfmt(double v) const;
    static QString _normalize_string(const QString& s);

private:
    void _put_str(const QString& piece);
    void _check_comma();
    void pushIndent();
    void popIndent();
    QString referenceText(const ovObject& object) const;
    void putPoint(int tag, const QString& text);

    QTextStream* m_output;
    // Has no initializer here, like m_output and m_indented, so each constructor must set it.
    bool m_ownsOutput;
    // Held by value, so the caller's map need not outlive the writer.
    QMap<unsigned long long, QString> m_objectNames;
    QVector<int> m_kinds;
    QVector<int> m_counts;
    QStringList m_pending;
    bool m_indented;
    int m_indentWidth = 2;
    QString m_indentText;
    // Two spaces, in step with the default of 2 in m_indentWidth; change both defaults together.
    QString m_indentUnit = QStringLiteral("  ");
    bool m_imagesInline = true;
    bool m_flushed = false;
};
