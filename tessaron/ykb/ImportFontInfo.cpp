// The font-information and encoding sections: names, metrics, flags, hinting values, the master
// count and the class and feature texts, read into the style and the font.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/Target.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ykb/FontOptionsCodec.h"
#include "tessaron/ykb/Records.h"

#include <cctype>
#include <cstdio>

namespace ykb {

namespace {

// Records whose payload is one detected text, and the dictionary key each sets.
struct DictText {
    uint16_t tag;
    char const* key;
    // Passed on to readText as its detect argument.
    bool detect;
};

// Searched by the default branch of getFontInfo, so a tag with its own case there would never
// reach its row here.
DictText const kDictTexts[] = {
    {Copyright, "copyright", true},     {Description, "description", true}, {Source, "source", true},
    {Trademark, "trademark", true},     {Designer, "designer", true},       {DesignerURL, "url_designer", false},
    {VendorURL, "url_vendor", false},   {License, "license", true},         {LicenseURL, "url_license", true},
    {UniqueIdentifier, "uid", true},    {SampleText, "sample_text", true},  {FontNote, "note", true},
    {FontDict, "dict", false},          {PclCharSet, "pcl_char_set", false},
};

// Text made only of blanks gives an empty string. The casts are needed because isspace is
// undefined for negative char values.
std::string trimmed(std::string const& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

} // namespace

bool ImportYkb::unpackFontOptions(PackedIn& pa, ts::Options::Font& options) { return readFontOptions(pa, options); }

// Reads tagged records until FontInfoEnd and then derives the values that depend on several of
// them. Names with fallbacks are held in locals until then, so the records may come in any order.
// A false return can leave the style and font partly filled.
bool ImportYkb::getFontInfo(int index)
{
    // Emptied because applyClassFlags fills these lists again at the end.
    both_.clear();
    first_.clear();
    second_.clear();
    std::string familyName, fontName, familyMenuName, menuName, styleLinkName, versionString, styleName, macName;
    ts::Style::Names& names = style_->names;
    ts::Style::Metrics& metrics = style_->metrics;
    ts::Font::Hinting& hinting = font_->hinting;

    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return false;
        // Any length but two is an error and leaves the value alone. The callers still store their
        // zero then, but the check of ok after the switch ends the read.
        auto u16 = [&](uint16_t& v) {
            if (length != 2) return false;
            v = in_.us();
            return stream_->good();
        };
        auto text = [&](std::string& out, bool detect) { return readText(length, out, detect); };
        uint16_t w = 0;
        bool ok = true;
        switch (tag) {
        case FamilyName: ok = text(familyName, true); break;
        case FullName: ok = text(names.ffn, true); break;
        case FontName: ok = text(fontName, true); break;
        case FamilyMenuName: ok = text(familyMenuName, true); break;
        case WeightName: ok = text(names.weight, true); break;
        case MenuName: ok = text(menuName, true); break;
        case WidthName: ok = text(names.width, true); break;
        case AppleName: ok = text(names.msn, true); break;
        case StyleLinkName: ok = text(styleLinkName, true); break;
        case StyleName: ok = text(styleName, true); break;
        case MacCompatibleName:
            ok = text(macName, true);
            names.mrn = macName;
            break;
        case VersionNumber: ok = text(names.version, true); break;
        case VersionString: ok = text(versionString, true); break;
        case VersionMajor:
            ok = u16(w);
            names.versionMajor = w;
            break;
        case VersionMinor:
            ok = u16(w);
            names.versionMinor = w;
            break;
        case VendorCode: {
            if (length > 5) return false;
            std::string v;
            ok = text(v, false);
            // Cut at the first NUL before trimming, so "AB ", a NUL and any byte after it give
            // "AB".
            names.dict["vendor_code"] = trimmed(v.substr(0, v.find('\0')));
            break;
        }
        case Panose: {
            if (length != 10) return false;
            unsigned char b[10] = {};
            ok = in_.getData(reinterpret_cast<char*>(b), 10);
            // Ten byte values need at most 30 digits and 9 spaces, 39 characters and the
            // terminator, so 64 is enough.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%hu %hu %hu %hu %hu %hu %hu %hu %hu %hu", (unsigned short)b[0],
                          (unsigned short)b[1], (unsigned short)b[2], (unsigned short)b[3], (unsigned short)b[4],
                          (unsigned short)b[5], (unsigned short)b[6], (unsigned short)b[7], (unsigned short)b[8],
                          (unsigned short)b[9]);
            names.dict["panose"] = buffer;
            break;
        }
        case PclId:
        case VpId:
        case MsId:
        case MsId1055:
            ok = u16(w);
            // MsId and MsId1055 share one key, so the later record wins.
            names.dict[tag == PclId ? "pcl_id" : tag == VpId ? "vp_id" : "ms_id"] = std::to_string(w);
            break;
        case UniqueID:
            if (length != 4) return false;
            style_->values["postscriptUniqueID"] = int(in_.ul());
            break;
        case WindowsCharacterSet:
            ok = u16(w);
            style_->values["postscriptWindowsCharacterSet"] = w;
            break;
        case Year:
            ok = u16(w);
            style_->values["year"] = w;
            break;
        case UnitsPerEm:
            ok = u16(w);
            metrics.upm = w;
            break;
        case ItalicAngle:
            if (length != 8) return false;
            metrics.italicAngle = in_.r();
            break;
        case FontReal1047:
            if (length != 8) return false;
            // The value is not kept; reading it brings the stream to the next record.
            in_.r();
            break;
        case UnderlinePosition:
        case UnderlineThickness:
        case Ascender:
        case Descender:
        case CapHeight:
        case XHeight:
        case WeightValue:
        case MeasurementLine:
        case HheaLineGap:
        case HheaAscender:
        case HheaDescender: {
            ok = u16(w);
            // These fields are signed 16-bit numbers: 65336 stands for -200.
            double const v = int16_t(w);
            switch (tag) {
            case UnderlinePosition: metrics.underlinePosition = v; break;
            case UnderlineThickness: metrics.underlineThickness = v; break;
            case Ascender: metrics.ascender = v; break;
            case Descender: metrics.descender = v; break;
            case CapHeight: metrics.capsHeight = v; break;
            case XHeight: metrics.xHeight = v; break;
            case WeightValue:
                // Zero or a negative weight leaves the earlier value in place.
                if (v > 0) metrics.weight = v;
                break;
            case MeasurementLine: metrics.measurementLine = v; break;
            case HheaLineGap:
                // Kept apart from the dictionary entry as the fallback for the line gap worked out
                // after the loop.
                hheaLineGap_ = v;
                metrics.dict["hhea_line_gap"] = v;
                break;
            case HheaAscender: metrics.dict["hhea_ascender"] = v; break;
            default: metrics.dict["hhea_descender"] = v; break;
            }
            break;
        }
        case FixedPitch:
            ok = u16(w);
            style_->flags.monospaced = w != 0;
            break;
        case FsSelection:
            ok = u16(w);
            style_->flags.fsSelection.init(w);
            // Either of two bits makes the style italic, while bold has a single one: 0x21 gives
            // both italic and bold.
            style_->flags.italic = (w & 1) || (w & 0x200);
            style_->flags.bold = (w & 0x20) != 0;
            break;
        case XUID:
            // The length must be whole 32-bit numbers and pass fits() before the loop trusts it as
            // a count.
            if (length % 4 != 0 || !fits(length)) return false;
            for (uint32_t i = 0; i < length / 4; ++i) style_->flags.xuid.push_back(int(in_.ul()));
            break;
        case UnicodeRanges: {
            if (length != 16) return false;
            style_->coding.unicodeRanges.assign(128, false);
            for (unsigned i = 0; i < 4; ++i) {
                uint32_t const word = in_.ul();
                // Bit k of word i is range 32 * i + k, so bit 5 of the second word sets entry 37.
                for (unsigned k = 0; k < 32; ++k) style_->coding.unicodeRanges[32 * i + k] = (word >> k) & 1;
            }
            break;
        }
        case BuildPclt:
            ok = u16(w);
            style_->options.buildPclt = w != 0;
            break;
        case CustomData:
            // An empty record leaves the earlier raw data as it was.
            if (length && fits(length)) {
                style_->rawData.assign(length, 0);
                ok = in_.getData(style_->rawData.data(), length);
            } else {
                ok = fits(length) && in_.skip(length);
            }
            break;
        case FondId:
            ok = u16(w);
            font_->source.fondId = w;
            break;
        case Flex:
            ok = u16(w);
            hinting.flex = w != 0;
            break;
        case StemSnapLimit:
            ok = u16(w);
            hinting.stemSnapLimit = w;
            break;
        case ZonePPM:
            ok = u16(w);
            hinting.zonePPM = w;
            break;
        case CodePPM:
            ok = u16(w);
            hinting.codePPM = w;
            break;
        case DropoutPPM:
            ok = u16(w);
            hinting.dropoutPPM = w;
            break;
        case BlueValuesCount:
        case OtherBluesCount:
        case FamilyBluesCount:
        case FamilyOtherBluesCount:
            ok = u16(w);
            // The record counts single values and the dictionary holds pairs, so 14 is stored as
            // 7.
            hinting.dict[tag == BlueValuesCount   ? "bvn"
                         : tag == OtherBluesCount ? "obn"
                         : tag == FamilyBluesCount ? "fbn"
                                                   : "fobn"] = w / 2;
            break;
        case StemSnapHCount:
        case StemSnapVCount: {
            ok = u16(w);
            bool const h = tag == StemSnapHCount;
            (h ? hinting.t1stemsH : hinting.t1stemsV).resize(w);
            // The stem arrays of the masters are sized along with the font's own, so an index
            // valid in one is valid in the others.
            for (ts::Font::Hinting& m : font_->masterHintings) (h ? m.t1stemsH : m.t1stemsV).resize(w);
            break;
        }
        case Gasp:
            // Each entry takes two 16-bit words, so 12 bytes give three entries.
            if (length % 4 != 0 || !fits(length)) return false;
            hinting.gasp.resize(length / 4);
            for (ts::GaspRecord& g : hinting.gasp) {
                g.rangeMaxPPEM = in_.us();
                g.set(in_.us());
            }
            break;
        case TTCvt:
        case TTPrep:
        case TTFpgm:
            // An empty record adds no table, rather than an empty one.
            if (length == 0) break;
            {
                std::string bytes;
                ok = readText(length, bytes, false);
                font_->tables[tag == TTCvt ? "cvt" : tag == TTPrep ? "prep" : "fpgm"] = bytes;
            }
            break;
        case TrueTypeTable: {
            if (length < 4) return false;
            // The fifth byte stays zero and ends the four-character name; the rest of the record
            // is the table's content.
            char name[5] = {};
            ok = in_.getData(name, 4);
            std::string bytes;
            ok = ok && readText(length - 4, bytes, false);
            font_->tables[std::string(name)] = bytes;
            break;
        }
        case MasterCount:
            // The count is checked against its range before setMasterCount acts on it.
            if (!u16(w) || w < 1 || w > kMaxMasters) return false;
            setMasterCount(w, index);
            break;
        case FontWeightVector:
            // Each master has one 8-byte weight, so two masters need 16 bytes. A vector of any
            // other length is skipped without failing the read.
            if (length == 8 * masters_ && fits(length)) {
                std::vector<double> weights(masters_);
                for (double& v : weights) v = in_.r();
                weights_ = weights;
            } else {
                ok = in_.skip(length);
            }
            break;
        case FeatureText: {
            std::string t;
            ok = text(t, false);
            // An empty text does not set the flag, and makeFeatures then does nothing.
            if (!t.empty()) {
                featureText_ = t;
                hadFeatureText_ = true;
            }
            break;
        }
        case ClassDefinition: {
            std::string t;
            ok = text(t, false);
            addClassDefinition(t, classes_);
            break;
        }
        // Kept packed: makeClasses needs the glyphs to make use of it. The class flags after it
        // wait only until the end of this section.
        case MetricsClasses: ok = text(metricsClasses_, false); break;
        case ClassFlags: ok = text(classFlags_, false); break;
        case Maxp:
        case Vdmx:
        case Cmaps:
        case PCLT:
        case FontNames:
        case Zones:
        case ZonePrograms:
        case StemDeltas1:
        case StemDeltas2:
        case StemValues:
        case StemDeltas3:
        case IntList1068: {
            // These records are packed, so the payload is loaded into pa_ first and the tag tells
            // the unpacker which layout to expect.
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            if (!unpackFontRecord(tag, pa)) return false;
            break;
        }
        default: {
            bool handled = false;
            for (DictText const& d : kDictTexts)
                if (d.tag == tag) {
                    std::string t;
                    ok = text(t, d.detect);
                    names.dict[d.key] = t;
                    handled = true;
                }
            // Tags not known here are skipped whole. FontInfoEnd passes this way too, so its
            // payload is consumed before the loop ends.
            if (!handled) ok = in_.skip(length);
            break;
        }
        }
        if (!ok) return false;
        // Leaves the loop without returning, so the names are still derived; the last line then
        // reports the stream's state.
        if (!stream_->good()) break;
        if (tag == FontInfoEnd) break;
    }

    // End of the section.
    if (!versionString.empty()) names.version = versionString;
    Target target(style_);
    names.psn = fontName;
    font_->name = names.psn;
    style_->name = font_->name;
    if (!familyName.empty()) names.dict["pref_family"] = familyName;
    if (!styleName.empty()) names.dict["pref_subfamily"] = styleName;
    if (!macName.empty()) names.dict["compatible"] = macName;
    names.tfn = familyName;
    if (names.tfn.empty()) names.tfn = familyMenuName;
    // The last source before the fixed name is the font name up to its first hyphen: "Sample-Bold"
    // gives "Sample", and a name without a hyphen is taken whole.
    if (names.tfn.empty()) names.tfn = fontName.substr(0, fontName.find('-'));
    if (names.tfn.empty()) names.tfn = "Untitled";
    // Copied after the loop, when no later record can change the flags any more.
    for (ts::Style::Flags& f : style_->masterFlags) f = style_->flags;
    names.tsn = styleName;
    if (names.tsn.empty()) names.tsn = styleLinkName;
    if (names.tsn.empty()) names.tsn = target.makeTSN(31);
    bool const bold = style_->flags.bold;
    bool const italic = style_->flags.italic;
    // Taken from the flags alone; the style link name that was read serves only as a fallback for
    // tsn.
    names.sln = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    names.sgn = menuName;
    if (names.sgn.empty()) names.sgn = familyMenuName;
    if (names.sgn.empty()) names.sgn = target.makeSGN(31, false);
    // Needs both records, hence its place after the loop: a position of -100 with thickness 50
    // becomes -75.
    metrics.underlinePosition += metrics.underlineThickness * 0.5;
    style_->autoCorrection();
    // Brings the line gap from the head table's units to the font's: with 2000 units against 1000
    // in head, a gap of 90 becomes 180. A zero headUpm_ means no scaling.
    double const f = headUpm_ != 0 ? metrics.upm / headUpm_ : 1;
    // A typo line gap of zero counts as absent, and the hhea value takes its place.
    metrics.lineGap = f * (typoLineGap_ != 0 ? typoLineGap_ : hheaLineGap_);
    // Runs last because a flagged class is accepted only if its definition has been read, and
    // definitions may follow the flags.
    if (!classFlags_.empty()) applyClassFlags();
    return stream_->good();
}

// Fills the two encoding maps up to EncodingEnd. Unlike in getFontInfo, a stream that is no longer
// good here fails the read at once, even on the end record.
bool ImportYkb::getEncoding()
{
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return false;
        if (tag == EncodingEntry || tag == ImportedEncodingEntry) {
            // The two-byte code comes before the name, so a shorter record would make length - 2
            // wrap round. A repeated code replaces the earlier name.
            if (length < 2) return false;
            uint16_t const code = in_.us();
            std::string name;
            if (!readText(length - 2, name, false)) return false;
            (tag == EncodingEntry ? style_->coding.encoding : style_->coding.encoding2)[code] = name;
        } else if (tag == EncodingType) {
            if (length != 2) return false;
            style_->coding.encodingType = in_.us();
        } else if (!in_.skip(length)) {
            return false;
        }
        if (!stream_->good()) return false;
        if (tag == EncodingEnd) return true;
    }
}

} // namespace ykb
