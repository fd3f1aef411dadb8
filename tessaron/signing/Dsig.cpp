// Reading and writing the DSIG table.
#include "tessaron/signing/Dsig.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>

namespace ot {

// Parses a DSIG table into records of opaque signature bytes, writes such records out again, and
// puts a new single-record table into a font. Reading follows the offsets given in the table's
// directory; writing ignores them and computes its own from the signature sizes. The step a table
// has reached is kept in state, and unusable input is thrown as an Exception.
tDsig::tDsig()
{
    tag = Tag("DSIG");
    init();
}

void tDsig::init()
{
    state = StateInitialised;
}

void tDsig::get(Stream* s)
{
    Stream* in = input(s);
    in->seekg(offset);
    uint32_t version = in->ul();
    if (version != 1) throw Exception(8);
    uint16_t count = in->us();
    in->us(); // flags
    // A table length of 0 means the directory gave none (a table read on its own); then only the
    // stream's end bounds the blocks.
    auto fits = [&](uint64_t pos, uint64_t n) { return length == 0 || (pos <= length && n <= length - pos); };
    // One record needs 8 + 12 = 20 bytes, so a shorter table is refused before records grows.
    if (!fits(8, uint64_t(count) * 12)) throw Exception(2);
    records.resize(count);
    for (auto& r : records) {
        r.format = in->ul();
        in->ul(); // length
        r.offset = in->ul();
    }
    for (auto& r : records) {
        in->seekg(offset + r.offset);
        in->us();
        in->us();
        uint32_t n = in->ul();
        // The block's own length decides the allocation: it must lie inside the table.
        if (!fits(uint64_t(r.offset) + 8, n)) throw Exception(2);
        // Without a table length nothing above limits n, so a block over 64 MiB is refused before
        // memory is taken.
        if (length == 0 && n > (1u << 26)) throw Exception(2);
        r.signature.assign(n, 0);
        if (!in->in || !in->in->good()) throw Exception(2);
        if (n) in->read(r.signature.data(), n);
    }
    state = StateLoaded;
}

void tDsig::put(Stream* s)
{
    Stream* out = output(s);
    out->ul(1);
    out->us(static_cast<uint16_t>(records.size()));
    out->us(1);
    // Offsets count from the table's start. Two signatures of 100 and 50 bytes get 8 + 24 = 32 and
    // 32 + 108 = 140; each block has 8 bytes of header.
    uint32_t running = 8 + 12 * static_cast<uint32_t>(records.size());
    for (auto const& r : records) {
        uint32_t len = static_cast<uint32_t>(r.signature.size()) + 8;
        out->ul(1);
        out->ul(len);
        out->ul(running);
        running += len;
    }
    for (auto const& r : records) {
        out->us(0);
        out->us(0);
        out->ul(static_cast<uint32_t>(r.signature.size()));
        if (!r.signature.empty()) out->write(r.signature.data(), r.signature.size());
    }
    out->putTail();
    state = StateWritten;
}

void tDsig::recalc()
{
    state = StateRecalculated;
}

void addDSIG(FontFile& file, std::vector<char> const& signature)
{
    auto* table = new tDsig;
    table->file = &file;
    SignatureRecord r;
    r.signature = signature;
    table->records.push_back(std::move(r));
    // killTable is given only the tag, so it runs before the new table with the same tag joins the
    // list.
    file.killTable(Tag("DSIG"));
    file.tables.push_back(table);
    if (!file.inputOrder.empty() &&
        std::find(file.inputOrder.begin(), file.inputOrder.end(), Tag("DSIG")) == file.inputOrder.end())
        file.inputOrder.push_back(Tag("DSIG"));
}

} // namespace ot
