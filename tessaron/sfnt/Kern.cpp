// The kern table: reading its subtables without running past the table, conversion into the
// font's kerning, writing format 0 subtables, and the pair limit of a single subtable.
#include "tessaron/sfnt/Kern.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/LayoutGlyphOrder.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

namespace {

// Moves pair kerning between the binary table and the font. get copies the table's bytes and walks
// its subtables: plain pairs collect in values until getFontKerning transfers them, while class
// subtables go straight into the font's kerning. put works from the font's kerning, not from
// values: it filters the pairs, cuts them if asked, sorts them by glyph index and splits them into
// subtables. init must come before get, because without a font and a glyph order the bytes are
// only kept and written back unchanged.
uint32_t positionOf(const ot::Stream& s)
{
    const std::streamoff at = s.tellg();
    return at < 0 ? 0 : uint32_t(at);
}

int16_t roundedValue(double v)
{
    // Halves round away from zero, so 12.5 becomes 13 and -12.5 becomes -13.
    const double r = v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    // The field is 16 bits: a value beyond it keeps its sign at the field's limit.
    return int16_t(std::max(-32768.0, std::min(32767.0, r)));
}

// Writes the pairs in the order given. Readers may search them by halving, so the caller must have
// sorted them by left and then right glyph index, as put does.
void writeFormat0(ot::Stream& s, const otl::GlyphOrder& order, const std::vector<ts::KerningIDPair>& pairs,
                  size_t start, size_t count)
{
    // The selector is the base-2 logarithm of the count, rounded down. For 10 pairs it is 3, the
    // range is 6 * 8 = 48 bytes and the remaining shift is 60 - 48 = 12.
    unsigned selector = 0;
    for (size_t n = count; n / 2 >= 1 && n > 1; n /= 2)
        ++selector;
    const unsigned range = 6u << selector;
    s.us(uint16_t(count));
    s.us(uint16_t(range));
    s.us(uint16_t(selector));
    s.us(uint16_t(6 * count - range));
    for (size_t i = start; i < start + count; ++i) {
        s.us(order.indexByGlyphID(pairs[i].left));
        s.us(order.indexByGlyphID(pairs[i].right));
        s.s(roundedValue(pairs[i].value));
    }
}

void writeSubtable(ot::Stream& s, const otl::GlyphOrder& order, const std::vector<ts::KerningIDPair>& pairs,
                   size_t start, size_t count)
{
    s.us(0);
    // The 14 bytes are the subtable header of 6 and the search header of 8. The cap equals 6 *
    // 10920, so the sum reaches at most 65534 and stays within the field.
    s.us(uint16_t(std::min<size_t>(6 * count, 65520) + 14));
    // Coverage 1 means horizontal kerning, with format 0 in the high byte.
    s.us(1);
    writeFormat0(s, order, pairs, start, count);
}

} // namespace

namespace otl {

// Checks the header against the table's end, lets the format decide who reads the body, then seeks
// to the stated end however far the body's reader got. An exception from the body is logged and
// does not stop the walk; a length that leads nowhere does.
bool KernSubtable::getBin(ot::Stream& s, std::vector<KernValue>& values, ts::Font* font, const GlyphOrder& order,
                          bool longHeader, uint32_t end, bool last)
{
    if (!s.in || !s.in->good())
        throw ot::Exception(2);
    const uint32_t start = positionOf(s);
    const uint32_t headerSize = longHeader ? 8 : 6;
    // The first test must come first, since the unsigned difference would wrap if start lay past
    // the end.
    if (start > end || end - start < headerSize) {
        ts::eLog << "[kern] subtable at byte " << start << " does not fit in the table; the rest is not read"
                 << std::endl;
        return false;
    }
    uint32_t length;
    uint16_t coverage;
    if (longHeader) {
        length = s.ul();
        coverage = s.us();
        s.us();
    } else {
        s.us();
        length = s.us();
        coverage = s.us();
    }
    // Added in 64 bits: a 32-bit length near its maximum would otherwise wrap to a position before
    // the subtable.
    const uint64_t statedEnd = uint64_t(start) + length;
    const uint32_t ownEnd = uint32_t(std::min<uint64_t>(statedEnd, end));
    const unsigned format = coverage >> 8;
    try {
        if (format == 0) {
            const uint32_t body = start + headerSize;
            // The pairs of a large single subtable run past its wrapped 16-bit length; a length
            // shorter than the headers says nothing of where the pairs end either.
            const bool lengthUsable = !last && length >= headerSize + 8;
            // A subtable of 12000 pairs needs 72014 bytes but can state only 6478, so for the last
            // one the table's end is the bound.
            const uint32_t pairsEnd = lengthUsable ? ownEnd : end;
            if (pairsEnd < body || pairsEnd - body < 8) {
                ts::eLog << "[kern] subtable at byte " << start << " is too short for its pair count" << std::endl;
            } else {
                const uint16_t stated = s.us();
                // The three search fields follow from the count and are not needed for reading in
                // sequence.
                s.us();
                s.us();
                s.us();
                // With 60 bytes left after the header, 52 remain behind the search fields and hold
                // 8 whole pairs, even if 10 are stated.
                const uint32_t fit = (pairsEnd - body - 8) / 6;
                const uint32_t count = std::min<uint32_t>(stated, fit);
                if (count < stated)
                    ts::eLog << "[kern] subtable at byte " << start << " states " << stated << " pairs, "
                             << count << " fit in the table; the rest is not read" << std::endl;
                values.reserve(values.size() + count);
                for (uint32_t i = 0; i < count; ++i) {
                    KernValue v;
                    v.left = s.us();
                    v.right = s.us();
                    v.value = s.s();
                    values.push_back(v);
                }
            }
        } else if (format == 2 && font) {
            // The subtable's start is passed along because the class table offsets of format 2
            // count from there.
            KernTableFormat2Impl::getBin(s, start, ownEnd - start, font->kerning, order);
        } else if (format == 3 && font) {
            KernTableFormat3Impl::getBin(s, font->kerning, order);
        }
    } catch (const ot::Exception&) {
        ts::eLog << "[kern] class subtable at byte " << start << " cannot be read; the next one is tried"
                 << std::endl;
    }
    // A length shorter than the header would seek backwards or into the same header again.
    if (length < headerSize || statedEnd > end) {
        if (!last)
            ts::eLog << "[kern] subtable at byte " << start << " states a length of " << length
                     << " bytes that does not lead to the next subtable; the rest is not read" << std::endl;
        return false;
    }
    s.seekg(uint32_t(statedEnd));
    return true;
}

void KernSubtable::dumpBin(ot::Stream& s, const GlyphOrder& order, const std::vector<ts::KerningIDPair>& pairs,
                           size_t start, long count) const
{
    if (start > pairs.size())
        return;
    // A count beyond the remaining pairs is cut: with 100 pairs, start 90 and count 20, ten are
    // written. The pair limit of a subtable is left to the caller.
    const size_t n = count < 0 ? pairs.size() - start : std::min(size_t(count), pairs.size() - start);
    writeSubtable(s, order, pairs, start, n);
}

} // namespace otl

namespace ot {

// Negative kerning weighs as much as positive: -80 comes before 50. Equal magnitudes have no
// defined order.
bool comparePairsByValue(const ts::KerningIDPair& a, const ts::KerningIDPair& b)
{
    return std::fabs(a.value) > std::fabs(b.value);
}

// Pairs with a glyph outside glyphInfo weigh 0 whatever their value, so they sink below character
// pairs with a nonzero value and stay unordered among themselves. glyphInfo must be complete
// before sorting starts.
bool comparePairsByValueWithScriptInfo::operator()(const ts::KerningIDPair& a, const ts::KerningIDPair& b) const
{
    auto weight = [this](const ts::KerningIDPair& p) {
        const bool characters = optimizer.glyphInfo.count(p.left) && optimizer.glyphInfo.count(p.right);
        return characters ? std::fabs(p.value) : 0.0;
    };
    return weight(a) > weight(b);
}

void KerningOptimizer::getOneGlyphInfo(unsigned id)
{
    if (!font)
        return;
    std::string name = otl::_names.name(id);
    while (!name.empty()) {
        const ts::Glyph* g = font->findName(name);
        if (g && !g->unicodes.empty()) {
            glyphInfo.insert(id);
            return;
        }
        // Cuts one suffix at a time from the right: "a.sc.alt" is tried whole, then as "a.sc",
        // then as "a". A name that begins with its only dot becomes empty and ends the loop.
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            return;
        name.erase(dot);
    }
}

void KerningOptimizer::cutTooLongTable(std::vector<ts::KerningIDPair>& pairs, int maximum)
{
    if (!font)
        return;
    // Collected before the sort, because the comparison only looks glyphs up and must give stable
    // answers while sorting.
    for (const ts::KerningIDPair& p : pairs) {
        if (!glyphInfo.count(p.left))
            getOneGlyphInfo(p.left);
        if (!glyphInfo.count(p.right))
            getOneGlyphInfo(p.right);
    }
    std::sort(pairs.begin(), pairs.end(), comparePairsByValueWithScriptInfo{*this});
    // A negative maximum sorts without cutting.
    if (maximum >= 0 && pairs.size() > size_t(maximum))
        pairs.resize(size_t(maximum));
}

// Leaves the survivors ordered by weight, not by glyph, so they must be sorted again before
// writing. A list shorter than the maximum returns untouched; a maximum of 0 empties it.
void tKern::cutTooLongTable(std::vector<ts::KerningIDPair>& pairs, int maximum, ts::Font* font, bool useScriptInfo)
{
    if (maximum < 0 || pairs.size() < size_t(maximum))
        return;
    if (font && useScriptInfo) {
        KerningOptimizer optimizer(font);
        optimizer.cutTooLongTable(pairs, maximum);
        return;
    }
    std::sort(pairs.begin(), pairs.end(), comparePairsByValue);
    pairs.resize(size_t(maximum));
}

void tKern::init(ts::Font* f, LayoutGlyphOrder const* order)
{
    // The pointers are borrowed, so the font and the glyph order must outlive their use here.
    glyphOrder = order;
    font = f;
    kerning = f ? &f->kerning : nullptr;
}

// Nothing is computed, since put collects the pairs from the font's kerning when it runs.
void tKern::recalc()
{
    state = StateRecalculated;
}

void tKern::get(Stream* in)
{
    Stream* s = input(in);
    values.clear();
    passThrough_.clear();
    // Set before the early returns, so a table that is too short or partly readable still counts
    // as loaded.
    state = StateLoaded;
    if (length < 4)
        return;
    // The table's own bytes, so that no stated count or length can lead a read into the next table.
    std::string bytes(length, '\0');
    s->seekg(offset);
    s->read(&bytes[0], length);
    if (!font || !glyphOrder) {
        passThrough_ = std::move(bytes);
        return;
    }
    std::istringstream is(bytes);
    Stream t(&is);
    const uint32_t version = t.ul();
    // The first four bytes were only a look ahead: they are one 32-bit version in an Apple table,
    // but a 16-bit version and a 16-bit count in an OpenType one.
    t.seekg(0);
    if (version == 0x00010000) {
        try {
            // An Apple table its reader rejects does not fail the load of the font.
            AATKerningReader(&t).read(values, *kerning, glyphOrder->order, false);
        } catch (const Exception&) {
        }
        return;
    }
    const uint16_t v = t.us();
    uint32_t count = t.us();
    const bool longHeaders = v == 1;
    if (longHeaders) {
        if (length < 8) {
            ts::eLog << "[kern] table ends inside its header" << std::endl;
            return;
        }
        count = t.ul();
    }
    // The copied bytes start at position 0, so length doubles as the end position that getBin
    // expects.
    otl::KernSubtable sub;
    for (uint32_t i = 0; i < count; ++i)
        if (!sub.getBin(t, values, font, glyphOrder->order, longHeaders, length, i + 1 == count))
            break;
}

void tKern::getFontKerning(const otl::GlyphOrder& order, ts::Kerning& k) const
{
    for (const otl::KernValue& v : values) {
        const unsigned left = order.glyphIDByIndex(v.left);
        const unsigned right = order.glyphIDByIndex(v.right);
        // An ID of 0 stands for an index without a glyph.
        if (!left || !right)
            continue;
        k.setKerningValue(ts::KerningObject(ts::glyphMode, left), ts::KerningObject(ts::glyphMode, right),
                          double(v.value), false);
    }
}

// Orders by table index rather than glyph ID, because indices are what the file stores: (5, 9),
// then (5, 12), then (6, 1).
bool comparePairsByGlyphIndices::operator()(const ts::KerningIDPair& a, const ts::KerningIDPair& b) const
{
    const uint16_t al = order.indexByGlyphID(a.left), bl = order.indexByGlyphID(b.left);
    if (al != bl)
        return al < bl;
    return order.indexByGlyphID(a.right) < order.indexByGlyphID(b.right);
}

void tKern::put(Stream* out)
{
    Stream* s = output(out);
    // The kept bytes are used only when there is no font kerning; otherwise the table is built
    // anew.
    if (!kerning && !passThrough_.empty()) {
        s->write(passThrough_.data(), passThrough_.size());
        state = StateWritten;
        return;
    }
    s->us(0);
    int maximum = kMaxPairs;
    bool encodedOnly = true;
    if (exportOptions) {
        // A limit outside 1..kMaxPairs is ignored in favour of the default, which also keeps the
        // divisions below from dividing by zero.
        if (exportOptions->ttKernTableMax >= 1 && exportOptions->ttKernTableMax <= kMaxPairs)
            maximum = exportOptions->ttKernTableMax;
        encodedOnly = exportOptions->ttKernTableEncodedOnly;
    }
    std::vector<ts::KerningIDPair> pairs;
    if (kerning && glyphOrder)
        kerning->getGlyphPairs(pairs);
    if (encodedOnly && font) {
        auto drop = [this](const ts::KerningIDPair& p) {
            // Values that are practically zero are dropped too, but only while this filter is on.
            if (std::fabs(p.value) <= 0.00001)
                return true;
            const ts::Glyph* l = font->findNameID(p.left);
            const ts::Glyph* r = font->findNameID(p.right);
            return !l || !r || l->unicodes.empty() || r->unicodes.empty();
        };
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(), drop), pairs.end());
    }
    if (exportOptions && exportOptions->kerningOptions.saveTheOnlySubtableInKernTable &&
        pairs.size() > size_t(maximum))
        cutTooLongTable(pairs, maximum, font, exportOptions->kerningOptions.useScriptInfoForOneSubtableCutting);
    // The subtable count is a 16-bit field: pairs beyond that many full subtables cannot be written.
    const size_t limit = size_t(0xFFFF) * size_t(maximum);
    if (pairs.size() > limit) {
        ts::eLog << "[kern] " << pairs.size() - limit << " pairs do not fit in 65535 subtables and are left out"
                 << std::endl;
        pairs.resize(limit);
    }
    // Must follow the cut, which reorders by value. The guard also protects glyphOrder: without it
    // no pairs were collected, so the pointer is never used.
    if (!pairs.empty())
        std::sort(pairs.begin(), pairs.end(), comparePairsByGlyphIndices{glyphOrder->order});
    // Rounds up: 25000 pairs at 10920 each make three subtables, the last with 3160. No pairs give
    // a table with a count of zero.
    const size_t tables = (pairs.size() + size_t(maximum) - 1) / size_t(maximum);
    s->us(uint16_t(tables));
    for (size_t i = 0; i < tables; ++i) {
        const size_t start = i * size_t(maximum);
        writeSubtable(*s, glyphOrder->order, pairs, start, std::min(size_t(maximum), pairs.size() - start));
    }
    state = StateWritten;
}

} // namespace ot
