// Feeds arbitrary bytes to the fvar reader and the avar reader it loads: the input, split at the
// position its first two bytes name, becomes the two tables of a small sfnt.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Fvar.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

void be16(std::string& s, uint32_t v)
{
    s.push_back(char((v >> 8) & 0xFF));
    s.push_back(char(v & 0xFF));
}

void be32(std::string& s, uint32_t v)
{
    be16(s, v >> 16);
    be16(s, v & 0xFFFF);
}

std::string sfnt(const std::vector<std::pair<std::string, std::string>>& tables)
{
    std::string f;
    be32(f, 0x00010000);
    be16(f, uint32_t(tables.size()));
    be16(f, 0);
    be16(f, 0);
    be16(f, 0);
    const size_t dir = f.size();
    f.append(tables.size() * 16, '\0');
    for (size_t i = 0; i < tables.size(); ++i) {
        while (f.size() % 4)
            f.push_back('\0');
        const uint32_t off = uint32_t(f.size());
        f += tables[i].second;
        std::string entry = tables[i].first;
        be32(entry, 0);
        be32(entry, off);
        be32(entry, uint32_t(tables[i].second.size()));
        f.replace(dir + 16 * i, 16, entry);
    }
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t split = std::min<size_t>(size - 2, (size_t(data[0]) << 8) | data[1]);
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string head(54, '\0');
    head[1] = '\x01';
    head[12] = '\x5F';
    head[13] = '\x0F';
    head[14] = '\x3C';
    head[15] = '\xF5';
    head[18] = '\x03';
    head[19] = '\xE8';
    std::istringstream in(sfnt({{"head", head}, {"fvar", bytes.substr(0, split)}, {"avar", bytes.substr(split)}}));
    ot::FontFile file(&in);
    try {
        file.loadTableDirectory();
        if (auto* fvar = dynamic_cast<ot::tFvar*>(file.getTable(ot::Tag("fvar"), true)))
            for (const ts::Axis& a : fvar->axes.axes)
                (void)a.avarValue(0.5);
    } catch (const ot::Exception&) {
    }
    return 0;
}
