// Named ranges of code points read from the Unicode-range file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ts {

class CustomRange {
public:
    std::string name;
    int32_t first = 0;
    int32_t last = 0;
    // The entry opens a group of the entries after it; the first word of its name is the group's
    // and lookup by name ignores it.
    bool heading = false;

    static std::vector<CustomRange> T;

    // Loads only into an empty list; false when the file cannot be opened or has a bad header.
    static bool loadRanges(const std::string& path);
    // Position of the first range of that name, -1 when none.
    static int findRange(const std::string& name);
};

} // namespace ts
