/*
 * Recognises glyph names spelled from hexadecimal code points and hands back their parts.
 * CheckName picks the test by convention, and both tests read their digits through StringParser. A
 * failed test empties the caller's vector, so groups gathered before a bad one never stay behind,
 * while a successful one appends to whatever the vector already held.
 */
#include "tessaron/opentype/NameTraits.h"

#include "tessaron/opentype/StringParser.h"

namespace OTFeatures {

namespace {

bool refuse(std::vector<std::string>* parts)
{
    if (parts)
        parts->clear();
    return false;
}

} // namespace

bool NameTraits::CheckName(NameConvention convention, const std::string& name, std::vector<std::string>* parts)
{
    switch (convention) {
    case Uni4X4Y:
        return NameIsUni4X4Y(name, parts);
    case U4X:
    case U5X:
    case U6X:
        // The enumerator's value doubles as the digit count, so U5X asks for five.
        return NameIsUkX(name, static_cast<unsigned char>(convention), parts);
    }
    return false;
}

bool NameTraits::NameIsUni4X4Y(const std::string& name, std::vector<std::string>* parts)
{
    // Three letters plus groups of four leave remainder 3: "uni00410042" has 11 characters, and 11
    // % 4 is 3.
    if (name.compare(0, 3, "uni") != 0 || name.size() % 4 != 3)
        return refuse(parts);
    for (unsigned long start = 3; start < name.size(); start += 4) {
        unsigned long position = start;
        std::string digits;
        if (!StringParser::ExtractHexDigit(name, position, digits, start + 4) || digits.size() != 4)
            return refuse(parts);
        if (parts)
            parts->push_back("uni" + digits);
    }
    return true;
}

bool NameTraits::NameIsUkX(const std::string& name, unsigned char digits, std::vector<std::string>* parts)
{
    if (digits == 0 || name.empty() || name[0] != 'u' || (name.size() - 1) % digits != 0)
        return refuse(parts);
    unsigned long position = 1;
    std::string found;
    if (!StringParser::ExtractHexDigit(name, position, found, 1ul + digits) || found.size() != digits)
        return refuse(parts);
    if (parts)
        parts->push_back(found);
    return true;
}

} // namespace OTFeatures
