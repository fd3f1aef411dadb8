// Rounding and name tests shared by the PostScript writers.
#pragma once

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace ps {

// Half away from zero, as every PostScript number of these writers.
inline double roundHalfAway(double x) { return x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }
inline int roundInt(double x) { return static_cast<int>(roundHalfAway(x)); }

// A stem name whose last characters are the suffix, case ignored (for "hstem" and "vstem").
inline bool endsWithNoCase(std::string const& name, char const* suffix)
{
    size_t n = std::strlen(suffix);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

}  // namespace ps
