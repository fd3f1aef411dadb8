// The built-in rows of the URW character numbering, named as PostScript glyphs.
#include "tessaron/core/Nametable.h"
#include "tessaron/ik/Parser.h"

#include <string>
#include <utility>

namespace ik {

namespace {

// Builds a list of character numbers with glyph names and turns it into table records. Letters are
// generated in two loops, while the other names go through a helper that numbers a list
// consecutively from its first code and can add a suffix to the names. The reader then looks up a
// Unicode value for the finished name, so the spelling here decides what the lookup finds.
void run(std::vector<std::pair<unsigned, std::string>>& rows, unsigned first, std::initializer_list<const char*> names,
         const char* suffix = "")
{
    for (const char* n : names)
        rows.emplace_back(first++, std::string(n) + suffix);
}

std::vector<std::pair<unsigned, std::string>> urwRows()
{
    std::vector<std::pair<unsigned, std::string>> rows;
    for (unsigned i = 0; i < 26; ++i)
        rows.emplace_back(101 + i, std::string(1, char('A' + i)));
    run(rows, 127, {"AE", "OE", "Oslash"});
    run(rows, 201, {"Adieresis"});
    run(rows, 208, {"Aring"});
    run(rows, 210, {"Ccedilla"});
    run(rows, 215, {"Eth"});
    for (unsigned i = 0; i < 26; ++i)
        rows.emplace_back(301 + i, std::string(1, char('a' + i)));
    run(rows, 327, {"ae", "oe", "oslash", "germandbls", "dotlessi", "dotlessj", "i_j", "ff", "fi", "fl", "ffi", "ffl"});
    run(rows, 381, {"nsuperior"});
    run(rows, 399, {"parenleft.superior", "parenright.superior"});
    const std::initializer_list<const char*> figures = {"one", "two",   "three", "four", "five",
                                                        "six", "seven", "eight", "nine", "zero"};
    run(rows, 501, figures);
    run(rows, 511, {"sterling", "dollar", "cent"});
    run(rows, 515, {"Euro", "yen"});
    // The figure list runs from one to nine and ends with zero, so 543 is one.oldstyle and 552 is
    // zero.oldstyle.
    run(rows, 543, figures, ".oldstyle");
    run(rows, 575, figures, ".superior");
    run(rows, 587, figures, ".inferior");
    run(rows, 601, {"period"});
    run(rows, 607, {"comma"});
    run(rows, 623, {"hyphen"});
    run(rows, 698, {"percent"});
    run(rows, 933, {"Eng"});
    run(rows, 935, {"eng"});
    run(rows, 1001, {"smileface"});
    run(rows, 1016, {"bullet"});
    run(rows, 1036, {"arrowright"});
    run(rows, 1201, {"ltshade"});
    run(rows, 1203, {"dkshade"});
    return rows;
}

} // namespace

bool Parser::readIKDefaultTable(std::vector<IkarusCharacter>& table)
{
    for (const auto& row : urwRows()) {
        IkarusCharacter c;
        c.number = uint16_t(row.first);
        c.name = row.second;
        const uint32_t u = ts::Nametable::T.unc(c.name);
        // 0xFFFF stands for no usable code: it replaces a lookup result of 0 and values too large
        // for the 16-bit field.
        c.unicode = u == 0 || u >= 0xFFFF ? 0xFFFF : uint16_t(u);
        // Rows are appended without clearing the table, so a second call on the same table would
        // double them.
        table.push_back(c);
    }
    return true;
}

} // namespace ik
