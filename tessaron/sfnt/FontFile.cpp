// Reading side of the sfnt file: validity test, table directory, table factory, loading on demand.
#include "tessaron/sfnt/FontFile.h"

#include "tessaron/aat/Mort.h"
#include "tessaron/aat/Opbd.h"
#include "tessaron/bitmap/Ebdt.h"
#include "tessaron/bitmap/Eblc.h"
#include "tessaron/bitmap/Sbix.h"
#include "tessaron/svg/SvgTable.h"
#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/Cmap.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/Gasp.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Hdmx.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Hhea.h"
#include "tessaron/sfnt/Hmtx.h"
#include "tessaron/sfnt/Hvar.h"
#include "tessaron/sfnt/Kern.h"
#include "tessaron/sfnt/LayoutGlyphOrder.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Gvar.h"
#include "tessaron/variation/Mvar.h"
#include "tessaron/variation/Stat.h"
#include "tessaron/sfnt/Loca.h"
#include "tessaron/sfnt/Ltsh.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Post.h"
#include "tessaron/sfnt/Vhea.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Table.h"
#include "tessaron/sfnt/TableServer.h"
#include "tessaron/sfnt/Vdmx.h"

#include <algorithm>
#include <istream>
#include <sstream>

namespace ot {

namespace {

std::vector<Tag> tagList(std::initializer_list<char const*> names)
{
    std::vector<Tag> v;
    v.reserve(names.size());
    for (char const* n : names) v.emplace_back(n);
    return v;
}

// The list is built on the first call and reused afterwards.
bool isBinaryTag(Tag const& t)
{
    static std::vector<Tag> const tags =
        tagList({"cvt ", "fpgm", "prep", "GDEF", "GPOS", "GSUB", "BASE", "JSTF", "TSIV"});
    return std::find(tags.begin(), tags.end(), t) != tags.end();
}

uint32_t const kTrue = 0x74727565;   // 'true'
uint32_t const kOtto = 0x4F54544F;   // 'OTTO'
uint32_t const kCube = 0x43554245;   // 'CUBE'

} // namespace

// With a TableServer this list also decides which tables are asked for, and in what order they
// enter the table list.
std::vector<Tag> const& FontFile::readorder()
{
    static std::vector<Tag> const order = tagList(
        {"head", "hhea", "maxp", "hmtx", "loca", "post", "glyf", "CFF ", "CFF2", "OS/2", "LTSH",
         "VDMX", "hdmx", "cmap", "fpgm", "prep", "cvt ", "sbix", "kern", "name", "gasp", "PCLT",
         "DSIG", "vhea", "vmtx", "CBLC", "CBDT", "GDEF", "GPOS", "GSUB", "COLR", "CPAL", "SVG ",
         "fvar", "gvar", "HVAR", "MVAR", "STAT", "VVAR", "mort", "JSTF", "BASE"});
    return order;
}

std::vector<Tag> const& FontFile::writeorder()
{
    static std::vector<Tag> const order = tagList(
        {"head", "hhea", "maxp", "OS/2", "hmtx", "LTSH", "VDMX", "hdmx", "cmap", "fpgm", "prep",
         "cvt ", "glyf", "loca", "CFF ", "kern", "name", "post", "gasp", "PCLT", "vhea", "vmtx",
         "EBDT", "EBLC", "bdat", "bloc", "EBSC", "GDEF", "GPOS", "GSUB", "mort", "JSTF", "BASE",
         "sbix", "COLR", "CPAL", "CBDT", "CBLC", "SVG ", "fvar", "gvar", "DSIG"});
    return order;
}

FontFile::FontFile(std::istream* is)
{
    in = new Stream(is);
}

FontFile::FontFile(std::ostream* os)
{
    out = new Stream(os);
}

FontFile::FontFile(std::iostream* io)
{
    in = new Stream(io);
    out = new Stream(io);
}

// The server stays the caller's: the destructor frees the tables, both streams and the glyph
// order, but not this pointer.
FontFile::FontFile(TableServer* s) : server(s) {}

FontFile::~FontFile()
{
    for (Table* t : tables) delete t;
    delete in;
    delete out;
    delete glyphOrder;
}

// Pointers are overwritten without being deleted and the table list is left alone, so this suits
// only an object that owns no streams or glyph order yet.
void FontFile::init()
{
    in = nullptr;
    out = nullptr;
    server = nullptr;
    progress = nullptr;
    writerFlag = false;
    cff = TrueType;
    sfntOffset = 0;
    tableBase = 0;
    adjustmentPos = 0;
    fileSize = 0;
    glyphOrder = nullptr;
}

void FontFile::setStreams(std::iostream* io)
{
    delete in;
    delete out;
    in = new Stream(io);
    out = new Stream(io);
}

void FontFile::setOutStream(std::iostream* io)
{
    delete out;
    out = new Stream(io);
}

// Leaves the read position at the end of the input, so callers must seek before they read on.
uint32_t FontFile::measureInput()
{
    if (!in || !in->in) throw Exception(2);
    in->seekg(0, std::ios::end);
    std::streamoff p = in->in->tellg();
    // A failed tellg gives -1 and counts as size 0; anything beyond 32 bits is capped at
    // UINT32_MAX.
    if (p < 0 || p > std::streamoff(UINT32_MAX)) p = p < 0 ? 0 : std::streamoff(UINT32_MAX);
    fileSize = static_cast<uint32_t>(p);
    return fileSize;
}

// Returns false when the bytes do not form an acceptable font, but throws code 2 when there is no
// input or the directory cannot be read. It creates no tables, so it can run before
// loadTableDirectory.
bool FontFile::validate()
{
    if (server) return true;
    if (!in || !in->in) throw Exception(2);
    measureInput();
    in->seekg(sfntOffset);
    uint32_t version = in->ul();
    // The TrueType version word 0x00010000 reads as 1.0 in 16.16 form; the other accepted versions
    // are four-letter tags.
    if (version != kOtto && version != kTrue && version != kCube && TTFixed::toDouble(version) != 1.0)
        return false;
    unsigned n = in->us();
    if (n == 0 || n > 256) return false;
    // The three search fields of the header are skipped, since the directory is read from start to
    // end.
    in->us();
    in->us();
    in->us();
    uint64_t headPos = 0;
    for (unsigned i = 0; i < n; ++i) {
        Tag t;
        t.get(*in);
        in->ul();
        uint64_t off = uint64_t(in->ul()) + tableBase;
        uint64_t len = in->ul();
        if (!in->in->good()) throw Exception(2);
        // Each entry must lie inside the input as a whole, not just start there.
        if (off > fileSize || len > fileSize - off) return false;
        if (t.compare("head")) headPos = off;
    }
    // Zero doubles as the mark for a missing head table.
    if (headPos == 0) return false;
    in->seekg(static_cast<uint32_t>(headPos));
    if (TTFixed::toDouble(in->ul()) != 1.0) return false;
    // Skips the font revision and the checksum adjustment to reach the magic number of the head
    // table.
    in->ul();
    in->ul();
    return in->ul() == 0x5F0F3CF5;
}

void FontFile::loadTable(Table* t, Stream* s)
{
    t->get(s);
}

// Fills the table list with entries whose contents are still unread, except head, which is loaded
// at once. The returned count can be smaller than the directory's, because a repeated tag replaces
// the earlier entry.
int FontFile::loadTableDirectory()
{
    inputOrder.clear();
    if (server) return loadFromServer();
    if (!in || !in->in) throw Exception(2);
    if (fileSize == 0) measureInput();
    in->seekg(sfntOffset);
    uint32_t version = in->ul();
    cff = version == kOtto ? Cff : TrueType;
    if (version == kCube) cubic = 1;
    unsigned n = in->us();
    if (n == 0 || n > 256) throw Exception(1);
    in->us();
    in->us();
    in->us();
    for (unsigned i = 0; i < n; ++i) {
        Tag tag;
        tag.get(*in);
        if (!in->in->good()) throw Exception(2);
        // A CFF table switches the outline kind even when the version word is not OTTO, so
        // glyphs() will look in the right table.
        if ((tag.compare("CFF ") || tag.compare("CFF2")) && cff == TrueType) cff = Cff;
        Table* t = createTable(tag);
        try {
            t->checkSum = in->ul();
            uint64_t off = uint64_t(in->ul()) + tableBase;
            t->length = in->ul();
            if (!in->in->good()) throw Exception(2);
            // Offset and length together, in 64 bits: each alone may pass while their sum overruns.
            if (off > fileSize || t->length > fileSize - off) throw Exception(1);
            t->offset = static_cast<uint32_t>(off);
        } catch (...) {
            // Until addTable takes it, the new table belongs to this loop and the destructor would
            // not free it.
            delete t;
            throw;
        }
        t->state = Table::StateInFile;
        addTable(t);
    }
    // Tables are put in the order of their data in the file, which inputOrder then records; tables
    // with equal offsets keep their directory order.
    std::stable_sort(tables.begin(), tables.end(), compareOffsets);
    for (Table* t : tables) inputOrder.push_back(t->tag);
    // Fetching without loading first lets a missing head be reported as code 10, while a head that
    // fails to load gives code 20.
    Table* head = getTable(Tag("head"), false);
    if (!head) throw Exception(10);
    loadTheTable(head, true);
    return static_cast<int>(tables.size());
}

// Takes the place of the directory when a server supplies the tables. Unlike the file path, it
// leaves inputOrder empty and does not load head.
int FontFile::loadFromServer()
{
    cff = (server->hasTable(Tag("CFF ")) || server->hasTable(Tag("CFF2"))) ? Cff : TrueType;
    for (Tag const& tag : readorder()) {
        unsigned len = 0;
        char const* data = server->getTable(tag, len);
        if (!data) continue;
        Table* t = createTable(tag);
        t->length = len;
        // The bytes are copied into the table, and loadTheTable parses them from there on demand.
        t->rawData.assign(data, len);
        t->state = Table::StateInMemory;
        // An empty table is treated as absent, so hasTable will not report it.
        if (len == 0) {
            delete t;
            continue;
        }
        addTable(t);
    }
    return static_cast<int>(tables.size());
}

// Parses a table on first use and returns it unchanged once loaded. Success is judged by the
// state, not by the lack of an exception: a parse error is logged, and if the table has not
// reached StateLoaded the caller gets code 20 instead of the original code.
Table* FontFile::loadTheTable(Table* t, bool load)
{
    if (!t || !load || t->state == Table::StateLoaded) return t;
    int const before = t->state;
    try {
        if (before == Table::StateInMemory) {
            // Both streams live only in this block, so get must finish its reading before it
            // returns.
            std::istringstream is(t->rawData);
            Stream s(&is);
            t->get(&s);
        } else if (before == Table::StateInFile) {
            // No stream is passed for a table still in the file, so loadTable hands a null pointer
            // to get.
            loadTable(t, nullptr);
        }
    } catch (Exception const& e) {
        // A cancel is the user's answer, not a broken table: it reaches the driver as it is.
        if (e.code == 34) throw;
        e.say();
    }
    // The second half also refuses a table that was neither in memory nor in the file at the
    // start, such as one newly created for writing.
    if (t->state != Table::StateLoaded || (before != Table::StateInMemory && before != Table::StateInFile))
        throw Exception(20);
    return t;
}

// A missing table gives null, while a table that exists but fails to load throws. With load false
// the entry comes back in whatever state it is.
Table* FontFile::getTable(Tag const& tag, bool load)
{
    auto it = findTable(tag);
    if (it == tables.end()) return nullptr;
    return loadTheTable(*it, load);
}

// The outline kind picks the table, and prepare() must succeed before the list is handed out;
// otherwise the result is null. The vector belongs to the table and goes away with it.
std::vector<ts::Glyph*>* FontFile::glyphs()
{
    if (cff == Cff) {
        Table* t = getTable(Tag("CFF "), false);
        if (!t) t = getTable(Tag("CFF2"), false);
        auto* table = dynamic_cast<tCff*>(t);
        if (!table || !table->prepare()) return nullptr;
        return &table->glyphs;
    }
    auto* glyf = dynamic_cast<tGlyf*>(getTable(Tag("glyf"), false));
    if (!glyf || !glyf->prepare()) return nullptr;
    return &glyf->glyphs;
}

// Unlike glyphs(), this never calls prepare() and ignores the outline kind: it takes glyf if
// present, then the CFF tables, and returns the list as it stands.
std::vector<ts::Glyph*>* FontFile::glyphList()
{
    if (auto* glyf = dynamic_cast<tGlyf*>(getTable(Tag("glyf"), false))) return &glyf->glyphs;
    Table* t = getTable(Tag("CFF "), false);
    if (!t) t = getTable(Tag("CFF2"), false);
    if (auto* cff = dynamic_cast<tCff*>(t)) return &cff->glyphs;
    return nullptr;
}

bool FontFile::writeBinaryHinting() const
{
    return binaryHinting;
}

// Tag::compare is true on a match, so the first fitting branch wins. Tags without a class of their
// own become tBinary or a plain Table, so the result is never null. The caller owns the new table
// until addTable takes it.
Table* FontFile::createTable(Tag const& tag)
{
    Table* t = nullptr;
    if (tag.compare("head"))
        t = new tHead;
    else if (tag.compare("hhea"))
        t = new tHhea;
    else if (tag.compare("vhea"))
        t = new tVhea;
    else if (tag.compare("maxp"))
        t = new tMaxp;
    else if (tag.compare("hmtx"))
        t = new tHmtx;
    else if (tag.compare("loca"))
        t = new tLoca;
    else if (tag.compare("post"))
        t = new tPost;
    else if (tag.compare("glyf"))
        t = new tGlyf;
    else if (tag.compare("CFF ") || tag.compare("CFF2"))
        t = new tCff;
    else if (tag.compare("cmap"))
        t = new tCmap;
    else if (tag.compare("OS/2"))
        t = new tOS2;
    else if (tag.compare("name"))
        t = new tName;
    else if (tag.compare("HVAR"))
        t = new tHvar;
    else if (tag.compare("fvar"))
        t = new tFvar;
    else if (tag.compare("avar"))
        t = new tAvar;
    else if (tag.compare("MVAR"))
        t = new tMvar;
    else if (tag.compare("STAT"))
        t = new tStat;
    else if (tag.compare("gvar"))
        t = new tGvar;
    else if (tag.compare("hdmx"))
        t = new tHdmx;
    else if (tag.compare("LTSH"))
        t = new tLtsh;
    else if (tag.compare("kern"))
        t = new tKern;
    else if (tag.compare("gasp"))
        t = new tGasp;
    else if (tag.compare("VDMX"))
        t = new tVdmx;
    else if (tag.compare("EBDT") || tag.compare("CBDT"))
        t = new tEbdt;
    else if (tag.compare("EBLC") || tag.compare("CBLC"))
        t = new tEblc;
    else if (tag.compare("opbd"))
        t = new tOpbd;
    else if (tag.compare("mort") || tag.compare("morx"))
        t = new tMort(tag.compare("morx"));
    else if (tag.compare("sbix"))
        t = new tSbix;
    else if (tag.compare("SVG "))
        t = new tSvg;
    else if (isBinaryTag(tag))
        t = new tBinary;
    else
        t = new Table;
    t->tag = tag;
    // Set here for every kind, as the constructors are not given the file.
    t->file = this;
    return t;
}

Table* FontFile::addTable(Tag const& tag)
{
    return addTable(createTable(tag));
}

// Takes ownership and keeps one table per tag. An earlier table with the same tag is deleted and
// its slot reused, so pointers to it become invalid; adding the same object again changes nothing.
Table* FontFile::addTable(Table* t)
{
    if (!t) return nullptr;
    auto it = findTable(t->tag);
    if (it == tables.end()) {
        tables.push_back(t);
    } else if (*it != t) {
        delete *it;
        *it = t;
    }
    return t;
}

std::vector<Table*>::iterator FontFile::findTable(Tag const& tag)
{
    return std::find_if(tables.begin(), tables.end(), [&](Table* t) { return t->tag == tag; });
}

// Tells only that an entry exists, whether or not its contents have been loaded.
bool FontFile::hasTable(Tag const& tag) const
{
    return std::any_of(tables.begin(), tables.end(), [&](Table* t) { return t->tag == tag; });
}

// Deletes the table, so pointers from getTable and lists from glyphs() that belong to it must not
// be used afterwards. Its tag remains in inputOrder.
bool FontFile::killTable(Tag const& tag)
{
    auto it = findTable(tag);
    if (it == tables.end()) return false;
    delete *it;
    tables.erase(it);
    return true;
}

bool FontFile::compareOffsets(Table const* a, Table const* b)
{
    return a->offset < b->offset;
}

} // namespace ot
