// The own CFF writer: the Top DICT holds the offsets of what follows it, so the layout is computed
// again until the Private DICT's offset stays put, and then written once.
#include "tessaron/sfnt/CffWriteLayout.h"

#include <cmath>
#include <sstream>

#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/t1/Charstring.h"

namespace ot {

namespace {

// Assembles the bytes of a CFF table from rendered charstrings, string IDs and the font's
// metadata. layoutCffTable registers the DICT strings through sidOf, then builds the parts that
// hold no table offsets: the Private DICT, the charset and the charstring INDEX. Next it
// recomputes the Top DICT until the offsets in it agree with the sizes they cause, and writes the
// parts in that same order. Strings have to be complete before the first round, since the String
// INDEX lies ahead of the parts being located.
int sidOf(std::string const& s, CffIndex& strings, std::map<std::string, int32_t>& ids)
{
    auto it = ids.find(s);
    if (it != ids.end()) return it->second;
    int sid = 391 + static_cast<int>(strings.count());
    ids[s] = sid;
    strings.addString(s);
    return sid;
}

// Picks the smallest of the charset formats. Glyph 0 is left out of each of them, because CFF
// takes it to be .notdef.
std::vector<char> charsetBytes(std::vector<uint16_t> const& sids, bool cid)
{
    std::vector<char> out;
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xFF));
    };
    size_t n = sids.size();
    if (cid) {
        out.push_back(2);
        // CIDs equal glyph indexes here, so one range starting at 1 covers the font: 12000 glyphs
        // give first 1 and 11998 more.
        if (n >= 2) {
            u16(1);
            u16(static_cast<unsigned>(n - 2));
        }
        return out;
    }
    struct Range {
        unsigned first, left;
    };
    std::vector<Range> ranges;
    for (size_t g = 1; g < n; ++g) {
        // A glyph extends the last range only if its SID is the next in sequence. SIDs 5, 6, 7,
        // 400 become {5, 2} and {400, 0}.
        if (!ranges.empty() && sids[g] == ranges.back().first + ranges.back().left + 1 && ranges.back().left < 65535)
            ++ranges.back().left;
        else
            ranges.push_back({sids[g], 0});
    }
    // One range with more than 255 followers forces the two-byte count on all ranges, as the
    // format applies to the whole charset.
    bool small = true;
    for (auto const& r : ranges)
        if (r.left > 255) small = false;
    size_t rangeBytes = ranges.size() * (small ? 3 : 4);
    // Compares a plain SID list with the ranges. For SIDs 5, 6, 7, 400 the list takes 1 + 8 = 9
    // bytes and two small ranges take 1 + 6 = 7, so the ranges win; they also win a tie.
    if (1 + 2 * (n > 0 ? n - 1 : 0) < 1 + rangeBytes) {
        out.push_back(0);
        for (size_t g = 1; g < n; ++g) u16(sids[g]);
        return out;
    }
    out.push_back(small ? 1 : 2);
    for (auto const& r : ranges) {
        u16(r.first);
        if (small)
            out.push_back(static_cast<char>(r.left));
        else
            u16(r.left);
    }
    return out;
}

// Returns the finished Private DICT. It holds no offset from the table start, so its size is fixed
// before the layout rounds begin.
std::vector<char> privateDict(tCff const& t, CffWriteInput const& in)
{
    ps::Charstring d(true);
    ts::Font::Hinting const& h = t.hinting;
    std::vector<double> list;
    h.getBlueValues(list);
    d.writeDelta(list, 6);
    h.getOtherBlues(list);
    d.writeDelta(list, 7);
    h.getFamilyBlues(list);
    d.writeDelta(list, 8);
    h.getFamilyOtherBlues(list);
    d.writeDelta(list, 9);
    std::vector<double> sh, sv;
    ts::FontHinting::getStems(sh, h.t1stemsH);
    ts::FontHinting::getStems(sv, h.t1stemsV);
    // The standard widths are kept apart from the snap lists (a font may name a standard width
    // that none of its snap widths equals); only without one does the narrowest snap width stand
    // in. A single snap width other than the standard one is written too, or it would be lost.
    double const stdH = h.stemH > 0 ? h.stemH : sh.empty() ? 0 : sh[0];
    double const stdV = h.stemV > 0 ? h.stemV : sv.empty() ? 0 : sv[0];
    if (stdH > 0) d.writeNumber(stdH, 0, 10);
    if (stdV > 0) d.writeNumber(stdV, 0, 11);
    if (sh.size() >= 2 || (sh.size() == 1 && sh[0] != stdH)) d.writeDelta(sh, 1012);
    if (sv.size() >= 2 || (sv.size() == 1 && sv[0] != stdV)) d.writeDelta(sv, 1013);
    // The middle arguments are the values CFF readers assume when these entries are absent.
    d.writeNumber(h.blueScale, 0.039625, 1009);
    d.writeNumber(static_cast<int>(h.blueShift), 7, 1010);
    d.writeNumber(static_cast<int>(h.blueFuzz), 1, 1011);
    if (h.forceBold) {
        d.integer(1);
        d.code(1014);
    }
    d.writeNumber(in.defaultWidthX, 0, 20);
    d.writeNumber(in.nominalWidthX, 0, 21);
    // Subrs points just past the Private DICT, whose length includes the Subrs entry itself.
    size_t base = d.size();
    // The length counts the bytes of its own number, so it is searched for. A base of 105 gives
    // 107, which fits one byte and holds at once; a base of 106 gives 108, which needs two bytes,
    // so the length becomes 109 and stays.
    int length = static_cast<int>(base) + 2;
    for (;;) {
        int want = static_cast<int>(base) + ps::Charstring::intSizeCff(length) + 1;
        if (want == length) break;
        length = want;
    }
    d.integer(length);
    d.code(19);
    return d.bytes;
}

// Offsets count from the start of the table. They begin at zero and are replaced each round, while
// privateSize is set once.
struct Layout {
    uint32_t charset = 0, fdSelect = 0, charStrings = 0, fdArray = 0, privateOffset = 0;
    uint32_t privateSize = 0;
};

}  // namespace

// Adds to the caller's strings and ids, and throws 53 if a part lands anywhere but at its
// announced offset.
std::string layoutCffTable(tCff const& t, CffWriteInput const& in, CffIndex& strings,
                           std::map<std::string, int32_t>& ids)
{
    bool const cid = t.isCID;
    size_t const n = in.sids.size();

    // String IDs first, in the order the DICTs use them, so that every layout round sees the same.
    int sidRegistry = 0, sidOrdering = 0, sidVersion = -1, sidNotice = -1, sidFull = -1, sidFamily = -1,
        sidWeight = -1, sidFontName = -1;
    auto dictEntry = [&](char const* key) -> std::string {
        auto it = t.names.dict.find(key);
        return it == t.names.dict.end() ? std::string() : it->second;
    };
    if (cid) {
        sidRegistry = sidOf("Adobe", strings, ids);
        sidOrdering = sidOf("GB1", strings, ids);
    }
    std::string version = dictEntry("version"), notice = dictEntry("copyright");
    if (!version.empty()) sidVersion = sidOf(version, strings, ids);
    if (!notice.empty()) sidNotice = sidOf(notice, strings, ids);
    if (!t.names.ffn.empty()) sidFull = sidOf(t.names.ffn, strings, ids);
    if (!t.names.tfn.empty()) sidFamily = sidOf(t.names.tfn, strings, ids);
    if (!t.names.weight.empty()) sidWeight = sidOf(t.names.weight, strings, ids);
    // Only a CID font has a Font DICT to carry this name.
    if (cid && !t.names.psn.empty()) sidFontName = sidOf(t.names.psn, strings, ids);

    std::vector<char> priv = privateDict(t, in);
    std::vector<char> charset = charsetBytes(in.sids, cid);

    CffIndex nameIndex(0);
    nameIndex.addString(t.names.psn);
    size_t total = 0;
    if (in.engine) total += in.engine->sizeCharstrings();
    CffIndex charStrings(static_cast<unsigned>(total));
    // Charstrings go in glyph order, the order in.sids has too; the charset would otherwise name
    // the wrong glyphs.
    if (in.engine)
        for (auto const& c : in.engine->charstrings) charStrings.addBuffer(c->bytes);
    CffIndex subrs(0);
    if (in.engine)
        for (auto const& s : in.engine->subroutines) subrs.addBuffer(*s);

    // Everything but l stays the same between calls, so the size changes only when an offset needs
    // more or fewer bytes.
    auto topDict = [&](Layout const& l) {
        ps::Charstring d(true);
        // CFF requires this entry to come first in a CID font's Top DICT.
        if (cid) {
            d.integer(sidRegistry);
            d.integer(sidOrdering);
            d.integer(5);
            d.code(1030);
        }
        // Absent strings are marked -1, since 0 is a valid SID.
        if (sidVersion >= 0) d.integer(sidVersion), d.code(0);
        if (sidNotice >= 0) d.integer(sidNotice), d.code(1);
        if (sidFull >= 0) d.integer(sidFull), d.code(2);
        if (sidFamily >= 0) d.integer(sidFamily), d.code(3);
        if (sidWeight >= 0) d.integer(sidWeight), d.code(4);
        if (t.flags.monospaced) d.integer(1), d.code(1001);
        d.writeNumber(t.metrics.italicAngle, 0, 1002);
        // CFF wants the centre of the stroke: a position of -75 with thickness 50 gives -100.
        d.writeNumber(t.metrics.underlinePosition - t.metrics.underlineThickness / 2, -100, 1003);
        d.writeNumber(t.metrics.underlineThickness, 50, 1004);
        // Readers assume 0.001 without a FontMatrix, which suits 1000 units per em; 2048 units
        // need 1/2048 written out.
        if (in.upm > 0 && std::fabs(in.upm - 1000) > 1e-9) {
            // Charstrings are in font units; readers scale them by FontMatrix.
            double s = 1.0 / in.upm;
            for (double v : {s, 0.0, 0.0, s, 0.0, 0.0}) d.number(v);
            d.code(1007);
        }
        if (!in.bboxEmpty && in.xMin <= in.xMax && in.yMin <= in.yMax) {
            d.number(std::floor(in.xMin));
            d.number(std::floor(in.yMin));
            d.number(std::ceil(in.xMax));
            d.number(std::ceil(in.yMax));
            d.code(5);
        }
        // 8720 is the CID count that readers assume when the entry is missing.
        if (cid && n != 8720) d.integer(static_cast<int>(n)), d.code(1034);
        d.integer(static_cast<int>(l.charset));
        d.code(15);
        d.integer(static_cast<int>(l.charStrings));
        d.code(17);
        if (cid) {
            d.integer(static_cast<int>(l.fdArray));
            d.code(1036);
            d.integer(static_cast<int>(l.fdSelect));
            d.code(1037);
        } else {
            d.integer(static_cast<int>(l.privateSize));
            d.integer(static_cast<int>(l.privateOffset));
            d.code(18);
        }
        return d.bytes;
    };
    auto fontDict = [&](Layout const& l) {
        ps::Charstring d(true);
        if (sidFontName >= 0) d.integer(sidFontName), d.code(1038);
        d.integer(static_cast<int>(l.privateSize));
        d.integer(static_cast<int>(l.privateOffset));
        d.code(18);
        return d.bytes;
    };

    Layout l;
    l.privateSize = static_cast<uint32_t>(priv.size());
    CffIndex topIndex(0), fdArray(0);
    // Each round encodes the previous offsets and measures where the parts then fall. Zeros take
    // one byte each, but an offset of 1200 takes three, so the Top DICT grows and pushes the rest
    // back until a round changes nothing.
    for (int round = 0; round < 64; ++round) {
        topIndex.prepare(0);
        topIndex.addBuffer(topDict(l));
        Layout next = l;
        // 4 is the header and 2 the empty Global Subr INDEX, written further down as a zero count.
        uint32_t pos = 4 + nameIndex.totalSize() + topIndex.totalSize() + strings.totalSize() + 2;
        next.charset = pos;
        pos += static_cast<uint32_t>(charset.size());
        if (cid) {
            next.fdSelect = pos;
            // The FDSelect written below has 1 + 2 + 2 + 1 + 2 = 8 bytes.
            pos += 8;
        }
        next.charStrings = pos;
        pos += charStrings.totalSize();
        if (cid) {
            next.fdArray = pos;
            fdArray.prepare(0);
            fdArray.addBuffer(fontDict(l));
            pos += fdArray.totalSize();
        }
        next.privateOffset = pos;
        bool stable = next.privateOffset == l.privateOffset && next.charset == l.charset &&
                      next.charStrings == l.charStrings && next.fdArray == l.fdArray && next.fdSelect == l.fdSelect;
        l = next;
        if (stable) break;
    }
    topIndex.prepare(0);
    topIndex.addBuffer(topDict(l));
    if (cid) {
        fdArray.prepare(0);
        fdArray.addBuffer(fontDict(l));
    }

    std::ostringstream os;
    Stream s(static_cast<std::ostream*>(&os));
    // Compares the real position with the offset already encoded in a DICT, which also catches
    // rounds that ended without settling.
    auto at = [&](uint32_t want) {
        if (static_cast<uint32_t>(s.tellp()) != want) throw Exception(53);
    };
    s.b(t.majorVersion);
    s.b(t.minorVersion);
    s.b(4);
    s.b(1);
    nameIndex.put(&s);
    topIndex.put(&s);
    strings.put(&s);
    s.us(0);
    at(l.charset);
    s.write(charset.data(), charset.size());
    if (cid) {
        at(l.fdSelect);
        // One range starting at glyph 0 maps the font to Font DICT 0, and the closing glyph count
        // ends it.
        s.b(3);
        s.us(1);
        s.us(0);
        s.b(0);
        s.us(static_cast<uint16_t>(n));
    }
    at(l.charStrings);
    charStrings.put(&s);
    if (cid) {
        at(l.fdArray);
        fdArray.put(&s);
    }
    at(l.privateOffset);
    s.write(priv.data(), priv.size());
    if (static_cast<uint32_t>(s.tellp()) - l.privateOffset != l.privateSize) throw Exception(53);
    // Has to follow the Private DICT directly, because the Subrs offset stored there equals that
    // DICT's length.
    subrs.put(&s);
    return os.str();
}

}  // namespace ot
