// Parts of a compact project file that opening steps over and reads the first time they are
// needed: a glyph layer's shapes. The file's bytes stay shared, and the later read starts where
// the reader stood at opening, inside the same bytes, so it reads what that reader would have.
#pragma once

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPen>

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

namespace storedblocks {

// The context of the read in progress; one is made per set of pens, brushes and colours.
std::shared_ptr<const StoredReadContext> contextOf(StorageInfo* storage);

// Walks a layer's array of shapes the way the shape, content and contour readers of a project
// file read it, reading every value they read and creating nothing. True only for an array those
// readers read whole without an error and that holds no reference to another object, component,
// builder, included shape, image, guideline or pin; the reader then stands after the array. On
// false the reader stands anywhere inside and the caller puts it back.
bool scanShapeArray(BlockReaderYKC& r);

// A storage set up as the one that stepped over the part was, for the part's readers.
void prepareStorage(StorageInfo& storage, const StoredReadContext& context);

} // namespace storedblocks
