// Feeds arbitrary bytes to the MVAR reader as the table of a small sfnt, followed by another table
// the reader must not read into, then works out deltas at a few locations.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Mvar.h"

#include <cstddef>
#include <cstdint>
#include <map>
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
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string head(54, '\0');
    head[1] = '\x01';
    head[12] = '\x5F';
    head[13] = '\x0F';
    head[14] = '\x3C';
    head[15] = '\xF5';
    head[18] = '\x03';
    head[19] = '\xE8';
    std::istringstream in(sfnt({{"head", head}, {"MVAR", bytes}, {"zzzz", std::string(64, '\x7F')}}));
    ot::FontFile file(&in);
    try {
        file.loadTableDirectory();
        if (auto* mvar = dynamic_cast<ot::tMvar*>(file.getTable(ot::Tag("MVAR"), true))) {
            std::map<ot::Tag, double> deltas;
            for (double c : {-1.0, -0.3, 0.0, 0.5, 1.0}) {
                mvar->getDeltaValues(std::vector<double>(mvar->store.axisCount, c), deltas);
            }
        }
    } catch (const ot::Exception&) {
    }
    return 0;
}
