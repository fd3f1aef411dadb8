// Text helpers of the XML readers and writers: tags copied through, trimming, escaping, code points.
#include "tessaron/support/XmlText.h"

#include "tessaron/support/Codepages.h"
#include "tessaron/support/Utf.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

namespace xml {

// Writes tags back out as text, trims strings and turns text or code points into forms fit for
// XML. The main path is makeSafeString: bytes that do not start as UTF-8 are converted from
// Windows-1252, markup characters are escaped, and for ASCII output the remaining non-ASCII
// characters become numeric references.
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
    // Empty or all-blank text has no first character to keep and ends up empty.
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    size_t last = s.find_last_not_of(blanks);
    // For a space, "a b" and a tab, first is 1 and last is 3, so 3 characters are kept, the inner
    // blank among them.
    s = s.substr(first, last - first + 1);
}

namespace {

std::string fromWindows1252(const std::string& s)
{
    const unsigned* table = ts::Codepages::getFixedCodepage(ts::Codepages::cp1252);
    std::vector<UTF32> codes;
    codes.reserve(s.size());
    // Taken as unsigned so that bytes from 0x80 up do not become negative lookups.
    for (unsigned char c : s) {
        unsigned u = ts::Codepages::getUnc(table, c);
        // Bytes for which the table gives 0xFFFFFFFF become a space.
        codes.push_back(u == 0xFFFFFFFFu ? 0x20 : u);
    }
    // Four bytes are the most one code point can take.
    std::vector<UTF8> bytes(codes.size() * 4 + 1);
    const UTF32* source = codes.data();
    UTF8* target = bytes.data();
    if (ConvertUTF32toUTF8(&source, codes.data() + codes.size(), &target, bytes.data() + bytes.size(),
                           strictConversion) != conversionOK)
        return s;
    return std::string(reinterpret_cast<const char*>(bytes.data()), size_t(target - bytes.data()));
}

} // namespace

std::string makeSafeString(const std::string& s, XmlEncoding encoding)
{
    std::string text = s;
    const UTF8* begin = reinterpret_cast<const UTF8*>(text.data());
    if (!isLegalUTF8Sequence(begin, begin + text.size()))
        text = fromWindows1252(text);

    std::string escaped;
    escaped.reserve(text.size() + 16);
    // A single pass, so the ampersands it inserts are not escaped again. Going byte by byte is
    // fine for UTF-8, whose multi-byte characters contain no ASCII bytes.
    for (char c : text) {
        switch (c) {
        case '"': escaped += "&quot;"; break;
        case '&': escaped += "&amp;"; break;
        case '\'': escaped += "&#39;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    if (encoding == xeUTF8)
        return escaped;

    // References are made only after escaping; the other way round, their ampersands would be
    // escaped as well.
    size_t length = std::strlen(escaped.c_str());
    std::vector<UTF32> codes(length + 1);
    const UTF8* source = reinterpret_cast<const UTF8*>(escaped.c_str());
    UTF32* target = codes.data();
    if (ConvertUTF8toUTF32(&source, source + length, &target, codes.data() + codes.size(), strictConversion) !=
        conversionOK)
        return escaped;
    size_t count = size_t(target - codes.data());
    // As many code points as bytes means that each took one byte, so the text is ASCII already.
    if (count == length)
        return escaped;
    std::string ascii;
    for (size_t i = 0; i < count; ++i) {
        // The bytes C3 A9 decode to E9 and come out as &#xe9;.
        if (codes[i] > 127) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "&#x%x;", unsigned(codes[i]));
            ascii += buffer;
        } else {
            ascii += char(codes[i]);
        }
    }
    return ascii;
}

// ASCII letters and digits stay as they are; anything else, even a space, becomes a hexadecimal
// reference such as &#x20;.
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
    // Pads to at least four upper-case digits without a prefix: 0x41 gives 0041, 0x1F600 gives
    // 1F600.
    std::snprintf(buffer, sizeof buffer, "%.4lX", static_cast<unsigned long>(codePoint));
    return buffer;
}

} // namespace xml
