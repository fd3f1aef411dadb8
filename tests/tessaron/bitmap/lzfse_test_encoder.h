// A small LZFSE encoder for the tests: raw, LZVN and version-2 entropy-coded blocks, written from
// the published format so that the decoder meets streams it did not make itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace lzfsetest {

// Shifts out the low byte first, so the stream does not depend on the host's byte order:
// 0x24787662 is stored as 62 76 78 24.
inline void le32(std::vector<uint8_t>& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(uint8_t(v >> (8 * i)));
}

// The low word goes first, so all eight bytes are little-endian and a field packed at bit 40
// begins in the sixth byte.
inline void le64(std::vector<uint8_t>& s, uint64_t v)
{
    le32(s, uint32_t(v));
    le32(s, uint32_t(v >> 32));
}

// Closes a stream. The block writers leave this marker out so that blocks can be chained; the
// caller adds it once, after the last block.
inline void appendEnd(std::vector<uint8_t>& s)
{
    le32(s, 0x24787662);
}

// A stored block: magic, byte count, then the bytes unchanged. Empty data leaves just the eight
// header bytes.
inline void appendRaw(std::vector<uint8_t>& s, std::vector<uint8_t> const& data)
{
    le32(s, 0x2d787662);
    le32(s, uint32_t(data.size()));
    s.insert(s.end(), data.begin(), data.end());
}

// One decoding step: copy the literals, then `length` bytes from `distance` back. Length 0 carries
// literals alone, as for the bytes left over at the end of the data.
struct Match {
    uint32_t literals; // literal bytes before the match
    uint32_t length;
    uint32_t distance;
};

// Greedy matching of `data` against itself and the output before it.
inline std::vector<Match> findMatches(std::vector<uint8_t> const& prefix, std::vector<uint8_t> const& data,
                                      uint32_t maxDistance, uint32_t maxLength)
{
    // Prefix and data share one index space, so the difference of two positions is the distance
    // even when the source lies in the prefix.
    std::vector<uint8_t> all(prefix);
    all.insert(all.end(), data.begin(), data.end());
    // Maps four bytes to the latest position where they were entered. Newer positions overwrite
    // older ones, so one candidate is tried, the nearest entered.
    std::unordered_map<uint32_t, size_t> last;
    // Reads four bytes from i, so i + 4 must not exceed the size of `all`.
    auto key = [&](size_t i) { return uint32_t(all[i]) | all[i + 1] << 8 | all[i + 2] << 16 | uint32_t(all[i + 3]) << 24; };
    for (size_t i = 0; i + 4 <= prefix.size(); ++i) last[key(i)] = i;
    std::vector<Match> out;
    uint32_t pending = 0;
    size_t i = prefix.size();
    while (i < all.size()) {
        size_t len = 0, dist = 0;
        if (i + 4 <= all.size()) {
            auto it = last.find(key(i));
            if (it != last.end() && i - it->second <= maxDistance) {
                // The source may run on into the bytes the match itself produces: in "aaaaaa",
                // position 1 matches position 0 with distance 1 and length 5.
                size_t const from = it->second;
                while (i + len < all.size() && all[from + len] == all[i + len] && len < maxLength) ++len;
                dist = i - from;
            }
            // Entered after the lookup; before it, the position would find itself at distance 0.
            last[key(i)] = i;
        }
        if (len >= 4) {
            out.push_back({pending, uint32_t(len), uint32_t(dist)});
            pending = 0;
            // Positions inside the match are entered too, so that later data can match into its
            // middle.
            for (size_t j = i + 1; j < i + len && j + 4 <= all.size(); ++j) last[key(j)] = j;
            i += len;
        } else {
            ++pending;
            ++i;
        }
    }
    if (pending) out.push_back({pending, 0, 0});
    return out;
}

// Writes the opcodes as given and does not compare `rawBytes` with what they produce, which lets a
// test hand in a stream that must be refused.
inline void appendLzvnOps(std::vector<uint8_t>& s, std::vector<uint8_t> const& ops, uint32_t rawBytes)
{
    le32(s, 0x6e787662);
    le32(s, rawBytes);
    le32(s, uint32_t(ops.size()));
    s.insert(s.end(), ops.begin(), ops.end());
}

// Turns the matches into opcodes. `at` walks through `data`, and `previous` follows the decoder's
// last distance, so a repeated distance need not be written again. `prefix` must be the output
// that precedes this block.
inline void appendLzvn(std::vector<uint8_t>& s, std::vector<uint8_t> const& data, std::vector<uint8_t> const& prefix = {})
{
    std::vector<uint8_t> ops;
    size_t at = 0;
    uint32_t previous = 0;
    for (Match const& m : findMatches(prefix, data, 65535, 200)) {
        uint32_t lit = m.literals;
        // A single literal in front of a match at the previous distance fits into one opcode.
        bool const preD = lit == 1 && m.length >= 3 && m.length <= 8 && m.distance == previous;
        if (preD) {
            // Length minus 3 sits in bits 3 to 5, which is why this form ends at length 8. Length
            // 5 gives 0x40 | 2 << 3 | 6 = 0x56, followed by the literal.
            ops.push_back(uint8_t(0x40 | (m.length - 3) << 3 | 6));
            ops.push_back(data[at++]);
            at += m.length;
            continue;
        }
        while (lit > 0) {
            // The long form stores n - 16 in one byte, so 16 + 255 = 271 is its limit. A run of
            // 300 becomes E0 FF with 271 bytes, then E0 0D with 29.
            uint32_t const n = std::min<uint32_t>(lit, 271);
            if (n < 16) {
                ops.push_back(uint8_t(0xE0 | n));
            } else {
                ops.push_back(0xE0);
                ops.push_back(uint8_t(n - 16));
            }
            ops.insert(ops.end(), data.begin() + long(at), data.begin() + long(at + n));
            at += n;
            lit -= n;
        }
        // Leftover literals have no match, and their distance 0 must not replace `previous`.
        if (m.length == 0) continue;
        uint32_t len = m.length, d = m.distance;
        uint32_t first = std::min<uint32_t>(len, 10);
        if (d == previous) {
            // No distance opcode is needed, so the whole length goes to the loop below, whose
            // opcodes reuse the last distance.
            first = 0;
        } else if (d < 1536 && first <= 10) {
            // Below 1536 the high distance bits are at most 5, leaving low-bit values 6 and 7 free
            // for other opcodes. Distance 700 with length 12 gives 3A BC for ten bytes, then F2
            // for the other two.
            ops.push_back(uint8_t((first - 3) << 3 | d >> 8));
            ops.push_back(uint8_t(d));
        } else if (d < 16384 && len >= 11) {
            // Five bits hold length minus 3, hence at most 34; they are split over two bytes,
            // beside a 14-bit distance. Distance 2000 with length 20 gives A4 41 1F.
            first = std::min<uint32_t>(len, 34);
            ops.push_back(uint8_t(0xA0 | (first - 3) >> 2));
            ops.push_back(uint8_t((d & 63) << 2 | ((first - 3) & 3)));
            ops.push_back(uint8_t(d >> 6));
        } else {
            // Distances that fit neither form above take two full bytes, low byte first; this is
            // why the matcher is limited to 65535.
            ops.push_back(uint8_t((first - 3) << 3 | 7));
            ops.push_back(uint8_t(d));
            ops.push_back(uint8_t(d >> 8));
        }
        previous = d;
        len -= first;
        // Extends the match at the same distance, with the same short and long counts as the
        // literals. After ten bytes of a 200-byte match, 190 remain: F0 AE.
        while (len > 0) {
            uint32_t const n = std::min<uint32_t>(len, 271);
            if (n < 16) {
                ops.push_back(uint8_t(0xF0 | n));
            } else {
                ops.push_back(0xF0);
                ops.push_back(uint8_t(n - 16));
            }
            len -= n;
        }
        at += m.length;
    }
    // The end opcode fills eight bytes, and they count towards the opcode size in the header.
    for (uint8_t b : {0x06, 0, 0, 0, 0, 0, 0, 0}) ops.push_back(b);
    appendLzvnOps(s, ops, uint32_t(data.size()));
}

// tANS over the same state layout as the decoder's tables.
struct Coder {
    // The three vectors are indexed by state: the symbol it decodes, how many bits it then pulls,
    // and the base those bits are added to for the next state. `freq` is indexed by symbol and is
    // what the block header transmits.
    int states;
    std::vector<int> symbolOf, k, delta;
    std::vector<uint16_t> freq;

    Coder(int n, std::vector<uint32_t> const& counts) : states(n)
    {
        freq.assign(counts.size(), 0);
        uint64_t total = 0;
        for (uint32_t c : counts) total += c;
        // Without counts the state vectors stay empty, so encode() must not be called; the coding
        // loops have nothing to code in that case.
        if (total == 0) return;
        int sum = 0;
        // A symbol that occurs keeps at least one state, or it could not be coded. This can
        // overshoot: counts {1, 1, 998} over 64 states give 1 + 1 + 63 = 65, and the loop below
        // takes one from the largest. A shortfall goes to the largest instead, so the sum is
        // exactly n.
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i]) sum += freq[i] = uint16_t(std::max<uint64_t>(1, counts[i] * uint64_t(n) / total));
        auto big = std::max_element(freq.begin(), freq.end());
        while (sum > n) {
            auto it = std::max_element(freq.begin(), freq.end());
            --*it;
            --sum;
        }
        *big += uint16_t(n - sum);
        int const nclz = __builtin_clz(uint32_t(n));
        for (size_t s = 0; s < freq.size(); ++s) {
            int const f = freq[s];
            if (!f) continue;
            // Picks the shift that brings f << kk into n to 2n - 1. For n = 64 and f = 5, kk is 4
            // and j0 is 3: three states pull 4 bits from bases 16, 32 and 48, two pull 3 bits from
            // 0 and 8. Together they reach each next state 0 to 63 exactly once.
            int const kk = __builtin_clz(uint32_t(f)) - nclz;
            int const j0 = ((2 * n) >> kk) - f;
            for (int j = 0; j < f; ++j) {
                symbolOf.push_back(int(s));
                k.push_back(j < j0 ? kk : kk - 1);
                delta.push_back(j < j0 ? ((f + j) << kk) - n : (j - j0) << (kk - 1));
            }
        }
    }

    // The state that decodes `symbol` and moves on to `next`, with the bits that lead there.
    int encode(int symbol, int next, uint32_t& bits, int& nbits) const
    {
        // A symbol's ranges cover all next states without overlap, so at most one x fits. The -1
        // below is for a symbol without states, and leaves `bits` and `nbits` untouched.
        for (int x = 0; x < states; ++x) {
            if (symbolOf[size_t(x)] != symbol) continue;
            if (next >= delta[size_t(x)] && next < delta[size_t(x)] + (1 << k[size_t(x)])) {
                bits = uint32_t(next - delta[size_t(x)]);
                nbits = k[size_t(x)];
                return x;
            }
        }
        return -1;
    }
};

struct Pull {
    uint32_t value;
    int bits;
};

// The bits in pulling order as the decoder reads them: backwards, highest bits first.
inline std::vector<uint8_t> bitPayload(std::vector<Pull> const& pulls, int& extra)
{
    size_t total = 0;
    for (Pull const& p : pulls) total += size_t(p.bits);
    // The unused bits come first in reading order, and `extra` reports them as a number from -7 to
    // 0: 13 bits need 3 more, so extra is -3.
    int const pad = int((8 - total % 8) % 8);
    extra = -pad;
    std::vector<uint8_t> forward((total + size_t(pad)) / 8, 0);
    size_t bit = size_t(pad);
    for (Pull const& p : pulls)
        for (int i = p.bits - 1; i >= 0; --i, ++bit)
            if ((p.value >> i) & 1) forward[bit / 8] |= uint8_t(0x80 >> (bit % 8));
    // Reversing the bytes puts the first pull at the end, where the decoder starts. Filler zeros
    // up to eight bytes go to the front, the part reached last.
    std::vector<uint8_t> out(forward.rbegin(), forward.rend());
    while (out.size() < 8) out.insert(out.begin(), 0);
    return out;
}

// Finds the symbol whose range holds v; the remainder is sent as extra bits. With the literal
// table, 25 falls in 20 to 27, symbol 17, remainder 5. A value beyond the last range gives -1,
// which callers must rule out because they use the result as an index.
inline int valueSymbol(uint32_t v, uint8_t const* bits, int32_t const* base, int n)
{
    for (int i = n - 1; i >= 0; --i)
        if (v >= uint32_t(base[i]) && v < uint32_t(base[i]) + (1u << bits[i])) return i;
    return -1;
}

inline void appendFseBlock(std::vector<uint8_t>& s, std::vector<uint8_t> const& data, std::vector<uint8_t> const& prefix)
{
    static uint8_t const lBits[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
    static int32_t const lBase[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
    static uint8_t const mBits[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
    static int32_t const mBase[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
    uint8_t dBits[64];
    int32_t dBase[64];
    // The distance symbols: four of each extra-bit count 0 to 15, bases in running order.
    for (int i = 0, b = 0; i < 64; ++i) {
        // The ranges join up without gaps and end at 262139, the distance limit passed to
        // findMatches below.
        dBits[i] = uint8_t(i / 4);
        dBase[i] = b;
        b += 1 << dBits[i];
    }

    std::vector<Match> matches;
    for (Match m : findMatches(prefix, data, 262139, 100000)) {
        // Literal runs and lengths beyond what one symbol carries are cut into several matches.
        while (m.literals > 315) {
            matches.push_back({315, 0, 0});
            m.literals -= 315;
        }
        uint32_t len = m.length;
        uint32_t first = std::min<uint32_t>(len, 2359);
        // Distance 0 tells the decoder to keep the last distance, so the later pieces of a cut
        // match continue it. Length 5000 becomes 2359, 2359 and 282.
        matches.push_back({m.literals, first, first ? m.distance : 0});
        len -= first;
        while (len > 0) {
            uint32_t const n = std::min<uint32_t>(len, 2359);
            matches.push_back({0, n, 0});
            len -= n;
        }
    }
    std::vector<uint8_t> literals;
    {
        size_t at = 0;
        for (Match const& m : matches) {
            literals.insert(literals.end(), data.begin() + long(at), data.begin() + long(at + m.literals));
            at += m.literals + m.length;
        }
    }
    // Taken before padding. Four states share the literals in turn, so the list is filled to a
    // multiple of four; the header gives the padded count, while the matches use the real literals
    // alone.
    uint32_t const nLiterals = uint32_t(literals.size());
    while (literals.size() % 4) literals.push_back(literals.empty() ? 0 : literals[0]);

    // Counted after padding and cutting, so that whatever is coded below has a state in its table.
    std::vector<uint32_t> litCount(256, 0), lCount(20, 0), mCount(20, 0), dCount(64, 0);
    for (uint8_t c : literals) ++litCount[c];
    for (Match const& m : matches) {
        ++lCount[size_t(valueSymbol(m.literals, lBits, lBase, 20))];
        ++mCount[size_t(valueSymbol(m.length, mBits, mBase, 20))];
        ++dCount[size_t(valueSymbol(m.distance, dBits, dBase, 64))];
    }
    Coder lit(1024, litCount), lc(64, lCount), mc(64, mCount), dc(256, dCount);

    std::vector<Pull> litPulls(literals.size());
    int litState[4] = {0, 0, 0, 0};
    // Coding runs backwards because encode() needs the state that follows. State 0 is where the
    // decoder finishes, and the states left after the loop are its starting states, stored in the
    // header.
    for (size_t i = literals.size(); i-- > 0;) {
        Pull p{};
        litState[i % 4] = lit.encode(literals[i], litState[i % 4], p.value, p.bits);
        litPulls[i] = p;
    }
    std::vector<Pull> lmdPulls(3 * matches.size());
    int ls = 0, ms = 0, ds = 0;
    auto step = [](Coder const& c, int& state, uint32_t v, uint8_t const* bits, int32_t const* base, int n) {
        int const sym = valueSymbol(v, bits, base, n);
        Pull p{};
        state = c.encode(sym, state, p.value, p.bits);
        // State bits and extra bits form one pull, state bits on top. The widest is a distance, 8
        // + 15 = 23 bits, which fits the 32-bit value.
        p.value = (p.value << bits[sym]) | (v - uint32_t(base[sym]));
        p.bits += bits[sym];
        return p;
    };
    for (size_t i = matches.size(); i-- > 0;) {
        lmdPulls[3 * i + 2] = step(dc, ds, matches[i].distance, dBits, dBase, 64);
        lmdPulls[3 * i + 1] = step(mc, ms, matches[i].length, mBits, mBase, 20);
        lmdPulls[3 * i] = step(lc, ls, matches[i].literals, lBits, lBase, 20);
    }
    int litExtra = 0, lmdExtra = 0;
    std::vector<uint8_t> const litPayload = bitPayload(litPulls, litExtra);
    std::vector<uint8_t> const lmdPayload = bitPayload(lmdPulls, lmdExtra);

    std::vector<uint8_t> freqBytes;
    uint64_t acc = 0;
    int have = 0;
    auto putFreq = [&](uint32_t v) {
        uint32_t code;
        int n;
        // Pairs of code and bit count, sent lowest bit first. The low bits tell the lengths apart;
        // endings 0111 and 1111 mark the two longer forms. Frequency 10 becomes 0x27 in 8 bits,
        // and the 14-bit form reaches 1047, enough for a symbol owning all 1024 states.
        static uint32_t const small[8][2] = {{0, 2}, {2, 2}, {1, 3}, {5, 3}, {3, 5}, {11, 5}, {19, 5}, {27, 5}};
        if (v < 8) {
            code = small[v][0];
            n = int(small[v][1]);
        } else if (v < 24) {
            code = (v - 8) << 4 | 7;
            n = 8;
        } else {
            code = (v - 24) << 4 | 15;
            n = 14;
        }
        acc |= uint64_t(code) << have;
        have += n;
        while (have >= 8) {
            freqBytes.push_back(uint8_t(acc));
            acc >>= 8;
            have -= 8;
        }
    };
    // Nothing marks where one table ends, so the order and the full sizes, zeros included, must
    // match what the decoder expects.
    for (Coder const* c : {&lc, &mc, &dc, &lit})
        for (uint16_t f : c->freq) putFreq(f);
    if (have) freqBytes.push_back(uint8_t(acc));

    le32(s, 0x32787662);
    le32(s, uint32_t(data.size()));
    // Three packed words follow, their fields placed by bit offset. The bit remainders are stored
    // plus 7 to be non-negative: -3 becomes 4.
    le64(s, uint64_t(nLiterals == 0 ? 0 : literals.size()) | uint64_t(litPayload.size()) << 20 |
                uint64_t(matches.size()) << 40 | uint64_t(litExtra + 7) << 60);
    le64(s, uint64_t(litState[0]) | uint64_t(litState[1]) << 10 | uint64_t(litState[2]) << 20 |
                uint64_t(litState[3]) << 30 | uint64_t(lmdPayload.size()) << 40 | uint64_t(lmdExtra + 7) << 60);
    // The header size covers the 32 fixed bytes and the frequency table, so it locates the literal
    // payload; the match payload comes after that.
    le64(s, uint64_t(32 + freqBytes.size()) | uint64_t(ls) << 32 | uint64_t(ms) << 42 | uint64_t(ds) << 52);
    s.insert(s.end(), freqBytes.begin(), freqBytes.end());
    s.insert(s.end(), litPayload.begin(), litPayload.end());
    s.insert(s.end(), lmdPayload.begin(), lmdPayload.end());
}

// Blocks of at most 20000 input bytes keep the literal and match counts within a block's limits.
inline void appendFse(std::vector<uint8_t>& s, std::vector<uint8_t> const& data, std::vector<uint8_t> prefix = {})
{
    // The second condition lets empty data through once, giving one block with no content.
    // `prefix` grows by each part, so later blocks can match into earlier ones.
    for (size_t at = 0; at < data.size() || (at == 0 && data.empty()); at += 20000) {
        std::vector<uint8_t> part(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + 20000)));
        appendFseBlock(s, part, prefix);
        prefix.insert(prefix.end(), part.begin(), part.end());
        if (data.empty()) break;
    }
}

} // namespace lzfsetest
