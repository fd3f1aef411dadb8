// Printer Font Metrics files, the binary metrics of a Type 1 font on Windows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tessaron/core/BuiltinEncodings.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/Rounding.h"

namespace t1 {

namespace {

using ps::roundInt;

// Writes and reads the metrics of AFMData as a little-endian PFM file. Writing first gives the
// records their codes, derives widths and kerning pairs from them, then emits a fixed 199-byte
// block followed by the strings, the width table and the pairs. Loading walks the same layout by
// offsets counted from where the stream stood at the start, fills a copy and moves it into the
// data at the end. Both directions rest on the small byte, word and long helpers, so field order
// and skipped byte counts must stay in step between them.
struct Pfm_pair {
    uint8_t left;
    uint8_t right;
    int16_t value;
};

}  // namespace

int16_t AFMProcess::s() { return static_cast<int16_t>(us()); }

// The two initialisers run in order, so the low byte is read first: bytes 0x81 0x00 give 129.
uint16_t AFMProcess::us()
{
    uint8_t lo = b(), hi = b();
    return static_cast<uint16_t>(lo | hi << 8);
}

uint32_t AFMProcess::ul()
{
    uint32_t lo = us(), hi = us();
    return lo | hi << 16;
}

// End of input and a missing stream both give 0, the same as a real zero byte, so callers must
// test the stream state to tell them apart.
uint8_t AFMProcess::b()
{
    if (!input) return 0;
    int c = input->get();
    return c == std::char_traits<char>::eof() ? 0 : static_cast<uint8_t>(c);
}

void AFMProcess::skip(int n)
{
    if (input) input->ignore(n);
}

void AFMProcess::b(std::ostream& out, int v) { out.put(static_cast<char>(v & 0xFF)); }
// Negative values go out as two's complement: -100 becomes the bytes 0x9C 0xFF.
void AFMProcess::us(std::ostream& out, int v)
{
    b(out, v);
    b(out, v >> 8);
}
void AFMProcess::s(std::ostream& out, int v) { us(out, v); }
void AFMProcess::ul(std::ostream& out, uint32_t v)
{
    us(out, static_cast<int>(v & 0xFFFF));
    us(out, static_cast<int>(v >> 16));
}

void AFMProcess::writePFM(std::ostream* out)
{
    if (!out || !data) return;
    std::ostream& o = *out;
    AFMData& d = *data;
    std::streamoff start = o.good() ? static_cast<std::streamoff>(o.tellp()) : -1;
    us(o, 256);
    // Room for the file size at offset 2, filled in at the end once the length is known. A stream
    // that cannot report its position keeps the zero.
    ul(o, 0);
    char copyright[60] = {};
    std::copy_n(d.copyright.begin(), std::min<size_t>(60, d.copyright.size()), copyright);
    o.write(copyright, 60);
    us(o, 129);
    us(o, 10);
    us(o, 300);
    us(o, 300);
    us(o, d.windowsAscent);
    us(o, d.lineGap);
    us(o, 0);
    b(o, d.italic ? 1 : 0);
    b(o, 0);
    b(o, 0);
    // An explicit weight class wins; without one, bold gives 700 and anything else 400.
    us(o, d.weightClass != 0 ? d.weightClass : d.bold ? 700 : 400);
    b(o, d.windowsCharSet);
    us(o, 0);
    us(o, d.windowsAscent - d.descender);
    b(o, d.monospaced ? 0 : 1);

    for (MetricsRecord& r : d.records)
        r.code = d.encodingType == 2 ? encodingCode(r.name, d.encoding) : ts::Encoding1252::T.code(r.name);
    d.records.sort();
    // Starting both ends at 32 keeps the space inside the written range even for a font without
    // any encoded glyph.
    int first = 32, last = 32, maximum = 0, sum = 0, count = 0, def = d.defaultChar;
    // Codes between first and last that no record uses keep width 0, so the table has no gaps.
    // Records with codes outside 0 to 255 are skipped before they index it.
    std::vector<int> widths(256, 0);
    for (MetricsRecord const& r : d.records) {
        int n = roundInt(r.width);
        maximum = std::max(maximum, n);
        if (r.code >= 33) ++count, sum += n;
        if (r.name == ".notdef" || r.code < 0 || r.code > 255) continue;
        widths[r.code] = n;
        first = std::min(first, r.code);
        last = std::max(last, r.code);
        // Without a given default character, the first record in sorted order that is code 32 or
        // one of the three dot glyphs decides it; if none turns up, 32 is written.
        if (def < 0) {
            if (r.code == 32) def = 32;
            else if (r.name == "bullet" || r.name == "middot" || r.name == "periodcentered") def = r.code;
        }
    }
    int average = count ? sum / count : 0;
    std::vector<Pfm_pair> kept;
    for (ts::Pair const& p : d.pairs) {
        auto l = std::find_if(d.records.begin(), d.records.end(), [&](MetricsRecord const& r) { return r.name == p.first; });
        auto r = std::find_if(d.records.begin(), d.records.end(), [&](MetricsRecord const& x) { return x.name == p.second; });
        if (l == d.records.end() || r == d.records.end() || l->code < 0 || r->code < 0) continue;
        kept.push_back({static_cast<uint8_t>(l->code & 0xFF), static_cast<uint8_t>(r->code & 0xFF),
                        static_cast<int16_t>(roundInt(p.value) & 0xFFFF)});
    }
    // Pairs are ordered by right character, then left. That equals ascending order of the two
    // bytes read as one little-endian word: (84, 65) comes before (65, 86).
    std::stable_sort(kept.begin(), kept.end(), [](Pfm_pair const& a, Pfm_pair const& b) {
        return a.right != b.right ? a.right < b.right : a.left < b.left;
    });
    int const F = static_cast<int>(d.menuName.size()), N = static_cast<int>(d.fontName.size());
    us(o, average);
    us(o, maximum);
    b(o, first);
    b(o, last);
    b(o, def < 0 ? 32 : def);
    b(o, 0);
    us(o, 0);
    // The offsets here and below follow from the layout: the extension ends at 147, 52 bytes of
    // extended metrics reach 199, and the 11 bytes of the device string reach 210, where the menu
    // name starts. Adding or removing a field means recomputing them.
    ul(o, 199);
    ul(o, 210);
    ul(o, 0);
    ul(o, 0);
    us(o, 30);
    ul(o, 147);
    // The menu name takes F + 1 bytes and the font name N + 1, so the widths start at 210 + F + 1
    // + N + 1. The pair table below follows after 2 * (last - first + 1) more bytes.
    ul(o, static_cast<uint32_t>(212 + F + N));
    ul(o, 0);
    ul(o, static_cast<uint32_t>(214 + F + N + 2 * (last - first)));
    ul(o, 0);
    ul(o, static_cast<uint32_t>(211 + F));
    ul(o, 0);
    us(o, 52);
    us(o, 240);
    us(o, 0);
    us(o, 1000);
    us(o, 3);
    us(o, 1000);
    us(o, 1000);
    us(o, d.capsHeight);
    us(o, d.xHeight);
    us(o, d.ascender);
    us(o, -d.descender);
    // The angle is stored in tenths with its sign turned, so -12.5 becomes 125.
    s(o, roundInt(d.italicAngle * -10));
    s(o, 700);
    s(o, -100);
    us(o, 100);
    us(o, 100);
    s(o, -d.underlinePosition);
    us(o, d.underlineThickness);
    s(o, -(d.underlinePosition / 2));
    s(o, -d.underlinePosition);
    us(o, d.underlineThickness / 2);
    us(o, d.underlineThickness / 2);
    s(o, (d.xHeight - d.underlineThickness) / 2);
    us(o, d.underlineThickness);
    us(o, static_cast<int>(kept.size()));
    us(o, 0);
    o.write("PostScript", 11);
    // The length plus one takes in the closing zero, at which the reader stops.
    o.write(d.menuName.c_str(), F + 1);
    o.write(d.fontName.c_str(), N + 1);
    for (int c = first; c <= last; ++c) us(o, widths[c]);
    us(o, static_cast<int>(kept.size()));
    for (Pfm_pair const& p : kept) {
        b(o, p.left);
        b(o, p.right);
        s(o, p.value);
    }
    std::streamoff end = o.good() ? static_cast<std::streamoff>(o.tellp()) : -1;
    if (start >= 0 && end >= 0) {
        o.seekp(start + 2);
        ul(o, static_cast<uint32_t>(end - start));
        o.seekp(end);
    }
}

bool AFMProcess::loadPFM()
{
    if (!input || !input->good() || !data) return false;
    std::istream& in = *input;
    // Read into a copy: a short or damaged file leaves the data as it was.
    AFMData d = *data;
    // Success is reported through here, as the one place where the caller's data changes.
    auto commit = [&]() {
        *data = std::move(d);
        return true;
    };
    std::streamoff start = in.tellg();
    if (start < 0) return false;
    skip(6);
    char copyright[61] = {};
    in.read(copyright, 60);
    // A short or damaged file must not leave earlier values standing as if it had been read.
    if (!in) return false;
    d.copyright = copyright;
    // The type decides where the width table lies: in 128 it sits between header and extension, in
    // 129 the extension follows the header directly and points to it.
    uint16_t type = us();
    skip(6);
    uint16_t ascent = us();
    int16_t internalLeading = s();
    us();
    uint8_t italicByte = b();
    skip(2);
    uint16_t weight = us();
    uint8_t charSet = b();
    skip(4);
    uint8_t pitch = b();
    skip(4);
    uint8_t first = b(), last = b(), def = b();
    skip(3);
    ul();
    uint32_t faceOffset = ul();
    skip(8);
    if (!in) return false;
    d.italic = italicByte != 0;
    d.weightClass = weight;
    if (last < first) return commit();
    d.lineGap = internalLeading;
    d.windowsCharSet = charSet;
    // A clear low bit means fixed pitch, the reverse of what the name suggests, and matches the 0
    // written for monospaced fonts.
    d.monospaced = (pitch & 1) == 0;
    uint32_t extMetrics = 0, extentTable = 0, pairTable = 0, driverInfo = 0;
    bool counted = false;
    int const extentBytes = 2 * (last - first + 1);
    // Reads the offsets in file order; the skips pass over fields this loader does not use. It
    // must be called with the stream right at the extension's start.
    auto extension = [&]() {
        skip(2);
        extMetrics = ul();
        extentTable = ul();
        skip(4);
        pairTable = ul();
        skip(4);
        driverInfo = ul();
    };
    if (type == 129) {
        extension();
        if (!in) return false;
        in.seekg(start + extentTable);
        skip(extentBytes);
        counted = true;
    } else if (type == 128) {
        skip(extentBytes);
        extension();
    }
    if (!in) return false;
    d.defaultChar = def;
    // The stream is cleared before seeking because an earlier read may have hit the end. A string
    // stops at a zero byte, at the end of the file or after 254 characters.
    auto text = [&](uint32_t offset) {
        in.clear();
        in.seekg(start + offset);
        std::string t;
        for (int i = 0; i < 254; ++i) {
            int c = in.get();
            if (c == std::char_traits<char>::eof() || c == 0) break;
            t += static_cast<char>(c);
        }
        return t;
    };
    std::string menu = text(faceOffset);
    std::string font = driverInfo ? text(driverInfo) : std::string();
    if (!in) return false;
    d.menuName = menu;
    d.fontName = font;
    // A zero ascent counts as not given, so the earlier value stays.
    if (ascent) d.windowsAscent = ascent;
    int pairCount = 0;
    if (extMetrics) {
        // Seven words come before the capital height in the extended metrics, hence 14 bytes.
        in.seekg(start + extMetrics + 14);
        int caps = us(), x = us(), asc = us(), desc = us();
        skip(10);
        int ulPos = us(), ulThick = us();
        skip(12);
        // An entry takes four bytes, so 40 gives 10 pairs. This value serves only tables without
        // their own count; type 129 replaces it with the word leading the table.
        pairCount = us() / 4;
        if (!in) return false;
        d.capsHeight = caps, d.xHeight = x, d.ascender = asc, d.descender = -desc;
        d.underlinePosition = -ulPos, d.underlineThickness = ulThick;
    }
    if (d.encoding && pairTable) {
        // An empty map borrowed from the caller is filled with the PFM character set.
        auto* map = const_cast<std::map<int, std::string>*>(d.encoding);
        if (map->empty())
            for (int c = 0; c < 256; ++c) {
                std::string n = ts::EncodingPFM::T.name(c);
                if (!n.empty()) (*map)[c] = n;
            }
        in.seekg(start + pairTable);
        if (counted) pairCount = us();
        std::list<ts::Pair> read;
        for (int i = 0; i < pairCount; ++i) {
            uint8_t l = b(), r = b();
            int16_t v = s();
            if (!in) return false;
            auto li = map->find(l), ri = map->find(r);
            // A pair is kept only if both codes have a name in the map, since pairs are held by
            // glyph name.
            if (li != map->end() && ri != map->end()) read.emplace_back(li->second, ri->second, v);
        }
        d.pairs.splice(d.pairs.end(), read);
    }
    return in ? commit() : false;
}

}  // namespace t1
