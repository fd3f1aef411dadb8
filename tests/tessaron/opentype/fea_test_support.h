// Helpers of the feature-code tests: files named per process, and fontTools' reading of the
// table bytes we compile.
#pragma once

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace featest {

inline std::string tempPath(const std::string& name)
{
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

inline void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

inline std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// fontTools' XML of one table, decompiled against the glyph order.
inline std::string dumpTable(const std::string& tag, const std::string& bytes, const std::vector<std::string>& order)
{
    const std::string table = tempPath("table_" + tag + ".bin"), names = tempPath("order.txt");
    writeFile(table, bytes);
    std::string list;
    for (const std::string& n : order)
        list += n + "\n";
    writeFile(names, list);
    const std::string out = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/fea_table_dump.py '" +
                                tag + "' '" + table + "' '" + names + "'");
    std::remove(table.c_str());
    std::remove(names.c_str());
    return out;
}

// A font of bare named glyphs (with an optional code point each), in the given order.
struct FontWithGlyphs {
    ts::Font font;
    std::vector<std::unique_ptr<ts::Glyph>> owned;

    explicit FontWithGlyphs(const std::vector<std::pair<std::string, unsigned>>& glyphs)
    {
        for (const auto& g : glyphs) {
            owned.emplace_back(new ts::Glyph());
            owned.back()->name = g.first;
            if (g.second)
                owned.back()->unicodes.push_back(g.second);
            font.glyphs.push_back(owned.back().get());
        }
    }
    ~FontWithGlyphs() { font.glyphs.clear(); }
    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (const auto& g : owned)
            names.push_back(g->name);
        return names;
    }
};

} // namespace featest
