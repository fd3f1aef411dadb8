// Codepages read from the definition files (".cpg") and their process-wide registry.
#include "tessaron/support/CustomCodepage.h"

#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>

namespace ts {

// Reads codepage definition files into a registry that can be searched by name or position. The
// registry's load() walks a folder with processCodepage as the callback, which parses each
// matching file and appends it unless the name is already present. Codes up to 255 land in a flat
// table and higher ones in pages of 256. Call sort() after loading: until then the entries are in
// the order found and their index is still -1. Appending and sorting can move entries, so pointers
// from findCodepage() do not survive either.
CustomCodepages CustomCodepages::T;

namespace {

const char kHeader[] = "%%ORVANTA CODEPAGE: ";

// Control characters and space are blank, and so are bytes from 0x80 up, which are negative as
// signed char.
bool isBlank(char c) { return static_cast<signed char>(c) < 33; }

std::string trimBlanks(const std::string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && isBlank(s[first]))
        ++first;
    while (last > first && isBlank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

const std::string& effectiveGroup(const CustomCodepage& cp)
{
    static const std::string ibm = "IBM";
    // The group is inferred only for ordering; the stored group stays empty.
    if (cp.group.empty() && startsWith(cp.name, "IBM"))
        return ibm;
    return cp.group;
}

bool processCodepage(const char* path, const char* relFolder, void* data)
{
    CustomCodepages* registry = static_cast<CustomCodepages*>(data);
    io::FName name;
    name.assign(path);
    if (!iequals(name.ext, ".cpg"))
        return false;
    CustomCodepage codepage;
    std::ifstream in;
    if (!open_ifstream(in, path, std::ios::binary) || !codepage.load(&in))
        return false;
    if (registry->findCodepage(codepage.name, nullptr))
        return false;
    registry->push_back(codepage);
    return true;
}

} // namespace

bool CustomCodepage::load(std::istream* in)
{
    if (!in || !in->good())
        return false;
    // The object may have been loaded before, so old contents are dropped first. A bad header
    // therefore leaves it cleared, not unchanged.
    std::fill(std::begin(table), std::end(table), 0u);
    pages.clear();
    name.clear();
    group.clear();
    source.clear();

    std::string line;
    _getline(*in, line);
    if (!startsWith(line, kHeader))
        return false;
    size_t semicolon = line.find(';', std::strlen(kHeader));
    if (semicolon == std::string::npos)
        return false;
    // The name is what follows the first semicolon after the header prefix.
    name = trimBlanks(line.substr(semicolon + 1));

    while (in->good()) {
        _getline(*in, line);
        if (startsWith(line, "%%GROUP:")) {
            group = trimBlanks(line.substr(8));
            continue;
        }
        if (startsWith(line, "%%Source:")) {
            source = trimBlanks(line.substr(9));
            continue;
        }
        if (line.empty() || line[0] == '%')
            continue;
        long long code = 0, unicode = 0;
        // %lli takes decimal, 0x hexadecimal and leading-zero octal, so "0x41 65" maps code 65 to
        // U+0041. Lines without two numbers are skipped.
        if (std::sscanf(line.c_str(), " %lli %lli", &code, &unicode) != 2)
            continue;
        if (code < 0 || code > 0xFFFFFF)
            continue;
        // A value of -1 becomes 0xFFFFFFFF, the mark for no character.
        unsigned value = static_cast<unsigned>(unicode);
        if (code <= 255) {
            // Shifted by one because element 0 is the bit slot, which stays 0.
            table[code + 1] = value;
            continue;
        }
        // Code 0x8140 goes to page 0x81, slot 0x40. A code given twice keeps its last value.
        int page = int(code >> 8);
        Page* target = nullptr;
        for (Page& p : pages)
            if (p.page == page) {
                target = &p;
                break;
            }
        if (!target) {
            pages.emplace_back();
            // Taken after the append, which may have moved the earlier pages.
            target = &pages.back();
            target->page = page;
        }
        target->codes[code & 0xFF] = value;
    }
    return true;
}

const CustomCodepage::Page* CustomCodepage::findPage(int page) const
{
    for (const Page& p : pages)
        if (p.page == page)
            return &p;
    return nullptr;
}

bool CustomCodepage::operator<(const CustomCodepage& other) const
{
    const std::string& a = effectiveGroup(*this);
    const std::string& b = effectiveGroup(other);
    if (a == b)
        return name < other.name;
    if (a.empty())
        return false;
    if (b.empty())
        return true;
    return a < b;
}

bool CustomCodepages::load(const std::string& folder)
{
    return applyAction(folder.c_str(), nullptr, true, processCodepage, this, false);
}

void CustomCodepages::sort()
{
    // Stable, so entries that compare equal keep their loading order.
    std::stable_sort(begin(), end());
    for (size_t i = 0; i < size(); ++i)
        (*this)[i].index = int32_t(i);
}

const CustomCodepage* CustomCodepages::findCodepage(const std::string& name, int* index) const
{
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].name == name) {
            // The caller's index is written only on a match.
            if (index)
                *index = int(i);
            return &(*this)[i];
        }
    return nullptr;
}

const CustomCodepage* CustomCodepages::findCodepage(int n) const
{
    if (n < 0 || size_t(n) >= size())
        return nullptr;
    return &(*this)[size_t(n)];
}

} // namespace ts
