// Reading and writing of CFF INDEX structures.
#include "tessaron/sfnt/CffIndex.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Reads a CFF INDEX from a stream, or builds one in memory and writes it. For reading, get fills
// the offsets and, on request, the data, after which entry and getString locate items. For
// building, prepare comes first, then one addString, addBuffer or addOffset call per item, then
// put. Offsets are zero-based after get but one-based, as in the file, while building; entry works
// on the first form and put writes the second unchanged.
CffIndex::CffIndex(unsigned capacity) { prepare(capacity); }

void CffIndex::get(bool count32, Stream* s, bool loadData)
{
    offsets.clear();
    data.clear();
    loaded = false;
    if (!s) throw Exception(2);
    uint32_t count = count32 ? s->ul() : s->us();
    count &= 0xFFFF;
    if (count == 0) return;
    unsigned size = s->b();
    if (size < 1 || size > 4) throw Exception(25);
    offsets.resize(count + 1);
    for (uint32_t i = 0; i <= count; ++i) {
        uint32_t v = 0;
        for (unsigned k = 0; k < size; ++k) v = (v << 8) | s->b();
        // Stored offsets 1, 4, 9 become 0, 3, 8, so entry 1 starts at 3 with length 5. A stored 0
        // wraps to 0xFFFFFFFF, which entry rejects.
        offsets[i] = v - 1;
    }
    if (!s->in || !s->in->good()) throw Exception(2);
    std::streamoff here = s->in->tellg();
    // Remembers where the data begins, so entries can still be located in the stream when loadData
    // is false.
    dataPos = here < 0 ? 0 : static_cast<int32_t>(here);
    if (!loadData) return;
    loaded = true;
    uint32_t total = offsets.back();
    // A first offset other than 1 or a last offset of (uint32)-1 comes from a broken file.
    if (total == 0xFFFFFFFFu) total = 0;
    // Read in bounded chunks so that a hostile last offset cannot make us allocate gigabytes
    // before the stream notices that the bytes are not there.
    constexpr uint32_t kChunk = 1u << 20;
    uint32_t done = 0;
    while (done < total) {
        uint32_t n = std::min(kChunk, total - done);
        data.resize(static_cast<size_t>(done) + n);
        s->in->read(data.data() + done, n);
        if (s->in->gcount() != static_cast<std::streamsize>(n)) throw Exception(2);
        done += n;
    }
}

// Returns false, with start and length zero, for an index out of range, a wrapped offset or a
// descending pair. An empty entry is valid and returns true with length 0.
bool CffIndex::entry(unsigned i, uint32_t& start, uint32_t& length) const
{
    start = length = 0;
    if (i >= count()) return false;
    uint32_t a = offsets[i], b = offsets[i + 1];
    if (a == 0xFFFFFFFFu || b == 0xFFFFFFFFu || b < a) return false;
    if (loaded || !data.empty() || dataSize() == 0) {
        if (b > data.size()) return false;
    }
    start = a;
    length = b - a;
    return true;
}

std::string CffIndex::getString(unsigned i) const
{
    uint32_t start, length;
    // When the data was not loaded, entry can succeed for bytes that are not in memory, so the
    // range is checked again before copying.
    if (!entry(i, start, length) || static_cast<size_t>(start) + length > data.size()) return std::string();
    return std::string(data.data() + start, length);
}

int CffIndex::prepare(unsigned capacity)
{
    offsets.clear();
    data.clear();
    dataPos = 0;
    data.reserve(capacity);
    // The list holds one offset more than there are entries, so a new index starts with the first
    // entry's offset.
    offsets.push_back(1);
    return 0;
}

void CffIndex::reserveData(unsigned n)
{
    size_t want = data.size() + n;
    if (want == 0) return;
    // Rounded to 4096 bytes and at least doubled, so that building a large INDEX entry by entry
    // does not copy the data over and over.
    if (data.capacity() < want) data.reserve(std::max((want + 4095) / 4096 * 4096, 2 * data.capacity()));
}

void CffIndex::appendBytes(char const* p, size_t n)
{
    reserveData(static_cast<unsigned>(n));
    data.insert(data.end(), p, p + n);
}

unsigned CffIndex::addString(std::string const& s)
{
    appendBytes(s.data(), s.size());
    return addOffset();
}

unsigned CffIndex::addBuffer(std::vector<char> const& b)
{
    appendBytes(b.data(), b.size());
    return addOffset();
}

// Closes the entry formed by the bytes appended since the previous offset. After prepare, adding
// abc and de gives offsets 1, 4, 6, and the last call returns 5, the data size.
unsigned CffIndex::addOffset()
{
    if (offsets.size() == offsets.capacity()) offsets.reserve(offsets.size() + 32);
    offsets.push_back(static_cast<uint32_t>(data.size() + 1));
    return static_cast<unsigned>(data.size());
}

unsigned CffIndex::offSize(unsigned v)
{
    if (v > 0xFFFFFF) return 4;
    if (v > 0xFFFF) return 3;
    if (v < 256) return 1;
    return 2;
}

void CffIndex::put(Stream* s) const
{
    if (!s) throw Exception(6);
    unsigned n = offsets.empty() ? 0 : static_cast<unsigned>((offsets.size() - 1) & 0xFFFF);
    if (n == 0) {
        s->us(static_cast<uint16_t>(0));
        return;
    }
    s->us(static_cast<uint16_t>(n));
    // Offsets only grow while building, so the width that fits the last one fits them all: 255
    // needs one byte, 256 two and 65536 three.
    unsigned size = offSize(offsets.back());
    s->b(static_cast<uint8_t>(size));
    for (size_t i = 0; i <= n; ++i) {
        uint32_t v = offsets[i];
        switch (size) {
        case 1: s->b(static_cast<uint8_t>(v)); break;
        case 2: s->us(static_cast<uint16_t>(v)); break;
        case 3: s->u24(v); break;
        default: s->ul(v); break;
        }
    }
    if (!s->out || !s->out->good()) throw Exception(6);
    s->out->write(data.data(), static_cast<std::streamsize>(data.size()));
}

unsigned CffIndex::totalSize() const
{
    unsigned n = count();
    if (n == 0) return 2;
    // Must match what put writes: two count bytes, one width byte, the offsets and the data. The
    // entries abc and de take 3 + 1 * 3 + 5 = 11 bytes.
    return 3 + offSize(offsets.back()) * (n + 1) + static_cast<unsigned>(data.size());
}

}  // namespace ot
