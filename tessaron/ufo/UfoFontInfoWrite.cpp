// The writing side of fontinfo.plist.
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/support/XmlText.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoFontInfo.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

namespace ufo {

namespace {

// Halves round away from zero on both sides: 2.5 gives 3, and -2.5 gives -floor(2.5 + 0.5) = -3,
// where a plain floor(v + 0.5) would give -2.
long rounded(double v) { return long(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// A property list pairs a key with the element that follows it, so a caller has to write exactly
// one value right after this line.
void keyLine(std::ostream& out, const char* key) { out << "  <key>" << key << "</key>\n"; }

// The value is written with no tags around it here, so writePListNumeric has to supply the whole
// element. Fractions are not rounded at this point, unlike in integer().
void number(std::ostream& out, const char* key, double v)
{
    keyLine(out, key);
    out << "  " << writePListNumeric(v) << "\n";
}

void integer(std::ostream& out, const char* key, double v)
{
    keyLine(out, key);
    out << "  <integer>" << rounded(v) << "</integer>\n";
}

// An empty text still gives a key with an empty string element. Callers that want the key left out
// test for that first, as dictString does.
void string(std::ostream& out, const char* key, const std::string& v)
{
    keyLine(out, key);
    out << "  <string>" << xml::makeSafeString(v, xml::xeUTF8) << "</string>\n";
}

void boolean(std::ostream& out, const char* key, bool v)
{
    keyLine(out, key);
    out << "  " << (v ? "<true/>" : "<false/>") << "\n";
}

// An empty vector writes an empty array, not nothing. The head flags, the OS/2 selection and the
// OS/2 type use this to state that no bit is set; other callers skip the call when they have no
// values.
void intArray(std::ostream& out, const char* key, const std::vector<long>& v)
{
    keyLine(out, key);
    out << "  <array>\n";
    for (long n : v)
        out << "    <integer>" << n << "</integer>\n";
    out << "  </array>\n";
}

void numArray(std::ostream& out, const char* key, const std::vector<double>& v)
{
    keyLine(out, key);
    out << "  <array>\n";
    for (double n : v)
        out << "    " << writePListNumeric(n) << "\n";
    out << "  </array>\n";
}

// A missing entry and an entry with empty text both come back as an empty string, so callers
// cannot tell them apart. Where the difference matters, write() asks n.dict.count() instead.
std::string dictText(const std::map<std::string, std::string>& d, const char* name)
{
    auto it = d.find(name);
    return it == d.end() ? std::string() : it->second;
}

// The guide's direction in degrees counterclockwise from the x axis, 0 up to 360; horizontal and
// vertical guides as 0 and 90.
double guideAngle(const ts::Guide& g, bool& horizontal, bool& vertical)
{
    // Horizontal is tested first and shuts out vertical, so a guide whose two points coincide
    // counts as horizontal with angle 0, and both flags are never set together.
    horizontal = std::fabs(g.p1.y - g.p0.y) <= 0.00001;
    vertical = !horizontal && std::fabs(g.p1.x - g.p0.x) <= 0.00001;
    if (horizontal)
        return 0;
    if (vertical)
        return 90;
    // atan2 gives -180 to 180 degrees, so negative results are shifted by a full turn: a guide
    // from (0, 0) to (100, -100) gives -45 and is returned as 315.
    double a = std::atan2(g.p1.y - g.p0.y, g.p1.x - g.p0.x) * 180 / M_PI;
    if (a < 0)
        a += 360;
    return a;
}

} // namespace

// Only key and value pairs are written; the enclosing dict is left to the caller. The keys come
// out in the order of the statements below, so a new key must be placed at its alphabetical
// position. With no font or no style nothing is written. Guidelines, gasp records and name records
// need formatVersion 3 or higher.
void UfoFontInfo::write(std::ostream& out, const int formatVersion) const
{
    if (!validate())
        return;
    const ts::Style& st = *style;
    const ts::StyleNames& n = st.names;
    const ts::StyleMetrics& m = st.metrics;
    const ts::FontHinting& h = font->hinting;
    const bool v3 = formatVersion >= 3;
    // Looks in the metrics dictionary and leaves v alone when the name is missing, so the result
    // may be used only after a true return.
    auto named = [&](const char* name, double& v) {
        auto it = m.dict.find(name);
        if (it == m.dict.end())
            return false;
        v = it->second;
        return true;
    };
    // Reads integers from st.values, a different map from the one named() searches. An entry must
    // be looked up in the map that holds it.
    auto namedInt = [&](const char* name, int& v) {
        auto it = st.values.find(name);
        if (it == st.values.end())
            return false;
        v = it->second;
        return true;
    };
    auto dictString = [&](const char* key, const char* entry) {
        const std::string t = dictText(n.dict, entry);
        if (!t.empty())
            string(out, key, t);
    };
    // Scratch variables shared by all the lookups below. Each successful lookup overwrites them,
    // so a value has to be written out before the next lookup.
    double r = 0;
    int i = 0;

    number(out, "ascender", m.ascender);
    number(out, "capHeight", m.capsHeight);
    dictString("copyright", "copyright");
    number(out, "descender", m.descender);
    string(out, "familyName", n.tfn);
    // These are the guides of the font's master, not of the style, although most other values here
    // come from the style.
    if (v3 && !font->master.guides.empty()) {
        keyLine(out, "guidelines");
        out << "  <array>\n";
        for (const ts::Guide& g : font->master.guides) {
            bool hor = false, ver = false;
            const double a = guideAngle(g, hor, ver);
            out << "  <dict>\n";
            out << "    <key>angle</key>\n    " << writePListNumeric(a) << "\n";
            // Alpha 0 stands for a guide without a colour, and the key is then left out. Opaque
            // black is still written, because its alpha alone passes the second test.
            const ts::Color& c = g.color;
            if (c.a != 0 && (std::fabs(c.r) > 0.00001 || std::fabs(c.g) > 0.00001 || std::fabs(c.b) > 0.00001 ||
                             std::fabs(c.a) > 0.00001))
                out << "    <key>color</key>\n    <string>" << xml::makeSafeString(writeColor(c), xml::xeUTF8)
                    << "</string>\n";
            if (!g.name.empty())
                out << "    <key>name</key>\n    <string>" << xml::makeSafeString(g.name, xml::xeUTF8)
                    << "</string>\n";
            // The coordinate along an axis-parallel guide does not change the line, so it is
            // written as 0: a horizontal guide through (50, 700) gives angle 0, x 0, y 700. A
            // slanted guide keeps both coordinates of p0.
            out << "    <key>x</key>\n    " << writePListNumeric(hor ? 0 : g.p0.x) << "\n";
            out << "    <key>y</key>\n    " << writePListNumeric(ver ? 0 : g.p0.y) << "\n";
            out << "  </dict>\n";
        }
        out << "  </array>\n";
    }
    number(out, "italicAngle", m.italicAngle);
    // Id 0 means none and leaves the key out. The cast writes the id as an unsigned 16-bit number,
    // so a stored -1 comes out as 65535.
    if (font->source.fondId != 0)
        number(out, "macintoshFONDFamilyID", double(static_cast<unsigned short>(font->source.fondId)));
    if (!n.msn.empty())
        string(out, "macintoshFONDName", n.msn);
    dictString("note", "note");
    if (v3 && !h.gasp.empty()) {
        keyLine(out, "openTypeGaspRangeRecords");
        out << "  <array>\n";
        for (const ts::GaspRecord& g : h.gasp) {
            out << "  <dict>\n    <key>rangeGaspBehavior</key>\n      <array>\n";
            // The position in this array is the number written, so the order must not change: a
            // record with GRIDFIT and SYMMETRIC_SMOOTHING set gives 0 and 3.
            const bool bits[] = {g.GRIDFIT, g.DOGRAY, g.SYMMETRIC_GRIDFIT, g.SYMMETRIC_SMOOTHING};
            for (int b = 0; b < 4; ++b)
                if (bits[b])
                    out << "        <integer>" << b << "</integer>\n";
            out << "      </array>\n    <key>rangeMaxPPEM</key>\n    <integer>" << g.rangeMaxPPEM
                << "</integer>\n  </dict>\n";
        }
        out << "  </array>\n";
    }
    {
        // A creation time that was never set is written as the start of 1970, a date the format accepts.
        std::tm t = font->created;
        // Day 0 cannot occur in a real date, which makes it the test for a time that was not set.
        // An all-zero tm would otherwise print as 1900/01/00.
        if (t.tm_mday == 0) {
            t = std::tm{};
            t.tm_year = 70;
            t.tm_mday = 1;
        }
        char buf[64];
        // tm_year counts from 1900 and tm_mon from 0, hence the two additions; the default above
        // prints as 1970/01/01 00:00:00.
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        string(out, "openTypeHeadCreated", buf);
    }
    {
        std::vector<long> bits;
        // Bits 0 to 13 are listed by number, except bit 6, and higher bits are dropped: 0x004B has
        // bits 0, 1, 3 and 6 set and gives 0, 1, 3.
        const unsigned short w = st.flags.head;
        for (int b = 0; b <= 13; ++b)
            if (b != 6 && (w & (1u << b)))
                bits.push_back(b);
        intArray(out, "openTypeHeadFlags", bits);
    }
    if (namedInt("ftagHEAD_LOWESTRECPPEM", i)) {
        keyLine(out, "openTypeHeadLowestRecPPEM");
        out << "  <integer>" << i << "</integer>\n";
    }
    if (named("hhea_ascender", r))
        integer(out, "openTypeHheaAscender", r);
    // The caret offset is a plain metrics field and so is written every time, while the hhea
    // values around it appear only when the dictionary has them.
    integer(out, "openTypeHheaCaretOffset", m.caretOffset);
    if (named("hhea_caret_slope_rise", r))
        integer(out, "openTypeHheaCaretSlopeRise", r);
    if (named("hhea_caret_slope_run", r))
        integer(out, "openTypeHheaCaretSlopeRun", r);
    if (named("hhea_descender", r))
        integer(out, "openTypeHheaDescender", r);
    if (named("hhea_line_gap", r))
        integer(out, "openTypeHheaLineGap", r);
    // Written only when it says something postscriptFullName does not: an empty n.mrn, or one
    // equal to n.ffn, leaves the key out.
    if (!n.mrn.empty() && n.mrn != n.ffn)
        string(out, "openTypeNameCompatibleFullName", n.mrn);
    dictString("openTypeNameDescription", "description");
    dictString("openTypeNameDesigner", "designer");
    dictString("openTypeNameDesignerURL", "url_designer");
    dictString("openTypeNameLicense", "license");
    dictString("openTypeNameLicenseURL", "url_license");
    dictString("openTypeNameManufacturer", "source");
    dictString("openTypeNameManufacturerURL", "url_vendor");
    // An explicit entry wins, and an empty one suppresses the key, since the else branch is then
    // not tried. Without an entry, the name written as familyName is used if it differs from the
    // one written as styleMapFamilyName: "Demo Light" against "Demo" is written, "Demo" against
    // "Demo" is not.
    if (n.dict.count("pref_family")) {
        dictString("openTypeNamePreferredFamilyName", "pref_family");
    } else if (n.tfn != n.sgn) {
        string(out, "openTypeNamePreferredFamilyName", n.tfn);
    }
    // The same rule as for the family: entry first, then n.tsn, but only when it differs from
    // n.sln.
    if (n.dict.count("pref_subfamily")) {
        dictString("openTypeNamePreferredSubfamilyName", "pref_subfamily");
    } else if (n.tsn != n.sln) {
        string(out, "openTypeNamePreferredSubfamilyName", n.tsn);
    }
    if (v3 && (!n.localized.empty() || !n.records.empty())) {
        keyLine(out, "openTypeNameRecords");
        out << "  <array>\n";
        auto record = [&](long id, long platform, long encoding, long language, const std::string& text) {
            out << "  <dict>\n";
            out << "    <key>nameID</key>\n    <integer>" << id << "</integer>\n";
            out << "    <key>platformID</key>\n    <integer>" << platform << "</integer>\n";
            out << "    <key>encodingID</key>\n    <integer>" << encoding << "</integer>\n";
            out << "    <key>languageID</key>\n    <integer>" << language << "</integer>\n";
            out << "    <key>string</key>\n    <string>" << xml::makeSafeString(text, xml::xeUTF8) << "</string>\n";
            out << "  </dict>\n";
        };
        for (const auto& l : n.localized) {
            // Localized names are keyed by a name that has to be turned into a numeric id; those
            // with a negative id are skipped. The rest share platform 3 and encoding 1 and differ
            // in language.
            const int id = ts::Font::nameID(l.first);
            if (id >= 0)
                record(id, 3, 1, l.second.languageID, l.second.name);
        }
        // These records carry their own platform, encoding and language, so they are written as
        // stored, after the localized names.
        for (const auto& e : n.records)
            record(e.second.nameID, e.second.platformID, e.second.encodingID, e.second.languageID, e.second.text);
        out << "  </array>\n";
    }
    dictString("openTypeNameSampleText", "sample_text");
    dictString("openTypeNameUniqueID", "uid");
    string(out, "openTypeNameVersion", n.version);
    dictString("openTypeNameWWSFamilyName", "wws_family");
    dictString("openTypeNameWWSSubfamilyName", "wws_subfamily");
    {
        // The index in the vector is the bit number. The size test allows a shorter vector, and
        // the cap of 64 ignores anything beyond the code page bits.
        std::vector<long> bits;
        for (size_t b = 0; b < st.coding.codepageRanges.size() && b < 64; ++b)
            if (st.coding.codepageRanges[b])
                bits.push_back(long(b));
        if (!bits.empty())
            intArray(out, "openTypeOS2CodePageRanges", bits);
    }
    // The high byte is the class and the low four bits are the subclass: 0x0805 gives 8 and 5.
    if (namedInt("ibm_family_class", i))
        intArray(out, "openTypeOS2FamilyClass", {long(static_cast<unsigned short>(i) >> 8), long(i & 0xF)});
    {
        // The ten numbers are stored as one text. Anything that does not yield all ten is left
        // out, so v is never read while partly filled.
        const std::string p = dictText(n.dict, "panose");
        unsigned short v[10];
        if (!p.empty() && std::sscanf(p.c_str(), " %hu %hu %hu %hu %hu %hu %hu %hu %hu %hu", &v[0], &v[1], &v[2], &v[3],
                                      &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]) == 10)
            intArray(out, "openTypeOS2Panose", std::vector<long>(v, v + 10));
    }
    {
        std::vector<long> bits;
        // Bits 0, 5 and 6 are skipped; in the OS/2 table they mean italic, bold and regular, which
        // styleMapStyleName expresses below.
        const unsigned short w = st.flags.fsSelection;
        for (int b : {1, 2, 3, 4, 7, 8, 9})
            if (w & (1u << b))
                bits.push_back(b);
        intArray(out, "openTypeOS2Selection", bits);
    }
    struct NamedInt {
        const char* key;
        const char* name;
    };
    // The loop writes in table order, so the rows must stay sorted by key.
    static const NamedInt os2[] = {
        {"openTypeOS2StrikeoutPosition", "strikeout_position"}, {"openTypeOS2StrikeoutSize", "strikeout_size"},
        {"openTypeOS2SubscriptXOffset", "subscript_x_offset"},   {"openTypeOS2SubscriptXSize", "subscript_x_size"},
        {"openTypeOS2SubscriptYOffset", "subscript_y_offset"},   {"openTypeOS2SubscriptYSize", "subscript_y_size"},
        {"openTypeOS2SuperscriptXOffset", "superscript_x_offset"}, {"openTypeOS2SuperscriptXSize", "superscript_x_size"},
        {"openTypeOS2SuperscriptYOffset", "superscript_y_offset"}, {"openTypeOS2SuperscriptYSize", "superscript_y_size"},
    };
    for (const NamedInt& e : os2)
        if (named(e.name, r))
            integer(out, e.key, r);
    {
        std::vector<long> v;
        const ts::Embedding& e = st.flags.embedding;
        // The level is one exclusive choice, while 8 and 9 are added independently: level 2 with
        // noSubsetting gives 2, 8. Level 0 without either flag gives an empty array.
        if (e.level >= 1 && e.level <= 3)
            v.push_back(e.level == 3 ? 3 : (e.level == 2 ? 2 : 1));
        if (e.noSubsetting)
            v.push_back(8);
        if (e.bitmapOnly)
            v.push_back(9);
        intArray(out, "openTypeOS2Type", v);
    }
    // The typo metrics repeat the style's own ascender and descender, but rounded to integers.
    integer(out, "openTypeOS2TypoAscender", m.ascender);
    integer(out, "openTypeOS2TypoDescender", m.descender);
    integer(out, "openTypeOS2TypoLineGap", m.lineGap);
    {
        std::vector<long> bits;
        for (size_t b = 0; b < st.coding.unicodeRanges.size() && b < 128; ++b)
            if (st.coding.unicodeRanges[b])
                bits.push_back(long(b));
        if (!bits.empty())
            intArray(out, "openTypeOS2UnicodeRanges", bits);
    }
    dictString("openTypeOS2VendorID", "vendor_code");
    unsigned long len = 0;
    int cls = 0;
    // A weight that rounds to 0 counts as unset, and the class is then looked up from the weight
    // name. cls is used only if the lookup does not return a negative number; otherwise the weight
    // stays 0 and the key is left out.
    long weight = rounded(m.weight);
    if (weight == 0)
        weight = ts::Font::knownWeight(n.weight, len, cls) >= 0 ? cls : 0;
    if (weight > 0)
        number(out, "openTypeOS2WeightClass", double(weight));
    // Works like the weight: the number first, then the width name, and no key when neither gives
    // a positive class.
    long width = rounded(m.width);
    if (width == 0)
        width = ts::Font::knownWidth(n.width, len, cls) >= 0 ? cls : 0;
    if (width > 0)
        number(out, "openTypeOS2WidthClass", double(width));
    number(out, "openTypeOS2WinAscent", m.safeTop);
    number(out, "openTypeOS2WinDescent", m.safeBottom);
    static const NamedInt vhea[] = {
        {"openTypeVheaCaretOffset", "vhea_caret_offset"},         {"openTypeVheaCaretSlopeRise", "vhea_caret_slope_rise"},
        {"openTypeVheaCaretSlopeRun", "vhea_caret_slope_run"},     {"openTypeVheaVertTypoAscender", "vhea_ascender"},
        {"openTypeVheaVertTypoDescender", "vhea_descender"},       {"openTypeVheaVertTypoLineGap", "vhea_line_gap"},
    };
    for (const NamedInt& e : vhea)
        if (named(e.name, r))
            number(out, e.key, r);
    number(out, "postscriptBlueFuzz", h.blueFuzz);
    number(out, "postscriptBlueScale", h.blueScale);
    number(out, "postscriptBlueShift", h.blueShift);
    // One vector serves all four kinds of zones, so the code counts on each getter replacing the
    // contents and not adding to them.
    std::vector<double> blues;
    h.getBlueValues(blues);
    if (!blues.empty())
        numArray(out, "postscriptBlueValues", blues);
    dictString("postscriptDefaultCharacter", "postscriptDefaultCharacter");
    if (named("postscriptDefaultWidthX", r))
        number(out, "postscriptDefaultWidthX", r);
    h.getFamilyBlues(blues);
    if (!blues.empty())
        numArray(out, "postscriptFamilyBlues", blues);
    h.getFamilyOtherBlues(blues);
    if (!blues.empty())
        numArray(out, "postscriptFamilyOtherBlues", blues);
    string(out, "postscriptFontName", n.psn);
    boolean(out, "postscriptForceBold", h.forceBold);
    if (!n.ffn.empty())
        string(out, "postscriptFullName", n.ffn);
    boolean(out, "postscriptIsFixedPitch", st.flags.monospaced);
    if (named("postscriptNominalWidthX", r))
        number(out, "postscriptNominalWidthX", r);
    h.getOtherBlues(blues);
    if (!blues.empty())
        numArray(out, "postscriptOtherBlues", blues);
    // Takes just the value of each stem, in list order; an empty list leaves the key out.
    auto stems = [&](const char* key, const std::vector<ts::Stem>& list) {
        std::vector<double> v;
        for (const ts::Stem& s : list)
            v.push_back(s.value);
        if (!v.empty())
            numArray(out, key, v);
    };
    stems("postscriptStemSnapH", h.t1stemsH);
    stems("postscriptStemSnapV", h.t1stemsV);
    number(out, "postscriptUnderlinePosition", m.underlinePosition);
    number(out, "postscriptUnderlineThickness", m.underlineThickness);
    if (namedInt("postscriptUniqueID", i)) {
        keyLine(out, "postscriptUniqueID");
        out << "  <integer>" << i << "</integer>\n";
    }
    if (!n.weight.empty())
        string(out, "postscriptWeightName", n.weight);
    string(out, "styleMapFamilyName", n.sgn);
    const bool bold = st.flags.bold, italic = st.flags.italic;
    // Both flags have to be tested before either one alone, or a bold italic style would be
    // written as just italic.
    string(out, "styleMapStyleName", bold && italic ? "bold italic" : (italic ? "italic" : (bold ? "bold" : "regular")));
    string(out, "styleName", n.tsn);
    dictString("trademark", "trademark");
    number(out, "unitsPerEm", m.upm);
    number(out, "versionMajor", n.versionMajor);
    number(out, "versionMinor", n.versionMinor);
    number(out, "xHeight", m.xHeight);
    if (namedInt("year", i)) {
        keyLine(out, "year");
        out << "  <integer>" << i << "</integer>\n";
    }
}

} // namespace ufo
