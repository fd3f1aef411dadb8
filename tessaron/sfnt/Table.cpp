// Table life cycle: load on demand, preparation before writing, plain copy and alignment.
#include "tessaron/sfnt/Table.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace ot {

// Holds what all tables share: their place in the file, their load state and the default ways to
// read, rebuild and write them. prepare uses the state to decide whether a table must be read or
// recalculated before it can be written. The base put copies bytes straight from the source file
// and so accepts only a table still in StateInFile.
Table::Table()
{
    construct();
}

void Table::construct()
{
    offset = 0;
    length = 0;
    checkSum = 0;
    state = StateNew;
}

void Table::get(Stream*) {}

void Table::recalc() {}

Stream* Table::input(Stream* in) const
{
    if (in) return in;
    if (file && file->in) return file->in;
    throw Exception(2);
}

Stream* Table::output(Stream* out) const
{
    if (out) return out;
    if (file && file->out) return file->out;
    throw Exception(6);
}

// Testing pos first keeps length - pos from wrapping. With length 10, 3 bytes from 8 throw and 2
// pass.
void Table::need(uint64_t pos, uint64_t bytes) const
{
    if (pos > length || bytes > length - pos) throw Exception(2);
}

bool Table::prepare()
{
    // Content already rebuilt is not read again, which would replace it with the old bytes.
    if (state == StateRecalculated || state == StateWritten) return true;
    if (state == StateInMemory) {
        std::istringstream is(rawData);
        Stream s(&is);
        get(&s);
    } else if (state == StateInFile) {
        if (file)
            file->loadTable(this, nullptr);
        else
            get(nullptr);
    }
    if (state == StateLoaded) return true;
    // Reached by new or initialised tables, and by those whose reading did not end in StateLoaded.
    recalc();
    return state == StateRecalculated;
}

void Table::put(Stream* out)
{
    if (!file) throw Exception(3);
    if (state != StateInFile) throw Exception(5);
    if (!file->in) throw Exception(2);
    Stream* o = out ? out : file->out;
    if (!o) throw Exception(6);
    if (length == 0) return;
    // A table nobody interpreted may be large: it passes through in pieces.
    size_t const piece = std::min<uint32_t>(length, 4096);
    std::vector<char> buf(piece);
    file->in->seekg(offset);
    uint32_t left = length;
    while (left > 0) {
        // 10000 bytes go through as 4096, 4096 and 1808.
        size_t n = std::min<uint32_t>(left, static_cast<uint32_t>(piece));
        file->in->read(buf.data(), n);
        o->write(buf.data(), n);
        left -= static_cast<uint32_t>(n);
    }
}

void Table::putTail(Stream* out)
{
    output(out)->putTail();
}

} // namespace ot
