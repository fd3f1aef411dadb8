// Codepages read from the definition files (".cpg") and their process-wide registry.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace ts {

class CustomCodepage {
public:
    // Codes from 256 to 0xFFFFFF, 256 at a time: `codes` is indexed by the code's low byte.
    struct Page {
        int32_t page = 0; // the code shifted right by 8 bits
        unsigned codes[256] = {};
    };

    std::string name;
    std::string group;
    std::string source;
    int32_t index = -1; // position in the sorted registry
    // The codes 0 to 255 as a code table: first value 0, then the Unicode value of each code.
    unsigned table[257] = {};
    std::vector<Page> pages; // in order of first appearance

    // False for a null or failed stream or a bad header line; true otherwise.
    bool load(std::istream* in);
    const Page* findPage(int page) const;
    // Groups in byte order (a group-less name beginning "IBM" counts as the group "IBM"), the
    // codepages without a group last, names in byte order within each.
    bool operator<(const CustomCodepage& other) const;
};

class CustomCodepages : public std::vector<CustomCodepage> {
public:
    static CustomCodepages T;

    // Reads every ".cpg" file of the folder tree; the first file of a name wins.
    bool load(const std::string& folder);
    void sort();
    const CustomCodepage* findCodepage(const std::string& name, int* index) const;
    const CustomCodepage* findCodepage(int n) const;
};

} // namespace ts
