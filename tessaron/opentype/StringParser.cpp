/*
 * Cuts byte strings into fixed-size pieces and pulls digit runs out of them. SplitBy hands each
 * piece between separators to SplitBySize, which appends to the caller's vector without clearing
 * it; the two extractors share one scan and differ only in the digit test. Hexadecimal text and
 * numbers convert through sscanf and snprintf.
 */
#include "tessaron/opentype/StringParser.h"

#include <cstdio>

namespace OTFeatures {

int StringParser::SplitBySize(const std::string& text, int size, std::vector<std::string>& out)
{
    // An empty text passes this test too, since 0 is a multiple of any positive size, and then
    // nothing is appended and 0 returned; a size of 0 or less keeps the text whole.
    if (size > 0 && text.size() % size_t(size) == 0) {
        int n = 0;
        for (size_t at = 0; at < text.size(); at += size_t(size), ++n)
            out.push_back(text.substr(at, size_t(size)));
        return n;
    }
    out.push_back(text);
    return 1;
}

int StringParser::SplitBy(const std::string& text, char separator, std::vector<std::string>& out, int size)
{
    if (text.find(separator) == std::string::npos)
        return text.empty() ? 0 : SplitBySize(text, size, out);
    // With size 2, "abcd.ef" split at the dot gives ab, cd, ef and returns 3.
    int n = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        n += SplitBySize(text.substr(start, end == std::string::npos ? std::string::npos : end - start), size, out);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return n;
}

bool StringParser::IsCapitalHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

namespace {

template <class IsDigit>
bool extract(const std::string& text, unsigned long& position, std::string& digits, unsigned long limit,
             IsDigit isDigit)
{
    const unsigned long end = limit != 0 && limit < text.size() ? limit : text.size();
    digits.clear();
    unsigned long at = position;
    for (; at < end; ++at) {
        if (isDigit(text[at]))
            digits += text[at];
        else if (!digits.empty())
            break;
    }
    // Failure leaves position alone, but digits is already emptied. From position 0, "a12b" gives
    // the decimal digits 12 and position 3.
    if (digits.empty())
        return false;
    position = at;
    return true;
}

} // namespace

bool StringParser::ExtractDigit(const std::string& text, unsigned long& position, std::string& digits,
                                unsigned long limit)
{
    return extract(text, position, digits, limit, [](char c) { return c >= '0' && c <= '9'; });
}

bool StringParser::ExtractHexDigit(const std::string& text, unsigned long& position, std::string& digits,
                                   unsigned long limit)
{
    return extract(text, position, digits, limit, IsCapitalHexDigit);
}

uint32_t StringParser::String2Hex(const std::string& text)
{
    unsigned int value = 0;
    if (std::sscanf(text.c_str(), "%x", &value) != 1)
        return 0;
    return value;
}

std::string StringParser::HexToString(unsigned int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

} // namespace OTFeatures
