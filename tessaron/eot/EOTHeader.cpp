// Reading, writing and filling the EOT header; the little sfnt reader behind the filling.
#include "tessaron/eot/EOTHeader.h"

#include "tessaron/eot/Exception.h"

#include <cstring>
#include <iomanip>

namespace eot {

namespace {

// Reads, writes, fills and prints the header that precedes an embedded font. Header fields are
// little-endian, while the font's own tables are big-endian, so there are two families of read
// helpers, both built on read_1. Filling goes from the table directory to the OS/2, name and head
// tables and copies selected values and names into the header. write puts the fields out in the
// order read expects, then returns to the start to store the total size. Most readers report
// failure by returning false, but the name lookup can throw.
bool readBytes(std::istream* in, std::vector<uint8_t>& bytes, size_t n)
{
    bytes.assign(n, 0);
    if (n == 0) return true;
    in->read(reinterpret_cast<char*>(bytes.data()), std::streamsize(n));
    return in->gcount() == std::streamsize(n);
}

bool seekTo(std::istream* in, uint64_t pos)
{
    // A read that hit the end leaves the stream in a failed state in which seekg does nothing, so
    // the state is cleared first.
    in->clear();
    in->seekg(std::streamoff(pos));
    return bool(*in);
}

void writeBytes(std::ostream* out, std::vector<uint8_t> const& bytes, size_t n)
{
    // The size field is what goes out: a shorter array is padded, a longer one cut.
    for (size_t i = 0; i < n; ++i) write_1(out, i < bytes.size() ? bytes[i] : 0);
}

// One name of the header: a zero padding field, its size and its bytes.
bool readName(std::istream* in, uint16_t& padding, uint16_t& size, std::vector<uint8_t>& bytes)
{
    // The fields are read in stream order and the first failure stops the rest. A non-zero padding
    // counts as a failure.
    return read_ushort(in, padding) && padding == 0 && read_ushort(in, size) && readBytes(in, bytes, size);
}

// Puts out 4 + size bytes whatever the array holds; the header size in write counts on that.
void writeName(std::ostream* out, uint16_t padding, uint16_t size, std::vector<uint8_t> const& bytes)
{
    write_2le(out, padding);
    write_2le(out, size);
    writeBytes(out, bytes, size);
}

// The index of a word is its bit number over the four UnicodeRange fields, so entries must keep
// their places.
char const* const kUnicodeRangeWords[123] = {
    "basic-latin", "latin-1-supplement", "latin-extended-a", "latin-extended-b", "ipa-extensions",
    "spacing-modifiers", "combining-diacritical", "greek-and-coptic", "coptic", "cyrillic", "armenian", "hebrew",
    "vai", "arabic", "nko", "devanagari", "bengali", "gurmukhi", "gujarati", "oriya", "tamil", "teluga", "kannada",
    "malayalam", "thai", "lao", "georgian", "balinese", "hangul-jamo", "latin-extended-additional",
    "greek-extended", "general-punctuation", "super-and-subscripts", "currency",
    "combining-diacriticals-for-symbols", "letterlike", "number-forms", "arrows", "mathematical", "technical",
    "control-pictures", "ocr", "enclosed-alphanumerics", "box-drawing", "block-elements", "geometric-shapes",
    "misc-symbols", "dingbats", "cjk-symbols-and-punctuation", "hiragana", "katakana", "bopomofo",
    "hangul-compatibility-jamo", "phags-pa", "enclosed-cjk", "cjk-compatibility", "hangul-syllables",
    "non-plane-0", "phoenician", "cjk", "private-use-0", "cjk-strokes", "alphabetic-presentation-forms",
    "arabic-presentation-a", "combining-half-marks", "vertical-forms", "small-form-variants",
    "arabic-presentation-b", "halfwidth-andfullwidth-forms", "specials", "tibetan", "syriac", "thaana", "sinhala",
    "myanmar", "ethiopic", "cherokee", "unified-canadian-aboriginal", "ogham", "runic", "khmer", "mongolian",
    "braille", "yi", "tagalog-hanunoo-buhid-tagbanwa", "old-italic", "gothic", "deseret", "musical-symbols",
    "mathematical alphanumeric symbols", "private-use-15-16", "variation-selectors", "tags", "limbu", "taile",
    "new-tai-lue", "buginese", "glagolitic", "tifinagh", "yijing-hexagram", "syloti-nagri", "linear-b",
    "ancient-greek-numbers", "ugaritic", "old-persian", "shavian", "osmanya", "cypriot", "kharoshthi",
    "tai-xuan-jing", "cuneiform", "counting-rod-numerals", "sundanese", "lepcha", "ol-chiki", "saurashtra",
    "kayah-li", "rejang", "cham", "ancient-symbols", "phaistos-disc", "carian-lycian-lydian", "domino-mahjong",
};

// Takes the bytes as 16-bit little-endian units and stops at the smaller of size and the array's
// length; an odd last byte is ignored. Zero units are dropped or shown as a blank, which keeps the
// zero-terminated strings of a root string apart.
void dumpName(std::ostream& out, std::vector<uint8_t> const& bytes, uint16_t size, bool blankForZero)
{
    for (size_t i = 0; i + 1 < size && i + 1 < bytes.size(); i += 2) {
        unsigned const unit = bytes[i] | (unsigned(bytes[i + 1]) << 8);
        if (unit == 0) {
            if (blankForZero) out << ' ';
            continue;
        }
        putUTF8(long(unit), out);
    }
}

} // namespace

sfnt_table_record const* sfnt_offset_table::find(char const* tag) const
{
    // The first match wins. Tags are four bytes without a terminator, hence memcmp. The pointer is
    // into tables and is good only until that vector changes.
    for (auto const& r : tables)
        if (std::memcmp(r.tag, tag, 4) == 0) return &r;
    return nullptr;
}

bool read_1(std::istream* in, uint8_t& v)
{
    char c;
    // On failure v keeps its old value; the wider readers behave the same way because they assign
    // last.
    if (!in->get(c)) return false;
    v = uint8_t(c);
    return true;
}

// For font tables: the bytes 01 02 give 0x0102. The || also fixes the order of the two reads.
bool read_2be(std::istream* in, uint16_t& v)
{
    uint8_t a, b;
    if (!read_1(in, a) || !read_1(in, b)) return false;
    v = uint16_t((a << 8) | b);
    return true;
}

bool read_2be_signed(std::istream* in, int16_t& v)
{
    uint16_t u;
    if (!read_2be(in, u)) return false;
    v = int16_t(u);
    return true;
}

bool read_4be(std::istream* in, uint32_t& v)
{
    uint16_t a, b;
    if (!read_2be(in, a) || !read_2be(in, b)) return false;
    // Widened before the shift, since a uint16_t would be promoted to int and could overflow.
    v = (uint32_t(a) << 16) | b;
    return true;
}

bool read_8be(std::istream* in, uint64_t& v)
{
    uint32_t a, b;
    if (!read_4be(in, a) || !read_4be(in, b)) return false;
    v = (uint64_t(a) << 32) | b;
    return true;
}

// For header fields: the bytes 01 02 give 0x0201.
bool read_ushort(std::istream* in, uint16_t& v)
{
    uint8_t a, b;
    if (!read_1(in, a) || !read_1(in, b)) return false;
    v = uint16_t(a | (b << 8));
    return true;
}

bool read_ulong(std::istream* in, uint32_t& v)
{
    uint16_t a, b;
    if (!read_ushort(in, a) || !read_ushort(in, b)) return false;
    // The low half comes first in the stream, unlike in read_4be.
    v = a | (uint32_t(b) << 16);
    return true;
}

void write_1(std::ostream* out, uint8_t v)
{
    out->put(char(v));
}

void write_2le(std::ostream* out, uint16_t v)
{
    write_1(out, uint8_t(v));
    write_1(out, uint8_t(v >> 8));
}

void write_4le(std::ostream* out, uint32_t v)
{
    write_2le(out, uint16_t(v));
    write_2le(out, uint16_t(v >> 16));
}

// Gives every field a defined value, so a header can be used again. It must come before
// add_rootstring, which appends, and before read_some_opentype_data, which leaves Version, Flags
// and Charset as they are.
void EOT_Header::init()
{
    EOTSize = 0;
    FontDataSize = 0;
    // With this version write puts out a root string but no signature or EUDC fields.
    Version = kVersion21;
    Flags = 0;
    std::memset(FontPANOSE, 0, sizeof FontPANOSE);
    Charset = 1;
    Italic = 0;
    Weight = 400;
    fsType = 0;
    MagicNumber = kMagic;
    UnicodeRange1 = UnicodeRange2 = UnicodeRange3 = UnicodeRange4 = 0;
    CodePageRange1 = CodePageRange2 = 0;
    CheckSumAdjustment = 0;
    Reserved1 = Reserved2 = Reserved3 = Reserved4 = 0;
    Padding1 = Padding2 = Padding3 = Padding4 = Padding5 = Padding6 = 0;
    FamilyNameSize = StyleNameSize = VersionNameSize = FullNameSize = RootStringSize = SignatureSize = 0;
    FamilyName.clear();
    StyleName.clear();
    VersionName.clear();
    FullName.clear();
    RootString.clear();
    Signature.clear();
    RootStringCheckSum = 0;
    EUDCCodePage = 0;
    EUDCFlags = 0;
    EUDCFontSize = 0;
    EUDCFontData.clear();
}

// Reads the fields in stream order from the current position. After a false result the header may
// be partly filled.
bool EOT_Header::read(std::istream* in)
{
    if (!in || !read_ulong(in, EOTSize) || !read_ulong(in, FontDataSize) || !read_ulong(in, Version) ||
        !read_ulong(in, Flags))
        return false;
    in->read(reinterpret_cast<char*>(FontPANOSE), 10);
    if (in->gcount() != 10) return false;
    // The magic number is the first real test that this is a header at all; it comes before any
    // length from the stream is used.
    if (!read_1(in, Charset) || !read_1(in, Italic) || !read_ulong(in, Weight) || !read_ushort(in, fsType) ||
        !read_ushort(in, MagicNumber) || MagicNumber != kMagic)
        return false;
    if (!read_ulong(in, UnicodeRange1) || !read_ulong(in, UnicodeRange2) || !read_ulong(in, UnicodeRange3) ||
        !read_ulong(in, UnicodeRange4) || !read_ulong(in, CodePageRange1) || !read_ulong(in, CodePageRange2) ||
        !read_ulong(in, CheckSumAdjustment))
        return false;
    // A non-zero reserved field is refused, not skipped.
    for (uint32_t* r : {&Reserved1, &Reserved2, &Reserved3, &Reserved4})
        if (!read_ulong(in, *r) || *r != 0) return false;
    if (!readName(in, Padding1, FamilyNameSize, FamilyName) || !readName(in, Padding2, StyleNameSize, StyleName) ||
        !readName(in, Padding3, VersionNameSize, VersionName) || !readName(in, Padding4, FullNameSize, FullName))
        return false;
    // Up to here the layout is the same for all three versions. What follows depends on the
    // version, so an unknown one is refused.
    if (Version != kVersion1 && Version != kVersion21 && Version != kVersion22) return false;
    // This version has no root string; the header ends with the full name.
    if (Version == kVersion1) return true;
    // The caller finds the font data by its position: the signature and EUDC fields stay unread.
    return readName(in, Padding5, RootStringSize, RootString);
}

// Writes at the current position of out, which must be able to seek, and leaves it behind the
// header so that the font data can follow. It also updates FontDataSize, EOTSize and, for version
// 22, RootStringCheckSum in the object.
bool EOT_Header::write(std::ostream* out, unsigned long const& fontDataSize)
{
    std::streamoff const start = out->tellp();
    FontDataSize = uint32_t(fontDataSize);
    // Holds the place; the real size is known only at the end and is written over this one.
    write_4le(out, EOTSize);
    write_4le(out, FontDataSize);
    write_4le(out, Version);
    write_4le(out, Flags);
    out->write(reinterpret_cast<char const*>(FontPANOSE), 10);
    write_1(out, Charset);
    write_1(out, Italic);
    write_4le(out, Weight);
    write_2le(out, fsType);
    write_2le(out, MagicNumber);
    for (uint32_t v : {UnicodeRange1, UnicodeRange2, UnicodeRange3, UnicodeRange4, CodePageRange1, CodePageRange2,
                       CheckSumAdjustment, Reserved1, Reserved2, Reserved3, Reserved4})
        write_4le(out, v);
    writeName(out, Padding1, FamilyNameSize, FamilyName);
    writeName(out, Padding2, StyleNameSize, StyleName);
    writeName(out, Padding3, VersionNameSize, VersionName);
    writeName(out, Padding4, FullNameSize, FullName);
    // 96 is the fixed part: 36 bytes up to the magic number, 44 for the eleven 32-bit fields, and
    // 4 each for the padding and size of the four names.
    uint32_t headerSize = 96u + FamilyNameSize + StyleNameSize + VersionNameSize + FullNameSize;
    if (Version == kVersion21 || Version == kVersion22) {
        writeName(out, Padding5, RootStringSize, RootString);
        // With version 21 and all names empty, the header takes 96 + 4 = 100 bytes, so 1000 bytes
        // of font data give an EOTSize of 1100.
        headerSize += 4u + RootStringSize;
    }
    if (Version == kVersion22) {
        // A copy padded or cut to RootStringSize, as writeBytes does, so that the checksum covers
        // the very bytes that were written.
        std::vector<uint8_t> rs(RootString);
        rs.resize(RootStringSize, 0);
        RootStringCheckSum = getRootStringChecksum(rs.data(), RootStringSize);
        write_4le(out, RootStringCheckSum);
        write_4le(out, EUDCCodePage);
        write_2le(out, Padding6);
        write_2le(out, SignatureSize);
        writeBytes(out, Signature, SignatureSize);
        write_4le(out, EUDCFlags);
        write_4le(out, EUDCFontSize);
        writeBytes(out, EUDCFontData, EUDCFontSize);
        headerSize += 16u + SignatureSize + EUDCFontSize;
    }
    EOTSize = FontDataSize + headerSize;
    std::streamoff const end = out->tellp();
    // start is used instead of 0 because the header need not begin the stream.
    out->seekp(start);
    write_4le(out, EOTSize);
    out->seekp(end);
    return true;
}

// Appends one string as 16-bit little-endian units with a zero unit behind it, so repeated calls
// build a list. "ab" adds the bytes 61 00 62 00 00 00 and 6 to the size; a null text adds just the
// terminator. Bytes are widened one by one, which suits ASCII text.
void EOT_Header::add_rootstring(char const* text)
{
    size_t const n = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < n; ++i) {
        RootString.push_back(uint8_t(text[i]));
        RootString.push_back(0);
    }
    RootString.push_back(0);
    RootString.push_back(0);
    RootStringSize = uint16_t(RootStringSize + 2 * n + 2);
}

// Sums the bytes modulo 2^32 and combines the sum with a fixed key. With a count of 0 the result
// is the key itself.
uint32_t getRootStringChecksum(uint8_t const* bytes, unsigned count)
{
    uint32_t sum = 0;
    for (unsigned i = 0; i < count; ++i) sum += bytes[i];
    return sum ^ EOT_Header::kRootStringCheckSumKey;
}

bool read_sfnt_header(std::istream* in, sfnt_offset_table& t)
{
    // Table offsets are used as positions in the stream, so the font must start at position 0.
    if (!seekTo(in, 0) || !read_4be(in, t.version) || !read_2be(in, t.numTables) || !read_2be(in, t.searchRange) ||
        !read_2be(in, t.entrySelector) || !read_2be(in, t.rangeShift))
        return false;
    // Any other leading value is refused before the directory is read.
    if (t.version != 0x00010000 && t.version != 0x4F54544F && t.version != 0x74727565 && t.version != 0x74797031 &&
        t.version != 0x43554245)
        return false;
    // Emptied first, so that a second use of t does not keep old records.
    t.tables.clear();
    for (unsigned i = 0; i < t.numTables; ++i) {
        sfnt_table_record r;
        // Kept as raw bytes, the form in which find compares them.
        in->read(r.tag, 4);
        if (in->gcount() != 4 || !read_4be(in, r.checkSum) || !read_4be(in, r.offset) || !read_4be(in, r.length))
            return false;
        t.tables.push_back(r);
    }
    return true;
}

bool read_OS2_table(std::istream* in, sfnt_offset_table const& sfnt, OS2_table& t)
{
    sfnt_table_record const* r = sfnt.find("OS/2");
    // The null test must come first: a font without this table fails here. Versions above 4 are
    // refused because their layout is not handled.
    if (!r || !seekTo(in, r->offset) || !read_2be(in, t.version) || t.version > 4) return false;
    // The list follows the order of the fields in the table, and each read moves the stream on, so
    // reordering it would mix up the values.
    for (uint16_t* f : {&t.xAvgCharWidth, &t.usWeightClass, &t.usWidthClass, &t.fsType, &t.ySubscriptXSize,
                        &t.ySubscriptYSize, &t.ySubscriptXOffset, &t.ySubscriptYOffset, &t.ySuperscriptXSize,
                        &t.ySuperscriptYSize, &t.ySuperscriptXOffset, &t.ySuperscriptYOffset, &t.yStrikeoutSize,
                        &t.yStrikeoutPosition, &t.sFamilyClass})
        if (!read_2be(in, *f)) return false;
    in->read(reinterpret_cast<char*>(t.panose), 10);
    if (in->gcount() != 10) return false;
    for (uint32_t* f : {&t.ulUnicodeRange1, &t.ulUnicodeRange2, &t.ulUnicodeRange3, &t.ulUnicodeRange4})
        if (!read_4be(in, *f)) return false;
    in->read(t.achVendID, 4);
    if (in->gcount() != 4) return false;
    for (uint16_t* f : {&t.fsSelection, &t.usFirstCharIndex, &t.usLastCharIndex, &t.sTypoAscender,
                        &t.sTypoDescender, &t.sTypoLineGap, &t.usWinAscent, &t.usWinDescent})
        if (!read_2be(in, *f)) return false;
    // Version 0 tables end here; what lies behind them belongs to the next table.
    if (t.version == 0) return true;
    // Version 1 adds just the two code page fields. Fields that a version lacks keep the value
    // they had before the call.
    if (!read_4be(in, t.ulCodePageRange1) || !read_4be(in, t.ulCodePageRange2)) return false;
    if (t.version < 2) return true;
    for (uint16_t* f : {&t.sxHeight, &t.sCapHeight, &t.usDefaultChar, &t.usBreakChar, &t.usMaxContext})
        if (!read_2be(in, *f)) return false;
    return true;
}

bool read_name_table(std::istream* in, sfnt_offset_table const& sfnt, Name_table& t)
{
    sfnt_table_record const* r = sfnt.find("name");
    if (!r || !seekTo(in, r->offset) || !read_2be(in, t.format) || !read_2be(in, t.count) ||
        !read_2be(in, t.stringOffset))
        return false;
    // Other formats are refused before count is used to size the record list.
    if (t.format != 0 && t.format != 1) return false;
    t.records.assign(t.count, NameRecord());
    for (auto& n : t.records)
        if (!read_2be(in, n.platformID) || !read_2be(in, n.encodingID) || !read_2be(in, n.languageID) ||
            !read_2be(in, n.nameID) || !read_2be(in, n.length) || !read_2be(in, n.offset))
            return false;
    // Format 1 has language tag records behind the name records. Their text is not loaded, only
    // its length and offset.
    if (t.format == 1) {
        if (!read_2be(in, t.langTagCount)) return false;
        t.langTags.assign(t.langTagCount, LangTagRecord());
        for (auto& l : t.langTags)
            if (!read_2be(in, l.length) || !read_2be(in, l.offset)) return false;
    }
    // strings[i] belongs to records[i]; find_name uses one index for both.
    t.strings.assign(t.count, {});
    // Added in 64 bits, because a 32-bit sum could wrap and point into the wrong part of the file.
    uint64_t const storage = uint64_t(r->offset) + t.stringOffset;
    // One string that lies outside the file makes the whole table fail.
    for (size_t i = 0; i < t.records.size(); ++i)
        if (!seekTo(in, storage + t.records[i].offset) || !readBytes(in, t.strings[i], t.records[i].length))
            return false;
    return true;
}

bool read_head_table(std::istream* in, sfnt_offset_table const& sfnt, Head_table& t)
{
    sfnt_table_record const* r = sfnt.find("head");
    if (!r || !seekTo(in, r->offset)) return false;
    // checkSumAdjustment is the value the header needs, but the whole table is read, so a
    // truncated one is refused.
    if (!read_4be(in, t.version) || !read_4be(in, t.fontRevision) || !read_4be(in, t.checkSumAdjustment) ||
        !read_4be(in, t.magicNumber) || !read_2be(in, t.flags) || !read_2be(in, t.unitsPerEm) ||
        !read_8be(in, t.created) || !read_8be(in, t.modified))
        return false;
    for (uint16_t* f : {&t.xMin, &t.yMin, &t.xMax, &t.yMax, &t.macStyle, &t.lowestRecPPEM, &t.fontDirectionHint,
                        &t.indexToLocFormat, &t.glyphDataFormat})
        if (!read_2be(in, *f)) return false;
    return true;
}

// True for US English on platform 3 and for English on platform 1, false for another language or
// platform, and an exception where the record cannot be judged. The order of the tests matters:
// platforms 0, 2 and 4 leave with false before their language or encoding could raise an
// exception.
bool is_english(Name_table const& table, unsigned index)
{
    // at() throws std::out_of_range for an index outside the records.
    NameRecord const& r = table.records.at(index);
    if (r.platformID > 4) throw Exception(HeaderError, "Invalid PlatformID in Name Table.");
    if (r.platformID != 3 && r.platformID != 1) return false;
    // Language numbers with the top bit set refer to the language tag records of format 1, which
    // are not looked up here.
    if (r.languageID & 0x8000) throw Exception(HeaderError, "Unsupported Name Table format.");
    // Platform 3 needs encoding 1 and platform 1 needs encoding 0. This is tested before the
    // language, so a record in another language can raise it too.
    if (r.encodingID != (r.platformID == 3 ? 1 : 0)) throw Exception(HeaderError, "Unsupported encoding in Name Table.");
    return r.languageID == (r.platformID == 3 ? 0x0409 : 0);
}

// Gives the first English name with this ID as 16-bit little-endian units, the form the header
// stores. Without a match the size is 0 and the bytes are empty, which is not an error.
void find_name(Name_table const& table, uint16_t nameID, uint16_t& size, std::vector<uint8_t>& bytes)
{
    size = 0;
    bytes.clear();
    for (unsigned i = 0; i < table.records.size(); ++i) {
        NameRecord const& r = table.records[i];
        // The ID is compared first, so is_english can throw only for records that carry the wanted
        // ID.
        if (r.nameID != nameID || !is_english(table, i)) continue;
        std::vector<uint8_t> const& s = table.strings[i];
        if (r.platformID == 3) {
            // Swaps each big-endian pair: 00 41 becomes 41 00. An odd last byte is dropped.
            for (size_t k = 0; k + 1 < s.size(); k += 2) {
                bytes.push_back(s[k + 1]);
                bytes.push_back(s[k]);
            }
        } else {
            // One byte per character here, widened with a zero high byte: 41 becomes 41 00.
            for (uint8_t c : s) {
                bytes.push_back(c);
                bytes.push_back(0);
            }
        }
        size = uint16_t(bytes.size());
        return;
    }
}

// Fills the header from a font. All tables are read into locals first, so a false result leaves
// the header unchanged. An exception from find_name comes later, when the numeric fields are
// already set.
bool EOT_Header::read_some_opentype_data(std::istream* in)
{
    sfnt_offset_table sfnt;
    OS2_table os2;
    Name_table name;
    Head_table head;
    // The directory must be read first, as the other three readers find their tables through it.
    if (!in || !read_sfnt_header(in, sfnt) || !read_OS2_table(in, sfnt, os2) || !read_name_table(in, sfnt, name) ||
        !read_head_table(in, sfnt, head))
        return false;
    std::memcpy(FontPANOSE, os2.panose, 10);
    // Bit 0 of fsSelection is the italic bit; the other bits are not carried over.
    Italic = (os2.fsSelection & 1) ? 1 : 0;
    Weight = os2.usWeightClass;
    fsType = os2.fsType;
    UnicodeRange1 = os2.ulUnicodeRange1;
    UnicodeRange2 = os2.ulUnicodeRange2;
    UnicodeRange3 = os2.ulUnicodeRange3;
    UnicodeRange4 = os2.ulUnicodeRange4;
    CodePageRange1 = os2.ulCodePageRange1;
    CodePageRange2 = os2.ulCodePageRange2;
    CheckSumAdjustment = head.checkSumAdjustment;
    find_name(name, 1, FamilyNameSize, FamilyName);
    find_name(name, 2, StyleNameSize, StyleName);
    // The header stores the version name before the full name, so name ID 5 comes ahead of 4.
    find_name(name, 5, VersionNameSize, VersionName);
    find_name(name, 4, FullNameSize, FullName);
    return true;
}

// Picks the length by the size of c; the first byte holds the length mark and the top bits, and
// each further byte holds six bits. 0x20AC takes three bytes: E2 82 AC.
void putUTF8(long c, std::ostream& out)
{
    auto put = [&out](long v) { out.put(char(v)); };
    if (c < 0) {
        // A negative value has no byte form and is printed as a decimal number.
        out << c;
    } else if (c <= 0x7F) {
        put(c);
    } else if (c <= 0x7FF) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else if (c <= 0x1FFFFF) {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else if (c <= 0x3FFFFFF) {
        // Five and six byte forms follow the original UTF-8 scheme, which reached 0x7FFFFFFF;
        // Unicode itself ends at 0x10FFFF.
        put(0xF8 | (c >> 24));
        for (int s = 18; s >= 0; s -= 6) put(0x80 | ((c >> s) & 0x3F));
    } else if (c <= 0x7FFFFFFF) {
        put(0xFC | (c >> 30));
        for (int s = 24; s >= 0; s -= 6) put(0x80 | ((c >> s) & 0x3F));
    } else {
        // Reached only where long is wider than 32 bits.
        out << c;
    }
}

std::string EOT_Header::printUnicodeRange() const
{
    std::string s;
    uint32_t const words[4] = {UnicodeRange1, UnicodeRange2, UnicodeRange3, UnicodeRange4};
    // Bit 33 is bit 1 of UnicodeRange2. The loop stops at the length of the word list, so bits 123
    // to 127 are not shown.
    for (int bit = 0; bit < 123; ++bit)
        if (words[bit / 32] & (1u << (bit % 32))) s += std::string(" ") + kUnicodeRangeWords[bit];
    return s;
}

std::string EOT_Header::printCodePageRange() const
{
    return " to do...";
}

void EOT_Header::dumpHeader(std::ostream& out) const
{
    // setw holds for the next output only, so it pads the label and not the value. std::left stays
    // set on out after the dump.
    auto label = [&out](char const* l, int width) -> std::ostream& { return out << std::left << std::setw(width) << l; };
    label("EOTSize:", 20) << EOTSize << '\n';
    label("FontDataSize:", 20) << FontDataSize << '\n';
    label("Version:", 20) << Version << '\n';
    label("Flags:", 20) << ((Flags & kSubsetted) ? "subsetted " : "not-subsetted ")
                        << ((Flags & kCompressed) ? "compressed " : "not-compressed ")
                        << ((Flags & kEudc) ? "EUDC " : "no-EUDC ") << ((Flags & kXor) ? "xor " : "no-xor ") << '\n';
    label("PANOSE:", 20);
    // Cast to unsigned, since a uint8_t would be printed as a character.
    for (int i = 0; i < 10; ++i) out << (i ? " " : "") << unsigned(FontPANOSE[i]);
    out << '\n';
    label("Charset:", 20) << unsigned(Charset) << '\n';
    label("Italic:", 20) << (Italic ? "yes" : "no") << '\n';
    label("Weight:", 20) << Weight << '\n';
    // One column narrower than the others, because each word printed behind it starts with a
    // blank.
    label("fsType:", 19);
    // One permission is named: with several bits set, 0x8 wins over 0x4 and 0x4 over 0x2. The two
    // bits below are independent and are added: 0x104 prints preview-and-print and no-subsetting.
    if (fsType == 0) out << " installable";
    else if (fsType & 0x8) out << " editable";
    else if (fsType & 0x4) out << " preview-and-print";
    else if (fsType & 0x2) out << " restricted";
    if (fsType & 0x100) out << " no-subsetting";
    if (fsType & 0x200) out << " bitmap-only";
    out << '\n';
    label("UnicodeRange:", 19) << printUnicodeRange() << '\n';
    label("CodePageRange:", 19) << printCodePageRange() << '\n';
    label("CheckSumAdjustment:", 20) << CheckSumAdjustment << '\n';
    label("FamilyName:", 20);
    dumpName(out, FamilyName, FamilyNameSize, false);
    out << '\n';
    label("StyleName:", 20);
    dumpName(out, StyleName, StyleNameSize, false);
    out << '\n';
    label("VersionName:", 20);
    dumpName(out, VersionName, VersionNameSize, false);
    out << '\n';
    label("FullName:", 20);
    dumpName(out, FullName, FullNameSize, false);
    out << '\n';
    label("RootString:", 20);
    // Zero units become blanks here, unlike in the names above, because a root string may hold
    // several strings.
    dumpName(out, RootString, RootStringSize, true);
    out << '\n';
}

} // namespace eot
