// What the benchmark programs share: the TrueType conversion of unifont, and the reader of glyph
// outline dumps (one "glyph" line per glyph, then M/L/Q/C lines; quadratics are raised to cubics).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Debian ships unifont with CFF outlines only; the benchmark font is its TrueType conversion.
inline std::string unifontTtfBytes()
{
    std::string const font = "/tmp/unifont.ttf";
    std::ifstream probe(font, std::ios::binary);
    if (!probe.good()) {
        std::string cmd = std::string("/usr/bin/python3 ") + std::string(ORVANTA_SOURCE_DIR) +
                          "/tools/sfnt_unifont_ttf.py /usr/share/fonts/opentype/unifont/unifont.otf " + font;
        if (std::system(cmd.c_str()) != 0) return {};
        probe.open(font, std::ios::binary);
    }
    std::ostringstream s;
    s << probe.rdbuf();
    return s.str();
}

struct Seg {
    char kind;
    double p[6];
};
using Glyph = std::vector<std::vector<Seg>>;

inline std::vector<Glyph> readGlyphDump(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Glyph> out;
    std::string line;
    double cx = 0, cy = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string k;
        ls >> k;
        Seg s{k.empty() ? ' ' : k[0], {}};
        if (k == "glyph") {
            out.emplace_back();
        } else if (out.empty()) {
            continue;
        } else if (k == "M" || k == "L") {
            ls >> s.p[0] >> s.p[1];
            if (k == "M") out.back().emplace_back();
            if (out.back().empty()) continue;
            out.back().back().push_back(s);
            cx = s.p[0];
            cy = s.p[1];
        } else if (out.back().empty()) {
            continue;
        } else if (k == "Q") {
            double qx, qy, x, y;
            ls >> qx >> qy >> x >> y;
            out.back().back().push_back(
                {'C', {cx + 2 * (qx - cx) / 3, cy + 2 * (qy - cy) / 3, x + 2 * (qx - x) / 3, y + 2 * (qy - y) / 3, x, y}});
            cx = x;
            cy = y;
        } else if (k == "C") {
            for (double& v : s.p) ls >> v;
            out.back().back().push_back(s);
            cx = s.p[4];
            cy = s.p[5];
        }
    }
    return out;
}

} // namespace bench
