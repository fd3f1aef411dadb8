// The import front of Ikarus fonts, and the character tables (".cha") that name their glyphs.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/ik/IkarusParser.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace ts {
class Font;
class Package;
} // namespace ts

namespace ik {

class Parser {
public:
    Parser(ts::Package& package, std::istream* stream);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Reads the font into the package's font and style; throws ik::Exception (see IkarusParser::go).
    bool go(ts::Options::IkarusImport& options);
    void init();
    bool validate() const { return true; }

    IkarusParser* reader() { return parser_.get(); }

    // Rows of a character table text between its "Starttable" line and "endtable"; false when the
    // text has no table or the table no "URWNum" column.
    static bool readIKCharTable(std::istream* stream, std::vector<IkarusCharacter>& table);
    // The rows of the URW numbering this reader knows, with the Unicode values of their names.
    static bool readIKDefaultTable(std::vector<IkarusCharacter>& table);
    // Renames the glyphs "ik<number>" the table names and gives them the table's Unicode value.
    static void applyIKCharTable(const std::vector<IkarusCharacter>& table, ts::Font* font);

private:
    std::unique_ptr<IkarusParser> parser_;
};

} // namespace ik
