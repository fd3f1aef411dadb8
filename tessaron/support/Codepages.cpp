// Lookups in the fixed code tables and the OS/2 code-page bit table.
#include "tessaron/support/Codepages.h"

namespace ts {

namespace {

// Maps a table index or an OS/2 bit number to the built-in code tables and their labels. An index
// gives a table whose first value is its bit, and that bit leads through this scan to the row with
// the name and description. Failed lookups give null or an all-ones value.
const Codepages::Bit* findBit(int bit)
{
    for (const Codepages::Bit& row : Codepages::codepages)
        if (row.bit == bit)
            return &row;
    return nullptr;
}

} // namespace

const unsigned* Codepages::getFixedCodepage(CodepageIndex index)
{
    if (index > cpSymbol)
        return nullptr;
    return fixedTables[index];
}

const char* Codepages::getFixedCodepageName(CodepageIndex index)
{
    const unsigned* table = getFixedCodepage(index);
    // 65535 marks a table without an OS/2 bit, so there is no row to look for.
    if (!table || table[0] == 65535)
        return nullptr;
    return getFixedCodepageNameByBit(int(table[0]));
}

const char* Codepages::getFixedCodepageNameByBit(int bit)
{
    const Bit* row = findBit(bit);
    return row ? row->name : nullptr;
}

const char* Codepages::getFixedCodepageDescriptionByBit(int bit)
{
    const Bit* row = findBit(bit);
    return row ? row->description : nullptr;
}

unsigned short Codepages::getCode(const unsigned* table, unsigned unicode)
{
    if (!table)
        return 0xFFFF;
    for (unsigned c = 0; c < 256; ++c)
        if (table[c + 1] == unicode)
            return static_cast<unsigned short>(c);
    return 0xFFFF;
}

unsigned Codepages::getUnc(const unsigned* table, unsigned short code)
{
    if (!table)
        return 0xFFFFFFFFu;
    // The bit sits in element 0, so code 65 is read from element 66.
    return table[code + 1];
}

} // namespace ts
