// LZCOMP: the block stream, the match search with its cost model and lazy decisions, and the decoder.
#include "tessaron/eot/Lzcomp.h"

#include "tessaron/eot/BitIO.h"
#include "tessaron/eot/Exception.h"

#include <algorithm>
#include <array>

namespace eot {

namespace {

// Compresses a byte block into an adaptive Huffman bit stream and restores it. The packer puts the
// whole block behind a fixed 7168-byte preload in one window, indexes byte pairs in hash chains,
// and at each position weighs a copy against a literal by what the current models would charge.
// The unpacker rebuilds the same window symbol by symbol, without chains or costs. Both sides must
// set up the models alike and visit the symbols in the same order, because the symbol numbering
// depends on the block length and the models are adaptive.
void writePreload(std::vector<uint8_t>& window)
{
    size_t k = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 96; ++j) {
            window[k++] = uint8_t(i);
            window[k++] = uint8_t(j);
        }
    // The pairs above fill 32 * 96 * 2 = 6144 bytes and these runs 256 * 4 = 1024, together
    // exactly cPreloadSize. Encoder and decoder copy out of this area, so changing a byte of it
    // changes what existing streams decode to.
    for (int j = 0; j < 256; ++j)
        for (int r = 0; r < 4; ++r) window[k++] = uint8_t(j);
}

// Groups of `width` bits that a value needs, at least one.
int groupsOf(int value, int width)
{
    return (Ahuff::bitsUsed(value) + width - 1) / width;
}

// The 2-bit length groups, most significant first, each with the bit of value 4 when more follow.
int lengthGroup(int value, int i)
{
    int const bits = (value >> (2 * i)) & 3;
    return (i > 0 ? 4 : 0) | bits;
}

} // namespace

Lzcomp::Lzcomp() = default;

Lzcomp::~Lzcomp()
{
    freeAllHashNodes();
}

void Lzcomp::init()
{
    circular_ = false;
}

void Lzcomp::freeAllHashNodes()
{
    nodes_.clear();
    nodes_.shrink_to_fit();
}

// Finds how many 3-bit distance groups the block length calls for and numbers the main alphabet
// accordingly: 256 literals, eight length symbols per group count, then the three repeat symbols.
// A length of 1000 takes distMax_ through 8, 64 and 512 to 4096, so there are 4 ranges, dup2_ is
// 288 and numSyms_ 291. The largest 24-bit length stops at 8 ranges, which keeps distMax_ within
// an int.
void Lzcomp::setDistRange(int const& length)
{
    numDistRanges_ = 1;
    distMax_ = 8;
    while (distMax_ < length) {
        ++numDistRanges_;
        distMax_ *= 8;
    }
    dup2_ = 256 + 8 * numDistRanges_;
    dup4_ = dup2_ + 1;
    dup6_ = dup2_ + 2;
    numSyms_ = dup2_ + 3;
}

// The decoder needs only the preload bytes. The encoder also indexes each preload pair, so the
// first bytes of a block can already be coded as copies. It starts at 1 because updateModel reads
// the byte before its position.
void Lzcomp::initializeModel(bool compress)
{
    writePreload(window_);
    if (!compress) return;
    heads_.assign(65536, -1);
    freeAllHashNodes();
    // Each position after the first adds one node, so this capacity lasts for the whole block.
    nodes_.reserve(window_.size());
    for (int p = 1; p < cPreloadSize; ++p) updateModel(p);
}

// Registers the pair that ends at pos, under its start pos - 1, as the new head of its chain.
// Positions must come in ascending order and once each, since findMatch relies on chains running
// from the newest start to the oldest.
void Lzcomp::updateModel(int const& pos)
{
    unsigned const key = (unsigned(window_[size_t(pos - 1)]) << 8) | window_[size_t(pos)];
    nodes_.push_back({pos - 1, heads_[key]});
    heads_[key] = int32_t(nodes_.size() - 1);
}

int64_t Lzcomp::literalCost(int const& pos) const
{
    return sym_.writeSymbolCost(window_[size_t(pos)]);
}

// Must mirror encodeLength symbol for symbol, or the decisions rest on wrong prices. The caller
// passes the distance group count because the first symbol carries it together with the top length
// group.
int64_t Lzcomp::encodeLengthCost(int const& length, int const& dist, int const& groups) const
{
    int const value = dist < len2CutOff ? length - lenMin : length - lenMin3;
    int const n = groupsOf(value, bitsPerGroup);
    int64_t cost = sym_.writeSymbolCost(256 + 8 * (groups - 1) + lengthGroup(value, n - 1));
    for (int i = n - 2; i >= 0; --i) cost += len_.writeSymbolCost(lengthGroup(value, i));
    return cost;
}

int64_t Lzcomp::encodeDistance2Cost(int const& dist) const
{
    int const value = dist - distMin;
    int64_t cost = 0;
    for (int i = groupsOf(value, distWidth) - 1; i >= 0; --i) cost += dist_.writeSymbolCost((value >> (3 * i)) & 7);
    return cost;
}

int64_t Lzcomp::copyCost(int const& length, int const& dist) const
{
    int const g = groupsOf(dist - distMin, distWidth);
    return encodeLengthCost(length, dist, g) + encodeDistance2Cost(dist);
}

// Length 12 at distance 20 gives value 10, binary 1010, so two length groups; distance value 19
// needs two 3-bit groups. The first symbol is 256 + 8 * 1 + 6 = 270, where 6 is the top group 2
// plus the continuation bit 4, and the last group 2 goes through len_. From distance 512 on, the
// shortest copy is 3 bytes, so the value counts from 3.
void Lzcomp::encodeLength(int const& length, int const& dist)
{
    int const value = dist < len2CutOff ? length - lenMin : length - lenMin3;
    int const n = groupsOf(value, bitsPerGroup);
    int const g = groupsOf(dist - distMin, distWidth);
    sym_.writeSymbol(256 + 8 * (g - 1) + lengthGroup(value, n - 1));
    for (int i = n - 2; i >= 0; --i) len_.writeSymbol(lengthGroup(value, i));
}

// Writes octal digits, most significant first and without a continuation mark: 19 becomes 2, 3.
// The reader knows their number from the main symbol, so encodeLength must come first.
void Lzcomp::encodeDistance2(int const& dist)
{
    int const value = dist - distMin;
    for (int i = groupsOf(value, distWidth) - 1; i >= 0; --i) dist_.writeSymbol((value >> (3 * i)) & 7);
}

// Walks the chain of earlier starts of the pair at pos and keeps the copy that saves most against
// literals, not simply the longest one. Returns its length, or 0 with distance, gain and cost
// zeroed when nothing saves. It does not index pos itself, but it may shorten the chain it walks.
int Lzcomp::findMatch(int const& pos, int& bestDist, int64_t& bestGain, int64_t& costPerByte)
{
    bestDist = 0;
    bestGain = 0;
    costPerByte = 0;
    int const windowLength = int(window_.size());
    int const remaining = windowLength - pos;
    if (remaining < 2) return 0;
    unsigned const key = (unsigned(window_[size_t(pos)]) << 8) | window_[size_t(pos + 1)];
    int32_t idx = heads_[key];
    if (idx < 0) return 0;

    // Running sums of literal costs, filled only as far as a candidate needs them. Beyond 32 bytes
    // the average of the first 32 stands in, so long matches are priced by estimate.
    std::array<int64_t, 33> lc;
    lc[0] = 0;
    int filled = 1;
    auto literals = [&](int n) -> int64_t {
        int const want = std::min(n, 32);
        for (; filled <= want; ++filled) lc[size_t(filled)] = lc[size_t(filled - 1)] + literalCost(pos + filled - 1);
        return n <= 32 ? lc[size_t(n)] : lc[32] + (lc[32] / 32) * (n - 32);
    };

    int bestLen = 0;
    int64_t bestCost = 0;
    int count = 0;
    int32_t prev = -1;
    while (idx >= 0) {
        ++count;
        HashNode& node = nodes_[size_t(idx)];
        int const start = node.pos;
        int const distance = pos - start;
        if (distance > maxCopyDistance) {
            if (prev < 0) heads_[key] = -1;
            else nodes_[size_t(prev)].next = -1;
            break;
        }
        // A source may not run into pos, so a copy is no longer than its distance back. This also
        // keeps the coded distance at 1 or more.
        int const limit = std::min(remaining, distance);
        if (limit >= 2) {
            // The chain key is the full byte pair, so the first two bytes are known to match.
            int n = 2;
            while (n < limit && window_[size_t(start + n)] == window_[size_t(pos + n)]) ++n;
            // The coded distance counts from the end of the source, not its start: a start 31 back
            // with 12 matching bytes gives 31 - 12 + 1 = 20. A longer match from the same start
            // therefore has a smaller distance.
            int const d = distance - n + 1;
            int64_t const dm1 = d - 1;
            int64_t const best = bestDist;
            // Two-byte copies from distance 512 on have no code, as lengths there count from 3,
            // and distMax_ is the furthest distance the main alphabet can announce.
            bool const ok = d <= distMax_ && !(n == 2 && d >= len2CutOff);
            bool const promising = n > bestLen || dm1 < best || (n > bestLen - 2 && dm1 < 8 * best) ||
                                   (n >= bestLen && dm1 < 16 * best);
            if (ok && promising) {
                int64_t const lit = literals(n);
                if (lit > bestGain) {
                    int const g = groupsOf(d - distMin, distWidth);
                    int64_t const lenCost = encodeLengthCost(n, d, g);
                    // Each distance group is taken to cost at least one bit, 65536 units, so a
                    // candidate that fails even with that minimum is dropped before its distance
                    // is priced.
                    if (lit - int64_t(g) * 65536 - lenCost > bestGain) {
                        int64_t const cost = lenCost + encodeDistance2Cost(d);
                        int64_t const gain = lit - cost;
                        if (gain > bestGain) {
                            bestLen = n;
                            bestDist = d;
                            bestGain = gain;
                            bestCost = cost;
                        }
                    }
                }
            }
        }
        // After 256 nodes the chain is cut for good, which bounds this search and later ones for
        // the same pair. The starts behind the cut are the oldest.
        if (count == 256 && node.next >= 0) {
            node.next = -1;
            break;
        }
        prev = idx;
        idx = node.next;
    }
    costPerByte = bestLen ? bestCost / bestLen : 0;
    return bestLen;
}

// Returns the copy length for pos and sets the distance, or returns 0 for a single byte. It
// indexes pos itself, after the first search and before those further on, so the caller must index
// only the remaining bytes of a copy.
int Lzcomp::makeCopyDecision(int pos, int* dist)
{
    int dist1, dist2, dist3, dist4;
    int64_t gain1, gain2, gain3, gain4, cost1, cost2, cost3, cost4;
    int const len1 = findMatch(pos, dist1, gain1, cost1);
    updateModel(pos);
    *dist = 0;
    if (gain1 <= 0) return 0;
    int const len2 = findMatch(pos + 1, dist2, gain2, cost2);
    int64_t const lit = literalCost(pos);
    // Sends one literal first when the copy at the next position gains at least as much and the
    // average per byte falls. With 5 bits per byte now, a literal of 8 bits and then 7 bytes at 3
    // bits, (8 + 21) / 8 is below 5, so the copy waits.
    if (gain2 >= gain1 && cost1 > (lit + len2 * cost2) / (len2 + 1)) return 0;

    int n = len1, d = dist1;
    // Tries giving up the last byte when that lets a longer and cheaper copy follow. The minimum
    // of 4 leaves at least 3 bytes, which can still be coded at distances of 512 and more.
    if (len1 >= 4) {
        int const len3 = findMatch(pos + len1, dist3, gain3, cost3);
        if (len3 >= 2) {
            int const len4 = findMatch(pos + len1 - 1, dist4, gain4, cost4);
            // One byte less moves the source one further back; it must still be codable.
            if (len4 > len3 && cost4 < cost3 && dist1 + 1 <= distMax_) {
                int64_t const costShort = copyCost(len1 - 1, dist1 + 1);
                if ((cost1 * len1 + cost3 * len3) / (len1 + len3) > (len4 * cost4 + costShort) / (len4 + len1 - 1)) {
                    n = len1 - 1;
                    d = dist1 + 1;
                }
            }
        }
    }
    // A two-byte copy competes with two single symbols, one of them the repeat of the byte two
    // back. The copy is dropped when that pair is cheaper; the first case has the repeat at pos,
    // the second at pos + 1.
    if (n == 2) {
        int64_t const dupCost = sym_.writeSymbolCost(dup2_);
        if (window_[size_t(pos)] == window_[size_t(pos - 2)]) {
            int64_t const next = pos + 1 < int(window_.size()) ? literalCost(pos + 1) : 0;
            if (2 * cost1 > dupCost + next) return 0;
        } else if (pos + 1 < int(window_.size()) && window_[size_t(pos + 1)] == window_[size_t(pos - 1)]) {
            if (2 * cost1 > lit + dupCost) return 0;
        }
    }
    *dist = d;
    return n;
}

void Lzcomp::encode()
{
    int const end = cPreloadSize + lengthIn_;
    for (int p = cPreloadSize; p < end;) {
        int d = 0;
        int const n = makeCopyDecision(p, &d);
        if (n == 0) {
            uint8_t const c = window_[size_t(p)];
            // The nearest repeat wins when several fit. The preload guarantees six earlier bytes
            // even for the first byte of a block.
            if (c == window_[size_t(p - 2)]) sym_.writeSymbol(dup2_);
            else if (c == window_[size_t(p - 4)]) sym_.writeSymbol(dup4_);
            else if (c == window_[size_t(p - 6)]) sym_.writeSymbol(dup6_);
            else sym_.writeSymbol(c);
            ++p;
            continue;
        }
        encodeLength(n, d);
        encodeDistance2(d);
        for (int q = p + 1; q < p + n; ++q) updateModel(q);
        p += n;
    }
}

void Lzcomp::packMemory(std::vector<char> const& in, std::vector<char>* out)
{
    if (in.size() > size_t(cMaxBlock)) throw Exception(DataError, "Font data too large to compress.");
    init();
    lengthIn_ = int(in.size());
    // The whole input lies in the window from the start, so searches can look ahead of the
    // position being coded.
    window_.assign(size_t(cPreloadSize) + in.size(), 0);
    std::copy(in.begin(), in.end(), window_.begin() + cPreloadSize);
    out->reserve(out->size() + window_.size());
    usingRunLength_ = false;
    setDistRange(lengthIn_);
    writer_.reset(new BitIOWriter(out));
    writer_->writeBit(usingRunLength_);
    dist_.init(writer_.get(), 8);
    len_.init(writer_.get(), 8);
    sym_.init(writer_.get(), numSyms_);
    initializeModel(true);
    writer_->writeValue(lengthIn_, 24);
    if (lengthIn_ > 0) encode();
    writer_->flush();
    writer_.reset();
    freeAllHashNodes();
    heads_.clear();
}

// Appends two bits per group while the continuation bit 4 is set: first group 6, then 2, gives 2 *
// 4 + 2 = 10.
int Lzcomp::decodeLength(int const& firstGroup)
{
    int value = firstGroup & 3;
    for (int group = firstGroup; group & 4;) {
        group = len_.readSymbol();
        value = (value << 2) | (group & 3);
        // A length beyond any block is damage, and would overflow the next shift.
        if (value > cMaxBlock) throw Exception(DataError, "Compressed font data holds a copy beyond its block.");
    }
    return value;
}

int Lzcomp::decodeDistance2(int const& groups)
{
    int value = 0;
    for (int i = 0; i < groups; ++i) value = (value << 3) | dist_.readSymbol();
    return value;
}

void Lzcomp::decode(std::vector<char>* out)
{
    size_t pos = cPreloadSize;
    size_t const end = window_.size();
    while (pos < end) {
        int const s = sym_.readSymbol();
        if (s < 256) {
            window_[pos++] = uint8_t(s);
        } else if (s >= dup2_) {
            // The three repeat symbols reach back 2, 4 and 6 bytes.
            window_[pos] = window_[pos - size_t(2 * (s - dup2_ + 1))];
            ++pos;
        } else {
            // Undoes encodeLength: symbol 270 lies 14 above 256, so 14 / 8 + 1 = 2 distance groups
            // and 14 % 8 = 6 as first length group. The length must be read before the distance,
            // as that is the order written.
            int const g = (s - 256) / 8 + 1;
            int const lengthValue = decodeLength((s - 256) % 8);
            int64_t const d = int64_t(decodeDistance2(g)) + distMin;
            int64_t const n = lengthValue + lenMin + (d >= len2CutOff ? 1 : 0);
            // Distance counts back from the source's end, so distance 20 and length 12 start at
            // pos - 31. As the distance is at least 1, the source ends at or before pos and holds
            // only bytes already restored.
            int64_t const src = int64_t(pos) + 1 - d - n;
            if (src < 0 || n > int64_t(end - pos))
                throw Exception(DataError, "Compressed font data holds a copy outside its window.");
            for (int64_t i = 0; i < n; ++i, ++pos) window_[pos] = window_[size_t(src + i)];
        }
    }
    if (usingRunLength_) {
        out->clear();
        return;
    }
    out->assign(window_.begin() + cPreloadSize, window_.end());
}

void Lzcomp::unPackMemory(std::vector<char> const& in, std::vector<char>* out, unsigned char const& version)
{
    if (in.empty()) throw Exception(DataError, "Could not read otf font data.");
    init();
    reader_.reset(new BitIOReader(in));
    // Version 1 streams carry no leading run-length bit; for other versions it is read before
    // anything else.
    usingRunLength_ = version != 1 ? reader_->readBit() != 0 : false;
    dist_.init(reader_.get(), 8);
    len_.init(reader_.get(), 8);
    lengthOut_ = reader_->readValue(24);
    setDistRange(lengthOut_);
    window_.assign(size_t(cPreloadSize) + size_t(lengthOut_), 0);
    // The main model has to wait for the block length, which fixes its number of symbols.
    sym_.init(reader_.get(), numSyms_);
    initializeModel(false);
    try {
        decode(out);
    } catch (...) {
        reader_.reset();
        throw;
    }
    reader_.reset();
}

// Writes the least frequent byte first as the escape, the lowest one on a tie. Runs of 4 to 255
// become escape, count, value; a lone escape byte becomes escape, 0, which no run count can equal.
// Five A's and a B with escape 0 give 0, 0, 5, A, B, and a run of 300 splits into 255 and 45.
void RunLengthComp::packData(std::vector<char> const& in, std::vector<char>& out)
{
    std::array<size_t, 256> counts{};
    for (char c : in) ++counts[uint8_t(c)];
    int escape = 0;
    for (int v = 1; v < 256; ++v)
        if (counts[size_t(v)] < counts[size_t(escape)]) escape = v;
    out.push_back(char(escape));
    for (size_t i = 0; i < in.size();) {
        size_t run = 1;
        while (i + run < in.size() && run < 255 && in[i + run] == in[i]) ++run;
        if (run >= 4) {
            out.push_back(char(escape));
            out.push_back(char(run));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        out.push_back(in[i]);
        if (uint8_t(in[i]) == escape) out.push_back(0);
        ++i;
    }
}

} // namespace eot
