// Text helpers of the XML readers and writers: tags copied through, trimming, escaping, code points.
#pragma once

#include <iosfwd>
#include <string>

namespace xml {

// 1: UTF-8; any other value: ASCII, with non-ASCII characters as numeric character references.
typedef int XmlEncoding;
const XmlEncoding xeASCII = 0;
const XmlEncoding xeUTF8 = 1;

// Names and values are written as given, unescaped; `attributes` (may be null) alternates names
// and values and ends with a null.
void putStartTag(const char* name, const char** attributes, std::ostream* out);
void putEndTag(const char* name, std::ostream* out);
// Removes leading and trailing spaces, tabs and line feeds; carriage returns stay.
void trimString(std::string& s);
// Escaped for character data and attribute values. A text whose first character is not UTF-8 is
// taken as Windows-1252 and converted first.
std::string makeSafeString(const std::string& s, XmlEncoding encoding);
std::string makeAmpUnicode(const unsigned& codePoint);
std::string Unicode2String(const unsigned& codePoint);

} // namespace xml
