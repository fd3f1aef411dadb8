// The abstract block writer and reader through which every persistent object stores itself as a
// tree of tagged entries; the encoding underneath is the concrete class's business.
#pragma once

#include "model/object/ovobject.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVariant>

// Forward declarations are enough here because the block classes hold only pointers to these two.
// Inline code that calls into either class would need its full header.
class StorageInfo;
class ProgressNotifier;

class DataBlock {
public:
    // Names of the tags of the 2015 layout, for diagnostics.
    static QString tagToStr(int tag);
};

// Objects describe themselves through these calls, so one writing routine serves a binary writer,
// a JSON writer and a counting pass that produces no bytes. Entries come out in the order of the
// calls.
class BlockWriter : public DataBlock {
public:
    // flags is a bit mask: the counting pass in objectrefscounter.h gives 1 | 2 = 3 to look like a
    // binary and a JSON writer at once. That pass also gives a null progress, so code using
    // progressNotifier() has to test it.
    BlockWriter(StorageInfo* storage, ProgressNotifier* progress, unsigned int flags);
    virtual ~BlockWriter();

    StorageInfo* storage() const { return m_storage; }
    ProgressNotifier* progressNotifier() const { return m_progress; }

    virtual void appendBlock(const QByteArray& data) = 0;
    virtual void appendTransform(const QTransform& t);
    virtual void appendInt(int v) = 0;
    virtual void appendFloat(float v) = 0;
    virtual void appendString(const QString& s) = 0;
    virtual void writeVariant(const QString& name, const QVariant& v) = 0;
    virtual void writeVariantDict(int tag, const QVariant& v) = 0;
    virtual void writeVariantList(int tag, const QVariant& v) = 0;
    virtual void appendPair(const QString& key, const QString& value, bool quoted) = 0;
    // In these overloads the value and its default must have the same type for the call to
    // resolve: a double with 1.0 picks this one, while a double with the int 1 is ambiguous and
    // does not compile.
    virtual void appendValue(int tag, double value, double def) = 0;
    virtual void appendValue(int tag, int value, int def) = 0;
    virtual void appendValue(int tag, unsigned int value, unsigned int def) = 0;
    virtual void appendValue(int tag, unsigned long long value, unsigned long long def) = 0;
    virtual void appendValue(int tag, char value, char def) = 0;
    virtual void appendValue(int tag, unsigned char value, unsigned char def) = 0;
    // Both encodings skip these the same way: a default or empty value writes nothing.
    virtual void appendValue(int tag, bool value, bool def);
    virtual void appendValue(int tag, const QByteArray& value);
    virtual void appendValue(int tag, const QString& value, const QString& def);
    virtual void appendValue(int tag, const QRectF& value, const QRectF& def) = 0;
    virtual void appendValue(int tag, const QPointF& value, const QPointF& def) = 0;
    virtual void appendValue(int tag, const QColor& value, const QColor& def) = 0;
    virtual void appendText(int tag, const QString& value, const QString& def);
    // With no default to compare against, the caller decides whether the entry belongs in the
    // block. The glyph encoder tests a name for emptiness before calling this, but writes the
    // advance width even when it is 0.
    virtual void appendValueNoDefault(int tag, const QByteArray& v) = 0;
    virtual void appendValueNoDefault(int tag, const QString& v) = 0;
    virtual void appendValueNoDefault(int tag, const QColor& v) = 0;
    virtual void appendValueNoDefault(int tag, const QPointF& v) = 0;
    // A plain string literal would land here, since pointer to bool is a standard conversion and
    // beats the one to QString or QByteArray. Pass a real QString or QByteArray for text.
    virtual void appendValueNoDefault(int tag, bool v) = 0;
    virtual void appendValueNoDefault(int tag, double v) = 0;
    virtual void appendValueNoDefault(int tag, int v) = 0;
    virtual void appendValueNoDefault(int tag, unsigned int v) = 0;
    virtual void appendValueNoDefault(int tag, unsigned long long v) = 0;
    // The length alone bounds the data. The glyph encoder points into the middle of one buffer
    // shared by all contours of a layer, so no terminator follows the bytes.
    virtual void appendRawData(int tag, const char* data, int length) = 0;
    virtual void appendPen(int tag, const QPen& pen, bool force) = 0;
    virtual void appendBrush(int tag, const QBrush& brush, bool force) = 0;
    virtual void appendTransform(int tag, const QTransform& t);
    virtual void appendImage(int tag, const QImage& image) = 0;
    // For elements of a list, which have no tag of their own. The counting pass forwards this to
    // the tagged form with tag 0.
    virtual void appendObject(const ovObject& object) = 0;
    virtual void appendObject(int tag, const ovObject& object) = 0;
    // Opens a nested dictionary that stays current until the matching dictClose. A shape opens its
    // own, then one for its content; after the first dictClose the transform and pen go into the
    // shape's dictionary, so moving that close would move those entries.
    virtual void dictCreate(int tag) = 0;
    virtual void dictCreate(const QString& token) = 0;
    virtual void dictClose() = 0;
    // False means that no array was opened: the caller must then skip both the elements and
    // arrayClose. A caller that keeps a running position has to advance it anyway, as the glyph
    // encoder does with its contour index.
    virtual bool arrayCreate(int tag, int count) = 0;
    virtual bool arrayCreate(const QString& token, int count) = 0;
    virtual void arrayClose() = 0;
    virtual void appendHref(int index, const ovObject& object) = 0;
    virtual bool isFormatted() const { return false; }
    virtual void setWriteImage(bool) {}
    // The base ignores setWriteImage and reports true here, so a writer that can leave images out
    // has to override both.
    virtual bool isWriteImage() const { return true; }

    // Bit 1 binary writer, 2 JSON writer, 4 pens and brushes by index, 0x100 restricted content.
    unsigned int flags;
    // Set as a layer is written, before its shapes. The counting pass reads it to build ids of the
    // form name:layer for objects of type 60, so a stale value would put the wrong layer into the
    // id.
    QString layerName;

protected:
    // The pen entries, each left out at the value of a default pen, then the pen's brush.
    void appendPenEntries(const QPen& pen, bool brushForce);

    // May be null: the glyph encoder tests storage() before it advances the numbering of objects.
    StorageInfo* m_storage;
    ProgressNotifier* m_progress;
};

// The reading side pulls entries one at a time and converts each by the type of variable it is
// given. Errors are collected in the reader as text.
class BlockReader : public DataBlock {
public:
    explicit BlockReader(StorageInfo* storage);
    virtual ~BlockReader();

    StorageInfo* storage() const { return m_storage; }

    virtual bool readTag(int& tag) = 0;
    virtual bool readToken(QString& token) = 0;
    // The values are non-const references, so the variable must have exactly one of the listed
    // types. A long or an enum needs a temporary of such a type, copied over afterwards.
    virtual void readValue(double& v) = 0;
    virtual void readValue(int& v) = 0;
    virtual void readValue(unsigned int& v) = 0;
    virtual void readValue(char& v) = 0;
    virtual void readValue(unsigned char& v) = 0;
    virtual void readValue(short& v) = 0;
    virtual void readValue(unsigned short& v) = 0;
    virtual void readValue(unsigned long long& v) = 0;
    virtual void readValue(bool& v) = 0;
    virtual void readValue(QString& v) = 0;
    virtual void readValue(QByteArray& v) = 0;
    virtual void readValueUTF8(QString& v) = 0;
    virtual void readPen(QPen& pen);
    virtual void readBrush(QBrush& brush);
    virtual void readTransform(QTransform& t);
    virtual void readImage(QImage& image) = 0;
    virtual void readValue(QRectF& v) = 0;
    virtual void readValue(QPointF& v) = 0;
    virtual void readValue(QColor& v) = 0;
    virtual bool readRawData(QByteArray& v) = 0;
    virtual void readText(QString& v);
    virtual int takeInt() = 0;
    virtual bool canOpenDict() { return true; }
    virtual bool dictOpen() = 0;
    virtual void dictClose() = 0;
    virtual bool dictAtEnd() = 0;
    virtual int progress() = 0;
    virtual bool arrayOpen() = 0;
    virtual void arrayClose() = 0;
    virtual bool readVariant(QVariant& v) = 0;
    virtual bool readVariantDict(QVariant& v) = 0;
    virtual void debug() {}

    // These three are not virtual: concrete readers share them and vary only the virtual calls.
    ovObject readObject();
    ovObject readObject(int type);
    int getObjectType();

    // Adding a message does not stop the reading or throw. Messages pile up in order, and the
    // caller has to ask hasErrorMsg() to learn that something went wrong.
    void errorMsg(const QString& message) { m_errors.append(message); }
    void errorMsg(const QStringList& messages) { m_errors.append(messages); }
    bool hasErrorMsg() const { return !m_errors.isEmpty(); }
    QStringList errorMessages() const { return m_errors; }

    int lastTag = 0;

    // Readers of outside bytes refuse nesting deeper than this instead of exhausting the stack.
    static constexpr int kMaxDepth = 200;

protected:
    StorageInfo* m_storage;
    QStringList m_errors;
};
