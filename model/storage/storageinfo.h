// The context of one save, load, snapshot or clipboard transfer.
#pragma once

#include "model/object/ovobject.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QPen>
#include <QString>
#include <QTransform>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

class BlockReader;
class BlockReader_BinaryFormatVersion_2015;
class QDomElement;
struct StoredReadContext;

// The objects written in one act, by identity, with the number that references to each carry.
// One block of slots probed in place: a large font writes about a million objects, and a table
// of nodes took the saving thread a fifth of a second to fill and as long again to free, node by
// node. Emptying leaves the slots as they are: each carries the round it was filled in, and only
// those of the table's current round count.
class WrittenObjects {
public:
    WrittenObjects() = default;
    // The copy holds the same entries in a block sized for them alone.
    WrittenObjects(const WrittenObjects& other);
    WrittenObjects(WrittenObjects&& other) noexcept;
    WrittenObjects& operator=(WrittenObjects other) noexcept;
    ~WrittenObjects();

    // The number of the object, or -1 when it was not written.
    int find(objId id) const
    {
        if (!m_slots)
            return -1;
        for (size_t i = home(id);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.round != m_round)
                return -1;
            if (s.id == id)
                return s.index;
        }
    }
    // Adds the object with its number (0 or more); false, and the number it has kept, when it
    // is there already.
    bool insert(objId id, int index);
    void clear();
    int size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Room for `count` entries without growing.
    void reserve(int count);

private:
    struct Slot {
        objId id;
        int index;
        std::uint8_t round;
    };
    // Fibonacci hashing: identities given out one after another land far apart.
    size_t home(objId id) const { return size_t((id * 0x9E3779B97F4A7C15ull) >> m_shift); }
    void rehash(size_t capacity);

    Slot* m_slots = nullptr;
    size_t m_mask = 0;
    int m_shift = 63;
    int m_count = 0;
    // Slots of round 0 are empty: a new block is all zeros.
    std::uint8_t m_round = 1;
};

// The positions of names, by name: one block of slots probed in place, each with its name's hash
// beside it, so that a probe compares texts only when the hashes agree. A font's names table
// holds a name for every glyph, and a table of nodes made and freed one for each.
class NameIndex {
public:
    // The position of the name, or -1.
    int find(const QString& name) const;
    // Adds the name at the position; false, and the position it has kept, when it is there.
    bool tryInsert(const QString& name, int position);
    // Gives the name the position, whether it had one or not.
    void insert(const QString& name, int position);
    void clear();
    int size() const { return m_count; }
    // Room for `count` names without growing.
    void reserve(int count);

private:
    struct Slot {
        QString name;
        uint hash = 0;
        // -1: an empty slot.
        int position = -1;
    };
    // The slot of the name, or the empty slot where it would go.
    size_t probe(const QString& name, uint hash) const;
    void grow();
    void rehash(size_t capacity);

    std::vector<Slot> m_slots;
    int m_shift = 31;
    int m_count = 0;
};

class StorageInfo {
public:
    // Raised by the object readers on malformed object dictionaries.
    struct BlockParserException {
        int code;
    };
    // Raised when a reference meets the numbering that stepped-over parts shifted: the file is
    // read again with every part read at once.
    struct SteppedOverReference {};
    // Raised while a glyph of a list is read apart from the rest of its file (ReadingApart) when it
    // meets what only its place in the file can read: a reference, whose number counts the objects
    // read before it, or an object of its own beyond the glyph. The glyph is then read in place.
    struct ReadInPlace {};
    // While one lives, the object readers of its thread read one glyph into that storage apart
    // from the file's other objects, and the glyph leaves what only the reading thread may do to
    // that thread (see ParallelGlyphList).
    class ReadingApart {
    public:
        explicit ReadingApart(const StorageInfo* storage);
        ~ReadingApart();
        ReadingApart(const ReadingApart&) = delete;
        ReadingApart& operator=(const ReadingApart&) = delete;

    private:
        const StorageInfo* m_previous;
    };
    static bool readingApart();
    // The pools that the writers of one act share.
    struct Indices {
        QList<QPen> pens;
        QList<QBrush> brushes;
        QList<QColor> colors;
        QList<QString> names;
        // The position of each name in `names`.
        NameIndex nameIndex;
        QHash<QString, QImage> images;
        QMap<unsigned long long, unsigned long long> keys;
        QSet<unsigned long long> values;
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
    StorageInfo(const StorageInfo&) = delete;
    StorageInfo& operator=(const StorageInfo&) = delete;

    // 0 clipboard and clones, 2 compact package, 3 undo snapshots (objects by identity),
    // 4 workspace clipboard of glyphs, 5 JSON.
    int mode;
    int formatVersion = 8;
    double precision = 4;
    unsigned char sessionId;
    // Objects already written in this act, by identity, with the index that references carry.
    WrittenObjects writtenObjects;
    int nextIndex = 0;
    // One object of a list encoded on its own, beside the others on other threads: it refers to the
    // objects written before the list by their numbers, and records the order of those it writes,
    // which the list's writer numbers when it appends the bytes. A second appearance of one of its
    // own objects is marked: that reference's number depends on the objects before it in the list.
    const WrittenObjects* writtenBefore = nullptr;
    std::vector<objId>* writtenOrder = nullptr;
    bool repeatedWithin = false;
    // Every object created while reading, in reading order: binary references are positions here.
    // Held in place, not one allocation per entry: a large font reads hundreds of thousands.
    QVector<ovObject> readObjects;
    QHash<QString, ovObject> idMap;
    // Images that snapshots keep in memory instead of writing them, by the owner's identity.
    QMap<unsigned long long, QImage> historyImages;
    // Objects registered by name while a project is read; namedObjectsInUse designates the hash
    // the readers fill (this storage's own unless a caller points it elsewhere).
    QHash<QString, ovObject> namedObjects;
    QHash<QString, ovObject>* namedObjectsInUse = &namedObjects;
    Indices* indices = nullptr;
    WorkspaceInfo* workspace = nullptr;
    unsigned long long clipboardOption = 0;
    // Bits: 1 shape writers add the identifier of their content, 2 shape readers re-link shared
    // content by that identifier.
    enum ShapeDataLinks { WriteShapeDataIds = 1, RelinkShapeData = 2 };
    int readFlags = 0;
    // Set by the font file reader for compact binary files of format version 0 or 6 and above:
    // contours then keep their node streams undecoded until first use.
    bool newerLayout = false;
    // Asked of the package reader: every contour decoded while the file is read, as older readers
    // did, instead of left stored until first use.
    bool contoursAtOnce = false;
    // Set by the font file reader for a compact project file: the layers of the font's glyphs
    // keep their shapes stored in the file's bytes until the glyph is first used.
    bool shapesOnDemand = false;
    // Asked of the package reader: every glyph's shapes read while the file is read.
    bool glyphsAtOnce = false;
    // Asked of the package reader: how many threads read the glyphs of a font's list apart (0 as
    // many as the machine has, 1 every glyph read in order on the reading thread), and for lists
    // of how many glyphs on (0 the reader's own choice).
    int glyphListThreads = 0;
    int glyphListApartFrom = 0;
    // Set by the package reader: how many glyphs of the font's list were read on other threads.
    int glyphsReadApart = 0;
    // While the package reads a glyph of its list, and while that glyph reads its layers (the
    // glyph's place in readObjects then), the readers that may step over shapes.
    bool glyphOnDemand = false;
    int onDemandGlyph = -1;
    // The first place in readObjects that a stepped-over part may have shifted, or -1: the
    // objects of a stepped-over part take no places, so a reference at or past it is refused with
    // SteppedOverReference.
    int steppedOverFrom = -1;
    // The bytes of the file being read, and what its stepped-over parts take along.
    QByteArray fileBytes;
    std::shared_ptr<const StoredReadContext> storedContext;
    bool acceptHistory = false;
    // A project file being read: the version its first four bytes give and the fonts read so far
    // by full name.
    int binaryVersion = 0;
    QHash<QString, ovObject> packagesByName;

    Indices* ensureIndices();
    // Sets up `apart` to read objects of this read on another thread: the same settings, pools,
    // names, bytes and stored context, and a numbering of its own.
    void shareForReadingApart(StorageInfo& apart) const;
    // Releases the objects read from position `first` of readObjects on: a read that fails
    // leaves nothing it made alive (glyphs register themselves while they are read).
    void releaseReadFrom(int first);

    // Objects held alive by this storage, one reference each, so that undo finds the objects an
    // edit deleted.
    void add2map(const ovObject& object);
    void append2map(const QSet<ovObject>& objects);
    bool isMapped(unsigned long long id) const { return m_mapped.contains(id); }
    ovObject mapped(unsigned long long id) const { return m_mapped.value(id); }
    int mappedCount() const { return m_mapped.size(); }
    void clearMap();

    // The key is the image's cache key in hexadecimal; a null image stores nothing.
    QString storeImage(const QImage& image);
    QImage restoreImage(const QString& key) const;
    void appendName(const QString& name);
    int getNameIx(const QString& name) const;
    QString getName(int index) const;
    // One shared copy of a short text that a read meets again and again (the tags of glyphs): a
    // large font would otherwise keep a copy of its own of each in every glyph.
    QString sharedText(const QString& text);
    // Drops the mapped objects and snapshot images and starts a new session with new numbering.
    void reset();
    // The object type that a file of this suffix holds, or -1.
    static int getObjectTypeByFileExt(const QString& fileName);

    ovObject readObject(BlockReader& reader);
    ovObject readObject(BlockReader& reader, int type);
    ovObject readObject_json(BlockReader& reader, int type);
    int getObjectType(BlockReader& reader);
    ovObject readObject(BlockReader_BinaryFormatVersion_2015& reader);
    // Objects are not read back from XML.
    ovObject readObject(const QDomElement&, int) { return ovObject(); }

    // Session identifiers run 1..255 and wrap to 1; safe from any thread.
    static unsigned char nextSessionId();

private:
    ovObject readFramedObject(BlockReader& reader, int forcedType);
    void appendRead(const ovObject& object);

    QHash<objId, ovObject> m_mapped;
    QSet<QString> m_sharedTexts;
};
