// One sfnt file in memory: its streams, header values, table directory and table objects.
#pragma once

#include "tessaron/sfnt/Tag.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace ts {
class Glyph;
} // namespace ts

namespace ot {

class LayoutGlyphOrder;
class Stream;
class Table;
class TableServer;

class FontFile {
public:
    enum FontKind : uint32_t { TrueType = 0, Cff = 1 };
    using Progress = bool (*)(int stage, int value);

    Stream* in = nullptr;  // owned
    Stream* out = nullptr; // owned
    TableServer* server = nullptr;
    Progress progress = nullptr;
    bool writerFlag = false;
    // Whether glyph records carry their TrueType instructions; the writer sets it from its options.
    bool binaryHinting = true;
    // The glyph-name mode of the export options (1 current, 2 standard, 3 none); 0 without them.
    int exportGlyphNames = 0;
    FontKind cff = TrueType;
    uint8_t cubic = 0;
    uint32_t sfntOffset = 0;
    uint32_t tableBase = 0;
    uint32_t adjustmentPos = 0;
    std::vector<Table*> tables; // owned
    uint32_t fileSize = 0;
    std::vector<Tag> inputOrder;
    // Made on first need by the reader or the writer; owned.
    LayoutGlyphOrder* glyphOrder = nullptr;

    // The 42 tags that a table server is asked for, in order.
    static std::vector<Tag> const& readorder();
    // The fixed order in which tables are laid out in a written file.
    static std::vector<Tag> const& writeorder();

    explicit FontFile(std::istream* is);
    explicit FontFile(std::ostream* os);
    explicit FontFile(std::iostream* io);
    explicit FontFile(TableServer* server);
    virtual ~FontFile();

    FontFile(FontFile const&) = delete;
    FontFile& operator=(FontFile const&) = delete;

    void init();
    void setStreams(std::iostream* io);
    void setOutStream(std::iostream* io);

    // Reading.
    virtual bool validate();
    virtual void loadTable(Table* t, Stream* s);
    virtual int loadTableDirectory();
    Table* loadTheTable(Table* t, bool load);
    Table* getTable(Tag const& tag, bool load);
    // The glyph list of the outline table, made ready first; null without a usable one.
    std::vector<ts::Glyph*>* glyphs();
    // The same list as it stands, not made ready: for table writers that run before the outline table is.
    std::vector<ts::Glyph*>* glyphList();

    // The table list.
    Table* createTable(Tag const& tag);
    Table* addTable(Tag const& tag);
    Table* addTable(Table* t);
    std::vector<Table*>::iterator findTable(Tag const& tag);
    bool hasTable(Tag const& tag) const;
    bool killTable(Tag const& tag);

    // Writing.
    virtual void writeTableDirectory(bool byWriteOrder);
    void writeTable(Table* t, unsigned pos);
    static unsigned writeTable(Stream* out, Table* t);
    static unsigned countTableCheckSum(unsigned const& start, unsigned const& end, Stream* s);
    static unsigned countFileCheckSum(unsigned const& sum, unsigned const& length, Stream* s);

    // Whether TrueType instructions go out with the glyphs; true without export options.
    bool writeBinaryHinting() const;

    // Table orderings: each answers whether its first table goes before its second.
    static bool compareTables(Table const* a, Table const* b);
    static bool compareTableTags(Table const* a, Table const* b);
    static bool compareOffsets(Table const* a, Table const* b);

protected:
    uint32_t measureInput();
    int loadFromServer();
};

// Orders tables by their position in a file's input order; tags it lacks go first.
class TableCompareProxy {
public:
    explicit TableCompareProxy(FontFile const& f) : file(f) {}
    bool operator()(Table const* a, Table const* b) const;

private:
    int rank(Tag const& t) const;
    FontFile const& file;
};

} // namespace ot
