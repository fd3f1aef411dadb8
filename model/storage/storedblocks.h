// Parts of a compact project file that opening steps over and reads the first time they are
// needed: a glyph's whole list of layers, or a layer's shapes. The file's bytes stay shared, and the later read starts where
// the reader stood at opening, inside the same bytes, so it reads what that reader would have.
#pragma once

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPen>
#include <QString>
#include <QVector>

#include <memory>

class BlockReaderYKC;
class StorageInfo;

// What the readers of a stepped-over part take from the read that stepped over it.
struct StoredReadContext {
    QByteArray bytes;
    int formatVersion = 8;
    int readFlags = 0;
    QList<QPen> pens;
    QList<QBrush> brushes;
    QList<QColor> colors;
};

struct StoredBlock {
    std::shared_ptr<const StoredReadContext> context;
    // Where the entry's value starts (its dictionary's length) and where the dictionary around it
    // ends, which bounds the entry's own length as it did at opening.
    qint64 start = 0;
    qint64 limit = 0;
    int tag = 0;
};

// What opening keeps of a layer it steps over: what the glyph's active layer and advances, the
// package's layer colours and the name rules take from it.
struct StoredLayerFacts {
    QString name;
    QColor colour;
    double advanceWidth = 0;
    double advanceHeight = 0;
    bool hasAdvanceHeight = false;
    bool visible = true;
    bool locked = false;
    bool service = false;
    bool active = false;
};

namespace storedblocks {

// The context of the read in progress; one is made per set of pens, brushes and colours.
std::shared_ptr<const StoredReadContext> contextOf(StorageInfo* storage);

// Walks a layer's array of shapes the way the shape, content and contour readers of a project
// file read it, reading every value they read and creating nothing. True only for an array those
// readers read whole without an error and that holds no reference to another object, component,
// builder, included shape, image, guideline or pin; the reader then stands after the array. On
// false the reader stands anywhere inside and the caller puts it back.
bool scanShapeArray(BlockReaderYKC& r);

// Walks a glyph's array of layers the way the layer reader of a project file reads it, with the
// shapes as scanShapeArray walks them, and gives each layer's facts. True only for a non-empty
// array of layers read whole without an error whose names are distinct, plain and not empty, that
// carry their own width in range, one array of shapes at most and no guideline, pin, hint or
// TrueType entry; anything else is left to the reader, which puts the walk's reader back.
bool scanLayerArray(BlockReaderYKC& r, const StorageInfo& storage, const QColor& defaultColour,
                    QVector<StoredLayerFacts>& out);

// A storage set up as the one that stepped over the part was, for the part's readers.
void prepareStorage(StorageInfo& storage, const StoredReadContext& context);

} // namespace storedblocks
