// A small sfnt around fuzzed tables, for the table-reader fuzz targets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzzsfnt {

// Assembles an sfnt in memory from tag and body pairs: a 12-byte header, 16-byte directory
// records, then the bodies, with every number written high byte first.
inline void be16(std::string& s, uint32_t v)
{
    s.push_back(char((v >> 8) & 0xFF));
    s.push_back(char(v & 0xFF));
}

inline void be32(std::string& s, uint32_t v)
{
    be16(s, v >> 16);
    be16(s, v & 0xFFFF);
}

inline std::string sfnt(const std::vector<std::pair<std::string, std::string>>& tables)
{
    std::string f;
    be32(f, 0x00010000);
    be16(f, uint32_t(tables.size()));
    be16(f, 0);
    be16(f, 0);
    be16(f, 0);
    const size_t dir = f.size();
    // Space for the directory is taken first, so body offsets are final when recorded.
    f.append(tables.size() * 16, '\0');
    for (size_t i = 0; i < tables.size(); ++i) {
        // With three tables the directory ends at 60; a 54-byte body then ends at 114, and two
        // zero bytes put the next at 116.
        while (f.size() % 4)
            f.push_back('\0');
        const uint32_t off = uint32_t(f.size());
        f += tables[i].second;
        // The tag must have four characters, or the record would not fill its 16 bytes exactly.
        std::string entry = tables[i].first;
        be32(entry, 0);
        be32(entry, off);
        be32(entry, uint32_t(tables[i].second.size()));
        f.replace(dir + 16 * i, 16, entry);
    }
    return f;
}

// Version 1, the magic number and 1000 units per em.
inline std::string head()
{
    std::string h(54, '\0');
    h[1] = '\x01';
    h[12] = '\x5F';
    h[13] = '\x0F';
    h[14] = '\x3C';
    h[15] = '\xF5';
    h[18] = '\x03';
    h[19] = '\xE8';
    return h;
}

} // namespace fuzzsfnt
