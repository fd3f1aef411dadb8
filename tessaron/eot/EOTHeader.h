// The header of an Embedded OpenType file, and the small sfnt reader that fills it from a font.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace eot {

// Holds the in-memory form of an EOT header and of the sfnt tables that supply its values, with
// the byte-level readers and writers both need. read_sfnt_header comes first, because the readers
// of the name, OS/2 and head tables take the directory it fills. An EOT_Header is then read from a
// stream, gathered from a font through read_some_opentype_data, or written out. Font tables need
// the big-endian readers, while the EOT header itself is little-endian.
struct sfnt_table_record {
    // Four characters with no terminating zero, so compare exactly four bytes; a plain string
    // function would run on into checkSum.
    char tag[4] = {0, 0, 0, 0};
    uint32_t checkSum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct sfnt_offset_table {
    uint32_t version = 0;
    uint16_t numTables = 0;
    uint16_t searchRange = 0;
    uint16_t entrySelector = 0;
    uint16_t rangeShift = 0;
    // find() gives out a pointer to a record, so growing or clearing this list while one is held
    // would leave it dangling.
    std::vector<sfnt_table_record> tables;

    // The first record of the tag, or null.
    sfnt_table_record const* find(char const* tag) const;
};

struct NameRecord {
    uint16_t platformID = 0;
    uint16_t encodingID = 0;
    uint16_t languageID = 0;
    uint16_t nameID = 0;
    uint16_t length = 0;
    // Counts from the string storage, not from the table start: with stringOffset 30 and offset 12
    // the text begins 42 bytes into the table.
    uint16_t offset = 0;
};

struct LangTagRecord {
    uint16_t length = 0;
    uint16_t offset = 0;
};

struct Name_table {
    uint16_t format = 0;
    uint16_t count = 0;
    uint16_t stringOffset = 0;
    std::vector<NameRecord> records;
    uint16_t langTagCount = 0;
    std::vector<LangTagRecord> langTags;
    std::vector<std::vector<uint8_t>> strings; // one per name record
};

// Quantities that the font format treats as signed are held as raw 16-bit patterns: a
// sTypoDescender of -200 is 65336 here and needs a cast to int16_t before arithmetic.
struct OS2_table {
    uint16_t version = 0, xAvgCharWidth = 0, usWeightClass = 0, usWidthClass = 0, fsType = 0;
    uint16_t ySubscriptXSize = 0, ySubscriptYSize = 0, ySubscriptXOffset = 0, ySubscriptYOffset = 0;
    uint16_t ySuperscriptXSize = 0, ySuperscriptYSize = 0, ySuperscriptXOffset = 0, ySuperscriptYOffset = 0;
    uint16_t yStrikeoutSize = 0, yStrikeoutPosition = 0, sFamilyClass = 0;
    uint8_t panose[10] = {};
    uint32_t ulUnicodeRange1 = 0, ulUnicodeRange2 = 0, ulUnicodeRange3 = 0, ulUnicodeRange4 = 0;
    char achVendID[4] = {};
    uint16_t fsSelection = 0, usFirstCharIndex = 0, usLastCharIndex = 0;
    uint16_t sTypoAscender = 0, sTypoDescender = 0, sTypoLineGap = 0, usWinAscent = 0, usWinDescent = 0;
    uint32_t ulCodePageRange1 = 0, ulCodePageRange2 = 0;
    uint16_t sxHeight = 0, sCapHeight = 0, usDefaultChar = 0, usBreakChar = 0, usMaxContext = 0;
};

struct Head_table {
    uint32_t version = 0, fontRevision = 0, checkSumAdjustment = 0, magicNumber = 0;
    uint16_t flags = 0, unitsPerEm = 0;
    uint64_t created = 0, modified = 0;
    uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0, macStyle = 0, lowestRecPPEM = 0;
    uint16_t fontDirectionHint = 0, indexToLocFormat = 0, glyphDataFormat = 0;
};

class EOT_Header {
public:
    enum : uint32_t {
        kVersion1 = 0x00010000,
        kVersion21 = 0x00020001,
        kVersion22 = 0x00020002,
        kMagic = 0x504C,
        kSubsetted = 0x00000001,
        kCompressed = 0x00000004,
        kEudc = 0x00000020,
        kXor = 0x10000000,
    };
    // The constant the format combines with the byte sum of the root strings.
    static constexpr uint32_t kRootStringCheckSumKey = 0x50475342;

    // The scalars have no initialisers of their own and the constructor relies on init() for them,
    // so a field added here must be set there too.
    uint32_t EOTSize, FontDataSize, Version, Flags;
    uint8_t FontPANOSE[10];
    uint8_t Charset, Italic;
    uint32_t Weight;
    uint16_t fsType, MagicNumber;
    uint32_t UnicodeRange1, UnicodeRange2, UnicodeRange3, UnicodeRange4;
    uint32_t CodePageRange1, CodePageRange2;
    uint32_t CheckSumAdjustment;
    uint32_t Reserved1, Reserved2, Reserved3, Reserved4;
    uint16_t Padding1;
    // This size and the 16-bit ones below stand apart from their vectors, so code that changes the
    // bytes must keep both in step and within 65535.
    uint16_t FamilyNameSize;
    std::vector<uint8_t> FamilyName;
    uint16_t Padding2;
    uint16_t StyleNameSize;
    std::vector<uint8_t> StyleName;
    uint16_t Padding3;
    uint16_t VersionNameSize;
    std::vector<uint8_t> VersionName;
    uint16_t Padding4;
    uint16_t FullNameSize;
    std::vector<uint8_t> FullName;
    uint16_t Padding5;
    uint16_t RootStringSize;
    std::vector<uint8_t> RootString;
    uint32_t RootStringCheckSum;
    uint32_t EUDCCodePage;
    uint16_t Padding6;
    uint16_t SignatureSize;
    std::vector<uint8_t> Signature;
    uint32_t EUDCFlags;
    uint32_t EUDCFontSize;
    std::vector<uint8_t> EUDCFontData;

    EOT_Header() { init(); }
    void init();

    // False at the first field that is missing or breaks the format's rules.
    bool read(std::istream* in);
    // Writes the header at the current position with EOTSize made from the header and data sizes.
    bool write(std::ostream* out, unsigned long const& fontDataSize);
    bool read_some_opentype_data(std::istream* in);
    void add_rootstring(char const* text);

    void dumpHeader(std::ostream& out) const;
    std::string printUnicodeRange() const;
    std::string printCodePageRange() const;
};

bool read_sfnt_header(std::istream* in, sfnt_offset_table& table);
bool read_name_table(std::istream* in, sfnt_offset_table const& sfnt, Name_table& table);
bool read_OS2_table(std::istream* in, sfnt_offset_table const& sfnt, OS2_table& table);
bool read_head_table(std::istream* in, sfnt_offset_table const& sfnt, Head_table& table);
bool is_english(Name_table const& table, unsigned index);
void find_name(Name_table const& table, uint16_t nameID, uint16_t& size, std::vector<uint8_t>& bytes);
uint32_t getRootStringChecksum(uint8_t const* bytes, unsigned count);
void putUTF8(long c, std::ostream& out);

// Fixed-order reads and writes; a read past the end of the input returns false.
bool read_1(std::istream* in, uint8_t& v);
// The bytes 01 02 give 0x0102 here but 0x0201 in read_ushort; using the wrong family raises no
// error and only yields wrong values.
bool read_2be(std::istream* in, uint16_t& v);
bool read_2be_signed(std::istream* in, int16_t& v);
bool read_4be(std::istream* in, uint32_t& v);
bool read_8be(std::istream* in, uint64_t& v);
bool read_ulong(std::istream* in, uint32_t& v); // little-endian, as in the EOT header
bool read_ushort(std::istream* in, uint16_t& v); // little-endian
void write_1(std::ostream* out, uint8_t v);
// Low byte first: the magic 0x504C goes out as 4C 50. The writers return nothing, so a failed
// write shows only in the stream's state.
void write_2le(std::ostream* out, uint16_t v);
void write_4le(std::ostream* out, uint32_t v);

} // namespace eot
