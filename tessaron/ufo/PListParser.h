// Parses property-list text into a RapidXml document that keeps the text it points into.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <rapidxml/rapidxml.hpp>

namespace ufo {

// RapidXml parses in place: the document holds the buffer its nodes point into.
class PListDocument : public rapidxml::xml_document<char> {
public:
    std::vector<char> buffer;
};

class PListParser {
public:
    virtual ~PListParser() = default;

    bool go(const std::string& text, PListDocument* doc);
    bool go(std::istream* in, PListDocument* doc);

    // "line N: reason" of the last failed parse, empty after a success.
    const std::string& lastError() const { return error_; }

private:
    std::string error_;
};

// Deepest element nesting the readers accept; deeper text is refused before it is parsed, since
// parsing and the tree built from it recurse once per level.
constexpr int maxPListDepth = 200;
// Whether the element nesting of XML text stays within the limit.
bool nestingWithin(const char* text, size_t length, int limit);

} // namespace ufo
