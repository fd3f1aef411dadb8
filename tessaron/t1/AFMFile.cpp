// Adobe Font Metrics text files: the writer and a reader that keeps what it could read.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <vector>

#include "tessaron/support/Strings.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/Rounding.h"

namespace t1 {

namespace {

// The position of a word in this table is its code: getCommandCode returns the index it finds, and
// the Keyword values below repeat those indices by hand. Inserting, removing or moving an entry
// shifts the later codes and makes loadAFM act on the wrong words, so table, enum and the bound 54
// in the search loop change together.
char const* const kKeywords[54] = {
    "false", "true", "Comment", "Version", "Notice", "FontBBox", "StartFontMetrics", "FontName", "FullName",
    "FamilyName", "Weight", "ItalicAngle", "IsFixedPitch", "UnderlinePosition", "UnderlineThickness", "CapHeight",
    "XHeight", "Descender", "Ascender", "StartCharMetrics", "C", "WX", "N", "B", "EndCharMetrics", "StartKernData",
    "StartKernPairs", "KPX", "EndKernPairs", "EndKernData", "StartComposites", "CC", "PCC", "EndComposites",
    "EndFontMetrics", "EncodingScheme", ";", "StartTrackKern", "TrackKern", "EndTrackKern", "StandardEncoding",
    "AdobeStandardEncoding", "FontSpecific", "Copyright", "UniqueID", "CreationDate", "Panose", "MetricsSets",
    "Characters", "CharacterSet", "IsBaseFont", "IsCIDFont", "StartDirection", "EndDirection",
};

// The explicit numbers restart the count wherever table entries are passed over. Counting on from
// kFontName = 7 gives kAscender 18 and kStartCharMetrics 19; the next value jumps to 24 because C,
// WX, N and B are compared as plain text inside loadAFM.
enum Keyword {
    kTrue = 1, kComment = 2, kVersion, kNotice, kFontBBox, kFontName = 7, kFullName, kFamilyName, kWeight,
    kItalicAngle, kIsFixedPitch, kUnderlinePosition, kUnderlineThickness, kCapHeight, kXHeight, kDescender,
    kAscender, kStartCharMetrics, kEndCharMetrics = 24, kStartKernPairs = 26, kKPX = 27, kEndFontMetrics = 34,
    kEncodingScheme = 35, kStandardEncoding = 40, kAdobeStandardEncoding, kFontSpecific, kCopyright, kUniqueID,
    kPanose = 46,
};

// Words are held in a buffer of this size: longer ones are cut.
constexpr size_t kWordLimit = 1023;

using ps::roundInt;

bool isSeparator(char c) { return c == ' ' || c == '\n' || c == ';'; }

// Runs of separators yield no empty tokens and semicolons vanish: "C 65 ; WX 722 ;" becomes C, 65,
// WX, 722.
std::vector<std::string> tokens(std::string const& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i])) ++i;
        size_t j = i;
        while (j < text.size() && !isSeparator(text[j])) ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// The "%i" conversion: decimal, 0x hexadecimal or leading-0 octal.
bool parseInt(std::string const& t, long& out)
{
    if (t.empty()) return false;
    char* end = nullptr;
    // Base 0 selects the radix from the prefix, so "010" gives 8. Parsing stops at the first
    // character that does not fit: "722.6" gives 722, and only text without a leading number
    // fails, leaving out untouched.
    long v = std::strtol(t.c_str(), &end, 0);
    if (end == t.c_str()) return false;
    out = v;
    return true;
}

// Rounds outwards so that the integer box still encloses the outline: 10.4, -3.2, 99.1, 700
// becomes "10 -4 100 700".
std::string box(ts::Rect const& r)
{
    return std::to_string(static_cast<long>(std::floor(r.left))) + " " +
           std::to_string(static_cast<long>(std::floor(r.bottom))) + " " +
           std::to_string(static_cast<long>(std::ceil(r.right))) + " " +
           std::to_string(static_cast<long>(std::ceil(r.top)));
}

// Skips leading whitespace, line ends included, so a call can move on to the next line. An empty
// result means the input is used up, which loadAFM takes as its signal to stop.
std::string word(std::istream& in)
{
    std::string w;
    in >> std::setw(kWordLimit) >> w;
    return w;
}

}  // namespace

// Compares without regard to case and returns the table index, or -1 for null and for unknown
// words; loadAFM skips the rest of a line that starts with such a word.
int AFMProcess::getCommandCode(char const* w)
{
    if (!w) return -1;
    for (int i = 0; i < 54; ++i)
        if (ts::iequals(std::string(w), std::string(kKeywords[i]))) return i;
    return -1;
}

std::string AFMProcess::line()
{
    std::string out;
    if (!input) return out;
    std::istream& in = *input;
    while (true) {
        int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        // Either character ends a line, so a CR LF pair yields the text and then one empty line.
        // Callers have to tolerate that extra empty result.
        if (c == '\n' || c == '\r') break;
        // Drops blanks and control characters only before the first kept character; inside the
        // text and at its end they stay.
        if (out.empty() && c < '!') continue;
        // Characters past the limit are still consumed, so the next call starts on a new line and
        // not in the middle of this one.
        if (out.size() < kWordLimit) out += static_cast<char>(c);
    }
    // The end of the input ends a line; it is not a failure of the read that follows.
    if (in.eof()) in.clear(std::ios::eofbit);
    return out;
}

// Writes to the stream passed in, not to the output member. It also reorders the caller's data,
// since records and pairs are sorted in place. Empty strings and zero stem widths produce no line.
void AFMProcess::writeAFM(std::ostream* out)
{
    if (!out || !out->good() || !data) return;
    AFMData& d = *data;
    std::ostream& o = *out;
    o.precision(precision);
    std::string const& nl = newline;
    o << "StartFontMetrics 2.0" << nl;
    if (!d.copyright.empty()) o << "Comment Copyright " << d.copyright << nl;
    if (d.uniqueID) o << "Comment UniqueID " << d.uniqueID << nl;
    if (!d.panose.empty()) o << "Comment Panose " << d.panose << nl;
    auto text = [&](char const* key, std::string const& v) {
        if (!v.empty()) o << key << v << nl;
    };
    text("FullName ", d.fullName);
    text("FontName ", d.fontName);
    text("FamilyName ", d.familyName);
    text("Weight ", d.weight);
    text("Notice ", d.notice);
    text("Version ", d.version);
    o << "IsFixedPitch " << (d.monospaced ? "true" : "false") << nl;
    o << "ItalicAngle " << d.italicAngle << nl;
    if (!d.boundingBox.isEmpty()) o << "FontBBox " << box(d.boundingBox) << nl;
    o << "Ascender " << d.ascender << nl << "Descender " << d.descender << nl << "XHeight " << d.xHeight << nl
      << "CapHeight " << d.capsHeight << nl << "UnderlinePosition " << d.underlinePosition << nl
      << "UnderlineThickness " << d.underlineThickness << nl;
    if (d.stdHW) o << "StdHW " << d.stdHW << nl;
    if (d.stdVW) o << "StdVW " << d.stdVW << nl;
    o << "EncodingScheme " << (d.encodingType == 2 ? "FontSpecific" : "AdobeStandardEncoding") << nl;
    // Puts encoded glyphs first in code order, as MetricsRecord's operator< defines.
    d.records.sort();
    size_t count = d.records.size();
    // The announced count has to match the lines that follow, and the loop below leaves .notdef
    // out.
    if (std::any_of(d.records.begin(), d.records.end(), [](MetricsRecord const& r) { return r.name == ".notdef"; }))
        --count;
    o << "StartCharMetrics " << count << nl;
    for (MetricsRecord const& r : d.records) {
        if (r.name == ".notdef") continue;
        o << "C " << r.code << " ; WX " << roundInt(r.width) << " ; N " << r.name << " ; B ";
        if (r.bbox.isEmpty())
            o << "0 0 0 0 ;";
        else
            o << box(r.bbox) << " ;";
        o << nl;
    }
    o << "EndCharMetrics" << nl;
    if (!d.pairs.empty()) {
        d.pairs.sort([](ts::Pair const& a, ts::Pair const& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        o << "StartKernData" << nl << "StartKernPairs " << d.pairs.size() << nl;
        std::string previous;
        for (ts::Pair const& p : d.pairs) {
            // Sorting has brought pairs with the same left glyph together, so this blank line sets
            // off each group. It also precedes the first group, because previous starts empty;
            // loadAFM passes over blank lines here.
            if (p.first != previous) o << nl;
            previous = p.first;
            o << "KPX " << p.first << " " << p.second << " " << roundInt(p.value) << nl;
        }
        o << "EndKernPairs" << nl << "EndKernData" << nl;
    }
    o << "EndFontMetrics" << nl;
}

// Returns true only on reaching EndFontMetrics. Any other end returns false, yet the values read
// until then stay in data. Records and pairs are appended to what the lists already hold, so a
// caller wanting only this file's entries passes empty lists.
bool AFMProcess::loadAFM()
{
    if (!input || !input->good() || !data) return false;
    std::istream& in = *input;
    AFMData& d = *data;
    while (in.good()) {
        std::string w = word(in);
        if (w.empty()) break;
        int code = getCommandCode(w.c_str());
        switch (code) {
        case kComment: {
            int sub = getCommandCode(word(in).c_str());
            if (sub == kCopyright)
                d.notice = line();
            else if (sub == kUniqueID)
                in >> d.uniqueID, line();
            else if (sub == kPanose)
                d.panose = line();
            else
                line();
            break;
        }
        case kVersion: d.version = line(); break;
        case kNotice: d.notice = line(); break;
        case kFontName: d.fontName = line(); break;
        case kFullName: d.fullName = line(); break;
        case kFamilyName: d.familyName = line(); break;
        case kWeight: d.weight = line(); break;
        case kFontBBox: {
            double l, b, r, t;
            in >> l >> b >> r >> t;
            // The corners go through locals, so a box with a missing or malformed number never
            // replaces the old one. The failed stream then also ends the outer loop.
            if (in) d.boundingBox = ts::Rect(l, b, r, t);
            break;
        }
        case kItalicAngle: in >> d.italicAngle; break;
        case kIsFixedPitch: d.monospaced = getCommandCode(word(in).c_str()) == kTrue; break;
        case kUnderlinePosition: in >> d.underlinePosition; break;
        case kUnderlineThickness: in >> d.underlineThickness; break;
        case kCapHeight: in >> d.capsHeight; break;
        case kXHeight: in >> d.xHeight; break;
        case kDescender: in >> d.descender; break;
        case kAscender: in >> d.ascender; break;
        case kEncodingScheme: {
            int sub = getCommandCode(word(in).c_str());
            if (sub == kStandardEncoding || sub == kAdobeStandardEncoding) d.encodingType = 0;
            if (sub == kFontSpecific) d.encodingType = 2;
            break;
        }
        case kStartCharMetrics:
            // Discards the announced count; the section is read until its end word or the end of
            // input instead.
            line();
            while (in.good()) {
                std::string first = word(in);
                // Taking the rest of the line straight after its first word keeps the loop in step
                // with line ends, whatever the line holds.
                std::string rest = line();
                if (first.empty() || ts::iequals(first, std::string("EndCharMetrics"))) break;
                std::vector<std::string> t = tokens(first + " " + rest);
                MetricsRecord r;
                // Fields may come in any order, and unknown ones are stepped over token by token.
                // A key that is the last token has no value and is ignored.
                for (size_t i = 0; i < t.size(); ++i) {
                    long v;
                    if (t[i] == "C" && i + 1 < t.size()) {
                        if (parseInt(t[++i], v)) r.code = static_cast<int>(v);
                    } else if (t[i] == "WX" && i + 1 < t.size()) {
                        if (parseInt(t[++i], v)) r.width = static_cast<double>(v);
                    } else if (t[i] == "N" && i + 1 < t.size()) {
                        r.name = t[++i];
                    } else if (t[i] == "B") {
                        long q[4];
                        int got = 0;
                        while (got < 4 && i + 1 < t.size() && parseInt(t[i + 1], q[got])) ++i, ++got;
                        // The box is set only when four numbers were found, and min and max put
                        // swapped corners in order: "B 50 0 10 700" gives left 10 and right 50.
                        if (got == 4) {
                            r.bbox = ts::Rect(std::min(q[0], q[2]), std::min(q[1], q[3]), std::max(q[0], q[2]),
                                              std::max(q[1], q[3]));
                        }
                    }
                }
                // A line without a glyph name is dropped, since kerning and encoding refer to
                // glyphs by name.
                if (!r.name.empty()) d.records.push_back(r);
            }
            break;
        case kStartKernPairs:
            line();
            while (in.good()) {
                std::string l = line();
                // Blank lines separate groups and also arise from CR LF, so they do not end the
                // section; only the end of input does.
                if (l.empty()) {
                    if (in.eof()) break;
                    continue;
                }
                size_t i = 0;
                auto run = [&]() {
                    while (i < l.size() && isSeparator(l[i])) ++i;
                    size_t j = i;
                    while (j < l.size() && !isSeparator(l[j])) ++j;
                    std::string r = l.substr(i, j - i);
                    i = j;
                    return r;
                };
                std::string kpx = run();
                // The first line that is not a KPX entry with something after it ends the section.
                // EndKernPairs is consumed this way, and the outer loop carries on with the line
                // after it.
                if (i >= l.size() || !ts::iequals(kpx, std::string("KPX"))) break;
                std::string left = run(), right = run();
                while (i < l.size() && isSeparator(l[i])) ++i;
                if (left.empty() || right.empty() || i >= l.size()) break;
                int value = std::atoi(l.c_str() + i);
                // Zero kerning changes nothing, so such pairs are not stored. Text that is not a
                // number also counts as zero in atoi.
                if (value != 0) d.pairs.emplace_back(left, right, value);
            }
            break;
        case kEndFontMetrics: return true;
        // Unknown keywords lose their whole line, so that their values are not taken for keywords.
        default: line(); break;
        }
    }
    return false;
}

}  // namespace t1
