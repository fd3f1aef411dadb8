// The Apple layout of the kern table: glyph pairs, and class subtables turned into kerning groups.
#include "tessaron/aat/AATKerningReader.h"

#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/layout_kerning.h"

#include <algorithm>
#include <istream>
#include <list>
#include <map>
#include <set>
#include <string>

namespace {

using ClassSets = std::vector<std::set<unsigned>>;

void needGood(const ot::Stream& s) {
    if (!s.in || !s.in->good())
        throw ot::Exception(2);
}

// Group ids of the classes in class order; 0 where no group was added.
std::vector<unsigned> makeGroups(const ClassSets& classes, ts::KerningGroupMode side, ts::Kerning& kerning,
                                 std::unordered_set<std::string>& names) {
    std::vector<unsigned> ids;
    ids.reserve(classes.size());
    for (const std::set<unsigned>& c : classes) {
        const std::list<unsigned> members(c.begin(), c.end());
        const std::string base = members.empty() ? std::string() : ts::GlyphGroup::genMainGlyphName(members, nullptr);
        const std::string name = ts::KerningGlyphGroup::makeUniqueGroupName(1, side, base, &names);
        const ts::KerningGlyphGroup* g = kerning.addGroup(name, c, side);
        ids.push_back(g ? g->nameId : 0);
    }
    return ids;
}

// Adds the group pair or replaces the value of the pair of exactly these groups.
template <class ValueOf>
void addPairs(ts::Kerning& kerning, const std::vector<unsigned>& left, const std::vector<unsigned>& right,
              size_t rows, ValueOf valueOf) {
    for (size_t r = 0; r < rows && r < left.size(); ++r) {
        if (!left[r])
            continue;
        for (size_t c = 0; c < right.size(); ++c) {
            if (!right[c])
                continue;
            const int16_t v = valueOf(r, c);
            if (v == 0)
                continue;
            kerning.appendKerningValue(ts::KerningObject(ts::groupMode, left[r]),
                                       ts::KerningObject(ts::groupMode, right[c]), v);
        }
    }
    kerning.flatCache.clear();
}

// Bytes left in the input from its current position; the stream is left where it was.
uint64_t remaining(ot::Stream& s) {
    const std::streamoff at = s.in->tellg();
    if (at < 0)
        return 0;
    s.in->seekg(0, std::ios::end);
    const std::streamoff end = s.in->tellg();
    s.in->seekg(at);
    return end > at ? uint64_t(end - at) : 0;
}

} // namespace

namespace otl {

void KernTableFormat0Impl::getBin(ot::Stream& s, std::vector<ot::AATKernPair>& pairs) {
    const uint16_t count = s.us();
    s.us();
    s.us();
    s.us();
    needGood(s);
    // Each pair needs six bytes: a count beyond what the table holds stops at its end by the short read.
    for (uint16_t i = 0; i < count; ++i) {
        ot::AATKernPair p;
        p.left = s.us();
        p.right = s.us();
        p.value = s.s();
        pairs.push_back(p);
    }
}

void KernTableFormat2Impl::getBin(ot::Stream& s, uint32_t start, uint32_t length, ts::Kerning& kerning,
                                  const GlyphOrder& order) {
    needGood(s);
    // The format header follows the subtable header, 8 bytes in the Apple layout and 6 in OpenType's.
    const std::streamoff here = s.in->tellg();
    const uint64_t fieldsAt = here >= std::streamoff(start) ? uint64_t(here - std::streamoff(start)) : 0;
    s.seekg(start);
    needGood(s);
    if (uint64_t(length) > remaining(s))
        throw ot::Exception(2);
    std::vector<unsigned char> data(length, 0);
    if (length)
        s.read(reinterpret_cast<char*>(data.data()), length);
    // Every read goes through here: outside the subtable there is nothing, read as 0.
    auto u16 = [&](uint64_t at) -> uint16_t {
        return at + 2 <= data.size() ? uint16_t((data[size_t(at)] << 8) | data[size_t(at) + 1]) : 0;
    };
    const uint16_t rowWidth = u16(fieldsAt);
    const uint16_t leftAt = u16(fieldsAt + 2);
    const uint16_t rightAt = u16(fieldsAt + 4);
    const uint16_t arrayAt = u16(fieldsAt + 6);
    // Without a row width there are neither rows nor columns to find classes in.
    if (rowWidth == 0)
        return;

    // Rows and columns that start past the subtable's end hold no values; a class there would only
    // be a hostile row offset asking for tens of thousands of empty groups.
    if (arrayAt >= length)
        return;
    const size_t rowsInside = (length - arrayAt + rowWidth - 1) / rowWidth;
    const size_t columnsInside = (length - arrayAt + 1) / 2;

    const uint16_t leftFirst = u16(leftAt), leftCount = u16(leftAt + 2);
    uint16_t largest = arrayAt;
    for (uint32_t i = 0; i < leftCount; ++i)
        largest = std::max(largest, u16(leftAt + 4 + 2 * uint64_t(i)));
    ClassSets left(std::min<size_t>(uint16_t((largest - arrayAt) / rowWidth + 1), rowsInside));
    for (uint32_t i = 0; i < leftCount; ++i) {
        const uint16_t v = u16(leftAt + 4 + 2 * uint64_t(i));
        // A row before the array is no class of it.
        if (v < arrayAt || size_t((v - arrayAt) / rowWidth) >= left.size())
            continue;
        left[(v - arrayAt) / rowWidth].insert(order.glyphIDByIndex(uint16_t(leftFirst + i)));
    }
    ClassSets right(std::min<size_t>(rowWidth >= 2 ? rowWidth / 2 : 0, columnsInside));
    if (right.empty())
        return;
    const uint16_t rightFirst = u16(rightAt), rightCount = u16(rightAt + 2);
    for (uint32_t i = 0; i < rightCount; ++i) {
        const size_t c = u16(rightAt + 4 + 2 * uint64_t(i)) / 2;
        if (c < right.size())
            right[c].insert(order.glyphIDByIndex(uint16_t(rightFirst + i)));
    }
    std::unordered_set<std::string> names;
    const std::vector<unsigned> leftIds = makeGroups(left, ts::KernLeft, kerning, names);
    const std::vector<unsigned> rightIds = makeGroups(right, ts::KernRight, kerning, names);
    addPairs(kerning, leftIds, rightIds, rowsInside, [&](size_t r, size_t c) {
        return int16_t(u16(uint64_t(arrayAt) + uint64_t(r) * rowWidth + 2 * uint64_t(c)));
    });
}

void KernTableFormat3Impl::getBin(ot::Stream& s, ts::Kerning& kerning, const GlyphOrder& order) {
    const uint16_t glyphCount = s.us();
    const uint8_t valueCount = s.b();
    const uint8_t leftCount = s.b();
    const uint8_t rightCount = s.b();
    s.b();
    auto array = [&](size_t n) {
        std::vector<unsigned char> a(n);
        if (n) {
            needGood(s);
            s.read(reinterpret_cast<char*>(a.data()), n);
        }
        return a;
    };
    const std::vector<unsigned char> valueBytes = array(size_t(valueCount) * 2);
    const std::vector<unsigned char> leftClass = array(glyphCount);
    const std::vector<unsigned char> rightClass = array(glyphCount);
    const std::vector<unsigned char> index = array(size_t(leftCount) * rightCount);
    ClassSets left(leftCount), right(rightCount);
    for (uint32_t i = 0; i < glyphCount; ++i) {
        const unsigned id = order.glyphIDByIndex(uint16_t(i));
        // Classes beyond their count belong to no class.
        if (leftClass[i] < leftCount)
            left[leftClass[i]].insert(id);
        if (rightClass[i] < rightCount)
            right[rightClass[i]].insert(id);
    }
    std::unordered_set<std::string> names;
    const std::vector<unsigned> leftIds = makeGroups(left, ts::KernLeft, kerning, names);
    const std::vector<unsigned> rightIds = makeGroups(right, ts::KernRight, kerning, names);
    addPairs(kerning, leftIds, rightIds, leftCount, [&](size_t r, size_t c) -> int16_t {
        const unsigned k = index[r * rightCount + c];
        if (k >= valueCount)
            return 0;
        return int16_t(uint16_t((valueBytes[2 * k] << 8) | valueBytes[2 * k + 1]));
    });
}

} // namespace otl

namespace ot {

void AATKerningReader::read(std::vector<AATKernPair>& pairs, ts::Kerning& kerning, const otl::GlyphOrder& order,
                            bool variation) {
    try {
        if (!stream)
            throw Exception(2);
        Stream& s = *stream;
        s.us();
        s.us();
        const uint32_t count = s.ul();
        for (uint32_t i = 0; i < count; ++i) {
            needGood(s);
            const std::streamoff at = s.in->tellg();
            const uint32_t start = at < 0 ? 0 : uint32_t(at);
            const uint32_t length = s.ul();
            const uint16_t coverage = s.us();
            s.us();
            const bool vertical = coverage & 0x8000;
            const bool varied = coverage & 0x2000;
            if (!vertical && varied == variation) {
                switch (coverage & 0xFF) {
                case 0: otl::KernTableFormat0Impl::getBin(s, pairs); break;
                case 2: otl::KernTableFormat2Impl::getBin(s, start, length, kerning, order); break;
                case 3: otl::KernTableFormat3Impl::getBin(s, kerning, order); break;
                default: break;
                }
            }
            // A length that does not move past the header would read the same subtable again.
            if (length < 8 || uint64_t(start) + length > 0xFFFFFFFFu)
                throw Exception(2);
            s.seekg(uint32_t(uint64_t(start) + length));
        }
    } catch (const Exception&) {
        // What the earlier subtables gave stays.
    }
}

} // namespace ot
