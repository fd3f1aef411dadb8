// The FOND resource: a Mac font family, its fonts by size and style, line metrics, widths,
// kerning, boxes and the style-mapping table that names its PostScript fonts.
#pragma once

#include "tessaron/core/BBox.h"
#include "tessaron/core/StyleFlags.h"
#include "tessaron/mac/FondData.h"
#include "tessaron/mac/Resource.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace mac {

// A signed 4.12 fixed-point value: fractions of the em.
typedef int16_t Fractional;

struct FontEntry {
    enum Type { ftUnknown = 0, ftTrueType = 1, ftBitmap = 2, ftType1 = 3 };

    uint16_t size = 0; // points of a bitmap font, 0 for outlines
    ts::FlagsMacStyle style;
    uint16_t resourceId = 0; // 0 for Type 1 fonts, which live in their own files
    std::string fontName;
    std::string styleName;
    std::string fileName; // short name of a Type 1 font's file
    std::vector<Fractional> widths; // by character code, 256 when the FOND has widths for the style
    Fractional extraWidth = 0x1000;
    std::vector<KPair> kernPairs;
    ts::BBox bbox;
    Type type = ftUnknown;

    FontEntry() = default;
    FontEntry(FontEntry&&) = default;
    FontEntry& operator=(FontEntry&&) = default;
    FontEntry(FontEntry const&) = default;
    FontEntry& operator=(FontEntry const&) = default;

    // By type, then size, then style word.
    bool operator<(FontEntry const& o) const;
};

// By short style code.
bool compareShortStyles(FontEntry const& a, FontEntry const& b);

class Fond : public Resource {
public:
    std::string familyName;
    uint16_t familyFlags = 0;
    uint16_t firstChar = 0;
    uint16_t lastChar = 0;
    Fractional ascent = 0;
    Fractional descent = 0;
    Fractional leading = 0;
    Fractional maxWidth = 0;
    // Counted from the first data byte; 0 when the table is absent.
    uint32_t widthOffset = 0;
    uint32_t kerningOffset = 0;
    uint32_t styleMapOffset = 0;
    // Bold, italic, underline, outline, shadow, condensed, extended.
    uint16_t extraWidths[7] = {0, 0, 0, 0, 0, 0, 0};
    uint16_t version = 0;
    uint16_t fontClass = 0;
    std::vector<FontEntry> entries;
    std::map<int, std::string> glyphNames;

    explicit Fond(ResourceFork* owner = nullptr);

    void init() override;
    bool load(std::istream* in) override;
    // Throws mac::Exception 3012 for a family of Type 1 fonts only.
    bool save(std::ostream* out) override;
    void dump(std::ostream& out) override;

    // The first entry of the style, and of the type unless it is ftUnknown.
    FontEntry* findFont(ts::FlagsMacStyle const& style, FontEntry::Type type);
    void fillFondData(FondData& data, FontEntry& entry);
    // The short Mac file name of a PostScript font: five letters of the first word, three of the others.
    static void makeFileName(std::string const& name, std::string& fileName);

private:
    uint64_t end_ = 0; // the first byte after the resource's data in the input

    FontEntry* firstOfStyle(uint16_t styleWord);
    // Whether n more bytes lie inside the resource's data.
    bool fits(uint64_t n);
    void readStyleMap();
    void writeStyleMap(size_t firstType1, std::streamoff start);
};

} // namespace mac
