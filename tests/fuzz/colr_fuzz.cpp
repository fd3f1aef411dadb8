// Fuzzes the COLR and CPAL readers: the input is split into a CPAL table and a COLR table of a
// small sfnt; every paint graph is read and flattened.
#include "tessaron/color/Colr.h"
#include "tessaron/color/Cpal.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

void be16(std::string& s, uint32_t v)
{
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}

void be32(std::string& s, uint32_t v)
{
    be16(s, v >> 16);
    be16(s, v & 0xFFFF);
}

std::string head()
{
    std::string h;
    be32(h, 0x00010000);
    be32(h, 0x00010000);
    be32(h, 0);
    be32(h, 0x5F0F3CF5);
    be16(h, 0x000B);
    be16(h, 1000);
    h.append(54 - h.size(), '\0');
    return h;
}

std::string sfnt(std::string const& colr, std::string const& cpal)
{
    std::string const tables[3][2] = {{"head", head()}, {"COLR", colr}, {"CPAL", cpal}};
    std::string f;
    be32(f, 0x00010000);
    be16(f, 3);
    be16(f, 0);
    be16(f, 0);
    be16(f, 0);
    size_t const dir = f.size();
    f.append(3 * 16, '\0');
    for (int i = 0; i < 3; ++i) {
        while (f.size() % 4) f.push_back('\0');
        uint32_t const off = uint32_t(f.size());
        f += tables[i][1];
        std::string entry = tables[i][0];
        be32(entry, 0);
        be32(entry, off);
        be32(entry, uint32_t(tables[i][1].size()));
        f.replace(dir + 16 * i, 16, entry);
    }
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 2) return 0;
    // The first two bytes give the length of the CPAL part.
    size_t const cpalSize = std::min(size - 2, size_t(data[0]) << 8 | data[1]);
    std::string const cpal(reinterpret_cast<char const*>(data) + 2, cpalSize);
    std::string const colr(reinterpret_cast<char const*>(data) + 2 + cpalSize, size - 2 - cpalSize);
    std::stringstream bytes(sfnt(colr, cpal), std::ios::in | std::ios::out | std::ios::binary);
    ot::FontFile file(static_cast<std::istream*>(&bytes));
    try {
        file.loadTableDirectory();
        ot::colr_of(&file, true);
    } catch (ot::Exception const&) {
    }
    return 0;
}
