// The fixed single-byte code tables and the OS/2 code-page bit table compiled into the library.
#pragma once

namespace ts {

class Codepages {
public:
    // A code table holds 257 values: the OS/2 code-page bit (65535 for none, 0 in custom
    // codepages), then the Unicode value of each byte code 0 to 255 (0xFFFFFFFF: no character).
    enum CodepageIndex {
        cp1252 = 0, cp1250, cp1251, cp1253, cp1254, cp1255, cp1256, cp1257, cp1258,
        cp10000, cp20866, cp28592, cp437, cp500, cp737, cp775, cp850, cp852, cp855, cp857,
        cp860, cp861, cp863, cp865, cp866, cp869, cp875, cpSymbol,
        fixedCount
    };

    struct Bit {
        int bit;
        const char* name;
        const char* description; // one Markdown paragraph
    };

    static const unsigned ct1252[257], ct1250[257], ct1251[257], ct1253[257], ct1254[257], ct1255[257],
        ct1256[257], ct1257[257], ct1258[257], ct10000[257], ct20866[257], ct28592[257], ct437[257],
        ct500[257], ct737[257], ct775[257], ct850[257], ct852[257], ct855[257], ct857[257], ct860[257],
        ct861[257], ct863[257], ct865[257], ct866[257], ct869[257], ct875[257], ctSymbol[257];
    static const Bit codepages[34];

    // Null above index 27; the index must not be negative.
    static const unsigned* getFixedCodepage(CodepageIndex index);
    // Null above index 27 and for the tables without an OS/2 bit.
    static const char* getFixedCodepageName(CodepageIndex index);
    static const char* getFixedCodepageNameByBit(int bit);
    static const char* getFixedCodepageDescriptionByBit(int bit);
    // The lowest byte code whose value is `unicode`; 0xFFFF when none or the table is null.
    static unsigned short getCode(const unsigned* table, unsigned unicode);
    // The code must be 255 or less; 0xFFFFFFFF for a null table.
    static unsigned getUnc(const unsigned* table, unsigned short code);

private:
    static const unsigned* const fixedTables[28];
};

} // namespace ts
