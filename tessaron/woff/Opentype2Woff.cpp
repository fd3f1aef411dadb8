// The WOFF 1.0 writer: header, directory placeholders, tables compressed where it pays, the blocks.
#include "tessaron/woff/Opentype2Woff.h"

#include "tessaron/core/Package.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/woff/Exception.h"
#include "tessaron/woff/MetaDataWriter.h"
#include "tessaron/woff/Records.h"

#include <zlib.h>

#include <vector>

namespace woff {

namespace {

// Writes a WOFF file from an sfnt stream, going over the header and directory twice. go reads the
// sfnt directory, writes a header and blank entries to hold their space, lets writeTable append
// each table and fill its entry, then adds the metadata and private blocks. Only then are the
// lengths and offsets known, so it seeks back and writes header and entries over the blanks. Both
// streams must therefore be seekable, the input because tables are fetched by offset.
uint32_t const kWoff = 0x774F4646;

// A failed tellp gives -1, which becomes 0 here rather than a huge unsigned number.
uint32_t position(ot::Stream* s)
{
    std::streamoff const p = s->tellp();
    return p < 0 ? 0 : uint32_t(p);
}

void needOutput(ot::Stream* s)
{
    if (!s || !s->out || !s->out->good()) throw ot::Exception(6);
}

} // namespace

Opentype2Woff::Opentype2Woff(std::istream* sfnt) : input_(sfnt), in_(new ot::Stream(sfnt)) {}

Opentype2Woff::~Opentype2Woff()
{
    delete in_;
}

bool Opentype2Woff::validate() const
{
    if (!in_ || !input_ || input_->fail()) return false;
    ts::Package empty(nullptr, nullptr);
    ot::Parser check(empty, input_, 0, 0);
    return check.validate();
}

void Opentype2Woff::opentype2WoffHeader(OpentypeHeader const& sfnt, WoffHeader& woff)
{
    woff.signature = kWoff;
    woff.flavor = sfnt.sfntVersion;
    woff.numTables = sfnt.numTables;
    woff.reserved = 0;
    woff.majorVersion = 1;
    woff.minorVersion = 0;
}

bool Opentype2Woff::go(std::ostream* out, WoffMetaData const* meta, char const* priv, uint32_t privLength)
{
    if (!out || out->fail() || !validate()) return false;
    if (!input_ || input_->fail()) throw ot::Exception(2);
    // validate has read from this same stream and may have left state bits set; they are dropped
    // before the seeks below.
    input_->clear();
    in_->seekg(0, std::ios::end);
    std::streamoff const end = input_->tellg();
    uint32_t const inputSize = end < 0 ? 0 : uint32_t(end);
    in_->seekg(0);
    OpentypeHeader sh;
    sh.read(in_);
    if (sh.numTables == 0 || sh.numTables > 256) throw Exception(1);
    std::vector<OpentypeTableRecord> records(sh.numTables);
    // The check subtracts because a 32-bit sum could wrap. With a 1000-byte input, offset 900 and
    // length 200, the length exceeds 1000 - 900 and the record is refused. The offset is tested
    // first, or the subtraction itself could wrap.
    for (OpentypeTableRecord& r : records) {
        r.read(in_);
        // Offset and length together: a record whose bytes run past the input cannot be copied whole.
        if (r.offset > inputSize || r.length > inputSize - r.offset) throw Exception(1);
    }

    ot::Stream os(out);
    needOutput(&os);
    uint32_t const start = position(&os);
    WoffHeader h;
    opentype2WoffHeader(sh, h);
    h.totalSfntSize = inputSize;
    h.write(&os);
    h.writeDummyTableRecs(&os);
    os.putTail();

    std::vector<WoffTableRecord> entries(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // A failed output ends the loop quietly; the next needOutput then throws.
        if (!out->good()) break;
        writeTable(&records[i], &entries[i], &os);
    }

    if (meta) {
        needOutput(&os);
        h.metaOffset = position(&os);
        uint32_t origLength = 0;
        writeMetaData(meta, origLength, &os);
        if (origLength) {
            h.metaOrigLength = origLength;
            h.metaLength = position(&os) - h.metaOffset;
        } else {
            // With the offset back at 0, all three metadata fields are 0, which
            // Parser::getMetaData takes as no metadata.
            h.metaOffset = 0;
        }
    }
    if (priv && privLength) {
        os.putTail();
        h.privOffset = position(&os);
        h.privLength = privLength;
        writePrivateData(priv, privLength, &os);
    }

    needOutput(&os);
    h.length = position(&os) - start;
    os.seekp(start);
    h.write(&os);
    for (WoffTableRecord const& e : entries) e.write(&os);
    needOutput(&os);
    // Puts the stream back behind the last byte written, since the second pass left it at the end
    // of the directory.
    os.seekp(start + h.length);
    return true;
}

void Opentype2Woff::writeTable(OpentypeTableRecord const* rec, WoffTableRecord* entry, ot::Stream* out)
{
    if (!rec || !entry || !out) return;
    needOutput(out);
    entry->offset = position(out);
    std::vector<char> bytes(rec->length);
    in_->seekg(rec->offset);
    if (rec->length) in_->read(bytes.data(), bytes.size());
    std::vector<Bytef> packed(bytes.size());
    uLongf packedLength = packed.size();
    // Packed bytes are kept only when there are fewer of them than originals, so equal lengths in
    // the entry mark a table stored as it is: 100 bytes packed to 60 give compLength 60, and 100
    // that do not shrink give 100.
    bool const smaller = !bytes.empty() &&
                         compress2(packed.data(), &packedLength, reinterpret_cast<Bytef const*>(bytes.data()),
                                   bytes.size(), Z_DEFAULT_COMPRESSION) == Z_OK &&
                         packedLength < bytes.size();
    if (smaller) {
        out->write(reinterpret_cast<char const*>(packed.data()), packedLength);
        entry->compLength = uint32_t(packedLength);
    } else {
        if (!bytes.empty()) out->write(bytes.data(), bytes.size());
        entry->compLength = rec->length;
    }
    // compLength is already set from the data alone, so whatever putTail adds is not counted in
    // it.
    out->putTail();
    entry->tag = rec->tag;
    entry->origLength = rec->length;
    entry->origChecksum = rec->checkSum;
}

void Opentype2Woff::writeMetaData(WoffMetaData const* meta, uint32_t& origLength, ot::Stream* out)
{
    MetaDataWriter().writeMetaData(meta, origLength, out);
}

void Opentype2Woff::writePrivateData(char const* bytes, uint32_t length, ot::Stream* out)
{
    if (!bytes || !length || !out) return;
    needOutput(out);
    out->write(bytes, length);
}

} // namespace woff
