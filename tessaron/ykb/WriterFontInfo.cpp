// The font-information and encoding sections and the font-wide packed records, writing side.
#include "tessaron/ykb/YkbWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/ykb/FontOptionsCodec.h"
#include "tessaron/ykb/FontRecordLayout.h"
#include "tessaron/ykb/Records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ykb {

namespace {

// Writes the font-information and encoding sections and packs the font-wide tables they hold.
// Records go straight to the output one after another, and the first failure ends the section with
// false. Larger tables are built in one shared packed buffer and then written under their tag.
// Doubles become integers in two ways that give different results: rounding takes halves away from
// zero, so 2.5 gives 3 and -2.5 gives -3, while truncation drops the fraction.
int rounded(double v) { return int(v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)); }
int truncated(double v) { return int(v); }

// A missing key and an empty value look the same to the callers, and both lead to the record being
// left out.
std::string dictText(std::map<std::string, std::string> const& d, char const* key)
{
    auto it = d.find(key);
    return it == d.end() ? std::string() : it->second;
}

// Leaves v untouched when the key is missing, so the result must be checked before v is used. An
// entry of 0 counts as present.
bool findMetric(std::map<std::string, double> const& d, char const* key, double& v)
{
    auto it = d.find(key);
    if (it == d.end()) return false;
    v = it->second;
    return true;
}

// Takes the highest byte first, for at most four bytes: 1, 2 gives 258.
uint32_t getBE(unsigned char const* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

} // namespace

bool YkbWriter::packFontOptions(ts::Packed& pa) const { return writeFontOptions(pa, style_->options); }

bool YkbWriter::putFontInfo(otl::ExtraOTLayoutData*)
{
    ts::Style::Names const& names = style_->names;
    ts::Style::Metrics const& m = style_->metrics;
    ts::Font::Hinting const& h = font_->hinting;
    auto text = [&](uint16_t tag, std::string const& s) { return out_.putTagString(tag, s); };
    // An absent text gives true as well, so a record left out does not end the section as a
    // failure would.
    auto dictRecord = [&](uint16_t tag, char const* key) {
        std::string const v = dictText(names.dict, key);
        return v.empty() || out_.putTagString(tag, v);
    };
    // A negative value keeps its low 16 bits: -100 is stored as 65436.
    auto u16 = [&](uint16_t tag, int v) { return out_.putTagUShort(tag, uint16_t(unsigned(v))); };
    auto value = [&](char const* key, int& v) { return style_->findValue(key, v); };

    if (!out_.putTag(FontInfoBegin, 0)) return false;
    // The name falls back from the style's psn to the font's name and then to the style's name.
    // The record is written even when all three are empty.
    std::string psn = names.psn;
    if (psn.empty()) psn = font_->name;
    if (psn.empty()) psn = style_->name;
    if (!text(FontName, psn) || !u16(MasterCount, 1)) return false;
    int v = 0;
    if (value("postscriptUniqueID", v) && v != 0 && !out_.putTagUL(UniqueID, uint32_t(v))) return false;
    if (!names.version.empty() && !text(VersionString, names.version)) return false;
    if (!dictRecord(Description, "description")) return false;
    if (!text(FullName, names.ffn) || !text(FamilyMenuName, names.sgn) || !text(FamilyName, names.tfn) ||
        !text(MenuName, names.sgn) || !text(AppleName, names.msn) || !text(WeightName, names.weight) ||
        !text(WidthName, names.width))
        return false;
    for (auto const& r : {std::make_pair(License, "license"), std::make_pair(LicenseURL, "url_license"),
                          std::make_pair(Copyright, "copyright"), std::make_pair(Trademark, "trademark"),
                          std::make_pair(Designer, "designer"), std::make_pair(DesignerURL, "url_designer"),
                          std::make_pair(VendorURL, "url_vendor"), std::make_pair(Source, "source")})
        if (!dictRecord(r.first, r.second)) return false;
    // The underline position is lowered by half the thickness before it is stored: -100 with a
    // thickness of 50 gives -125.
    if (!u16(FixedPitch, style_->flags.monospaced ? 1 : 0) || !u16(WeightValue, truncated(m.weight)) ||
        !out_.putTagReal(ItalicAngle, m.italicAngle) ||
        !u16(UnderlinePosition, truncated(m.underlinePosition - m.underlineThickness * 0.5)) ||
        !u16(UnderlineThickness, truncated(m.underlineThickness)))
        return false;
    // Here 0 is a value worth writing, unlike the unique ID above; only a missing or negative one
    // leaves the record out.
    if (value("postscriptWindowsCharacterSet", v) && v >= 0 && !u16(WindowsCharacterSet, v)) return false;
    std::string const panose = dictText(names.dict, "panose");
    if (!panose.empty()) {
        // Numbers that sscanf does not reach stay 0, so a short text still gives ten bytes. Values
        // above 255 keep their low byte.
        unsigned short b[10] = {};
        std::sscanf(panose.c_str(), " %hu %hu %hu %hu %hu %hu %hu %hu %hu %hu", &b[0], &b[1], &b[2], &b[3], &b[4],
                    &b[5], &b[6], &b[7], &b[8], &b[9]);
        char bytes[10];
        for (int i = 0; i < 10; ++i) bytes[i] = char(b[i] & 255);
        if (!out_.putTagData(Panose, bytes, 10)) return false;
    }
    if (!dictRecord(UniqueIdentifier, "uid") || !text(StyleLinkName, names.sln) || !text(StyleName, names.tsn) ||
        !text(MacCompatibleName, names.mrn) || !dictRecord(SampleText, "sample_text"))
        return false;
    std::string const vendor = dictText(names.dict, "vendor_code");
    // A code of more than four bytes is left out altogether, not cut.
    if (!vendor.empty() && vendor.size() <= 4 && !text(VendorCode, vendor)) return false;
    std::vector<char> xuid;
    int nonZero = 0;
    for (int x : style_->flags.xuid) {
        // Four bytes for each number, lowest first, so 258 becomes 2, 1, 0, 0.
        for (int k = 0; k < 4; ++k) xuid.push_back(char((uint32_t(x) >> (8 * k)) & 255));
        if (x != 0) ++nonZero;
    }
    // The data keeps zero entries while the count covers only the others: 5, 0, 7 gives twelve
    // bytes and a count of 2.
    if (!out_.putTagData(XUID, xuid.data(), uint32_t(xuid.size())) || !out_.putTagShort(XUIDCount, int16_t(nonZero)))
        return false;
    if (value("year", v) && v >= 0 && !u16(Year, v)) return false;
    char version[32];
    // The minor number is padded to three digits, so 1 and 5 give 1.005.
    std::snprintf(version, sizeof version, "%i.%03i", names.versionMajor, names.versionMinor);
    if (!u16(VersionMajor, names.versionMajor) || !u16(VersionMinor, names.versionMinor) ||
        !text(VersionNumber, version) || !u16(UnitsPerEm, truncated(m.upm)))
        return false;

    if (font_->source.fondId != 0 && !u16(FondId, font_->source.fondId)) return false;
    if (!u16(Flex, h.flex ? 1 : 0)) return false;
    std::vector<double> blues;
    // Only the counts are used here. Their order must match countTags below, since the two arrays
    // are walked with the same index.
    int const counts[] = {h.getBlueValues(blues), h.getOtherBlues(blues), h.getFamilyBlues(blues),
                          h.getFamilyOtherBlues(blues)};
    uint16_t const countTags[] = {BlueValuesCount, OtherBluesCount, FamilyBluesCount, FamilyOtherBluesCount};
    for (int i = 0; i < 4; ++i)
        if (counts[i] != 0 && !u16(countTags[i], counts[i])) return false;
    if (!h.t1stemsH.empty() && !u16(StemSnapHCount, int(h.t1stemsH.size()))) return false;
    if (!h.t1stemsV.empty() && !u16(StemSnapVCount, int(h.t1stemsV.size()))) return false;
    // Italic adds bit 0 and bold bit 5 to the stored flags. The value 64, the regular bit, is used
    // only when nothing else is set: with stored flags of 0, a plain style gives 64, an italic one
    // 1 and a bold italic one 33.
    unsigned selection = unsigned(uint16_t(style_->flags.fsSelection));
    if (style_->flags.italic) selection |= 1;
    if (style_->flags.bold) selection |= 32;
    if (!style_->flags.bold && selection == 0) selection = 64;
    if (!u16(FsSelection, int(selection))) return false;

    for (auto const& r : {std::make_pair(PclId, "pcl_id"), std::make_pair(VpId, "vp_id"), std::make_pair(MsId, "ms_id")}) {
        unsigned short n = 0;
        std::string const t = dictText(names.dict, r.second);
        // A text that does not start with a number is passed over, and 0 counts as not given.
        if (std::sscanf(t.c_str(), "%hu", &n) == 1 && n != 0 && !u16(r.first, n)) return false;
    }
    if (!dictRecord(PclCharSet, "pcl_char_set")) return false;
    for (auto const& r : {std::make_pair(TTCvt, "cvt"), std::make_pair(TTPrep, "prep"), std::make_pair(TTFpgm, "fpgm")}) {
        auto it = font_->tables.find(r.second);
        if (it != font_->tables.end() && !it->second.empty() && !text(r.first, it->second)) return false;
    }
    if (!h.gasp.empty()) {
        std::vector<char> gasp;
        // Two 16-bit numbers for each range, low byte first: a limit of 8 with behavior 2 gives
        // the bytes 8, 0, 2, 0.
        for (ts::GaspRecord const& g : h.gasp)
            for (unsigned w : {unsigned(g.rangeMaxPPEM), unsigned(g.rangeGaspBehavior())}) {
                gasp.push_back(char(w & 255));
                gasp.push_back(char(w >> 8));
            }
        if (!out_.putTagData(Gasp, gasp.data(), uint32_t(gasp.size()))) return false;
    }

    // The buffer serves all packed records of this section in turn, so each one starts with a
    // rewind and must be written out before the next is packed.
    rewind();
    packMaxp(pa_);
    if (!putPacked(Maxp)) return false;
    rewind();
    packVdmx(pa_);
    if (!putPacked(Vdmx)) return false;
    double d = 0;
    // A dictionary entry wins over the style's line gap, and one of the two is written in any
    // case. The ascender and descender that follow have no such fallback and are left out without
    // an entry.
    if (!out_.putTagShort(HheaLineGap, int16_t(rounded(findMetric(m.dict, "hhea_line_gap", d) ? d : m.lineGap))))
        return false;
    if (findMetric(m.dict, "hhea_ascender", d) && !out_.putTagShort(HheaAscender, int16_t(rounded(d)))) return false;
    if (findMetric(m.dict, "hhea_descender", d) && !out_.putTagShort(HheaDescender, int16_t(rounded(d)))) return false;
    if (!h.stemsH.empty() || !h.stemsV.empty()) {
        using Pack = bool (YkbWriter::*)(ts::Packed&, ts::FontHinting const&) const;
        // Four records describe the same stems in the same order, each with other parts: program
        // entries 2 and 3, then 2 to 5, then value, name and entry 6, and last entry 1 alone. A
        // font without stems gets none of them.
        std::pair<uint16_t, Pack> const stems[] = {{StemDeltas1, &YkbWriter::packStems},
                                                   {StemDeltas2, &YkbWriter::packStems2},
                                                   {StemValues, &YkbWriter::packStems3},
                                                   {StemDeltas3, &YkbWriter::packStems4}};
        for (auto const& s : stems) {
            rewind();
            (this->*s.second)(pa_, h);
            if (!putPacked(s.first)) return false;
        }
    }
    rewind();
    packZones(pa_, h);
    if (!putPacked(Zones)) return false;
    std::vector<char> ranges(16, 0);
    // One bit for each range, lowest bit first, so range 33 sets bit 1 of byte 4. Flags from 128
    // on are ignored and missing ones stay 0, which keeps the record at 16 bytes.
    for (size_t i = 0; i < style_->coding.unicodeRanges.size() && i < 128; ++i)
        if (style_->coding.unicodeRanges[i]) ranges[i / 8] = char(ranges[i / 8] | (1 << (i % 8)));
    if (!out_.putTagData(UnicodeRanges, ranges.data(), 16)) return false;
    if (!u16(StemSnapLimit, int(h.stemSnapLimit)) || !u16(ZonePPM, int(h.zonePPM)) || !u16(CodePPM, int(h.codePPM)) ||
        !u16(DropoutPPM, int(h.dropoutPPM)) || !out_.putTagShort(MeasurementLine, int16_t(rounded(m.measurementLine))))
        return false;
    rewind();
    packZonePrograms(pa_, h);
    if (!putPacked(ZonePrograms)) return false;
    rewind();
    packCmaps(pa_);
    if (!putPacked(Cmaps)) return false;
    if (style_->pclt.data[0] == 0) {
        rewind();
        packPCLT(pa_);
        if (!putPacked(PCLT)) return false;
    }
    if (!u16(BuildPclt, style_->options.buildPclt ? 1 : 0)) return false;

    if (!dictRecord(FontNote, "note") || !dictRecord(FontDict, "dict")) return false;
    if (!style_->rawData.empty() &&
        !out_.putTagData(CustomData, style_->rawData.data(), uint32_t(style_->rawData.size())))
        return false;
    // The class flags and the two class lists below are only read here, so they must be filled
    // before this section is written.
    if (!classFlags_.empty() &&
        !out_.putTagData(ClassFlags, reinterpret_cast<char const*>(classFlags_.data()), uint32_t(classFlags_.size())))
        return false;
    otl::LayoutFea const* fea = font_->getLayoutFeaConst();
    if (fea && fea->hasFeaText() && !text(FeatureText, fea->storedFeaText())) return false;
    // Kerning classes go out before feature classes, one text each: the name A with the content "a
    // b" becomes "A: a b". The reading side splits at the first colon, so a colon inside a name
    // would move the split.
    for (auto const* classes : {&kerningClasses_, &featureClasses_})
        for (auto const& c : *classes)
            if (!text(ClassDefinition, c.first + ": " + c.second)) return false;
    return out_.putTag(FontInfoEnd, 0);
}

bool YkbWriter::putEncoding()
{
    if (!out_.putTag(EncodingBegin, 0)) return false;
    for (auto const* map : {&style_->coding.encoding2, &style_->coding.encoding}) {
        // The two maps are told apart by address: entries of encoding get EncodingEntry, and those
        // of encoding2, which go out first, get ImportedEncodingEntry.
        uint16_t const tag = map == &style_->coding.encoding ? EncodingEntry : ImportedEncodingEntry;
        for (auto const& e : *map) {
            if (e.second.empty()) continue;
            // The length covers the 16-bit number and the name without a terminator, so a name of
            // one byte gives 3. It must match what the next lines write, or the following head is
            // read from the wrong place.
            if (!out_.putTag(tag, uint32_t(2 + e.second.size()))) return false;
            out_.us(uint16_t(unsigned(e.first)));
            if (!out_.putString(e.second, uint32_t(e.second.size()))) return false;
        }
    }
    return out_.putTagUShort(EncodingType, uint16_t(style_->coding.encodingType)) && out_.putTag(EncodingEnd, 0);
}

// Builds a list of items, a key byte and then its data, closed by the key 50. Items without a
// source are left out, so a reader must go by the keys and not by position. The data differs by
// key: mostly one packed integer, but ten plain bytes after 76, a count and that many bytes after
// 83 and 88, and two integers after 84.
bool YkbWriter::packMaxp(ts::Packed& pa) const
{
    ts::Font::Hinting const& h = font_->hinting;
    ts::Style::Metrics const& m = style_->metrics;
    ts::Style::Flags const& flags = style_->flags;
    auto item = [&](int key, int v) {
        pa.addByte(static_cast<unsigned char>(key));
        pa.addInteger(v);
    };
    auto dictInt = [](std::map<std::string, int> const& d, char const* key) {
        auto it = d.find(key);
        return it == d.end() ? 0 : it->second;
    };
    unsigned short const maxp[] = {h.maxp.maxZones,        h.maxp.maxTwilightPoints,  h.maxp.maxStorage,
                                   h.maxp.maxFunctionDefs, h.maxp.maxInstructionDefs, h.maxp.maxStackElements};
    // Keys 51 to 56 are given by position in the array, so reordering it would put values under
    // the wrong keys.
    for (int i = 0; i < 6; ++i) item(51 + i, maxp[i]);
    auto custom = flags.named.find("hhea_use_custom");
    // The head flags fill the low 16 bits, and bit 16 above them carries the custom hhea choice:
    // flags of 3 with the choice on give 65539.
    item(57, int(unsigned(uint16_t(flags.head))) + (custom != flags.named.end() && custom->second ? 65536 : 0));
    item(60, dictInt(h.dict, kLowestRecPPEM));
    item(61, dictInt(h.dict, kFontDirectionHint));
    int v = 0;
    if (style_->findValue("head_units_per_em", v)) item(58, v);
    // mktime reads the fields as local time and may adjust the struct it is given, so it works on
    // a copy.
    std::tm local = font_->created;
    int64_t const seconds = int64_t(std::mktime(&local)) + kMacEpochOffset;
    // The 64-bit number of seconds is split in two, the low half under 86 and the high half under
    // 87.
    item(86, int(uint32_t(uint64_t(seconds))));
    item(87, int(uint32_t(uint64_t(seconds) >> 32)));
    item(62, truncated(m.weight));
    item(63, truncated(m.width));
    int fsType = 0;
    // Levels 1 to 3 set the bit of that number, giving 2, 4 or 8; any other level sets none. The
    // two restrictions below are added on top.
    if (flags.embedding.level >= 1 && flags.embedding.level <= 3) fsType |= 1 << flags.embedding.level;
    if (flags.embedding.noSubsetting) fsType |= 0x100;
    if (flags.embedding.bitmapOnly) fsType |= 0x200;
    item(64, fsType);
    static char const* const dictKeys[] = {"subscript_x_size",   "subscript_y_size",     "subscript_x_offset",
                                           "subscript_y_offset", "superscript_x_size",   "superscript_y_size",
                                           "superscript_x_offset", "superscript_y_offset", "strikeout_size",
                                           "strikeout_position"};
    for (int i = 0; i < 10; ++i) {
        double d = 0;
        // The key is 65 plus the place in the list, so the order of dictKeys matters. A missing
        // metric leaves its key out and does not write a zero.
        if (findMetric(m.dict, dictKeys[i], d)) item(65 + i, rounded(d));
    }
    if (style_->findValue("ibm_family_class", v)) item(75, v);
    std::string const panose = dictText(style_->names.dict, "panose");
    if (!panose.empty()) {
        unsigned b[10] = {};
        std::sscanf(panose.c_str(), " %u %u %u %u %u %u %u %u %u %u", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6],
                    &b[7], &b[8], &b[9]);
        pa.addByte(76);
        for (unsigned x : b) pa.addByte(static_cast<unsigned char>(x & 255));
    }
    item(77, truncated(m.ascender));
    item(78, truncated(m.descender));
    item(79, truncated(m.lineGap));
    // Holds just the italic and bold bits, without the stored flags or the 64 that the FsSelection
    // record may carry.
    item(80, (flags.italic ? 1 : 0) | (flags.bold ? 32 : 0));
    item(81, truncated(m.safeTop));
    item(82, truncated(m.safeBottom));
    double avg = 0;
    if (findMetric(m.dict, "average_width", avg)) item(92, rounded(avg));
    if (!h.hdmx.empty())
        for (int key : {83, 88}) {
            // The same list goes out under both keys, with its count first and its entries cut to
            // their low byte.
            item(key, int(h.hdmx.size()));
            for (unsigned short x : h.hdmx) pa.addByte(static_cast<unsigned char>(x & 255));
        }
    // Any size other than 64 leaves the item out. Flags 0 to 31 fill the first integer and 32 to
    // 63 the second, lowest bit first, so flag 33 sets bit 1 of the second. Only the first has a
    // key in front.
    if (style_->coding.codepageRanges.size() == 64) {
        uint32_t a = 0;
        uint32_t b = 0;
        for (unsigned k = 0; k < 32; ++k) {
            if (style_->coding.codepageRanges[k]) a |= 1u << k;
            if (style_->coding.codepageRanges[32 + k]) b |= 1u << k;
        }
        item(84, int(a));
        pa.addInteger(int(b));
    }
    pa.addByte(50);
    return true;
}

// The count leads even when it is 0. In each record the maximum comes before the minimum.
bool YkbWriter::packVdmx(ts::Packed& pa) const
{
    pa.addInteger(int(font_->hinting.vdmx.size()));
    for (ts::VdmxRecord const& r : font_->hinting.vdmx) {
        pa.addInteger(r.yPelHeight);
        pa.addInteger(r.yMax);
        pa.addInteger(r.yMin);
    }
    return true;
}

// Six items for each record, of which only platform, encoding and format carry values. The zeros
// and the empty string hold their places, so that items taken by position stay in step.
bool YkbWriter::packCmaps(ts::Packed& pa) const
{
    pa.addInteger(int(style_->coding.cmaps.size()));
    for (ts::CmapRecord const& r : style_->coding.cmaps) {
        pa.addInteger(0);
        pa.addInteger(r.platformID);
        pa.addInteger(r.encodingID);
        pa.addInteger(r.format);
        pa.addInteger(0);
        pa.addString(std::string());
    }
    return true;
}

// Writes the top zones as one group and the others as a second, each led by its count. That count
// must agree with the zones the loop lets through, or what follows is read out of step.
bool YkbWriter::packZones(ts::Packed& pa, ts::FontHinting const& hinting) const
{
    for (bool top : {true, false}) {
        pa.addInteger(hinting.getZonesCount(top));
        for (ts::Zone const& z : hinting.zones) {
            if (z.top != top) continue;
            pa.addInteger(truncated(z.position));
            pa.addInteger(truncated(z.width));
            pa.addString(z.name);
        }
    }
    return true;
}

// Commands refer to zones by number, counted over the zones not marked top first and the top ones
// after them: with two of the former and three top zones, the top ones are 2 to 4. This order is
// not the one packZones writes in. The commands are collected first because their count has to go
// ahead of them.
bool YkbWriter::packZonePrograms(ts::Packed& pa, ts::FontHinting const& hinting) const
{
    struct Command {
        int zone;
        int ppem;
        int value;
    };
    std::vector<Command> commands;
    int number = 0;
    for (bool top : {false, true})
        for (ts::Zone const& z : hinting.zones) {
            if (z.top != top) continue;
            for (auto const& p : z.program) commands.push_back({number, p.first, p.second});
            // Zones without a program advance the number too, so it stays a position among all
            // zones.
            ++number;
        }
    pa.addInteger(int(commands.size()));
    for (Command const& c : commands) {
        pa.addInteger(c.zone);
        pa.addInteger(c.ppem);
        pa.addInteger(c.value);
    }
    return true;
}

namespace {

// A missing entry gives 0, which in the file cannot be told from a stored 0.
int programEntry(ts::Stem const& s, unsigned k)
{
    auto it = s.program.find(uint16_t(k));
    return it == s.program.end() ? 0 : it->second;
}

// Walks stemsH and then stemsV and lets the callback write the items of one stem. All four stem
// tables go through here, which keeps their order the same, so entries of different tables can be
// matched by position.
template <class Each>
void writeStemGroups(ts::Packed& pa, ts::FontHinting const& h, bool counted, Each each)
{
    for (std::vector<ts::Stem> const* stems : {&h.stemsH, &h.stemsV}) {
        if (counted) pa.addInteger(int(stems->size()));
        for (ts::Stem const& s : *stems) each(s);
    }
}

} // namespace

bool YkbWriter::packStems(ts::Packed& pa, ts::FontHinting const& h) const
{
    writeStemGroups(pa, h, true, [&](ts::Stem const& s) {
        for (unsigned k : {2u, 3u}) pa.addInteger(programEntry(s, k));
    });
    return true;
}

bool YkbWriter::packStems2(ts::Packed& pa, ts::FontHinting const& h) const
{
    writeStemGroups(pa, h, true, [&](ts::Stem const& s) {
        for (unsigned k : {2u, 3u, 4u, 5u}) pa.addInteger(programEntry(s, k));
    });
    return true;
}

// The name goes out as a length byte and raw bytes, placed between the stem's value and its
// program entry 6.
bool YkbWriter::packStems3(ts::Packed& pa, ts::FontHinting const& h) const
{
    writeStemGroups(pa, h, true, [&](ts::Stem const& s) {
        pa.addInteger(truncated(s.value));
        // The length is one byte: a longer name keeps its first 255 bytes.
        std::string const name = s.name.substr(0, 255);
        pa.addByte(static_cast<unsigned char>(name.size()));
        pa.addBlock(reinterpret_cast<unsigned char const*>(name.data()), int(name.size()));
        pa.addInteger(programEntry(s, 6));
    });
    return true;
}

bool YkbWriter::packStems4(ts::Packed& pa, ts::FontHinting const& h) const
{
    // No counts are written here, so a reader must already know the size of both groups, which the
    // other three stem tables state.
    writeStemGroups(pa, h, false, [&](ts::Stem const& s) { pa.addInteger(programEntry(s, 1)); });
    return true;
}

// Takes the style's stored table apart by fixed offsets: one four-byte number, six two-byte
// numbers, three blocks of 16, 8 and 6 bytes, and three single bytes. The numbers are stored
// highest byte first and become packed integers, while the blocks are copied as they are.
bool YkbWriter::packPCLT(ts::Packed& pa) const
{
    unsigned char const* d = style_->pclt.data;
    pa.addInteger(int(getBE(d + kPcltFields, 4)));
    // The two-byte numbers start right after the four-byte one, at offsets 4, 6, 8, 10, 12 and 14
    // from kPcltFields.
    for (int i = 0; i < 6; ++i) pa.addInteger(int(getBE(d + kPcltFields + 4 + 2 * i, 2)));
    pa.addBlock(d + kPcltTypeface, 16);
    pa.addBlock(d + kPcltComplement, 8);
    pa.addBlock(d + kPcltFileName, 6);
    for (int i = 0; i < 3; ++i) pa.addByte(d[kPcltStroke + i]);
    return true;
}

} // namespace ykb
