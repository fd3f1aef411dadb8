// Feeds arbitrary bytes to the Ikarus reader (header, character records, curve reconstruction),
// then to the character-table reader.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/ik/Exception.h"
#include "tessaron/ik/Parser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Runs the same bytes through two independent paths. The first fills a throwaway package with the
// parser and, if go() accepts the input, reads the bytes again as a character table and applies
// the rows to the font just built. The second reads the table alone, so input the parser refuses
// still reaches that reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        ts::Package package(style, font);
        // The font is used again further down, so the code counts on the package to keep both
        // objects alive once remove() has been called here.
        style->remove();
        font->remove();
        std::istringstream in(bytes);
        ik::Parser parser(package, &in);
        ts::Options::IkarusImport options;
        try {
            if (parser.go(options)) {
                std::istringstream table(bytes);
                std::vector<ik::IkarusCharacter> rows;
                if (ik::Parser::readIKCharTable(&table, rows))
                    ik::Parser::applyIKCharTable(rows, font);
            }
        } catch (const ik::Exception&) {
        }
    }
    // Outside the try block: an exception from this read would end the run.
    std::istringstream table(bytes);
    std::vector<ik::IkarusCharacter> rows;
    ik::Parser::readIKCharTable(&table, rows);
    return 0;
}
