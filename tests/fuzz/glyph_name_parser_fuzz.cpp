// A font's glyph names of any bytes (one per line; a line "name<TAB>hex" also gives a code point)
// through the suffix parser, and the same bytes as a coverage table text.
#include "tessaron/opentype/NameParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const std::string text(reinterpret_cast<char const*>(data), size);
    std::vector<OTFeatures::Character*> chars;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && chars.size() < 64) {
        const size_t tab = line.find('\t');
        std::vector<unsigned int> codes;
        if (tab != std::string::npos)
            codes.push_back(unsigned(std::strtoul(line.c_str() + tab + 1, nullptr, 16)));
        chars.push_back(new OTFeatures::Character(line.substr(0, tab), codes));
    }
    {
        OTFeatures::Font font(chars);
        OTFeatures::NameParser parser(nullptr);
        parser.SetScriptCoverage(font.GetScriptCoverageString());
        // Every other input without the font's names, so the unchecked paths run too.
        if (size % 2 == 0)
            parser.SetAcceptableNames(font.GetGlyphNames());
        std::list<OTFeatures::GlyphName> out;
        parser.Parse(font.GetCharacters(), out);
        for (const OTFeatures::GlyphName& g : out)
            if (!g.IsProductive())
                std::abort();
    }
    OTFeatures::DisposeCharacterSource(chars);
    std::istringstream table(text);
    OTFeatures::CoverageTable coverage(&table);
    coverage.GetScriptTag(uint32_t(size));
    return 0;
}
