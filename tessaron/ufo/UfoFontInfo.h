// fontinfo.plist keys onto a style's names, metrics, flags and values and a font's hinting values.
#pragma once

#include <iosfwd>
#include <vector>

#include "tessaron/core/FontStyleMetrics.h"

namespace rapidxml {
template <class Ch> class xml_node;
}

namespace ts {
class Font;
class Style;
} // namespace ts

namespace ufo {

class UfoFontInfo {
public:
    using Node = rapidxml::xml_node<char>;

    ts::Font* font = nullptr;
    ts::Style* style = nullptr;
    xml::FontStyleMetrics metrics;

    UfoFontInfo(ts::Font* f, ts::Style* s) : font(f), style(s) {}

    bool validate() const { return font && style; }
    // A key whose value element has no child element.
    void readValue(const char* key, const char* element, const char* text);
    // A key whose value element has child elements.
    void readContainerValue(const char* key, const Node* value);

    void readOpenTypeOS2UnicodeRanges(const Node* value);
    void readOpenTypeOS2CodePageRanges(const Node* value);
    void readOpenTypeOS2FamilyClass(const Node* value);
    void readOpenTypeOS2Panose(const Node* value);
    void readPSBlueValues(const Node* value);
    void readPSOtherBlues(const Node* value);
    void readPSFamilyBlues(const Node* value);
    void readPSFamilyOtherBlues(const Node* value);
    void readPSStemSnapH(const Node* value);
    void readPSStemSnapV(const Node* value);
    void readTypeOS2Selection(const Node* value);
    void readTypeOS2Type(const Node* value);
    void readOpenTypeHeadFlags(const Node* value);
    void readGaspTable(const Node* value);
    void readOpenTypeNameRecords(const Node* value);
    void readGuidelines(const Node* value);

    static void readNumeric(const Node* value, std::vector<double>& out);
    static void readIntegers(const Node* value, std::vector<int>& out);

    void postReadCorrection();

    // Walks the top dictionary of a parsed fontinfo.plist (keys in file order) and corrects once;
    // throws UfoParserException 1 when an element other than a key stands where a key belongs.
    void readDocument(const Node* firstOfDict);

    // The body of a fontinfo.plist: every key kept, in alphabetical order, two spaces in.
    void write(std::ostream& out, const int formatVersion) const;

private:
    double caretOffset_ = 0;
    bool hasCaretOffset_ = false;
};

} // namespace ufo
