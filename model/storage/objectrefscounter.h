// Passes over an object tree before it is written, so that shared things are stored once: ids for
// objects a JSON document reaches more than once, and tables of distinct pens, brushes and colours.
#pragma once

#include "model/storage/datablock.h"

#include <QHash>
#include <QMap>
#include <QSet>

// A writer that writes nothing; arrays open so that callers walk their elements.
class BlockWriterAdapter : public BlockWriter {
public:
    BlockWriterAdapter(StorageInfo* storage, ProgressNotifier* progress, unsigned int flags)
        : BlockWriter(storage, progress, flags)
    {
    }
    void appendBlock(const QByteArray&) override {}
    void appendInt(int) override {}
    void appendFloat(float) override {}
    void appendString(const QString&) override {}
    void writeVariant(const QString&, const QVariant&) override {}
    void writeVariantDict(int, const QVariant&) override {}
    void writeVariantList(int, const QVariant&) override {}
    void appendPair(const QString&, const QString&, bool) override {}
    void appendValue(int, double, double) override {}
    void appendValue(int, int, int) override {}
    void appendValue(int, unsigned int, unsigned int) override {}
    void appendValue(int, unsigned long long, unsigned long long) override {}
    void appendValue(int, char, char) override {}
    void appendValue(int, unsigned char, unsigned char) override {}
    void appendValue(int, bool, bool) override {}
    void appendValue(int, const QByteArray&) override {}
    void appendValue(int, const QString&, const QString&) override {}
    void appendValue(int, const QRectF&, const QRectF&) override {}
    void appendValue(int, const QPointF&, const QPointF&) override {}
    void appendValue(int, const QColor&, const QColor&) override {}
    void appendValueNoDefault(int, const QByteArray&) override {}
    void appendValueNoDefault(int, const QString&) override {}
    void appendValueNoDefault(int, const QColor&) override {}
    void appendValueNoDefault(int, const QPointF&) override {}
    void appendValueNoDefault(int, bool) override {}
    void appendValueNoDefault(int, double) override {}
    void appendValueNoDefault(int, int) override {}
    void appendValueNoDefault(int, unsigned int) override {}
    void appendValueNoDefault(int, unsigned long long) override {}
    void appendRawData(int, const char*, int) override {}
    void appendPen(int, const QPen&, bool) override {}
    void appendBrush(int, const QBrush&, bool) override {}
    void appendImage(int, const QImage&) override {}
    void appendObject(const ovObject&) override {}
    void appendObject(int, const ovObject&) override {}
    void dictCreate(int) override {}
    void dictCreate(const QString&) override {}
    void dictClose() override {}
    bool arrayCreate(int, int) override { return true; }
    bool arrayCreate(const QString&, int) override { return true; }
    void arrayClose() override {}
    void appendHref(int, const ovObject&) override {}
};

// Gives every object that the walk reaches more than once a readable id. Built over its own
// storage context in mode 5, with the binary and JSON flags, so the walk matches the JSON one.
class ObjectRefsCounter : public BlockWriterAdapter {
public:
    explicit ObjectRefsCounter(StorageInfo* storage) : BlockWriterAdapter(storage, nullptr, 1 | 2) {}

    void appendObject(int tag, const ovObject& object) override;
    void appendObject(const ovObject& object) override;
    void acceptObject(const ovObject& object);

    const QMap<unsigned long long, QString>& idMap() const { return m_ids; }

private:
    QSet<unsigned long long> m_seen;
    QMap<unsigned long long, QString> m_ids;
    QMap<QString, QMap<QString, int>> m_counters;
};

// Builds the tables of distinct pens, brushes and colours; an entry's position is its index.
class ShapesPropsCounter : public Visitor {
public:
    ShapesPropsCounter() : Visitor(1) {}
    void visit(ovObject* object) override;

    int penIndex(const QPen& pen);
    int brushIndex(const QBrush& brush);
    int colorIndex(const QColor& color);
    // Guidelines with a fully transparent colour take no table entry.
    int guidelineColorIndex(const QColor& color) { return color.alpha() == 0 ? -1 : colorIndex(color); }

    QList<QPen> pens;
    QList<QBrush> brushes;
    QList<QColor> colors;

private:
    QHash<QString, int> m_penKeys, m_brushKeys, m_colorKeys;
};

// Object classes whose appearance goes into the tables (shapes, layers, guidelines, glyphs)
// implement this; the counter asks them and they store their indexes.
class AppearanceMember {
public:
    virtual ~AppearanceMember() = default;
    // Returns true when the walk must not descend into the object's children.
    virtual bool countAppearance(ShapesPropsCounter& counter) = 0;
    // Shared content a snapshot writes by identity only; the default registers nothing.
    virtual bool collectSharedData(StorageInfo&) { return false; }
};

class CollectShapesData : public Visitor {
public:
    explicit CollectShapesData(StorageInfo* storage) : Visitor(1), m_storage(storage) {}
    void visit(ovObject* object) override;

private:
    StorageInfo* m_storage;
};

class ovCollectMembersHelper {
public:
    static void collectMembersIndexes(const ovObject& object, StorageInfo* storage);
    static void collectShapesDataIndexes(const ovObject& object, StorageInfo* storage);
};
