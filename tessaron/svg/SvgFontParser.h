// The SVG font reader: the font elements of an SVG document (font, font-face, glyph,
// missing-glyph, hkern) into font-data packages, one per font element.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/core/FontStyleMetrics.h"
#include "tessaron/support/UriBase.h"
#include "tessaron/support/XmlParser.h"
#include "tessaron/svg/SvgPictureParser.h"

#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ts {
class Font;
class Glyph;
class Package;
class Style;
} // namespace ts

namespace svg {

extern char const* const fontTagAttributes[6];
extern char const* const fontFaceTagAttributes[21];
extern char const* const glyphTagAttributes[5];
bool isFontTagAttribute(char const* name);
bool isFontFaceTagAttribute(char const* name);
bool isGlyphTagAttribute(char const* name);

// One hkern element; k is stored with the library's sign (the opposite of SVG's).
struct SvgKerning {
    std::list<std::string> g1, g2;
    std::list<uint32_t> u1, u2;
    double k = 0;
};

class SvgFontParser : public xml::XmlParser {
public:
    explicit SvgFontParser(xml::UriReader const* reader);
    ~SvgFontParser() override;

    // One package per font element is appended to `out`; the caller owns the packages.
    bool go(std::istream* in, std::list<ts::Package*>& out, ts::Options const* options);
    bool validate() const { return reader_ != nullptr; }

    void startElement(char const* name, char const** attributes) override;
    void endElement(char const* name) override;
    void contentData(char const*, int) override {}

    static std::string parseStringList(std::string const& text);
    static void parseKerningU(std::string const& text, std::list<uint32_t>& codes);
    static void parseKerningG(std::string const& text, std::list<std::string>& names);
    static void parseUnicodeRange(std::string const& text, std::list<uint32_t>& codes);
    static uint32_t parseUnicode(std::string const& text);

    // The six numbers of the font element, kept from one font to the next.
    double horizOriginX = 0, horizOriginY = 0, vertOriginX = 0, vertOriginY = 0, horizAdvX = 0, vertAdvY = 0;

private:
    void setPreProcessingSVGDefaults();
    void parseFontAttr(char const** attributes);
    void parseFontInfo(char const** attributes);
    void parseGlyph(char const** attributes);
    void parseKerning(char const** attributes, bool vertical);
    void saveKerning();
    void setPostProcessingSVGDefaults();
    void parseGlyphContent(std::istream& in);
    void releaseAll();

    xml::FontStyleMetrics metrics_;
    xml::UriReader const* reader_;
    SvgPictureParser picture_;
    ts::Style* style_ = nullptr;
    ts::Font* font_ = nullptr;
    bool inFont_ = false;
    // Font elements opened inside a font are ignored; their end tags must not close the outer one.
    int nestedFonts_ = 0;
    std::ostringstream content_;
    ts::Glyph* glyph_ = nullptr;
    bool inGlyph_ = false;
    struct Finished {
        ts::Style* style;
        ts::Font* font;
    };
    std::vector<Finished> finished_;
    std::list<SvgKerning> kerning_;
    bool failed_ = false;
};

// The entry of the file-reading front end.
class Parser : public xml::UriReader {
public:
    Parser();
    ~Parser() override;

    bool go(std::istream* in, std::list<ts::Package*>& out, std::string const& path, ts::Options const* options);
    bool validate() const { return parser_->validate(); }

private:
    std::unique_ptr<SvgFontParser> parser_;
};

} // namespace svg
