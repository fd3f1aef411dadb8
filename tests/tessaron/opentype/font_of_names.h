// A font whose glyphs are only names, in the given order, for layout tests that compile or load
// layout data against a glyph list.
#pragma once

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "layout_test_support.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace layouttest {

struct FontOfNames {
    ts::Font font;
    std::vector<std::unique_ptr<ts::Glyph>> owned;
    explicit FontOfNames(const std::vector<std::string>& names)
    {
        for (const std::string& n : names) {
            owned.emplace_back(new ts::Glyph());
            owned.back()->name = n;
            font.glyphs.push_back(owned.back().get());
        }
    }
    // The glyphs are the test's, not the font's.
    ~FontOfNames() { font.glyphs.clear(); }
};

// The font's GSUB.bin, GPOS.bin and glyphs written into `dir` by fontTools; its glyph names,
// none when the extraction failed (`log` then says why).
inline std::vector<std::string> extractFont(const std::string& path, const std::string& dir, std::string& log)
{
    run("mkdir -p " + dir);
    int status = -1;
    log = py("extract " + path + " " + dir, &status);
    if (status != 0)
        return {};
    const std::list<std::string> names = lines(readFile(dir + "/glyphs"));
    return std::vector<std::string>(names.begin(), names.end());
}

} // namespace layouttest
