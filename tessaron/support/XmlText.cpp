// Text helpers of the XML readers and writers: tags copied through, trimming, escaping, code points.
#include "tessaron/support/XmlText.h"

#include <cstdio>
#include <ostream>

namespace xml {

void putStartTag(const char* name, const char** attributes, std::ostream* out)
{
    if (!out || !name)
        return;
    std::string tag = "<";
    tag += name;
    for (const char** a = attributes; a && a[0] && a[1]; a += 2) {
        tag += ' ';
        tag += a[0];
        tag += "=\"";
        tag += a[1];
        tag += '"';
    }
    tag += '>';
    out->write(tag.data(), std::streamsize(tag.size()));
}

void putEndTag(const char* name, std::ostream* out)
{
    if (!out || !name)
        return;
    *out << "</" << name << '>';
}

void trimString(std::string& s)
{
    const char* blanks = " \t\n";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    size_t last = s.find_last_not_of(blanks);
    s = s.substr(first, last - first + 1);
}

std::string makeAmpUnicode(const unsigned& codePoint)
{
    unsigned c = codePoint;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return std::string(1, char(c));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "&#x%x;", c);
    return buffer;
}

std::string Unicode2String(const unsigned& codePoint)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4lX", static_cast<unsigned long>(codePoint));
    return buffer;
}

} // namespace xml
