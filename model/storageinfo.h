// The context of one save, load, snapshot or clipboard transfer.
#pragma once

#include "model/ovobject.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPen>
#include <QString>
#include <QTransform>

class BlockReader;
class BlockReader_BinaryFormatVersion_2015;

class StorageInfo {
public:
    // Raised by the object readers on malformed object dictionaries.
    struct BlockParserException {
        // 0: a typed or JSON object is incomplete or its data failed; 1: no dictionary where a
        // type was asked for; 2: an unexpected or missing first tag; 4: no object can be created
        // for the type; 8: an unresolved reference.
        int code;
    };
    struct Indices {
        QList<QPen> pens;
        QList<QBrush> brushes;
        QList<QColor> colors;
    };
    struct CanvasInfo {
        bool isDraftmere = false;
        QString viewPrefs;
        QString viewPortId;
        int tool = 0;
        QTransform viewTransform;
        QString fontName;
        QString text;
    };
    struct WorkspaceInfo {
        QString layout;
        QList<CanvasInfo> canvases;
        QString layout2;
    };

    explicit StorageInfo(int mode = 2);
    ~StorageInfo();
    // The destructor deletes indices and workspace, so a copy would delete them twice.
    StorageInfo(const StorageInfo&) = delete;
    StorageInfo& operator=(const StorageInfo&) = delete;

    // 2 compact package, 3 in-memory snapshot (objects by identity), 5 JSON.
    int mode;
    int formatVersion = 8;
    double precision = 4;
    unsigned char sessionId;
    QHash<objId, int> writtenObjects;
    // In the order of reading; a stored reference is a position in this list, so entries must not
    // be removed or reordered during a read.
    QList<ovObject> readObjects;
    // Filled by the JSON reader alone, from objects that carry an id.
    QHash<QString, ovObject> idMap;
    QHash<objId, ovObject> storedObjects;
    // Owned, and null until ensureIndices() is first called; the lookups take null as empty.
    Indices* indices = nullptr;
    WorkspaceInfo* workspace = nullptr;
    int readFlags = 0;
    bool acceptHistory = false;

    Indices* ensureIndices();
    void add2map(const ovObject& object);

    ovObject readObject(BlockReader& reader);
    ovObject readObject(BlockReader& reader, int type);
    ovObject readObject_json(BlockReader& reader, int type);
    int getObjectType(BlockReader& reader);
    ovObject readObject(BlockReader_BinaryFormatVersion_2015& reader);

    // Session identifiers run 1..255 and wrap to 1; safe from any thread.
    static unsigned char nextSessionId();

private:
    // A negative forcedType means that the stored type decides.
    ovObject readFramedObject(BlockReader& reader, int forcedType);
    void appendRead(const ovObject& object);
};
