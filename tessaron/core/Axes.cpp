// Positions normalised over the axes, and the registry of axis short names.
#include "tessaron/core/Axes.h"

#include "tessaron/support/Strings.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ts {

// Maps design positions onto normalised axis coordinates and gives axes short names that masters
// and instances can be written with. Both position functions hand each value to its own axis.
// Short names come from makeShortName, which keeps two maps in step, from lower-cased name to
// short name and back, so a name gets the same answer each time. Looking up an axis without a
// stored short name goes through the same path and can therefore change the registry.
void Master::normalizePosition(const Axes& axes)
{
    // Starting from a copy keeps values beyond the last axis as they were.
    normalizedPosition = position;
    for (size_t i = 0; i < axes.axes.size() && i < normalizedPosition.size(); ++i)
        normalizedPosition[i] = axes.axes[i].normalized(position[i]);
}

int Axes::findAxisName(const std::string& name) const
{
    for (size_t i = 0; i < axes.size(); ++i)
        if (iequals(axes[i].name, name))
            return int(i);
    return -1;
}

bool Axes::normalizePosition(std::vector<double>& out, const DesignPosition& in) const
{
    out.clear();
    if (axes.empty() || in.size() < axes.size())
        return false;
    // Surplus input values are ignored, so the output has one value per axis.
    for (size_t i = 0; i < axes.size(); ++i)
        out.push_back(axes[i].normalized(in[i]));
    return true;
}

std::string _make_string2(char a, char b)
{
    return std::string{a, b};
}

std::string smart_left(const std::string& text, int n, bool lower)
{
    std::string out;
    int32_t at = 0;
    const int32_t length = int32_t(text.size());
    int count = 0;
    while (at < length && (n < 0 || count < n)) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, length, c);
        // Cutting by code point is impossible here, so the result restarts from the whole text and
        // n counts bytes.
        if (c < 0) {
            std::string bytes = lower ? stolower(text) : text;
            return n < 0 ? bytes : bytes.substr(0, size_t(n));
        }
        if (lower)
            c = u_tolower(c);
        // Four bytes hold any code point in UTF-8.
        char buf[4];
        int32_t len = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), len, c);
        out.append(buf, size_t(len));
        ++count;
    }
    // Invalid bytes later in the text still make the whole text byte-wise.
    while (at < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, length, c);
        if (c < 0) {
            std::string bytes = lower ? stolower(text) : text;
            return n < 0 ? bytes : bytes.substr(0, size_t(n));
        }
    }
    return out;
}

std::string Axes::makeShortName(const std::string& name, const std::string& hint)
{
    const std::string lname = smart_left(name, -1, true);
    // The size is in bytes; such a name is its own short name and skips the registry.
    if (lname.size() <= 2)
        return lname;
    auto known = nameToShort.find(lname);
    if (known != nameToShort.end())
        return known->second;
    static const std::map<std::string, std::string> words = {
        {"width", "wd"},  {"\xE5\xB9\x85", "wd"}, {"weight", "wt"}, {"\xE3\x82\xA6\xE3\x82\xA8\xE3\x82\xA4\xE3\x83\x88", "wt"},
        {"optical", "op"}, {"x-height", "xh"},    {"slant", "sl"},  {"italic", "it"},
        {"serif", "sr"},
    };
    std::string candidate;
    auto word = words.find(lname);
    if (word != words.end())
        candidate = word->second;
    else if (!hint.empty())
        candidate = smart_left(hint, 2, false);
    else
        candidate = smart_left(lname, 2, false);
    // Only single-byte characters are kept, so a pair built from them cannot split a UTF-8
    // sequence.
    std::string letters;
    for (unsigned char c : lname)
        if (c >= 0x21 && c <= 0x7F)
            letters.push_back(char(c));
    if (letters.size() >= 2) {
        size_t i = 0, j = 1;
        // Tries ordered letter pairs until one is free: for "grade" with "gr" taken, it tests "gr"
        // again, then settles on "ga".
        while (shortToName.count(candidate)) {
            candidate = _make_string2(letters[i], letters[j]);
            if (++j == letters.size()) {
                j = 0;
                if (++i == letters.size())
                    break;
            }
        }
    }
    nameToShort[lname] = candidate;
    shortToName[candidate] = lname;
    return candidate;
}

int Axes::findAxisShortName(const std::string& text)
{
    for (size_t i = 0; i < axes.size(); ++i)
        if (iequals(axes[i].getShortName(*this), text))
            return int(i);
    return -1;
}

void Axis::checkShortName(Axes& axes)
{
    // Stores the result in the axis, whereas getShortName only returns it.
    if (shortName.empty())
        shortName = axes.makeShortName(name, std::string());
}

std::string Axis::getShortName(Axes& axes) const
{
    return shortName.empty() ? axes.makeShortName(name, std::string()) : shortName;
}

} // namespace ts
