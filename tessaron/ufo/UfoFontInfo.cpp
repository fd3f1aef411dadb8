/*
 * Fills a style and its font from the key and value pairs of a fontinfo property list.
 * readDocument walks the pairs in file order, sending values with child elements to
 * readContainerValue, which picks a reader by key, and plain values to readValue, which tries
 * lookup tables before single cases. Where two keys write the same field, file order can decide
 * the result. Many metrics are first gathered in the metrics member; postReadCorrection, run after
 * the last pair, saves them to the style and fills gaps in names and classes.
 */
#include "tessaron/ufo/UfoFontInfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListNodes.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoParserException.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <rapidxml/rapidxml.hpp>

namespace ufo {

namespace {

using namespace plist;

bool isArray(const Node* n) { return is(n, "array"); }

// Reads the whole flag word, adds one bit and stores it back, so bits set earlier survive.
void setFsSelectionBit(ts::OS2FsSelectionFlags& f, int bit)
{
    unsigned short w = f;
    w = static_cast<unsigned short>(w | (1u << bit));
    f.init(w);
}

// Zones from pairs of numbers: the first pair of blue values is the baseline zone.
void addZones(std::vector<ts::Zone>& zones, const std::vector<double>& v, bool firstIsBottom, bool allBottom)
{
    // Stepping by pairs drops an odd last number, and comparing i + 1 keeps an empty list from
    // being read.
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        ts::Zone z;
        const bool bottom = allBottom || (firstIsBottom && i == 0);
        z.top = !bottom;
        // A zone's position is its flat edge: the upper number of a bottom zone, the lower number
        // of a top one. With blue values -10 0 500 512, the first pair gives a bottom zone at 0 of
        // width 10 and the second a top zone at 500 of width 12.
        z.position = bottom ? v[i + 1] : v[i];
        z.width = v[i + 1] - v[i];
        zones.push_back(z);
    }
}

void addStems(std::vector<ts::Stem>& stems, const std::vector<double>& v)
{
    for (double w : v) {
        ts::Stem s;
        s.value = w;
        stems.push_back(s);
    }
}

} // namespace

// The output is emptied before the type check, so a value that is not an array yields an empty
// list rather than old numbers. Members that are not numbers are skipped without a gap, which
// moves later numbers up.
void UfoFontInfo::readNumeric(const Node* value, std::vector<double>& out)
{
    out.clear();
    if (!isArray(value))
        return;
    for (const Node* c = firstElement(value); c; c = nextElement(c))
        if (is(c, "integer") || is(c, "real"))
            out.push_back(std::atof(textOf(c).c_str()));
}

// Stricter than readNumeric: a real is skipped even when it holds a whole number, because the
// results serve as bit numbers and codes.
void UfoFontInfo::readIntegers(const Node* value, std::vector<int>& out)
{
    out.clear();
    if (!isArray(value))
        return;
    for (const Node* c = firstElement(value); c; c = nextElement(c))
        if (is(c, "integer"))
            out.push_back(std::atoi(textOf(c).c_str()));
}

// Takes one plain value as its key, element name and text. The tables are searched in turn and the
// first match returns, so a key listed in a table never reaches the single cases below; an unknown
// key is ignored.
void UfoFontInfo::readValue(const char* keyText, const char* element, const char* valueText)
{
    if (!validate() || !keyText)
        return;
    const std::string key = keyText;
    const std::string el = element ? element : "";
    const std::string text = valueText ? valueText : "";
    ts::StyleNames& n = style->names;
    // Both readings are made up front and each branch takes the one it needs. Text without a
    // leading number gives 0 in both.
    const int i = std::atoi(text.c_str());
    const double r = std::atof(text.c_str());

    // The pointer to a member lets one loop fill a different string for each key.
    struct Text {
        const char* key;
        std::string ts::StyleNames::*field;
    };
    // Several keys share a field, and these assignments overwrite, so the later key in the file
    // wins. Both styleMapFamilyName and menuName write sgn, for example.
    static const Text texts[] = {
        {"styleMapFamilyName", &ts::StyleNames::sgn}, {"menuName", &ts::StyleNames::sgn},
        {"postscriptFontName", &ts::StyleNames::psn}, {"postscriptFullName", &ts::StyleNames::ffn},
        {"postscriptWeightName", &ts::StyleNames::weight}, {"openTypeNameVersion", &ts::StyleNames::version},
        {"ttVersion", &ts::StyleNames::version}, {"openTypeNamePreferredSubfamilyName", &ts::StyleNames::tsn},
        {"otStyleName", &ts::StyleNames::tsn}, {"openTypeNameCompatibleFullName", &ts::StyleNames::mrn},
        {"otMacName", &ts::StyleNames::mrn}, {"macintoshFONDName", &ts::StyleNames::msn},
    };
    for (const Text& t : texts)
        if (key == t.key) {
            n.*(t.field) = text;
            return;
        }

    struct DictKey {
        const char* key;
        const char* entry;
    };
    // Older and newer key names lead to one dictionary entry: designer and openTypeNameDesigner
    // both fill "designer", and the later one in the file stays.
    static const DictKey dictKeys[] = {
        {"postscriptDefaultCharacter", "postscriptDefaultCharacter"},
        {"copyright", "copyright"},
        {"trademark", "trademark"},
        {"openTypeNameDesigner", "designer"}, {"designer", "designer"},
        {"openTypeNameDesignerURL", "url_designer"}, {"designerURL", "url_designer"},
        {"openTypeNameManufacturer", "source"}, {"createdBy", "source"},
        {"openTypeNameManufacturerURL", "url_vendor"}, {"vendorURL", "url_vendor"},
        {"openTypeNameLicense", "license"}, {"license", "license"},
        {"openTypeNameLicenseURL", "url_license"}, {"licenseURL", "url_license"},
        {"openTypeNameUniqueID", "uid"}, {"ttUniqueID", "uid"},
        {"openTypeNameDescription", "description"}, {"notice", "description"},
        {"openTypeNameSampleText", "sample_text"},
        {"openTypeNameWWSFamilyName", "wws_family"},
        {"openTypeNameWWSSubfamilyName", "wws_subfamily"},
    };
    for (const DictKey& d : dictKeys)
        if (key == d.key) {
            n.dict[d.entry] = text;
            return;
        }

    struct IntValue {
        const char* key;
        const char* name;
    };
    static const IntValue ints[] = {{"postscriptUniqueID", "postscriptUniqueID"},
                                    {"postscriptWindowsCharacterSet", "postscriptWindowsCharacterSet"},
                                    {"year", "year"},
                                    {"openTypeHeadLowestRecPPEM", "ftagHEAD_LOWESTRECPPEM"}};
    for (const IntValue& v : ints)
        if (key == v.key) {
            style->values[v.name] = i;
            return;
        }

    // Same row shape as the integer table, but these values are stored as reals and go to the
    // metrics dictionary instead of the style's values.
    static const IntValue reals[] = {
        {"postscriptDefaultWidthX", "postscriptDefaultWidthX"},
        {"postscriptNominalWidthX", "postscriptNominalWidthX"},
        {"openTypeHheaAscender", "hhea_ascender"}, {"openTypeHheaDescender", "hhea_descender"},
        {"openTypeHheaLineGap", "hhea_line_gap"}, {"openTypeHheaCaretSlopeRise", "hhea_caret_slope_rise"},
        {"openTypeHheaCaretSlopeRun", "hhea_caret_slope_run"},
        {"openTypeVheaVertTypoAscender", "vhea_ascender"}, {"openTypeVheaVertTypoDescender", "vhea_descender"},
        {"openTypeVheaVertTypoLineGap", "vhea_line_gap"}, {"openTypeVheaCaretSlopeRise", "vhea_caret_slope_rise"},
        {"openTypeVheaCaretSlopeRun", "vhea_caret_slope_run"}, {"openTypeVheaCaretOffset", "vhea_caret_offset"},
        {"openTypeOS2SubscriptXSize", "subscript_x_size"}, {"openTypeOS2SubscriptYSize", "subscript_y_size"},
        {"openTypeOS2SubscriptXOffset", "subscript_x_offset"}, {"openTypeOS2SubscriptYOffset", "subscript_y_offset"},
        {"openTypeOS2SuperscriptXSize", "superscript_x_size"}, {"openTypeOS2SuperscriptYSize", "superscript_y_size"},
        {"openTypeOS2SuperscriptXOffset", "superscript_x_offset"},
        {"openTypeOS2SuperscriptYOffset", "superscript_y_offset"},
        {"openTypeOS2StrikeoutSize", "strikeout_size"}, {"openTypeOS2StrikeoutPosition", "strikeout_position"},
    };
    for (const IntValue& v : reals)
        if (key == v.key) {
            style->metrics.dict[v.name] = r;
            return;
        }

    // The index is a slot in metrics.values, and integer chooses the whole-number reading, so a
    // weight class written as 450.7 is kept as 450.
    struct Metric {
        const char* key;
        int index;
        bool integer;
    };
    // The general and the OS/2 typographic ascender share slot 0, and the descenders share slot 1,
    // so the later key in the file decides. The rows must agree with the slot order that
    // saveMetrics expects.
    static const Metric metricKeys[] = {
        {"ascender", 0, false}, {"descender", 1, false}, {"capHeight", 5, false}, {"xHeight", 6, false},
        {"italicAngle", 9, false}, {"openTypeOS2TypoAscender", 0, false}, {"openTypeOS2TypoDescender", 1, false},
        {"openTypeOS2TypoLineGap", 2, false}, {"openTypeOS2WinAscent", 3, false},
        {"openTypeOS2WinDescent", 4, false}, {"openTypeOS2WidthClass", 7, true},
        {"openTypeOS2WeightClass", 8, true}, {"weightValue", 8, true},
        {"postscriptUnderlinePosition", 10, false}, {"postscriptUnderlineThickness", 11, false},
    };
    for (const Metric& m : metricKeys)
        if (key == m.key) {
            metrics.values[m.index] = m.integer ? double(i) : r;
            return;
        }

    if (key == "familyName") {
        // Fills only a gap, so a preferred family name read earlier is not overwritten by the
        // plain one.
        if (n.tfn.empty())
            n.tfn = text;
    } else if (key == "styleName") {
        // The preferred subfamily name overwrites tsn from the table above while this one only
        // fills a gap, so the preferred name wins in either order.
        if (n.tsn.empty())
            n.tsn = text;
    } else if (key == "styleMapStyleName") {
        // Compared in lower case, with sln set to one fixed spelling. Flags are only switched on
        // here: any other style gives "Regular" and leaves the bold and italic flags as they were.
        const std::string low = ts::stolower(text);
        if (low == "italic") {
            style->flags.italic = true;
            n.sln = "Italic";
        } else if (low == "bold") {
            style->flags.bold = true;
            n.sln = "Bold";
        } else if (low == "bolditalic" || low == "bold italic") {
            style->flags.bold = style->flags.italic = true;
            n.sln = "Bold Italic";
        } else {
            n.sln = "Regular";
        }
    } else if (key == "versionMajor") {
        n.versionMajor = i;
    } else if (key == "versionMinor") {
        n.versionMinor = i;
    } else if (key == "note") {
        // The first note stays; later ones do not replace it.
        if (!n.dict.count("note"))
            n.dict["note"] = text;
    } else if (key == "unitsPerEm") {
        metrics.upm = r;
    } else if (key == "openTypeHheaCaretOffset") {
        // Kept in a member as well as in the style, because postReadCorrection sets it again after
        // saving the gathered metrics.
        caretOffset_ = r;
        hasCaretOffset_ = true;
        style->metrics.caretOffset = r;
    } else if (key == "openTypeHeadCreated") {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        // The count of converted fields tells how far the text went. The tm structure counts years
        // from 1900 and months from 0, so year 2000 is stored as 100 and month 3 as 2.
        const int got = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        // Fields the text does not give are left as they were.
        if (got >= 1)
            font->created.tm_year = y - 1900;
        if (got >= 2)
            font->created.tm_mon = mo - 1;
        if (got >= 3)
            font->created.tm_mday = d;
        if (got >= 4)
            font->created.tm_hour = h;
        if (got >= 5)
            font->created.tm_min = mi;
        if (got >= 6)
            font->created.tm_sec = s;
    } else if (key == "postscriptBlueScale") {
        font->hinting.blueScale = r;
    } else if (key == "postscriptBlueShift") {
        font->hinting.blueShift = unsigned(i);
    } else if (key == "postscriptBlueFuzz") {
        font->hinting.blueFuzz = unsigned(i);
    } else if (key == "postscriptForceBold") {
        // A property-list boolean is carried by its element name and has no text, so el is tested.
        // A false element leaves the flag unchanged.
        if (el == "true")
            font->hinting.forceBold = true;
    } else if (key == "postscriptIsFixedPitch") {
        if (el == "true")
            style->flags.monospaced = true;
    } else if (key == "openTypeOS2VendorID" || key == "ttVendor") {
        // OpenType vendor tags may be padded with spaces to four characters, and the padding is
        // not wanted in the stored code.
        n.dict["vendor_code"] = ts::trimmed(text);
    } else if (key == "openTypeNamePreferredFamilyName" || key == "otFamilyName") {
        if (n.tfn.empty()) {
            n.tfn = text;
        } else if (n.tfn != text) {
            // A different family name read earlier becomes sgn before the preferred name takes its
            // place; equal names change nothing. With "Foo Light" read first and "Foo" preferred,
            // sgn is "Foo Light" and tfn is "Foo".
            n.sgn = n.tfn;
            n.tfn = text;
        }
    } else if (key == "macintoshFONDFamilyID") {
        // The low 16 bits are kept and reinterpreted as signed, so 40000 is stored as -25536.
        font->source.fondId = static_cast<short>(static_cast<unsigned short>(i & 0xFFFF));
    } else if (key == "openTypeOS2Type") {
        // An array without members has no child element, so readDocument sends it here instead of
        // to readTypeOS2Type. An empty list means no restriction bits, hence level 0.
        style->flags.embedding.level = 0;
    }
}

// Picks the reader for a value that has child elements. Keys without a reader are ignored, and the
// readers themselves cope with a value of the wrong kind.
void UfoFontInfo::readContainerValue(const char* keyText, const Node* value)
{
    if (!validate() || !keyText)
        return;
    const std::string key = keyText;
    if (key == "openTypeOS2UnicodeRanges")
        readOpenTypeOS2UnicodeRanges(value);
    else if (key == "openTypeOS2CodePageRanges")
        readOpenTypeOS2CodePageRanges(value);
    else if (key == "openTypeOS2FamilyClass")
        readOpenTypeOS2FamilyClass(value);
    else if (key == "openTypeOS2Panose")
        readOpenTypeOS2Panose(value);
    else if (key == "postscriptBlueValues")
        readPSBlueValues(value);
    else if (key == "postscriptOtherBlues")
        readPSOtherBlues(value);
    else if (key == "postscriptFamilyBlues")
        readPSFamilyBlues(value);
    else if (key == "postscriptFamilyOtherBlues")
        readPSFamilyOtherBlues(value);
    else if (key == "postscriptStemSnapH")
        readPSStemSnapH(value);
    else if (key == "postscriptStemSnapV")
        readPSStemSnapV(value);
    else if (key == "openTypeOS2Selection")
        readTypeOS2Selection(value);
    else if (key == "openTypeOS2Type")
        readTypeOS2Type(value);
    else if (key == "openTypeHeadFlags")
        readOpenTypeHeadFlags(value);
    else if (key == "openTypeGaspRangeRecords")
        readGaspTable(value);
    else if (key == "openTypeNameRecords")
        readOpenTypeNameRecords(value);
    else if (key == "guidelines")
        readGuidelines(value);
}

void UfoFontInfo::readOpenTypeOS2UnicodeRanges(const Node* value)
{
    std::vector<bool>& bits = style->coding.unicodeRanges;
    // The whole set is replaced: all 128 bits are cleared first, then the listed ones are set.
    // Numbers outside 0 to 127 are ignored, since they would index past the vector.
    bits.assign(128, false);
    std::vector<int> v;
    readIntegers(value, v);
    for (int b : v)
        if (b >= 0 && b < 128)
            bits[size_t(b)] = true;
}

void UfoFontInfo::readOpenTypeOS2CodePageRanges(const Node* value)
{
    std::vector<bool>& bits = style->coding.codepageRanges;
    // As with the Unicode ranges, earlier bits are discarded; here there are 64, the width of the
    // two OS/2 code page fields together.
    bits.assign(64, false);
    std::vector<int> v;
    readIntegers(value, v);
    for (int b : v)
        if (b >= 0 && b < 64)
            bits[size_t(b)] = true;
}

void UfoFontInfo::readOpenTypeOS2FamilyClass(const Node* value)
{
    if (!isArray(value))
        return;
    const Node* a = firstElement(value);
    const Node* b = nextElement(a);
    if (!a || !b)
        return;
    const unsigned cls = static_cast<unsigned short>(std::atoi(textOf(a).c_str()));
    const unsigned sub = static_cast<unsigned short>(std::atoi(textOf(b).c_str()));
    // Class and subclass are packed into the high and low byte, so 8 and 2 become 2050. A negative
    // number turns into a large unsigned one and fails the range test, leaving any earlier value
    // in place.
    if (cls <= 14 && sub <= 15)
        style->values["ibm_family_class"] = int(cls * 256 + sub);
}

void UfoFontInfo::readOpenTypeOS2Panose(const Node* value)
{
    std::vector<int> v;
    readIntegers(value, v);
    // A PANOSE classification has exactly ten digits; a list of another length is dropped whole
    // instead of being stored in part.
    if (v.size() != 10)
        return;
    std::string s;
    for (size_t k = 0; k < v.size(); ++k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%hu", static_cast<unsigned short>(v[k]));
        // The separator goes before each number but the first, so the text has no space at either
        // end.
        if (k)
            s += ' ';
        s += buf;
    }
    style->names.dict["panose"] = s;
}

void UfoFontInfo::readPSBlueValues(const Node* value)
{
    std::vector<double> v;
    readNumeric(value, v);
    // Only the first pair is a bottom zone; those after it are top zones. Zones are appended, so
    // they join whatever readPSOtherBlues has added to the same list.
    addZones(font->hinting.t1zones, v, true, false);
}

void UfoFontInfo::readPSOtherBlues(const Node* value)
{
    std::vector<double> v;
    readNumeric(value, v);
    // Other blues all lie at the bottom, so the last argument makes each pair a bottom zone, and
    // the setting for the first pair has no further effect.
    addZones(font->hinting.t1zones, v, true, true);
}

void UfoFontInfo::readPSFamilyBlues(const Node* value)
{
    std::vector<double> v;
    readNumeric(value, v);
    // Family blues follow the same pairing as the font's own but go to a list of their own.
    addZones(font->hinting.familyZones, v, true, false);
}

void UfoFontInfo::readPSFamilyOtherBlues(const Node* value)
{
    std::vector<double> v;
    readNumeric(value, v);
    addZones(font->hinting.familyZones, v, true, true);
}

void UfoFontInfo::readPSStemSnapH(const Node* value)
{
    std::vector<double> v;
    readNumeric(value, v);
    addStems(font->hinting.t1stemsH, v);
}

void UfoFontInfo::readPSStemSnapV(const Node* value)
{
    std::vector<double> v;
    readNumeric(value, v);
    addStems(font->hinting.t1stemsV, v);
}

void UfoFontInfo::readTypeOS2Selection(const Node* value)
{
    std::vector<int> v;
    readIntegers(value, v);
    // Bits 0, 5 and 6 are passed over: OpenType uses them for italic, bold and regular, and the
    // bold and italic flags are set from styleMapStyleName instead. Accepted bits are added to
    // those already present.
    for (int b : v)
        if (b == 1 || b == 2 || b == 3 || b == 4 || b == 7 || b == 8 || b == 9)
            setFsSelectionBit(style->flags.fsSelection, b);
}

void UfoFontInfo::readTypeOS2Type(const Node* value)
{
    ts::Embedding& e = style->flags.embedding;
    // The level starts from 0 so that an earlier setting does not linger, while the two separate
    // flags below are only ever switched on.
    e.level = 0;
    std::vector<int> v;
    readIntegers(value, v);
    // When several levels are listed the highest number wins, whatever the order: 1 then 2 gives
    // 2, and 3 then 2 stays 3. Bits 8 and 9 are independent of the level.
    for (int b : v) {
        if (b == 1) {
            if (e.level == 0)
                e.level = 1;
        } else if (b == 2) {
            if (e.level != 3)
                e.level = 2;
        } else if (b == 3) {
            e.level = 3;
        } else if (b == 8) {
            e.noSubsetting = true;
        } else if (b == 9) {
            e.bitmapOnly = true;
        }
    }
}

void UfoFontInfo::readOpenTypeHeadFlags(const Node* value)
{
    style->flags.head.init(0);
    std::vector<int> v;
    readIntegers(value, v);
    unsigned short w = 0;
    // Bits 6, 14 and 15 are left out even when listed. The word is built from zero, so the list
    // replaces the earlier flags rather than adding to them.
    for (int b : v)
        if ((b >= 0 && b <= 5) || (b >= 7 && b <= 13))
            w = static_cast<unsigned short>(w | (1u << b));
    style->flags.head.init(w);
}

void UfoFontInfo::readGaspTable(const Node* value)
{
    if (!isArray(value))
        return;
    for (const Node* d = firstElement(value); d; d = nextElement(d)) {
        if (!is(d, "dict"))
            continue;
        ts::GaspRecord g;
        // All behaviours start off and the range at 0, so each record holds only what its own dict
        // states.
        g.GRIDFIT = g.DOGRAY = g.SYMMETRIC_GRIDFIT = g.SYMMETRIC_SMOOTHING = false;
        g.rangeMaxPPEM = 0;
        // Keys and values are siblings, so the value is the element after the key, and setting k
        // to it at the end makes the loop step on to the next key. A key without a value ends the
        // dict.
        for (const Node* k = firstElement(d); k; k = nextElement(k)) {
            if (!is(k, "key"))
                continue;
            const Node* v = nextElement(k);
            if (!v)
                break;
            const std::string name = textOf(k);
            if (name == "rangeMaxPPEM") {
                if (is(v, "integer"))
                    g.rangeMaxPPEM = static_cast<unsigned short>(std::atoi(textOf(v).c_str()));
            } else if (name == "rangeGaspBehavior") {
                // The behaviour list is read up to its first member that is not a number; unknown
                // numbers are skipped by the switch.
                for (const Node* b = firstElement(v); b && (is(b, "integer") || is(b, "real")); b = nextElement(b)) {
                    switch (std::atoi(textOf(b).c_str())) {
                    case 0: g.GRIDFIT = true; break;
                    case 1: g.DOGRAY = true; break;
                    case 2: g.SYMMETRIC_GRIDFIT = true; break;
                    case 3: g.SYMMETRIC_SMOOTHING = true; break;
                    default: break;
                    }
                }
            }
            k = v;
        }
        // The range is needed to place a record, so one whose limit is missing or 0 is not stored.
        if (g.rangeMaxPPEM != 0)
            font->hinting.gasp.push_back(g);
    }
}

void UfoFontInfo::readOpenTypeNameRecords(const Node* value)
{
    if (!isArray(value))
        return;
    std::vector<ot::NameTableRecordData> records;
    for (const Node* d = firstElement(value); d; d = nextElement(d)) {
        if (!is(d, "dict"))
            continue;
        // Fields the dict leaves out keep these starting values: platform 3, encoding 1 and
        // language 0x409, which are Windows, Unicode BMP and US English.
        ot::NameTableRecordData r(3, 1, 0x409, 0, std::string());
        for (const Node* k = firstElement(d); k; k = nextElement(k)) {
            if (!is(k, "key"))
                continue;
            const Node* v = nextElement(k);
            if (!v)
                break;
            const std::string name = textOf(k);
            const int n = std::atoi(textOf(v).c_str());
            // Ids count only as integers and the text only as a string; a value of another type
            // leaves the starting value in place.
            if (is(v, "integer")) {
                if (name == "nameID")
                    r.nameID = static_cast<uint16_t>(n);
                else if (name == "platformID")
                    r.platformID = n;
                else if (name == "encodingID")
                    r.encodingID = static_cast<uint16_t>(n);
                else if (name == "languageID")
                    r.languageID = static_cast<uint16_t>(n);
            } else if (is(v, "string") && name == "string") {
                r.text = textOf(v);
            }
            k = v;
        }
        records.push_back(r);
    }
    for (const ot::NameTableRecordData& r : records) {
        // Windows Unicode records in a language other than US English with an id up to 25 become
        // localized names, filed under the key that nameKey gives for the id. Ids above 255 are
        // kept as whole records on any platform. The rest are dropped, so a US English family name
        // here does not compete with the one read from its own key.
        if (r.platformID == 3 && r.encodingID == 1 && r.nameID <= 25 && r.languageID != 0x409) {
            ts::NameRecord nr;
            nr.languageID = r.languageID;
            nr.name = r.text;
            style->names.localized.emplace(ts::Font::nameKey(r.nameID), nr);
        } else if (r.nameID > 255) {
            style->names.records.emplace(r.nameID, r);
        }
    }
}

void UfoFontInfo::readGuidelines(const Node* value)
{
    if (!isArray(value))
        return;
    for (const Node* d = firstElement(value); d; d = nextElement(d)) {
        ts::Guide g;
        // The colour starts with all four components at zero and stays so unless the dict has a
        // colour string.
        g.color = ts::Color(0, 0, 0, 0);
        double x = 0, y = 0, angle = 0;
        bool hasAngle = false;
        if (is(d, "dict")) {
            for (const Node* k = firstElement(d); k; k = nextElement(k)) {
                if (!is(k, "key"))
                    continue;
                const Node* v = nextElement(k);
                if (!v)
                    break;
                const std::string name = textOf(k);
                if (name == "x") {
                    x = std::atof(textOf(v).c_str());
                } else if (name == "y") {
                    y = std::atof(textOf(v).c_str());
                } else if (name == "angle") {
                    angle = std::atof(textOf(v).c_str());
                    hasAngle = true;
                } else if (name == "name" && is(v, "string")) {
                    g.name = textOf(v);
                } else if (name == "color" && is(v, "string")) {
                    parseColor4ListAttr(textOf(v), g.color);
                }
                k = v;
            }
        }
        // Without an angle the direction follows from the position: y of 0 means a vertical guide,
        // any other y a horizontal one. A guide with only x = 50 therefore runs from 50, 0 to 50,
        // 100.
        if (!hasAngle)
            angle = y == 0 ? 90 : 0;
        const double a = angle * M_PI / 180.0;
        g.p0 = ts::Point(x, y);
        // The second point lies 100 units along the angle, which only serves to give the line its
        // direction.
        g.p1 = ts::Point(x + 100 * std::cos(a), y + 100 * std::sin(a));
        font->master.guides.push_back(g);
    }
}

// Has to run after all pairs are read, because it tells missing values from given ones by looking
// for zeros and empty strings.
void UfoFontInfo::postReadCorrection()
{
    if (!validate())
        return;
    // The gathered numbers must be in the style before the weight and width tests below, which
    // would otherwise see classes that have not been stored yet.
    metrics.saveMetrics(style);
    if (hasCaretOffset_)
        style->metrics.caretOffset = caretOffset_;
    ts::StyleNames& n = style->names;
    if (n.version.empty())
        n.version = n.calculateVersion();
    unsigned long len = 0;
    int cls = 0;
    if (style->metrics.weight == 0) {
        // The weight name is looked up first, or the style name when there is none. cls is used
        // only when the lookup succeeds; otherwise the class becomes 400, the regular weight.
        const std::string word = n.weight.empty() ? n.tsn : n.weight;
        style->metrics.weight = (!word.empty() && ts::Font::knownWeight(word, len, cls) >= 0) ? cls : 400;
    }
    // Named after the number is settled, so a missing name agrees with the class just chosen.
    if (n.weight.empty())
        n.weight = ts::Font::weightName(unsigned(style->metrics.weight));
    if (style->metrics.width == 0) {
        // Width is handled like weight, with 5, the normal width class, when no word is
        // recognised.
        const std::string word = n.width.empty() ? n.tsn : n.width;
        style->metrics.width = (!word.empty() && ts::Font::knownWidth(word, len, cls) >= 0) ? cls : 5;
    }
    if (n.width.empty())
        n.width = ts::Font::widthName(unsigned(style->metrics.width), false);
    // The dictionary is synchronised only once the version, weight and width names have been
    // filled in, and the style's own correction follows on the completed data.
    n.syncDict();
    style->autoCorrection();
}

// Expects the entries inside the top-level dict, keys and values in turn. An element that is not a
// key where one belongs throws, which leaves the values read so far in place and skips
// postReadCorrection.
void UfoFontInfo::readDocument(const Node* first)
{
    for (const Node* k = first; k; k = nextElement(k)) {
        if (k->type() != rapidxml::node_element)
            continue;
        if (!is(k, "key"))
            throw UfoParserException(1, "fontinfo.plist: <" + nameOf(k) + "> where a key belongs");
        const Node* v = nextElement(k);
        // A last key without a value ends the walk quietly, and the correction below still runs on
        // what was read.
        if (!v)
            break;
        const std::string key = textOf(k);
        // Child elements, not the element's name, decide the route, so an empty array or dict is
        // treated as a plain value with its own text.
        if (firstElement(v))
            readContainerValue(key.c_str(), v);
        else
            readValue(key.c_str(), nameOf(v).c_str(), textOf(v).c_str());
        // Moves onto the value so that the loop's step lands on the next key.
        k = v;
    }
    postReadCorrection();
}

} // namespace ufo
