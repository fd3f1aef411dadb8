// Writing side of the sfnt file: table order, offsets, alignment, checksums and the adjustment.
#include "tessaron/sfnt/FontFile.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Table.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace ot {

namespace {

// Lays out a whole font on a stream that is also read back. writeTableDirectory reserves the
// directory, writes the tables behind it, writes head a second time with a zero adjustment, and
// only then fills in the directory, since offsets, lengths and checksums are known only once the
// tables are out. Checksums come from the bytes in the output, not from the table objects, so the
// output needs a read side. The last step adds the directory's own words to the table sums and
// stores the adjustment.
int writeRank(Tag const& t)
{
    auto const& order = FontFile::writeorder();
    auto it = std::find(order.begin(), order.end(), t);
    return static_cast<int>(it - order.begin()); // 42 when missing
}

// Adds big-endian 32-bit words modulo 2^32, so the bytes 00 01 00 00 contribute 0x00010000. The
// stream's read position is moved by the call.
uint32_t sumWords(Stream* s, uint32_t start, uint32_t words)
{
    // Read back in large pieces: word by word through the stream costs more than writing the font.
    if (words > 0 && !s->in) throw Exception(2);
    s->seekg(start);
    uint32_t sum = 0;
    std::vector<unsigned char> buf(std::min<uint32_t>(words, 16384) * 4u);
    while (words > 0) {
        uint32_t const n = std::min<uint32_t>(words, 16384);
        s->in->read(reinterpret_cast<char*>(buf.data()), std::streamsize(n) * 4);
        std::streamsize const got = std::max<std::streamsize>(s->in->gcount(), 0);
        // What a short read leaves counts as zeros, as word by word reading gives them.
        if (got < std::streamsize(n) * 4) std::fill(buf.begin() + got, buf.begin() + n * 4u, 0);
        for (uint32_t i = 0; i < n; ++i) {
            unsigned char const* w = buf.data() + 4 * i;
            sum += (uint32_t(w[0]) << 24) | (uint32_t(w[1]) << 16) | (uint32_t(w[2]) << 8) | uint32_t(w[3]);
        }
        words -= n;
    }
    return sum;
}

} // namespace

bool FontFile::compareTables(Table const* a, Table const* b)
{
    return writeRank(a->tag) < writeRank(b->tag);
}

bool FontFile::compareTableTags(Table const* a, Table const* b)
{
    return a->tag < b->tag;
}

int TableCompareProxy::rank(Tag const& t) const
{
    auto it = std::find(file.inputOrder.begin(), file.inputOrder.end(), t);
    return it == file.inputOrder.end() ? -1 : static_cast<int>(it - file.inputOrder.begin());
}

bool TableCompareProxy::operator()(Table const* a, Table const* b) const
{
    // Without an input order no table goes before another, so a stable sort keeps the list as it
    // is.
    if (file.inputOrder.empty()) return false;
    return rank(a->tag) < rank(b->tag);
}

unsigned FontFile::countTableCheckSum(unsigned const& start, unsigned const& end, Stream* s)
{
    // The division drops a remainder of up to three bytes, so writeTable lets the table put its
    // tail before it asks for the sum.
    if (start >= end) return 0;
    return sumWords(s, start, (end - start) / 4);
}

unsigned FontFile::countFileCheckSum(unsigned const& sum, unsigned const& length, Stream* s)
{
    uint32_t total = sum + sumWords(s, 0, length / 4);
    return 0xB1B0AFBAu - total;
}

unsigned FontFile::writeTable(Stream* o, Table* t)
{
    if (!o || !o->out || !o->out->good()) throw Exception(6);
    t->prepare();
    std::streamoff before = o->out->tellp();
    t->put(o);
    std::streamoff after = o->out->tellp();
    // A position that could not be read, or that went backwards, gives a length of 0 instead of a
    // wrapped unsigned value.
    if (before < 0 || after < before) return 0;
    return static_cast<unsigned>(after - before);
}

void FontFile::writeTable(Table* t, unsigned pos)
{
    out->seekp(pos);
    if (t->state == Table::StateInFile || t->state == Table::StateWritten) {
        if (!in || !in->in || !in->in->good()) throw Exception(2);
        // Copied in pieces: a table nobody interpreted may be large.
        std::vector<char> buf(std::min<uint32_t>(t->length, 65536));
        uint32_t left = t->length;
        // The bytes are still at the old offset in the input, so t->offset may take the new
        // position only after the copy.
        in->seekg(t->offset);
        while (left > 0) {
            uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(buf.size()));
            in->read(buf.data(), n);
            out->write(buf.data(), n);
            left -= n;
        }
        t->offset = pos;
    } else {
        t->offset = pos;
        t->length = writeTable(out, t);
    }
    // Runs after the length is set: what the tail adds stays out of the length but falls inside
    // the summed range, whose end is read next.
    t->putTail(out);
    if (!out->out->good()) throw Exception(6);
    std::streamoff end = out->out->tellp();
    t->checkSum = 0;
    if (end > std::streamoff(t->offset)) {
        if (!out->in || !out->in->good()) {
            // A read-write output that ran into its end while reading back is usable again.
            if (!out->in) throw Exception(2);
        }
        t->checkSum = countTableCheckSum(t->offset, static_cast<unsigned>(end), out);
    }
    if (!out->out->good()) throw Exception(6);
}

void FontFile::writeTableDirectory(bool byWriteOrder)
{
    if (!out || !out->out || !out->out->good()) throw Exception(6);
    if (out->out->tellp() != 0) out->seekp(0);

    unsigned const n = static_cast<unsigned>(tables.size());
    // Ends as the largest power of two exponent that fits n. With 10 tables it reaches 3, because
    // 8 <= 10 < 16, so searchRange is 128 and rangeShift is 160 - 128 = 32.
    uint16_t entrySelector = 0;
    while (n >= 2 && (2u << entrySelector) <= n) ++entrySelector;
    uint16_t const searchRange = static_cast<uint16_t>(16u << entrySelector);
    uint16_t const rangeShift = static_cast<uint16_t>(16u * n - searchRange);
    bool const otto = hasTable(Tag("CFF ")) || hasTable(Tag("CFF2"));

    out->ul(otto ? 0x4F54544Fu : 0x00010000u);
    out->us(static_cast<uint16_t>(n));
    out->us(searchRange);
    out->us(entrySelector);
    out->us(rangeShift);
    uint32_t const directoryPos = 12;
    // Holds the place of four 32-bit fields per table, so that the first table starts behind the
    // finished directory.
    for (unsigned i = 0; i < n * 4; ++i) out->ul(uint32_t(0));
    out->putTail();
    uint32_t const tablesStart = static_cast<uint32_t>(out->out->tellp());

    // A copy is sorted, so the order of the file's own table list does not change.
    std::vector<Table*> order = tables;
    if (byWriteOrder)
        std::stable_sort(order.begin(), order.end(), compareTables);
    else if (!inputOrder.empty())
        std::stable_sort(order.begin(), order.end(), TableCompareProxy(*this));

    uint32_t pos = tablesStart;
    for (Table* t : order) {
        // A table that cannot be written fails the whole file with its own error: a font missing
        // one of its tables must not pass for a written one.
        writeTable(t, pos);
        if (!out->out->good()) throw Exception(6);
        if (!out->in) throw Exception(2);
        out->putTail();
        std::streamoff p = out->out->tellp();
        if (p < 0) throw Exception(2);
        pos = static_cast<uint32_t>(p);
    }

    auto headIt = findTable(Tag("head"));
    if (headIt == tables.end()) throw Exception(10);
    tHead* head = dynamic_cast<tHead*>(*headIt);
    if (head) {
        head->checkSumAdjustment = 0;
        // In StateInFile or StateWritten, writeTable would copy old bytes from the input; this
        // state makes it call put, so head's checksum is taken with a zero adjustment.
        head->state = Table::StateRecalculated;
        writeTable(head, head->offset);
    }

    out->seekp(directoryPos);
    // The directory lists tables by tag, whatever order their data has in the file.
    std::vector<Table*> byTag = tables;
    std::stable_sort(byTag.begin(), byTag.end(), compareTableTags);
    uint32_t sum = 0;
    for (Table* t : byTag) {
        t->tag.put(*out);
        out->ul(t->checkSum);
        out->ul(t->offset);
        out->ul(t->length);
        sum += t->checkSum;
    }
    if (adjustmentPos != 0 && head) {
        out->out->flush();
        // Tables are already in the sum, so only the header and directory words before the first
        // table are added.
        sum += sumWords(out, 0, tablesStart / 4);
        out->seekp(adjustmentPos);
        out->ul(0xB1B0AFBAu - sum);
    }
}

} // namespace ot
