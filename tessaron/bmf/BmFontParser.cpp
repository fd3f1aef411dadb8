// Reading BMFont text descriptors and their PNG pages.
#include "tessaron/bmf/BmFontParser.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/geometry/PngReader.h"
#include "tessaron/svg/SvgContoursParser.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace bmf {

namespace {

// Turns a BMFont text descriptor into glyphs with pictures. The lines are read one by one: info,
// common and page lines fill the parser's fields and load page images, while each char line makes
// a glyph, gathers its rectangle and offsets, and cuts the picture out of its page. The page and
// the base line must therefore be known before the char lines that use them. After the last line
// the style's metrics and names are derived from the gathered fields.
size_t const kMaxLine = 4095;
size_t const kMaxKey = 255;

} // namespace

BmFontParser::BmFontParser() = default;
BmFontParser::~BmFontParser() = default;

int BmFontParser::parseInt(char const* value)
{
    // Null and text without digits give 0, and reading stops at the first other character, so
    // "12px" gives 12.
    if (!value) return 0;
    char const* p = value;
    while (std::isspace(uint8_t(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    // Digits beyond the range of the value are clamped rather than left to overflow.
    for (; std::isdigit(uint8_t(*p)); ++p)
        if (v < 0x7FFFFFFF) v = v * 10 + (*p - '0');
    // The last digit taken may overshoot: 9999999999 passes the loop whole and is cut to
    // 2147483647 here.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    return int(negative ? -v : v);
}

std::string BmFontParser::parseString(char const* value)
{
    if (!value) return {};
    // The quotes are optional, and without a closing one the rest of the text is taken.
    if (*value == '"') ++value;
    char const* end = std::strchr(value, '"');
    return end ? std::string(value, end) : std::string(value);
}

void BmFontParser::loadPage(std::string const& file)
{
    // A page name comes from the descriptor: it may only name a file inside the descriptor's folder.
    if (!svg::safe_relative_reference(file)) return;
    std::string const path = folder_ + file;
    if (!ts::fileExists(path)) return;
    // The id must stand before the file name on the page line, since the page is stored at once
    // under the number known by then.
    int32_t const id = pageId_ < 1 ? 0 : pageId_;
    auto bitmap = std::make_unique<ts::Bitmap>();
    std::ifstream in;
    if (ts::open_ifstream(in, path, std::ios::binary)) xml::PngReader().readPngPicture(0, &in, bitmap.get());
    pages_[id] = std::move(bitmap);
}

void BmFontParser::attachPicture()
{
    if (!glyph_ || page_ < 0) return;
    // Indexing adds an empty entry for an unknown page number, which the next line catches.
    std::unique_ptr<ts::Bitmap>& page = pages_[page_];
    if (!page) return;
    ts::TessaronData* data = glyph_->tsDataCreate();
    data->layers.emplace_back("Body");
    ts::Layer& layer = data->layers.back();
    layer.shapes.emplace_back();
    ts::Shape& shape = layer.shapes.back();
    shape.picture.copy(*page, x_, y_, width_, height_);
    // One pixel is one font unit, because go sets upm to the font size. The y offset is counted
    // down from the top of the line and turned to count up from the baseline: base 30 and offset 5
    // put the top edge at 25.
    shape.matrix = ts::Matrix(1, 0, 0, -1, xOffset_, double(base_) - yOffset_);
}

void BmFontParser::parseProperty(char* token, bool inChar)
{
    char* eq = std::strchr(token, '=');
    if (!eq || size_t(eq - token) > kMaxKey) return;
    std::string const key(token, eq);
    char const* value = eq + 1;
    ts::Style& style = *package_->style;
    // The same key can mean different things: id is a page number here, but a character code on a
    // char line.
    if (!inChar) {
        if (key == "face") style.names.tfn = parseString(value);
        else if (key == "size") size_ = parseInt(value);
        else if (key == "bold") bold_ = parseInt(value) != 0;
        else if (key == "italic") italic_ = parseInt(value) != 0;
        else if (key == "base") base_ = parseInt(value);
        else if (key == "lineHeight") lineHeight_ = parseInt(value);
        else if (key == "id") pageId_ = parseInt(value);
        else if (key == "file") loadPage(parseString(value));
        return;
    }
    if (!glyph_) return;
    if (key == "id") {
        int const id = parseInt(value);
        // A glyph with a negative id is kept, only without a character code.
        if (id >= 0) glyph_->addUnicode(unsigned(id));
    } else if (key == "x") {
        x_ = parseInt(value);
    } else if (key == "y") {
        y_ = parseInt(value);
    } else if (key == "width") {
        width_ = parseInt(value);
    } else if (key == "height") {
        height_ = parseInt(value);
    } else if (key == "xoffset") {
        xOffset_ = parseInt(value);
    } else if (key == "yoffset") {
        yOffset_ = parseInt(value);
    } else if (key == "xadvance") {
        int const a = parseInt(value);
        glyph_->advanceWidth = a < 0 ? 0 : a;
    } else if (key == "page") {
        page_ = parseInt(value);
    }
}

void BmFontParser::parseProperties(char* tokens, bool inChar)
{
    for (char* t = std::strtok(tokens, " "); t; t = std::strtok(nullptr, " ")) parseProperty(t, inChar);
    // Done after the last token, so the properties of a char line may come in any order.
    if (inChar) attachPicture();
}

bool BmFontParser::go(std::istream* in, std::string const& folder, ts::Package& package)
{
    if (!package.style || !package.font || !in || !in->good()) return false;
    package_ = &package;
    folder_ = folder;
    // One more byte for the terminating zero that getline writes.
    std::vector<char> line(kMaxLine + 1);
    bool more = true;
    while (more && in->good()) {
        in->getline(line.data(), std::streamsize(line.size()));
        if (in->fail() && !in->eof() && in->gcount() == std::streamsize(kMaxLine)) {
            // A line too long for the reader: its beginning is taken and the reading ends.
            more = false;
        }
        char* p = line.data();
        while (*p == ' ') ++p;
        if (!*p) continue;
        char* rest = std::strchr(p, ' ');
        std::string const first = rest ? std::string(p, rest) : std::string(p);
        // strtok writes into its text and cannot take a null pointer on the first call, so a line
        // of one word gets an empty writable string.
        char empty[1] = {0};
        char* tokens = rest ? rest + 1 : empty;
        if (first == "info" || first == "common" || first == "page") {
            for (char* t = std::strtok(tokens, " "); t; t = std::strtok(nullptr, " ")) parseProperty(t, false);
        } else if (first == "char") {
            auto* g = new ts::Glyph;
            // The font owns the glyph only if it accepts it; otherwise it is deleted here and the
            // line is skipped.
            if (!package.font->addGlyph(g)) {
                delete g;
                continue;
            }
            glyph_ = g;
            parseProperties(tokens, true);
        }
    }

    // Set only now, because size, base and line height come from different lines. With size 32,
    // base 26 and line height 36 the ascender is 26, the descender -6 and the line gap 4.
    ts::Style& style = *package.style;
    style.metrics.init(size_);
    style.metrics.upm = size_;
    style.metrics.ascender = base_;
    style.metrics.descender = base_ - size_;
    style.metrics.lineGap = lineHeight_ - size_;
    style.metrics.safeTop = base_;
    style.metrics.safeBottom = size_ - base_;
    style.metrics.capsHeight = base_;
    // The descriptor gives no x-height, so two thirds of the base is used: 20 for a base of 30.
    style.metrics.xHeight = base_ * 500.0 / 750.0;
    style.metrics.weight = bold_ ? 700 : 400;
    style.flags.bold = bold_;
    style.flags.italic = italic_;
    std::string const styleName = bold_ && italic_ ? "Bold Italic" : bold_ ? "Bold" : italic_ ? "Italic" : "Regular";
    style.names.tsn = styleName;
    style.names.sln = styleName;
    style.names.ffn = style.names.tfn + " " + styleName;
    style.names.sgn = style.names.tfn;
    style.names.weight = ts::Font::weightName(unsigned(style.metrics.weight));
    style.names.width = "Normal";
    style.names.syncDict();
    return !package.font->glyphs.empty();
}

} // namespace bmf
