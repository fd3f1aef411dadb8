/*
 * Builds file names that stay distinct on file systems that ignore case. Names are decoded from
 * UTF-8 to code points, edited and cut there, then encoded again, so a cut never splits a
 * character. The caller's set of lower-case names is the shared state: each result is checked
 * against it and then added. One set therefore has to serve all names of a folder, and the order
 * of calls decides which of two clashing names gets the number.
 */
#include "tessaron/ufo/UfoNames.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace ufo {

namespace {

const size_t maxLength = 255;

std::vector<UChar32> decode(const std::string& s)
{
    std::vector<UChar32> out;
    int32_t i = 0;
    const int32_t n = int32_t(s.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        // A byte that is no UTF-8 stays one character of its own, kept as the replacement mark.
        out.push_back(c < 0 ? 0xFFFD : c);
    }
    return out;
}

std::string encode(const std::vector<UChar32>& cs)
{
    std::string out;
    for (UChar32 c : cs) {
        char buf[4];
        int32_t i = 0;
        UBool err = false;
        U8_APPEND(reinterpret_cast<uint8_t*>(buf), i, 4, c, err);
        if (!err)
            out.append(buf, size_t(i));
    }
    return out;
}

bool illegal(UChar32 c)
{
    // strchr narrows its argument to a char, so without the c < 0x80 test U+012A would be taken
    // for 0x2A, the asterisk.
    return c < 0x20 || c == 0x7F || (c < 0x80 && std::strchr("\"*+/:<>?[\\]|", int(c)));
}

bool reserved(const std::string& lowerPart)
{
    static const char* const names[] = {"con", "prn", "aux", "clock$", "nul", "a:-z:", "com1", "lpt1",
                                        "lpt2", "lpt3", "com2", "com3", "com4"};
    for (const char* n : names)
        if (lowerPart == n)
            return true;
    return false;
}

// Cuts to at most `chars` characters and, for file systems that count bytes, `bytes` bytes.
std::vector<UChar32> clip(std::vector<UChar32> cs, long chars, long bytes)
{
    // Affixes longer than the limit make the room negative. The count becomes zero here, and a
    // negative byte limit ends below with an empty name.
    if (chars < 0)
        chars = 0;
    if (long(cs.size()) > chars)
        cs.resize(size_t(chars));
    while (!cs.empty() && long(encode(cs).size()) > bytes)
        cs.pop_back();
    return cs;
}

} // namespace

std::string lowerCaseName(const std::string& utf8)
{
    std::vector<UChar32> cs = decode(utf8);
    for (UChar32& c : cs)
        c = u_tolower(c);
    return encode(cs);
}

std::string userNameToFileName(const std::string& name, std::set<std::string>& existing, const std::string& prefix,
                               const std::string& suffix)
{
    std::vector<UChar32> in = decode(name);
    if (prefix.empty() && !in.empty() && in[0] == '.')
        in[0] = '_';
    std::vector<UChar32> filtered;
    for (UChar32 c : in) {
        if (illegal(c)) {
            filtered.push_back('_');
        } else {
            // The added mark keeps names apart that differ only in case: "Aa" gives "A_a" and "aa"
            // stays "aa".
            filtered.push_back(c);
            if (u_tolower(c) != c)
                filtered.push_back('_');
        }
    }
    const long prefixChars = long(decode(prefix).size());
    const long suffixChars = long(decode(suffix).size());
    const long affixBytes = long(prefix.size() + suffix.size());
    filtered = clip(filtered, long(maxLength) - prefixChars - suffixChars, long(maxLength) - affixBytes);

    std::string body;
    {
        std::string user = encode(filtered);
        size_t start = 0;
        while (true) {
            const size_t dot = user.find('.', start);
            std::string part = user.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (reserved(lowerCaseName(part)))
                part = "_" + part;
            body += part;
            if (dot == std::string::npos)
                break;
            body += '.';
            start = dot + 1;
        }
    }
    std::string full = prefix + body + suffix;
    if (existing.count(lowerCaseName(full))) {
        std::vector<UChar32> b = decode(body);
        // With 250 characters and the suffix ".glif", needed is 250 + 5 + 15 = 270, so 15
        // characters go and 235 + 5 + 15 fills the 255 exactly.
        const long needed = prefixChars + long(b.size()) + suffixChars + 15;
        if (needed > long(maxLength))
            b = clip(b, long(b.size()) - (needed - long(maxLength)), long(maxLength) - affixBytes - 15);
        // A name can fit by characters and still be too long in bytes: 83 three-byte characters
        // with ".glif" and the digits take 269 bytes, so five are dropped, leaving 254.
        while (long(encode(b).size()) + affixBytes + 15 > long(maxLength) && !b.empty())
            b.pop_back();
        const std::string base = encode(b);
        for (unsigned long long counter = 1;; ++counter) {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%015llu", counter);
            full = prefix + base + digits + suffix;
            if (!existing.count(lowerCaseName(full)))
                break;
        }
    }
    existing.insert(lowerCaseName(full));
    return full;
}

} // namespace ufo
