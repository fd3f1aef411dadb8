// The SVG font reader.
#include "tessaron/svg/SvgFontParser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/KerningValues.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/NumericLocale.h"
#include "tessaron/support/Utf.h"
#include "tessaron/support/XmlText.h"
#include "tessaron/svg/SvgParserException.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace svg {

// Turns the font elements of an SVG document into pairs of style and font objects, handed out as
// packages. The XML callbacks drive the work: a font start tag creates the pair, font-face fills
// names and metrics, a glyph is built in glyph_, and hkern elements wait in kerning_ until the
// font closes. Markup nested in a glyph is not interpreted at once but written into content_ as a
// small svg document, which the picture parser reads at the glyph's end tag. Finished pairs
// collect in finished_ and reach the caller only when the whole parse succeeds.
char const* const fontTagAttributes[6] = {"horiz-origin-x", "horiz-origin-y", "vert-origin-x",
                                          "vert-origin-y",  "horiz-adv-x",    "vert-adv-y"};
// None of these has a metric in parseFontInfo, which copies them as text into the style's name
// dictionary. An attribute that is neither handled there nor listed here is dropped.
char const* const fontFaceTagAttributes[21] = {
    "font-variant", "font-size", "unicode-range", "panose-1", "stemv", "stemh", "accent-height",
    "widths", "bbox", "ideographic", "alphabetic", "mathematical", "hanging", "v-ideographic",
    "v-alphabetic", "v-mathematical", "v-hanging", "strikethrough-position", "strikethrough-thickness",
    "overline-position", "overline-thickness"};
// parseGlyph stores these unparsed in the glyph's info map.
char const* const glyphTagAttributes[5] = {"orientation", "arabic-form", "lang", "vert-origin-x", "vert-origin-y"};

namespace {

// The table is taken by reference so that N is deduced from its declaration and the loop covers
// the whole array. The comparison is exact, including case.
template <size_t N>
bool inTable(char const* const (&table)[N], char const* name)
{
    for (char const* t : table)
        if (std::strcmp(t, name) == 0) return true;
    return false;
}

std::string trimmed(std::string s)
{
    xml::trimString(s);
    return s;
}

// An empty item is kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty item, so
// the result has at least one entry.
std::vector<std::string> splitCommas(std::string const& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        size_t const comma = text.find(',', start);
        items.push_back(trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// A range of code points is bounded by the Unicode code space.
uint32_t const kLastCodePoint = 0x10FFFF;

} // namespace

bool isFontTagAttribute(char const* name)
{
    return inTable(fontTagAttributes, name);
}

bool isFontFaceTagAttribute(char const* name)
{
    return inTable(fontFaceTagAttributes, name);
}

bool isGlyphTagAttribute(char const* name)
{
    return inTable(glyphTagAttributes, name);
}

SvgFontParser::SvgFontParser(xml::UriReader const* reader) : reader_(reader)
{
    // Pictures named inside glyph markup are opened through the same reader. It is only pointed
    // to, so it must outlive this parser.
    picture_.contours.uriReader = reader;
}

SvgFontParser::~SvgFontParser()
{
    releaseAll();
}

// Runs from the destructor and after a failed parse. Clearing the list and nulling the pointers
// lets it run again without releasing an object twice.
void SvgFontParser::releaseAll()
{
    for (Finished& f : finished_) {
        f.style->remove();
        f.font->remove();
    }
    finished_.clear();
    if (style_) style_->remove();
    if (font_) font_->remove();
    style_ = nullptr;
    font_ = nullptr;
    if (glyph_) glyph_->remove();
    glyph_ = nullptr;
    kerning_.clear();
}

// The result list is touched only after the whole document has parsed, so a failure leaves `out`
// as it was and drops even the fonts that were already complete.
bool SvgFontParser::go(std::istream* in, std::list<ts::Package*>& out, ts::Options const*)
{
    if (!in || !in->good() || !reader_) return false;
    failed_ = false;
    inFont_ = inGlyph_ = false;
    nestedFonts_ = 0;
    bool ok = false;
    try {
        ok = xml::XmlParser::go(in);
    } catch (SvgParserException const& e) {
        e.say();
        ok = false;
    }
    if (!ok || failed_) {
        releaseAll();
        return false;
    }
    for (Finished const& f : finished_) out.push_back(new ts::Package(f.style, f.font));
    return true;
}

// Returns 0 unless the text is exactly one code point. The bytes C3 A9 give 0xE9, while "fi" gives
// two codes and so 0; callers take 0 as "no single character".
uint32_t SvgFontParser::parseUnicode(std::string const& text)
{
    // A lone byte is its own code. The cast keeps a byte above 0x7F from turning into a huge value
    // through sign extension.
    if (text.size() == 1) return static_cast<unsigned char>(text[0]);
    if (text.empty()) return 0;
    // One slot more than needed: a second code point lands in it and shows up in the length test
    // below, and a third makes the conversion itself fail.
    UTF32 codes[2] = {0, 0};
    UTF8 const* src = reinterpret_cast<UTF8 const*>(text.data());
    UTF32* dst = codes;
    ConversionResult const r =
        ConvertUTF8toUTF32(&src, src + text.size(), &dst, codes + 2, strictConversion);
    if (r != conversionOK || dst - codes != 1) return 0;
    return codes[0];
}

// Keeps the first entry of a comma list, so "A, B" gives "A". Without a comma find returns npos
// and the whole text is taken.
std::string SvgFontParser::parseStringList(std::string const& text)
{
    return trimmed(text.substr(0, text.find(',')));
}

// The names stay plain text; saveKerning pairs them later without looking them up in the font.
void SvgFontParser::parseKerningG(std::string const& text, std::list<std::string>& names)
{
    for (std::string const& item : splitCommas(text)) names.push_back(item);
}

// Drops the first two characters without looking at them, so the caller must have checked for
// "U+". What follows is a span such as 30-39, a pattern with question marks, or a single
// hexadecimal number; an unreadable number adds nothing.
void SvgFontParser::parseUnicodeRange(std::string const& text, std::list<uint32_t>& codes)
{
    if (text.size() < 2) return;
    std::string const rest = text.substr(2);
    unsigned first = 0, last = 0;
    size_t const dash = rest.find('-');
    if (dash != std::string::npos) {
        if (std::sscanf(rest.substr(0, dash).c_str(), "%X", &first) != 1) return;
        if (std::sscanf(rest.substr(dash + 1).c_str(), "%X", &last) != 1) return;
    } else if (rest.find('?') != std::string::npos) {
        // Each question mark stands for any hexadecimal digit, so the lowest and highest fillings
        // bound the range: 4? becomes 40 and 4F, which is 16 codes.
        std::string lo = rest, hi = rest;
        std::replace(lo.begin(), lo.end(), '?', '0');
        std::replace(hi.begin(), hi.end(), '?', 'F');
        if (std::sscanf(lo.c_str(), "%X", &first) != 1 || std::sscanf(hi.c_str(), "%X", &last) != 1) return;
    } else {
        unsigned v = 0;
        if (std::sscanf(rest.c_str(), "%X", &v) == 1 && v != 0) codes.push_back(v);
        return;
    }
    // Without this bound a span such as 0-FFFFFFFF would append billions of entries. A span whose
    // first code lies above the last adds nothing.
    last = std::min<unsigned>(last, kLastCodePoint);
    for (uint64_t c = first; c <= last; ++c) codes.push_back(static_cast<uint32_t>(c));
}

void SvgFontParser::parseKerningU(std::string const& text, std::list<uint32_t>& codes)
{
    for (std::string const& item : splitCommas(text)) {
        // At least three characters are required, so a bare "U" is still read as the letter
        // itself. A bare "U+" goes to parseUnicode, which returns 0 for two characters, and is
        // dropped.
        if (item.size() >= 3 && (item[0] == 'U' || item[0] == 'u') && item[1] == '+') {
            parseUnicodeRange(item, codes);
            continue;
        }
        uint32_t const c = parseUnicode(item);
        if (c != 0) codes.push_back(c);
    }
}

// Called before the font's attributes are read, so an em of 1000 holds until a font-face element
// gives units-per-em.
void SvgFontParser::setPreProcessingSVGDefaults()
{
    metrics_.upm = 1000;
    metrics_.values[xml::FontStyleMetrics::kItalicAngle] = 0;
}

// Attributes come as a flat array of name, value, name, value, closed by a null pointer; hence the
// step of two here and in the other attribute loops.
void SvgFontParser::parseFontAttr(char const** attributes)
{
    for (int i = 0; attributes && attributes[i]; i += 2) {
        char const* n = attributes[i];
        char const* v = attributes[i + 1];
        if (std::strcmp(n, "id") == 0) {
            font_->name = v;
            // The id only fills names that are still empty. A font-family in font-face later
            // overwrites names.tfn.
            if (style_->name.empty()) style_->name = v;
            if (style_->names.tfn.empty()) style_->names.tfn = v;
        } else if (isFontTagAttribute(n)) {
            // Kept both as text in the dictionary and as a number in the member. horizAdvX and
            // vertAdvY then serve as default advances when a glyph starts.
            style_->names.dict.insert({n, v});
            double const d = std::atof(v);
            if (std::strcmp(n, "horiz-origin-x") == 0) horizOriginX = d;
            if (std::strcmp(n, "horiz-origin-y") == 0) horizOriginY = d;
            if (std::strcmp(n, "vert-origin-x") == 0) vertOriginX = d;
            if (std::strcmp(n, "vert-origin-y") == 0) vertOriginY = d;
            if (std::strcmp(n, "horiz-adv-x") == 0) horizAdvX = d;
            if (std::strcmp(n, "vert-adv-y") == 0) vertAdvY = d;
        }
    }
}

void SvgFontParser::parseFontInfo(char const** attributes)
{
    using M = xml::FontStyleMetrics;
    // Attributes that are a plain number map straight to a metric slot; those needing more
    // treatment go through the chain of comparisons below.
    struct Key {
        char const* name;
        int key;
    } const keys[] = {{"ascent", M::kAscender},
                      {"descent", M::kDescender},
                      {"cap-height", M::kCapsHeight},
                      {"x-height", M::kXHeight},
                      {"slope", M::kItalicAngle},
                      {"underline-position", M::kUnderlinePosition},
                      {"underline-thickness", M::kUnderlineThickness}};
    for (int i = 0; attributes && attributes[i]; i += 2) {
        char const* n = attributes[i];
        std::string const v = attributes[i + 1];
        bool done = false;
        for (Key const& k : keys)
            if (std::strcmp(n, k.name) == 0) {
                metrics_.values[k.key] = std::atof(v.c_str());
                done = true;
            }
        if (done) continue;
        if (std::strcmp(n, "units-per-em") == 0) {
            metrics_.upm = std::atof(v.c_str());
        } else if (std::strcmp(n, "font-family") == 0) {
            style_->names.tfn = parseStringList(v);
        } else if (std::strcmp(n, "font-style") == 0) {
            style_->names.tsn = v;
            if (v == "normal") style_->names.sln = "Regular";
            if (v == "italic") style_->names.sln = "Italic";
        } else if (std::strcmp(n, "font-weight") == 0) {
            std::string const first = parseStringList(v);
            // Only the first entry of the list counts: "bold, 500" gives 700. The full text is
            // still kept in names.weight.
            double const w = first == "normal" || first == "all" ? 400 : first == "bold" ? 700 : std::atof(first.c_str());
            metrics_.values[M::kWeight] = w;
            style_->names.weight = v;
        } else if (std::strcmp(n, "font-stretch") == 0) {
            std::string first = parseStringList(v);
            if (first == "all") first = "normal";
            unsigned long length = 0;
            int value = 0;
            // A negative result means the word is not a known width; the metric then keeps its
            // value, while the text is stored in names.width regardless.
            if (ts::Font::knownWidth(first, length, value) >= 0) metrics_.values[M::kWidth] = value;
            style_->names.width = v;
        } else if (isFontFaceTagAttribute(n)) {
            style_->names.dict.insert({n, v});
        }
    }
    style_->names.syncDict();
}

void SvgFontParser::parseGlyph(char const** attributes)
{
    for (int i = 0; attributes && attributes[i]; i += 2) {
        char const* n = attributes[i];
        std::string const v = attributes[i + 1];
        if (std::strcmp(n, "unicode") == 0) {
            uint32_t const code = parseUnicode(v);
            // A value of several characters, as for a ligature, has no single code, so its text
            // goes to the info map and the glyph gets no code from it.
            if (code != 0)
                glyph_->addUnicode(code);
            else
                glyph_->info.insert({"unicode", v});
        } else if (std::strcmp(n, "glyph-name") == 0) {
            glyph_->name = parseStringList(v);
        } else if (std::strcmp(n, "horiz-adv-x") == 0) {
            // Replaces the font-wide default that startElement set before this call; a negative
            // advance becomes 0.
            glyph_->advanceWidth = std::max(0.0, std::atof(v.c_str()));
        } else if (std::strcmp(n, "vert-adv-y") == 0) {
            glyph_->advanceHeight = std::max(0.0, std::atof(v.c_str()));
        } else if (std::strcmp(n, "d") == 0) {
            ts::Shape shape;
            shape.contours.clear();
            picture_.contours.parsePath(v.c_str(), shape);
            ts::TessaronData* data = glyph_->tsDataCreate();
            for (ts::Contour& c : shape.contours) {
                c.autoSmooth();
                c.autoInterpolated();
                data->addContour(c);
            }
        } else if (isGlyphTagAttribute(n)) {
            glyph_->info.insert({n, v});
        }
    }
    // Must follow the loop, because glyph-name may come after unicode. The name matters beyond
    // display: saveKerning turns codes into glyph names to form its pairs.
    if (glyph_->name.empty() && !glyph_->unicodes.empty()) glyph_->setName(ts::Font::uniName(glyph_->unicodes.front(), true));
}

void SvgFontParser::parseKerning(char const** attributes, bool vertical)
{
    // Vertical kerning is not stored; startElement calls this with false for hkern.
    if (vertical) return;
    SvgKerning k;
    for (int i = 0; attributes && attributes[i]; i += 2) {
        std::string const n = attributes[i];
        std::string const v = attributes[i + 1];
        if (n == "u1")
            parseKerningU(v, k.u1);
        else if (n == "g1")
            parseKerningG(v, k.g1);
        else if (n == "u2")
            parseKerningU(v, k.u2);
        else if (n == "g2")
            parseKerningG(v, k.g2);
        else if (n == "k")
            k.k = -std::atof(v.c_str());
    }
    // Only recorded here, since an hkern element may stand before the glyphs it refers to.
    // saveKerning resolves the list when the font closes.
    kerning_.push_back(k);
}

// Needs font_ with its glyphs in place, so endElement calls it before letting go of the font.
void SvgFontParser::saveKerning()
{
    // Finds the first glyph that carries the code. A code without a glyph gives null and takes no
    // part in the pairs.
    auto find = [this](uint32_t code) -> ts::Glyph* {
        for (ts::Glyph* g : font_->glyphs)
            if (g && std::find(g->unicodes.begin(), g->unicodes.end(), code) != g->unicodes.end()) return g;
        return nullptr;
    };
    std::list<ts::Pair> pairs;
    for (SvgKerning& k : kerning_) {
        // Codes are turned into names and join the names given directly, leaving one list for each
        // side.
        for (uint32_t c : k.u1)
            if (ts::Glyph* g = find(c)) k.g1.push_back(g->name);
        for (uint32_t c : k.u2)
            if (ts::Glyph* g = find(c)) k.g2.push_back(g->name);
        // Every left name is combined with every right one: two on the left and three on the right
        // make six pairs with the same value.
        for (std::string const& a : k.g1)
            for (std::string const& b : k.g2) pairs.emplace_back(a, b, k.k);
    }
    if (!pairs.empty()) font_->kerning.loadGlyphPairs(pairs);
    kerning_.clear();
}

void SvgFontParser::setPostProcessingSVGDefaults()
{
    // The numbers gathered in metrics_ reach the style only here, after the font's elements have
    // been read.
    metrics_.saveMetrics(style_);
    style_->autoCorrection();
}

void SvgFontParser::parseGlyphContent(std::istream& in)
{
    std::list<ts::Shape> shapes;
    // When the nested markup cannot be read completely, its shapes are discarded, even after a
    // partial read. The glyph then keeps only what its attributes gave.
    if (!picture_.go(&in, shapes)) return;
    ts::Layer* body = glyph_->tsDataCreate()->bodyLayerStrict();
    body->shapes.splice(body->shapes.end(), shapes);
}

void SvgFontParser::startElement(char const* name, char const** attributes)
{
    std::string const n = name;
    if (n == "font") {
        if (inFont_) {
            ++nestedFonts_;
            return;
        }
        inFont_ = true;
        font_ = new ts::Font;
        style_ = new ts::Style;
        setPreProcessingSVGDefaults();
        parseFontAttr(attributes);
        return;
    }
    if (!inFont_) return;
    if (inGlyph_) {
        std::vector<std::string> escaped;
        // Steps by one, since names and values are both escaped. The XML parser has already
        // decoded entities, and a raw "&" or "<" written back would break the second parse.
        for (int i = 0; attributes && attributes[i]; ++i) escaped.push_back(xml::makeSafeString(attributes[i], xml::xeUTF8));
        std::vector<char const*> list;
        // These pointers refer to the strings in `escaped`, so that vector has to be complete
        // first: growing it could move the strings.
        for (std::string const& s : escaped) list.push_back(s.c_str());
        list.push_back(nullptr);
        xml::putStartTag(name, list.data(), &content_);
        return;
    }
    if (n == "glyph" || n == "missing-glyph") {
        inGlyph_ = true;
        glyph_ = new ts::Glyph;
        glyph_->index = static_cast<int>(font_->glyphs.size());
        // Defaults go in before parseGlyph, so the glyph's own attributes win. A font value of 0
        // or less is not applied.
        if (horizAdvX > 0) glyph_->advanceWidth = horizAdvX;
        if (vertAdvY > 0) glyph_->advanceHeight = vertAdvY;
        if (n == "missing-glyph") glyph_->setName(".notdef");
        // str() replaces the text and clear() resets only the error flags, so both are needed for
        // a fresh buffer.
        content_.str(std::string());
        content_.clear();
        // Gives the nested elements one common root, without which several siblings would not be a
        // well-formed document. endElement writes the closing tag.
        xml::putStartTag("svg", nullptr, &content_);
        parseGlyph(attributes);
    } else if (n == "font-face") {
        parseFontInfo(attributes);
    } else if (n == "hkern") {
        parseKerning(attributes, false);
    }
}

void SvgFontParser::endElement(char const* name)
{
    std::string const n = name;
    if (n == "font") {
        if (nestedFonts_ > 0) {
            --nestedFonts_;
            return;
        }
        inFont_ = false;
        if (font_) {
            saveKerning();
            setPostProcessingSVGDefaults();
            finished_.push_back({style_, font_});
            // The pair now belongs to finished_; keeping the pointers would make releaseAll
            // release both objects twice.
            style_ = nullptr;
            font_ = nullptr;
        }
        return;
    }
    if (!inGlyph_) return;
    if (n != "glyph" && n != "missing-glyph") {
        xml::putEndTag(name, &content_);
        return;
    }
    inGlyph_ = false;
    xml::putEndTag("svg", &content_);
    std::istringstream in(content_.str());
    // Runs while glyph_ is still set, because the nested shapes are written into it, and before
    // the font receives the glyph.
    parseGlyphContent(in);
    content_.str(std::string());
    content_.clear();
    font_->addGlyph(glyph_);
    // The font has taken the glyph, so releaseAll must no longer find it here.
    glyph_ = nullptr;
}

// Passing `this` is possible because the UriReader base is constructed before the members.
Parser::Parser() : parser_(new SvgFontParser(this)) {}

Parser::~Parser() = default;

bool Parser::go(std::istream* in, std::list<ts::Package*>& out, std::string const& path, ts::Options const* options)
{
    // Has to live until the parse returns: atof, used throughout the parser, takes its decimal
    // mark from the current C locale.
    ot::NumericLocale numbers;
    setBasePath(path, false);
    return parser_->go(in, out, options);
}

} // namespace svg
