// The sfnt name table: name records with UTF-8 texts, language-tag records, encodings and lookups.
#pragma once

#include "tessaron/core/NameTableRecordData.h"
#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ot {

struct NameRecord {
    int32_t platformID = 0; // a value above 4 read from a file is held as 4
    uint16_t encodingID = 0;
    uint16_t languageID = 0; // 0x8000 and above: language-tag record (value - 0x8000)
    uint16_t nameID = 0;
    std::string text; // UTF-8
    uint16_t length = 0;
    uint16_t offset = 0;
    // The string in its stored encoding; between reading and writing, 16-bit units in host order.
    std::vector<uint8_t> data;

    NameRecord() = default;
    NameRecord(int32_t platform, uint16_t encoding, uint16_t language, uint16_t name, std::string utf8 = {});
    explicit NameRecord(NameTableRecordData const& d);

    bool operator<(NameRecord const& o) const;

    void load(uint8_t const* bytes);
    void fill();
    // The 256 code points of a Macintosh record's code page; null for other platforms.
    uint32_t const* get_codetable() const;
};

struct LangTagRecord {
    uint16_t languageID = 0;
    uint16_t length = 0;
    uint16_t offset = 0;
    std::string text; // UTF-8, a BCP 47 language tag
    std::vector<uint8_t> data;

    bool operator<(LangTagRecord const& o) const { return languageID < o.languageID; }
    void fill();
};

class tName : public Table {
public:
    std::vector<NameRecord> names;
    std::vector<LangTagRecord> langTags;

    tName();
    ~tName() override;
    void init();

    void get(Stream* s) override;
    void put(Stream* s) override;
    void recalc() override;

    // A negative platform, encoding or language matches any value.
    NameRecord* getName(int platformID, int encodingID, int languageID, uint16_t nameID);
    std::string getEnglishName(uint16_t nameID, bool preferMac, bool windowsFallback, bool macFallback);
    // All 32 bits set when no record holds the text.
    uint32_t getNameID(std::string const& utf8, bool fontSpecificOnly) const;
    // Criteria of the form nameID.platformID.encodingID.languageID.
    std::string getNameShort(std::string criteria);
    std::string getNameLong(std::string criteriaList);

    void addName(uint16_t nameID, int32_t platformID, uint16_t encodingID, uint16_t languageID,
                 std::string const& utf8);
    void addName(uint16_t nameID, std::string const& utf8, bool symbol, bool mac, bool windows);
    void addName(NameTableRecordData const& record);

    // UTF-16 bytes to UTF-8; with swap the units are big-endian and are swapped in place first.
    static std::string getUtf8String(uint8_t* bytes, unsigned byteCount, bool swap);
};

// UTF-8 to UTF-16 units, most significant byte first when bigEndian is set, else in host order.
void getUtf16Data(std::vector<uint8_t>& out, std::string const& utf8, bool bigEndian);

} // namespace ot
