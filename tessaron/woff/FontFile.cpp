// The WOFF table directory and the on-demand inflation of compressed tables.
#include "tessaron/woff/FontFile.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Table.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/woff/Exception.h"
#include "tessaron/woff/Records.h"

#include <zlib.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <vector>

namespace woff {

namespace {

// Recognises a WOFF container, turns its directory into sfnt table objects and fetches their
// bytes, inflating with zlib where needed. The directory has to be read before a table is loaded,
// because loading looks up the stored length kept by tag in packed_. A table object carries its
// uncompressed length, so comparing the two lengths tells a compressed table from one that can be
// read straight from the input.
uint32_t const kWoff = 0x774F4646;
uint32_t const kOtto = 0x4F54544F;

} // namespace

bool FontFile::validate()
{
    if (!in || !in->in) throw Exception(2);
    in->seekg(0);
    if (in->in->fail()) return false;
    in->in->seekg(0, std::ios::end);
    if (in->in->fail()) throw ot::Exception(2);
    std::streamoff const size = in->in->tellg();
    // The header takes 44 bytes, so a file of exactly 44 has nothing behind it and is refused
    // before the header is read.
    if (size <= 44) return false;
    in->seekg(0);
    WoffHeader h;
    h.read(in);
    in->seekg(0);
    return h.signature == kWoff && h.reserved == 0;
}

int FontFile::loadTableDirectory()
{
    if (!in || !in->in) throw Exception(2);
    if (fileSize == 0) measureInput();
    inputOrder.clear();
    packed_.clear();
    in->seekg(sfntOffset);
    WoffHeader h;
    h.read(in);
    cff = h.flavor == kOtto ? Cff : TrueType;
    if (h.numTables == 0 || h.numTables > 256) throw Exception(1);
    in->seekg(sfntOffset + 44);
    uint64_t total = 0;
    for (unsigned i = 0; i < h.numTables; ++i) {
        WoffTableRecord r;
        r.read(in);
        if (!in->in->good()) throw ot::Exception(2);
        ot::Tag tag;
        tag.word = 0;
        // Shifts of 24, 16, 8 and 0 lay the tag out in reading order whatever the host's byte
        // order: 0x68656164 is stored as h, e, a, d.
        for (int k = 0; k < 4; ++k) reinterpret_cast<char*>(&tag.word)[k] = char(r.tag >> (24 - 8 * k));
        // Widened to 64 bits so that adding tableBase cannot wrap. With fileSize 1000 and offset
        // 900, a compLength of 100 passes below and 101 throws.
        uint64_t const offset = uint64_t(r.offset) + tableBase;
        // Offset and stored length together: each alone may pass while their sum overruns the file.
        if (offset > fileSize || r.compLength > fileSize - offset) throw Exception(1);
        if (r.origLength == 0) continue;
        // Inflated tables are sized by the file's own claims: the whole font is capped.
        total += r.origLength;
        if (total > kMaxSfntSize) throw Exception(1);
        ot::Table* t = createTable(tag);
        if (!t) throw Exception(1);
        t->offset = uint32_t(offset);
        t->length = r.origLength;
        t->checkSum = r.origChecksum;
        t->state = ot::Table::StateInFile;
        addTable(t);
        packed_[tag.word] = r.compLength;
    }
    std::stable_sort(tables.begin(), tables.end(), compareOffsets);
    // Filled after the sort, so inputOrder follows compareOffsets and not the order of the
    // directory entries.
    for (ot::Table* t : tables) inputOrder.push_back(t->tag);
    ot::Table* head = getTable(ot::Tag("head"), false);
    if (!head) throw Exception(4);
    loadTheTable(head, true);
    return int(tables.size());
}

uint32_t FontFile::getPackedLength(ot::Table const* t) const
{
    auto const it = t ? packed_.find(t->tag.word) : packed_.end();
    if (it == packed_.end()) throw Exception(2);
    return it->second;
}

void FontFile::loadTable(ot::Table* t, ot::Stream* s)
{
    ot::Stream* src = s ? s : in;
    if (!src) throw Exception(2);
    uint32_t const packed = getPackedLength(t);
    if (t->length <= packed) {
        t->get(src);
        return;
    }
    std::vector<char> bytes(packed);
    src->seekg(t->offset);
    src->read(bytes.data(), bytes.size());
    std::string table(t->length, '\0');
    uLongf got = t->length;
    // On entry got is the buffer's capacity, on return the bytes written. Data that would inflate
    // beyond t->length makes uncompress fail instead of overrunning the string.
    if (uncompress(reinterpret_cast<Bytef*>(&table[0]), &got, reinterpret_cast<Bytef const*>(bytes.data()),
                   packed) != Z_OK) {
        // The table stays unloaded, so the reader reports it instead of reading an empty table.
        ts::eLog << "Error while opening WOFF: table '" << t->tag.text() << "' does not inflate" << std::endl;
        return;
    }
    table.resize(got);
    std::stringstream memory(table, std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream ms(&memory);
    // The destructor puts the file offset back even if get throws; a later load would otherwise
    // seek to 0 in the font file.
    struct Restore {
        ot::Table* t;
        uint32_t offset;
        ~Restore() { t->offset = offset; }
    } restore{t, t->offset};
    t->offset = 0;
    t->get(&ms);
}

} // namespace woff
