// Debian's potrace as the peer of bitmap tracing: a bitmap written as a PBM file, traced by the
// potrace command line into SVG, and the points of its paths counted.
#pragma once

#include "tessaron/geometry/Bitmap.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>

namespace potrace_peer {

struct Count {
    bool ok = false;
    long paths = 0;  // subpaths started by a move
    long points = 0; // on-curve and off-curve points
    long offs = 0;
};

inline bool installed() { return access("/usr/bin/potrace", X_OK) == 0; }

// Any non-zero pixel of an 8-bit bitmap is ink. Images written one after another make a
// multi-image file, which potrace traces image by image.
inline void appendPbm(std::ostream& out, const ts::Bitmap& b)
{
    out << "P4\n" << b.width << ' ' << b.height << '\n';
    std::string row((b.width + 7) / 8, '\0');
    for (uint32_t y = 0; y < b.height; ++y) {
        row.assign(row.size(), '\0');
        const unsigned char* src = b.row(y);
        for (uint32_t x = 0; x < b.width; ++x)
            if (src[x])
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.write(row.data(), std::streamsize(row.size()));
    }
}

inline bool writePbm(const ts::Bitmap& b, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    appendPbm(out, b);
    return bool(out);
}

// Counts the points of the path data in potrace's SVG: moves and lines give one point, each cubic
// piece two off-curve points and one on-curve point; numbers beyond a command's arity repeat it.
// potrace ends every closed path on its start point again, which is not counted twice.
inline Count countSvg(const std::string& svg)
{
    Count c;
    size_t at = 0;
    while ((at = svg.find(" d=\"", at)) != std::string::npos) {
        at += 4;
        const size_t end = svg.find('"', at);
        if (end == std::string::npos)
            break;
        char cmd = 0;
        int numbers = 0;
        for (size_t i = at; i < end;) {
            const char ch = svg[i];
            if (std::isalpha(static_cast<unsigned char>(ch)) && ch != 'e' && ch != 'E') {
                cmd = char(std::tolower(static_cast<unsigned char>(ch)));
                numbers = 0;
                if (cmd == 'm')
                    ++c.paths;
                ++i;
                continue;
            }
            if (ch == '-' || ch == '.' || std::isdigit(static_cast<unsigned char>(ch))) {
                char* stop = nullptr;
                std::strtod(svg.c_str() + i, &stop);
                i = size_t(stop - svg.c_str());
                ++numbers;
                const int arity = cmd == 'c' ? 6 : (cmd == 'm' || cmd == 'l') ? 2 : 0;
                if (arity && numbers == arity) {
                    numbers = 0;
                    c.points += cmd == 'c' ? 3 : 1;
                    c.offs += cmd == 'c' ? 2 : 0;
                    if (cmd == 'm')
                        cmd = 'l';
                }
                continue;
            }
            ++i;
        }
        at = end;
    }
    c.ok = c.paths > 0;
    c.points -= c.paths;
    return c;
}

// Traces the PBM file at `path` (a file the caller made) with potrace's defaults.
inline Count trace(const std::string& path)
{
    const std::string cmd = "/usr/bin/potrace -b svg -o - '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return {};
    std::string svg;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        svg.append(buf, n);
    if (pclose(p) != 0)
        return {};
    return countSvg(svg);
}

} // namespace potrace_peer
