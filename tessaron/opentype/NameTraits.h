// Glyph names built from code points: "uni" with groups of four capital hexadecimal digits, and
// "u" with four to six.
#pragma once

#include <string>
#include <vector>

namespace OTFeatures {

class NameTraits {
public:
    enum NameConvention { Uni4X4Y = 1, U4X = 4, U5X = 5, U6X = 6 };

    // False for a convention not listed, `parts` untouched then.
    static bool CheckName(NameConvention convention, const std::string& name, std::vector<std::string>* parts);
    // True with one "uniXXXX" part per group; "uni" alone is true without parts.
    static bool NameIsUni4X4Y(const std::string& name, std::vector<std::string>* parts);
    // True with the first group's digits as the part. Either test empties `parts` when false.
    static bool NameIsUkX(const std::string& name, unsigned char digits, std::vector<std::string>* parts);
};

} // namespace OTFeatures
