// LZFSE decompression: the block stream of raw, LZVN and finite-state-entropy blocks.
#include "tessaron/bitmap/Lzfse.h"

#include <cstring>
#include <vector>

namespace {

// Decodes a stream of blocks, each opened by a four-byte magic, until the end marker is met. The
// main loop copies raw blocks, hands LZVN blocks to lzvnBlock, and passes the others through
// readHeader, which unpacks sizes, states and frequencies, to fseBlock, which builds decoding
// tables and reads two backward bit streams. Every block writes through an Out whose begin stays
// at the start of the whole output, so a match can reach into earlier blocks. A failed check
// anywhere makes the whole call return 0.
constexpr uint32_t kEnd = 0x24787662;        // "bvx$"
constexpr uint32_t kRaw = 0x2d787662;        // "bvx-"
constexpr uint32_t kV1 = 0x31787662;         // "bvx1"
constexpr uint32_t kV2 = 0x32787662;         // "bvx2"
constexpr uint32_t kLzvn = 0x6e787662;       // "bvxn"

// The state counts must stay powers of two, because fseBlock masks a state with the count minus
// one. The symbol counts fix the layout of Header::freq and of both header versions.
constexpr int kLSymbols = 20, kMSymbols = 20, kDSymbols = 64, kLiteralSymbols = 256;
constexpr int kLStates = 64, kMStates = 64, kDStates = 256, kLiteralStates = 1024;
constexpr uint32_t kMatchesPerBlock = 10000, kLiteralsPerBlock = 4 * kMatchesPerBlock;

// A symbol stands for its base plus an extra value of the given number of bits. Length symbol 17
// has 3 bits and base 20, so it covers 20 to 27, and symbol 18 goes on at 28.
constexpr uint8_t kLBits[kLSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
constexpr int32_t kLBase[kLSymbols] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
constexpr uint8_t kMBits[kMSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
constexpr int32_t kMBase[kMSymbols] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
constexpr uint8_t kDBits[kDSymbols] = {0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,
                                       4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,
                                       8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11,
                                       12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
constexpr int32_t kDBase[kDSymbols] = {
    0,     1,     2,     3,     4,     6,     8,     10,    12,    16,     20,     24,     28,
    36,    44,    52,    60,    76,    92,    108,   124,   156,   188,    220,    252,    316,
    380,   444,   508,   636,   764,   892,   1020,  1276,  1532,  1788,   2044,   2556,   3068,
    3580,  4092,  5116,  6140,  7164,  8188,  10236, 12284, 14332, 16380,  20476,  24572,  28668,
    32764, 40956, 49148, 57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t le64(const uint8_t* p)
{
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}

int leadingZeros(uint32_t v)
{
    int n = 0;
    // For zero the bit is shifted out altogether and the result is 32.
    for (uint32_t bit = 0x80000000u; bit && !(v & bit); bit >>= 1) ++n;
    return n;
}

// The entropy-coded streams are read backwards from their end, as one long little-endian number
// whose highest bits come first.
struct BitsIn {
    // The low count bits are the ones still unread; the bits above them are zero, which pull
    // relies on when it shifts without masking.
    uint64_t accum = 0;
    int count = 0;
    const uint8_t* at = nullptr; // the next bytes to load lie just below
    const uint8_t* begin = nullptr;

    // The last byte of a stream may be partly unused, and extra (-7 to 0) says by how many bits.
    // With -3, eight bytes are loaded, count is 61 and the top three bits must be zero. With 0
    // only seven bytes are loaded, so that count stays below 64 and the shifts stay defined.
    bool init(int extra, const uint8_t* end, const uint8_t* start)
    {
        begin = start;
        int const bytes = extra ? 8 : 7;
        if (end - start < bytes) return false;
        at = end - bytes;
        accum = 0;
        for (int i = 0; i < bytes; ++i) accum |= uint64_t(at[i]) << (8 * i);
        count = extra + 8 * bytes;
        return count >= 56 && count < 64 && (accum >> count) == 0;
    }

    bool flush()
    {
        // Takes as many whole bytes as fit while count stays at 63 or less: with 40 bits left, 23
        // is rounded down to 16 and count becomes 56. At least 56 bits are therefore available
        // after a successful flush.
        int const bits = (63 - count) & -8;
        int const bytes = bits >> 3;
        if (at - begin < bytes) return false;
        at -= bytes;
        uint64_t incoming = 0;
        for (int i = 0; i < bytes; ++i) incoming |= uint64_t(at[i]) << (8 * i);
        accum = bits ? (accum << bits) | incoming : accum;
        count += bits;
        return true;
    }

    uint64_t pull(int n)
    {
        if (n <= 0) return 0;
        if (n > count) n = count; // a hostile table asks for more than was loaded
        count -= n;
        uint64_t const r = accum >> count;
        accum &= count ? (uint64_t(1) << count) - 1 : 0;
        return r;
    }
};

struct Entry {
    int8_t k = 0;
    uint8_t symbol = 0;
    int16_t delta = 0;
};

struct ValueEntry {
    uint8_t totalBits = 0;
    uint8_t valueBits = 0;
    int16_t delta = 0;
    int32_t base = 0;
};

// The sum may fall short of the state count but not exceed it. This also keeps each single
// frequency within the state count, without which the shift k in the table builders would turn
// negative.
bool checkFreq(const uint16_t* f, int n, int states)
{
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += f[i];
    return sum <= states;
}

// Unused states keep a zero entry: they lead back to state 0, never outside the table.
void initTable(int states, int symbols, const uint16_t* freq, std::vector<Entry>& t)
{
    t.assign(size_t(states), Entry());
    int const nclz = leadingZeros(uint32_t(states));
    size_t at = 0;
    for (int i = 0; i < symbols; ++i) {
        int const f = freq[i];
        if (f == 0) continue;
        // A symbol with frequency f owns f neighbouring states, whose successors together cover
        // the whole table once. With 64 states and f = 3, k is 5 and j0 is 1: the first state
        // reads 5 bits and leads to 32..63, the other two read 4 bits and lead to 0..15 and
        // 16..31.
        int const k = leadingZeros(uint32_t(f)) - nclz;
        int const j0 = ((2 * states) >> k) - f;
        for (int j = 0; j < f && at < t.size(); ++j, ++at) {
            Entry& e = t[at];
            e.symbol = uint8_t(i);
            if (j < j0) {
                e.k = int8_t(k);
                e.delta = int16_t(((f + j) << k) - states);
            } else {
                e.k = int8_t(k - 1);
                e.delta = int16_t((j - j0) << (k - 1));
            }
        }
    }
}

void initValueTable(int states, int symbols, const uint16_t* freq, const uint8_t* bits, const int32_t* base,
                    std::vector<ValueEntry>& t)
{
    t.assign(size_t(states), ValueEntry());
    int const nclz = leadingZeros(uint32_t(states));
    size_t at = 0;
    for (int i = 0; i < symbols; ++i) {
        int const f = freq[i];
        if (f == 0) continue;
        int const k = leadingZeros(uint32_t(f)) - nclz;
        int const j0 = ((2 * states) >> k) - f;
        for (int j = 0; j < f && at < t.size(); ++j, ++at) {
            ValueEntry& e = t[at];
            e.valueBits = bits[i];
            e.base = base[i];
            if (j < j0) {
                // The state bits and the extra value bits are counted together, so that fseBlock
                // can take both with one pull and split them afterwards. The split of the states
                // is the same as in initTable.
                e.totalBits = uint8_t(k + bits[i]);
                e.delta = int16_t(((f + j) << k) - states);
            } else {
                e.totalBits = uint8_t(k - 1 + bits[i]);
                e.delta = int16_t((j - j0) << (k - 1));
            }
        }
    }
}

struct Header {
    uint32_t rawBytes = 0;
    uint32_t literals = 0, matches = 0, literalPayload = 0, lmdPayload = 0;
    int literalBits = 0, lmdBits = 0;
    uint16_t literalState[4] = {0, 0, 0, 0};
    uint16_t lState = 0, mState = 0, dState = 0;
    // The four tables lie in the order in which both header versions store them: L, M, D,
    // literals.
    uint16_t freq[kLSymbols + kMSymbols + kDSymbols + kLiteralSymbols] = {};
    const uint16_t* lFreq() const { return freq; }
    const uint16_t* mFreq() const { return freq + kLSymbols; }
    const uint16_t* dFreq() const { return freq + kLSymbols + kMSymbols; }
    const uint16_t* literalFreq() const { return freq + kLSymbols + kMSymbols + kDSymbols; }
};

uint64_t field(uint64_t v, int offset, int bits)
{
    return (v >> offset) & ((uint64_t(1) << bits) - 1);
}

// A variable-length code read from the lowest bits; n receives the number of bits used. Codes of 8
// and 14 bits have four marker bits followed by the number itself: 0x57 ends in 0111, its upper
// four bits are 5, and the result is 8 + 5 = 13.
int freqValue(uint32_t bits, int& n)
{
    static const int8_t nbits[32] = {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14,
                                     2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14};
    static const int8_t values[32] = {0, 2, 1, 4, 0, 3, 1, -1, 0, 2, 1, 5, 0, 3, 1, -1,
                                      0, 2, 1, 6, 0, 3, 1, -1, 0, 2, 1, 7, 0, 3, 1, -1};
    uint32_t const b = bits & 31;
    n = nbits[b];
    if (n == 8) return 8 + int((bits >> 4) & 0xF);
    if (n == 14) return 24 + int((bits >> 4) & 0x3FF);
    return values[b];
}

// Reads a version 1 or 2 header at p (of `left` bytes); the size of the header, or 0 when broken.
size_t readHeader(uint32_t magic, const uint8_t* p, size_t left, Header& h)
{
    if (magic == kV1) {
        size_t const size = 772;
        if (left < size) return 0;
        h.rawBytes = le32(p + 4);
        h.literals = le32(p + 12);
        h.matches = le32(p + 16);
        h.literalPayload = le32(p + 20);
        h.lmdPayload = le32(p + 24);
        h.literalBits = int32_t(le32(p + 28));
        for (int i = 0; i < 4; ++i) h.literalState[i] = uint16_t(p[32 + 2 * i] | p[33 + 2 * i] << 8);
        h.lmdBits = int32_t(le32(p + 40));
        h.lState = uint16_t(p[44] | p[45] << 8);
        h.mState = uint16_t(p[46] | p[47] << 8);
        h.dState = uint16_t(p[48] | p[49] << 8);
        for (size_t i = 0; i < sizeof h.freq / sizeof h.freq[0]; ++i)
            h.freq[i] = uint16_t(p[50 + 2 * i] | p[51 + 2 * i] << 8);
        return size;
    }
    if (left < 32) return 0;
    h.rawBytes = le32(p + 4);
    uint64_t const v0 = le64(p + 8), v1 = le64(p + 16), v2 = le64(p + 24);
    h.literals = uint32_t(field(v0, 0, 20));
    h.literalPayload = uint32_t(field(v0, 20, 20));
    h.matches = uint32_t(field(v0, 40, 20));
    // Stored with 7 added to keep it non-negative: a stored 4 means -3.
    h.literalBits = int(field(v0, 60, 3)) - 7;
    for (int i = 0; i < 4; ++i) h.literalState[i] = uint16_t(field(v1, 10 * i, 10));
    h.lmdPayload = uint32_t(field(v1, 40, 20));
    h.lmdBits = int(field(v1, 60, 3)) - 7;
    size_t const size = size_t(field(v2, 0, 32));
    h.lState = uint16_t(field(v2, 32, 10));
    h.mState = uint16_t(field(v2, 42, 10));
    h.dState = uint16_t(field(v2, 52, 10));
    if (size < 32 || size > left) return 0;
    const uint8_t* src = p + 32;
    const uint8_t* const end = p + size;
    uint32_t accum = 0;
    int have = 0;
    for (uint16_t& f : h.freq) {
        // Refilling leaves at least 25 bits while bytes remain, more than the longest code of 14,
        // so one refill per value is enough.
        while (src < end && have + 8 <= 32) {
            accum |= uint32_t(*src++) << have;
            have += 8;
        }
        int n = 0;
        f = uint16_t(freqValue(accum, n));
        if (n > have) return 0;
        accum >>= n;
        have -= n;
    }
    // The table must use up the announced header size, with less than one byte of padding bits
    // left over.
    if (have >= 8 || src != end) return 0;
    return size;
}

// Everything fseBlock later relies on is checked here: the literals fit its buffer, the first
// states lie inside their tables, the unused bit counts suit BitsIn::init, and the frequencies fit
// the state counts.
bool checkHeader(Header const& h)
{
    if (h.literals > kLiteralsPerBlock || h.matches > kMatchesPerBlock) return false;
    for (uint16_t s : h.literalState)
        if (s >= kLiteralStates) return false;
    if (h.lState >= kLStates || h.mState >= kMStates || h.dState >= kDStates) return false;
    if (h.literalBits < -7 || h.literalBits > 0 || h.lmdBits < -7 || h.lmdBits > 0) return false;
    return checkFreq(h.lFreq(), kLSymbols, kLStates) && checkFreq(h.mFreq(), kMSymbols, kMStates) &&
           checkFreq(h.dFreq(), kDSymbols, kDStates) && checkFreq(h.literalFreq(), kLiteralSymbols, kLiteralStates);
}

struct Out {
    uint8_t* begin;
    uint8_t* at;
    uint8_t* end;

    bool literals(const uint8_t* src, size_t n)
    {
        if (size_t(end - at) < n) return false;
        std::memcpy(at, src, n);
        at += n;
        return true;
    }

    // Byte by byte: a match may overlap the bytes it copies.
    bool match(size_t distance, size_t n)
    {
        // The distance is limited by what has been written since begin. Distance 2 after "ab" with
        // n = 5 appends "ababa", reading bytes this same loop has just written.
        if (distance == 0 || distance > size_t(at - begin) || size_t(end - at) < n) return false;
        for (size_t i = 0; i < n; ++i, ++at) *at = *(at - distance);
        return true;
    }
};

bool fseBlock(Header const& h, const uint8_t* start, const uint8_t* payload, size_t left, Out& out)
{
    // Added in 64 bits, as two large 32-bit sizes could wrap round and pass the test.
    if (!checkHeader(h) || uint64_t(h.literalPayload) + h.lmdPayload > left) return false;
    std::vector<Entry> literalTable;
    std::vector<ValueEntry> lTable, mTable, dTable;
    initTable(kLiteralStates, kLiteralSymbols, h.literalFreq(), literalTable);
    initValueTable(kLStates, kLSymbols, h.lFreq(), kLBits, kLBase, lTable);
    initValueTable(kMStates, kMSymbols, h.mFreq(), kMBits, kMBase, mTable);
    initValueTable(kDStates, kDSymbols, h.dFreq(), kDBits, kDBase, dTable);

    std::vector<uint8_t> literals(kLiteralsPerBlock + 4);
    BitsIn in;
    // The lower limit is the start of the whole source, not of the payload: a stream shorter than
    // the seven or eight bytes that init loads then takes in header bytes below it instead of
    // being refused.
    if (!in.init(h.literalBits, payload + h.literalPayload, start)) return false;
    uint32_t state[4] = {h.literalState[0], h.literalState[1], h.literalState[2], h.literalState[3]};
    for (uint32_t i = 0; i < h.literals; i += 4) {
        if (!in.flush()) return false;
        // Four states take turns on one bit stream, so the order of the pulls is part of the
        // format. They need at most 10 bits each, 40 together, which one flush covers.
        for (int j = 0; j < 4; ++j) {
            Entry const& e = literalTable[state[j] & (kLiteralStates - 1)];
            literals[i + j] = e.symbol;
            state[j] = uint32_t(e.delta + int(in.pull(e.k)));
        }
    }
    // The loop above decodes whole groups of four, so a count of 5 makes 8 literals available.
    uint32_t const literalCount = (h.literals + 3) & ~3u;

    BitsIn lmd;
    if (!lmd.init(h.lmdBits, payload + h.literalPayload + h.lmdPayload, start)) return false;
    uint32_t l = h.lState, m = h.mState, d = h.dState;
    // The low valueBits of the pulled number are the extra value and the bits above them choose
    // the next state. Each call moves the shared stream on and replaces s, so the calls must come
    // in the order L, M, D.
    auto value = [&](std::vector<ValueEntry> const& t, uint32_t& s, uint32_t mask) {
        ValueEntry const& e = t[s & mask];
        uint64_t const bits = lmd.pull(e.totalBits);
        s = uint32_t(e.delta + int(bits >> e.valueBits));
        return e.base + int32_t(bits & ((uint64_t(1) << e.valueBits) - 1));
    };
    const uint8_t* lit = literals.data();
    int32_t distance = -1;
    for (uint32_t i = 0; i < h.matches; ++i) {
        // One flush serves all three values: at most 14 bits for L, 17 for M and 23 for D, 54 in
        // all.
        if (!lmd.flush()) return false;
        int32_t const L = value(lTable, l, kLStates - 1);
        int32_t const M = value(mTable, m, kMStates - 1);
        int32_t const D = value(dTable, d, kDStates - 1);
        // Zero means that the previous distance is used again. Before the first distance it is
        // still -1, and a match is then refused below.
        if (D) distance = D;
        if (uint32_t(lit - literals.data()) + uint32_t(L) > literalCount) return false;
        if (!out.literals(lit, size_t(L))) return false;
        lit += L;
        if (M && (distance <= 0 || !out.match(size_t(distance), size_t(M)))) return false;
    }
    return true;
}

// Each opcode is reduced to L literals, a match of M bytes and perhaps a new distance, which are
// then carried out in one place. The result is also true when the end opcode comes before
// blockEnd, so the caller has to compare out.at with the expected end.
bool lzvnBlock(const uint8_t* p, size_t n, Out& out, uint8_t* blockEnd)
{
    size_t i = 0;
    size_t distance = 0;
    // The subtraction is unsigned and needs i <= n, which holds because i moves only over bytes
    // already asked for here.
    auto need = [&](size_t k) { return n - i >= k; };
    while (out.at < blockEnd) {
        if (!need(1)) return false;
        uint8_t const b = p[i];
        size_t L = 0, M = 0, len = 1;
        bool newDistance = false;
        size_t D = 0;
        if (b >= 0xF0) { // matches from the previous distance
            if (b == 0xF0) {
                if (!need(2)) return false;
                M = size_t(p[i + 1]) + 16;
                len = 2;
            } else {
                M = b & 0xF;
            }
        } else if (b >= 0xE0) { // literals only
            if (b == 0xE0) {
                if (!need(2)) return false;
                L = size_t(p[i + 1]) + 16;
                len = 2;
            } else {
                L = b & 0xF;
            }
        } else if (b >= 0xD0 || (b >= 0x70 && b < 0x80)) {
            return false;
        } else if (b >= 0xA0 && b < 0xC0) {
            // This range has to be tested before the low three bits, since 0xA7 would otherwise
            // pass for the form below. The bytes AB 06 01 give L = 1, M = 14 + 3 = 17 and D = 64 +
            // 1 = 65.
            if (!need(3)) return false;
            L = (b >> 3) & 3;
            M = (size_t(b & 7) << 2 | (p[i + 1] & 3)) + 3;
            D = size_t(p[i + 2]) << 6 | (p[i + 1] >> 2);
            newDistance = true;
            len = 3;
        } else if ((b & 7) == 7) {
            if (!need(3)) return false;
            L = (b >> 6) & 3;
            M = ((b >> 3) & 7) + 3;
            D = size_t(p[i + 1]) | size_t(p[i + 2]) << 8;
            newDistance = true;
            len = 3;
        } else if ((b & 7) == 6) {
            if (b == 0x06) return true; // end of stream
            // These two opcodes do nothing and take one byte.
            if (b == 0x0E || b == 0x16) {
                i += 1;
                continue;
            }
            if (b < 0x40) return false;
            L = (b >> 6) & 3;
            M = ((b >> 3) & 7) + 3;
        } else {
            // The short form holds distances up to 2047: 09 10 means no literals, M = 4 and D =
            // 0x110 = 272.
            if (!need(2)) return false;
            L = (b >> 6) & 3;
            M = ((b >> 3) & 7) + 3;
            D = size_t(b & 7) << 8 | p[i + 1];
            newDistance = true;
            len = 2;
        }
        i += len;
        if (!need(L)) return false;
        // Out checks only against the end of the whole output; this keeps the block within its own
        // announced size.
        if (size_t(blockEnd - out.at) < L) return false;
        if (!out.literals(p + i, L)) return false;
        i += L;
        if (newDistance) distance = D;
        // The match comes after the literals because its distance is counted back from their end.
        if (M) {
            if (size_t(blockEnd - out.at) < M || !out.match(distance, M)) return false;
        }
    }
    return true;
}

} // namespace

size_t lzfse_decode_buffer(uint8_t* dst, size_t dstSize, const uint8_t* src, size_t srcSize, void*)
{
    Out out{dst, dst, dst + dstSize};
    const uint8_t* p = src;
    const uint8_t* const end = src + srcSize;
    while (true) {
        // A stream that runs out without the end marker counts as broken, even if all its blocks
        // were decoded.
        if (end - p < 4) return 0;
        uint32_t const magic = le32(p);
        if (magic == kEnd) return size_t(out.at - out.begin);
        if (magic == kRaw) {
            if (end - p < 8) return 0;
            uint32_t const n = le32(p + 4);
            if (uint64_t(end - p - 8) < n || !out.literals(p + 8, n)) return 0;
            p += 8 + size_t(n);
        } else if (magic == kLzvn) {
            if (end - p < 12) return 0;
            uint32_t const raw = le32(p + 4), n = le32(p + 8);
            if (uint64_t(end - p - 12) < n || uint64_t(out.end - out.at) < raw) return 0;
            uint8_t* const blockEnd = out.at + raw;
            // The block must produce exactly the announced number of bytes.
            if (!lzvnBlock(p + 12, n, out, blockEnd) || out.at != blockEnd) return 0;
            p += 12 + size_t(n);
        } else if (magic == kV1 || magic == kV2) {
            Header h;
            size_t const size = readHeader(magic, p, size_t(end - p), h);
            if (size == 0) return 0;
            if (uint64_t(out.end - out.at) < h.rawBytes) return 0;
            uint8_t* const blockStart = out.at;
            // The end is narrowed to this block while begin remains that of the whole output, so
            // distances still reach earlier blocks.
            Out block{out.begin, out.at, out.at + h.rawBytes};
            if (!fseBlock(h, src, p + size, size_t(end - p) - size, block)) return 0;
            if (block.at != blockStart + h.rawBytes) return 0;
            out.at = block.at;
            // fseBlock has already checked that both payloads lie within the source, so p cannot
            // pass end.
            p += size + h.literalPayload + h.lmdPayload;
        } else {
            return 0;
        }
    }
}
