// Named ranges of code points read from the Unicode-range file.
#include "tessaron/support/CustomRange.h"

#include "tessaron/support/FileSystem.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace ts {

// Loads named code-point ranges from a comma-separated file into one shared list and finds them by
// name. loadRanges() fills the list once, in file order, and findRange() returns positions in it.
// A line without a name takes over the name of an earlier line.
std::vector<CustomRange> CustomRange::T;

namespace {

const char kHeader[] = "%%ORVANTA UNICODE RANGES";

bool isBlank(char c) { return static_cast<signed char>(c) < 33; }

int readNumber(const std::string& token)
{
    long long v = 0;
    // Accepts decimal, 0x hexadecimal and octal; text that is no number yields 0.
    if (std::sscanf(token.c_str(), " %lli", &v) != 1)
        return 0;
    // As a first value, -1 fails the sign test in loadRanges(); as a last value, it is below any
    // valid first.
    if (v > 0x7FFFFFFF || v < -0x7FFFFFFF)
        return -1; // out of any code-point range: the line is skipped
    return int(v);
}

} // namespace

bool CustomRange::loadRanges(const std::string& path)
{
    if (!T.empty())
        return false;
    std::ifstream in;
    if (!open_ifstream(in, path, std::ios::binary))
        return false;
    std::string line;
    _getline(in, line);
    if (line.compare(0, std::strlen(kHeader), kHeader) != 0)
        return false;
    T.reserve(512);
    std::string lastName;
    while (in.good()) {
        _getline(in, line);
        if (!line.empty() && line[0] == '%')
            continue;
        std::vector<std::string> tokens;
        size_t start = 0;
        while (start <= line.size()) {
            size_t comma = line.find(',', start);
            if (comma == std::string::npos)
                comma = line.size();
            // Empty fields are dropped, so "1,,5" gives two tokens and later fields move forward.
            // Each kept token has at least one character.
            if (comma > start)
                tokens.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        if (tokens.size() < 2)
            continue;
        CustomRange range;
        range.first = readNumber(tokens[0]);
        range.last = readNumber(tokens[1]);
        if (tokens.size() >= 3) {
            std::string name = tokens[2];
            size_t b = 0;
            // A name that starts right after the comma marks a heading; an ordinary entry has a
            // blank there.
            if (!isBlank(name[0]))
                range.heading = true;
            else
                while (b < name.size() && isBlank(name[b]))
                    ++b;
            size_t e = name.size();
            while (e > b && isBlank(name[e - 1]))
                --e;
            range.name = name.substr(b, e - b);
            // Remembered even if the range below is rejected, so following unnamed lines still
            // inherit it.
            lastName = range.name;
        } else {
            range.name = lastName;
        }
        if (range.first < 0 || range.last < range.first)
            continue;
        T.push_back(range);
    }
    return true;
}

int CustomRange::findRange(const std::string& name)
{
    for (size_t i = 0; i < T.size(); ++i) {
        const CustomRange& r = T[i];
        std::string compared = r.name;
        if (r.heading) {
            // A heading "Latin Basic Latin" is found as "Basic Latin"; one without a space is
            // compared whole.
            size_t space = compared.find(' ');
            if (space != std::string::npos) {
                size_t after = compared.find_first_not_of(' ', space);
                compared = after == std::string::npos ? std::string() : compared.substr(after);
            }
        }
        if (compared == name)
            return int(i);
    }
    return -1;
}

} // namespace ts
