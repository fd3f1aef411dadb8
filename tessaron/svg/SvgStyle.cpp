// The style cascade of the SVG reader: group styles, presentation attributes, the style
// attribute, CSS blocks and classes, fill paints, gradients and patterns.
#include "tessaron/svg/SvgContoursParser.h"

#include "tessaron/svg/ColorNames.h"
#include "tessaron/svg/SvgParserException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace svg {

namespace {

// Turns the styling parts of an SVG document into brushes and style records. Group attributes,
// style attributes and CSS declarations all end in parseStyleAttr, which handles one named
// property at a time. CSS rules, gradients and patterns are stored in maps by name as their
// elements close, and paints and class attributes look them up there. The current style, the stop
// colour and the open gradient or pattern are shared parser state, so the begin, content and end
// calls must come in document order.
bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

double clamp01(double v)
{
    return std::max(0.0, std::min(1.0, v));
}

// The result is 0 when parseTime leaves v untouched, so callers have no failure to test for.
double lengthOf(char const* value, double base)
{
    double v = 0;
    SvgContoursParser::parseTime(value, v, base);
    return v;
}

// Text made only of white space gives an empty string, because e cannot move below b.
std::string trimmed(std::string s)
{
    size_t b = 0;
    while (b < s.size() && space(s[b])) ++b;
    size_t e = s.size();
    while (e > b && space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

ts::Brush defaultBrush()
{
    return ts::Brush();
}

} // namespace

// Resets the style to its defaults except for the clip path and the hidden flag. pushStyle calls
// it on the enclosing style, so these two pass on to nested groups.
void PathStyleAttributes::init()
{
    std::string const clip = clipPath;
    bool const wasHidden = hidden;
    *this = PathStyleAttributes();
    clipPath = clip;
    hidden = wasHidden;
}

// Averages the colours along the gradient: each pair of neighbouring stops adds its mean colour,
// weighted by the distance between their offsets. Black at 0, white at 0.25 and white at 1 give
// 0.25 * 0.5 + 0.75 * 1 = 0.875 for red, green and blue.
ts::Color SvgGradient::center() const
{
    if (colors.empty()) return ts::Color(0, 0, 0, 0);
    if (colors.size() == 1) return colors.front();
    double r = 0, g = 0, b = 0, a = 0, weights = 0;
    for (size_t i = 0; i + 1 < colors.size() && i + 1 < offsets.size(); ++i) {
        double const w = std::fabs(offsets[i + 1] - offsets[i]);
        r += w * (colors[i].r + colors[i + 1].r) / 2;
        g += w * (colors[i].g + colors[i + 1].g) / 2;
        b += w * (colors[i].b + colors[i + 1].b) / 2;
        a += w * (colors[i].a + colors[i + 1].a) / 2;
        weights += w;
    }
    // The weights do not add up to 1 when the stops cover only part of the range, so the sum is
    // divided out. It is 0 when the offsets coincide.
    if (weights != 0) {
        r /= weights;
        g /= weights;
        b /= weights;
        a /= weights;
    }
    return ts::Color(r, g, b, a);
}

// Makes the top of the stack current again, or a default style when the stack is empty. Changes
// made to currentStyle since the last push are dropped.
void SvgContoursParser::refreshCurStyle()
{
    currentStyle = styleStack.empty() ? PathStyleAttributes() : styleStack.top();
}

// Builds the style of a newly opened group from a null-terminated list of name and value pairs and
// pushes a copy. Each call needs a matching popStyle, or later elements keep this group's style.
void SvgContoursParser::pushStyle(char const** attributes)
{
    // Must be saved before init resets it.
    ts::Matrix const enclosing = currentStyle.transform;
    currentStyle.init();
    for (int i = 0; attributes && attributes[i]; i += 2) {
        if (std::strcmp(attributes[i], "style") == 0)
            parseStyle(attributes[i + 1]);
        else
            parseStyleAttr(attributes[i], attributes[i + 1], currentStyle);
    }
    // Multiplied only after the attributes are read, so the group's own transform applies first
    // and the enclosing one after it.
    currentStyle.transform = currentStyle.transform * enclosing;
    styleStack.push(currentStyle);
}

void SvgContoursParser::popStyle()
{
    if (!styleStack.empty()) styleStack.pop();
    refreshCurStyle();
}

// Writes one property into style and tells whether its name is known. True does not mean that the
// value was usable: an unknown line cap word changes no cap but still returns true.
// parseGradientStop relies on false to pick out its own offset attribute.
bool SvgContoursParser::parseStyleAttr(char const* name, char const* value, PathStyleAttributes& style)
{
    std::string const n = name ? name : "";
    if (!value) value = "";
    if (n == "fill") {
        style.fillSet = true;
        if (std::strcmp(value, "none") == 0) {
            style.fill.kind = ts::Brush::Empty;
        } else if (std::strcmp(value, "currentColor") == 0) {
            style.fill.kind = ts::Brush::Solid;
            style.fill.solid = currentColorValue;
        } else {
            // Replaces the whole fill brush, while the branches above change only its kind and
            // solid colour.
            style.fill = parseBrush(value);
        }
    } else if (n == "display") {
        style.displaySet = true;
        if (std::strcmp(value, "none") == 0) style.hidden = true;
    } else if (n == "x" || n == "y") {
        style.positionSet = true;
        (n == "x" ? style.x : style.y) = lengthOf(value, 1);
    } else if (n == "width" || n == "height") {
        style.sizeSet = true;
        (n == "width" ? style.width : style.height) = lengthOf(value, 1);
    } else if (n == "stop-color") {
        // Stop properties go to the parser's stopColor and not to style. parseGradientStop resets
        // that colour before it reads a stop and stores it afterwards.
        stopColor = parseColor(value);
    } else if (n == "stop-opacity") {
        stopColor.a *= clamp01(lengthOf(value, 1));
    } else if (n == "stroke") {
        style.strokeSet = true;
        if (std::strcmp(value, "none") == 0) {
            style.stroke.kind = ts::Brush::Empty;
        } else {
            // Only the kind and the solid colour are written, so a width, cap or join read earlier
            // is kept.
            style.stroke.kind = ts::Brush::Solid;
            style.stroke.solid = parseColor(value);
        }
    } else if (n == "stroke-width") {
        style.strokeSet = true;
        style.stroke.thickness = lengthOf(value, 1);
    } else if (n == "stroke-miterlimit") {
        style.strokeSet = true;
        style.stroke.miter_limit = lengthOf(value, 3);
    } else if (n == "opacity") {
        style.opacitySet = true;
        // Scales the opacity already in the style: 0.5 followed by 0.4 leaves a fifth of the
        // starting value.
        style.opacity *= clamp01(lengthOf(value, 1));
    } else if (n == "stroke-linecap") {
        style.strokeSet = true;
        // The codes are butt 0, square 1 and round 2; -1 marks an unknown word, which leaves both
        // caps as they were.
        int kind = -1;
        if (std::strcmp(value, "butt") == 0) kind = 0;
        if (std::strcmp(value, "round") == 0) kind = 2;
        if (std::strcmp(value, "square") == 0) kind = 1;
        if (kind >= 0) {
            style.stroke.cap0 = ts::CapParams();
            style.stroke.cap1 = ts::CapParams();
            style.stroke.cap0.kind = kind;
            style.stroke.cap1.kind = kind;
        }
    } else if (n == "stroke-linejoin") {
        style.strokeSet = true;
        if (std::strcmp(value, "miter") == 0) style.stroke.join = 2;
        if (std::strcmp(value, "round") == 0) style.stroke.join = 1;
        if (std::strcmp(value, "bevel") == 0) style.stroke.join = 0;
    } else if (n == "fill-opacity") {
        style.fillSet = true;
        style.fill.solid.a = clamp01(std::strtod(value, nullptr));
    } else if (n == "stroke-opacity") {
        style.strokeSet = true;
        style.stroke.solid.a = clamp01(std::strtod(value, nullptr));
    } else if (n == "transform") {
        style.transformSet = true;
        parseTransform(value, style.transform);
    } else if (n == "clip-path") {
        style.clipSet = true;
        style.clipPath = parseUrl(value);
    } else if (n == "style") {
        parseStyle(value);
    } else if (n == "id") {
        // The id glyph12 gives glyph index 12. Ids that do not start with this word are accepted
        // and ignored.
        if (std::strncmp(value, "glyph", 5) == 0) style.glyphIndex = std::atoi(value + 5);
    } else if (n == "class") {
        auto it = classStyles.find(value);
        if (it != classStyles.end()) {
            // Copies the stored rule over the whole style, then looks up paints whose gradient or
            // pattern was not known when the CSS was read. An empty reference marks a brush that
            // needs no further lookup.
            style = it->second;
            if (!style.fill.reference.empty() && url2brush(style.fill.reference, style.fill)) {
                style.fillSet = true;
                style.fill.reference.clear();
            }
            if (!style.stroke.reference.empty() && url2brush(style.stroke.reference, style.stroke)) {
                style.strokeSet = true;
                style.stroke.reference.clear();
            }
        }
    } else {
        return false;
    }
    return true;
}

// Splits the text at semicolons and each piece at its first colon, and applies the pieces to
// currentStyle from left to right. From "fill : red; stroke:none" come fill with red and stroke
// with none. A piece without a colon becomes a name with an empty value.
void SvgContoursParser::parseStyle(char const* text)
{
    if (!text) return;
    char const* s = text;
    while (space(*s)) ++s;
    while (*s) {
        char const* end = std::strchr(s, ';');
        std::string piece(s, end ? size_t(end - s) : std::strlen(s));
        // s moves on before the piece is examined, so the continue below cannot loop for ever on
        // an empty piece such as the one in ";;".
        s = end ? end + 1 : s + piece.size();
        size_t const colon = piece.find(':');
        std::string name = colon == std::string::npos ? piece : piece.substr(0, colon);
        std::string value = colon == std::string::npos ? std::string() : piece.substr(colon + 1);
        while (!name.empty() && (space(name.back()) || name.back() == ':')) name.pop_back();
        name = trimmed(name);
        size_t b = 0;
        while (b < value.size() && (value[b] == ':' || space(value[b]))) ++b;
        value = trimmed(value.substr(b));
        if (name.empty()) continue;
        attrName = name;
        attrValue = value;
        parseStyleAttr(attrName.c_str(), attrValue.c_str(), currentStyle);
    }
}

// Starts collecting CSS. Parsing waits for endStyleBlock, since appendStyleBlock may deliver one
// rule in several calls.
void SvgContoursParser::parseStyleBlock(char const** attributes)
{
    inStyle = true;
    styleText.clear();
    for (int i = 0; attributes && attributes[i]; i += 2)
        if (std::strcmp(attributes[i], "type") == 0) styleIsCss = std::strcmp(attributes[i + 1], "text/css") == 0;
}

void SvgContoursParser::appendStyleBlock(char const* text, int length)
{
    if (inStyle && text && length > 0) styleText.append(text, size_t(length));
}

// Applies the declarations of each rule to a fresh style and stores it in classStyles under the
// name in its selector. This must happen before the elements that use the rule are read, because a
// class attribute looks it up at once.
void SvgContoursParser::endStyleBlock()
{
    inStyle = false;
    if (!styleIsCss) return;
    // Comments go first; then each rule is a selector list and a block of declarations.
    std::string css;
    for (size_t i = 0; i < styleText.size();) {
        if (styleText.compare(i, 2, "/*") == 0) {
            // A comment without an end swallows the rest of the text.
            size_t const e = styleText.find("*/", i + 2);
            i = e == std::string::npos ? styleText.size() : e + 2;
        } else {
            css.push_back(styleText[i++]);
        }
    }
    size_t i = 0;
    while (i < css.size()) {
        size_t const open = css.find('{', i);
        if (open == std::string::npos) break;
        std::string selectors = trimmed(css.substr(i, open - i));
        // A block runs to its matching brace, so an at-rule with nested rules is skipped whole.
        int depth = 0;
        // For "@media print { .a { } }" the depth goes 1, 2, 1, 0, so close lands on the last
        // brace. Without a matching brace, close reaches the end and the outer loop stops after
        // this rule.
        size_t close = open;
        for (; close < css.size(); ++close) {
            if (css[close] == '{') ++depth;
            if (css[close] == '}' && --depth == 0) break;
        }
        std::string const body = css.substr(open + 1, close > open ? close - open - 1 : 0);
        i = close == css.size() ? close : close + 1;
        if (selectors.empty() || selectors[0] == '@') continue;
        size_t const comma = selectors.rfind(',');
        std::string last = trimmed(comma == std::string::npos ? selectors : selectors.substr(comma + 1));
        // Only class and id selectors carry a name; a type selector gives no key.
        size_t const mark = last.find_last_of(".#");
        if (mark == std::string::npos) continue;
        // The key starts after the last dot or hash and ends at the first character that cannot
        // belong to it: g.icon.red:hover gives red. Classes and ids share one map, so .a and #a
        // use the same entry.
        std::string key;
        for (size_t k = mark + 1; k < last.size(); ++k) {
            char const c = last[k];
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                key.push_back(c);
            else
                break;
        }
        if (key.empty()) continue;
        PathStyleAttributes rule;
        size_t d = 0;
        while (d < body.size()) {
            size_t const semi = body.find(';', d);
            std::string const decl = body.substr(d, semi == std::string::npos ? std::string::npos : semi - d);
            d = semi == std::string::npos ? body.size() : semi + 1;
            size_t const colon = decl.find(':');
            if (colon == std::string::npos) continue;
            std::string const name = trimmed(decl.substr(0, colon));
            std::string value = trimmed(decl.substr(colon + 1));
            // "none !important" is cut to "none", because parseStyleAttr compares whole words. The
            // priority itself is not kept.
            size_t const important = value.find("!important");
            if (important != std::string::npos) value = trimmed(value.substr(0, important));
            if (!name.empty()) parseStyleAttr(name.c_str(), value.c_str(), rule);
        }
        // A later rule with the same key replaces the earlier one; the two are not merged.
        classStyles[key] = rule;
    }
}

// Reads a paint as a hex or rgb() colour, a url, or else a colour name. The fill branch of
// parseStyleAttr handles none and currentColor before it calls this. Blank text throws.
ts::Brush SvgContoursParser::parseBrush(char const* text)
{
    char const* s = text ? text : "";
    while (space(*s)) ++s;
    if (!*s) throw SvgParserException(3);
    ts::Brush b = defaultBrush();
    if (*s == '#' || strncasecmp(s, "rgb(", 4) == 0) {
        b.kind = ts::Brush::Solid;
        b.solid = parseColor(s);
        b.solid.a = 1;
        return b;
    }
    if (strncasecmp(s, "url", 3) == 0) {
        // For an id that is not known yet, b comes back as a default brush with the id in
        // reference, which the class branch of parseStyleAttr looks up later.
        url2brush(parseUrl(s), b);
        return b;
    }
    ColorNames::Record const* r = ColorNames::findColorValue(s);
    b.kind = ts::Brush::Solid;
    // The table's channels run from 0 to 255 and those of a brush from 0 to 1, so 51 becomes 0.2.
    b.solid = ts::Color(r->red / 255.0, r->green / 255.0, r->blue / 255.0, 1.0);
    return b;
}

// Gradients are searched first, so a gradient wins over a pattern with the same id. True means
// that the id was found, even if the gradient has no stops and the brush ends up empty.
bool SvgContoursParser::url2brush(std::string const& identifier, ts::Brush& brush) const
{
    if (identifier.empty()) return false;
    auto g = gradients.find(identifier);
    if (g != gradients.end()) {
        process_gradient(g->second, brush);
        return true;
    }
    if (patterns.count(identifier)) {
        brush.kind = ts::Brush::Pattern;
        brush.pattern = identifier;
        brush.solid = ts::Color(0.5, 0.5, 0.5, 0.5);
        return true;
    }
    brush = defaultBrush();
    brush.reference = identifier;
    return false;
}

// Runs when a paint is resolved and not when the gradient is read, so href may name a gradient
// defined after the one that links to it.
void SvgContoursParser::process_gradient(SvgGradient const& g, ts::Brush& brush) const
{
    brush.kind = ts::Brush::Gradient;
    ts::Gradient& gr = brush.gradient;
    gr.kind = g.type;
    gr.spread = static_cast<ts::Gradient::Spread>(g.spread);
    if (g.hasTransform) gr.matrix = g.matrix;
    gr.userSpace = g.userSpaceUnits;
    // For a radial gradient, start is the focal point and finish the centre, because parseGradient
    // stores fx and fy in x1 and y1, and cx and cy in x2 and y2.
    gr.start = ts::Point(g.x1, g.y1);
    gr.finish = ts::Point(g.x2, g.y2);
    if (g.type == SvgGradient::Radial) {
        gr.focal_radius = g.fr;
        gr.center_radius = g.r;
    }
    SvgGradient const* stops = &g;
    if (!g.href.empty()) {
        auto it = gradients.find(g.href);
        if (it != gradients.end()) {
            // The linked gradient supplies the stops and, if g has no transform, its own; points,
            // radii and units stay those of g. Its href is not followed in turn, so links in a
            // circle cannot loop.
            stops = &it->second;
            if (it->second.hasTransform && !g.hasTransform) gr.matrix = it->second.matrix;
        }
    }
    gr.stops.clear();
    for (size_t i = 0; i < stops->offsets.size() && i < stops->colors.size(); ++i)
        gr.stops.emplace_back(stops->offsets[i], stops->colors[i]);
    // A gradient needs two stops. With none the brush is empty, and with one it becomes that
    // stop's plain colour.
    if (gr.stops.empty()) {
        brush.kind = ts::Brush::Empty;
        gr.kind = 0;
    } else if (gr.stops.size() == 1) {
        brush.kind = ts::Brush::Solid;
        brush.solid = gr.stops.front().color;
        gr.kind = 0;
    }
}

// Opens a gradient: parseGradientStop then adds its stops and endGradient stores it. Type 2 means
// radial, anything else linear.
void SvgContoursParser::parseGradient(char const** attributes, int type)
{
    currentGradient = SvgGradient();
    currentGradient.type = type == 2 ? SvgGradient::Radial : SvgGradient::Linear;
    gradientId.clear();
    bool fx = false, fy = false, cx = false;
    for (int i = 0; attributes && attributes[i]; i += 2) {
        std::string const n = attributes[i];
        char const* v = attributes[i + 1];
        if (n == "id")
            gradientId = v;
        else if (n == "x1")
            currentGradient.x1 = lengthOf(v, 1);
        else if (n == "y1")
            currentGradient.y1 = lengthOf(v, 1);
        else if (n == "x2")
            currentGradient.x2 = lengthOf(v, 1);
        else if (n == "y2")
            currentGradient.y2 = lengthOf(v, 1);
        else if (n == "fx") {
            currentGradient.x1 = lengthOf(v, 1);
            fx = true;
        } else if (n == "fy") {
            currentGradient.y1 = lengthOf(v, 1);
            fy = true;
        } else if (n == "cx") {
            currentGradient.x2 = lengthOf(v, 1);
            cx = true;
        } else if (n == "cy")
            currentGradient.y2 = lengthOf(v, 1);
        else if (n == "fr")
            currentGradient.fr = lengthOf(v, 1);
        else if (n == "r")
            currentGradient.r = lengthOf(v, 1);
        else if (n == "spreadMethod")
            currentGradient.spread = std::strcmp(v, "reflect") == 0 ? 1 : std::strcmp(v, "repeat") == 0 ? 2 : 0;
        else if (n == "gradientTransform") {
            parseTransform(v, currentGradient.matrix);
            currentGradient.hasTransform = true;
        } else if (n == "gradientUnits")
            currentGradient.userSpaceUnits = std::strcmp(v, "userSpaceOnUse") == 0;
        else if (n == "xlink:href" || n == "href")
            currentGradient.href = v[0] == '#' ? v + 1 : v;
    }
    // Waits for the end of the loop because attributes come in any order. Once cx is given, a
    // missing focal coordinate is taken from the centre: cx 30, cy 40 and fx 10 give the focal
    // point 10, 40.
    if (currentGradient.type == SvgGradient::Radial && cx) {
        if (!fx) currentGradient.x1 = currentGradient.x2;
        if (!fy) currentGradient.y1 = currentGradient.y2;
    }
    inGradient = true;
}

// Attributes go through parseStyleAttr, so a stop-color inside a style attribute works like a
// plain one. A stop that sets nothing is opaque black at offset 0.
void SvgContoursParser::parseGradientStop(char const** attributes)
{
    if (!inGradient) throw SvgElementOutOfPlace;
    stopColor = ts::Color(0, 0, 0, 1);
    double offset = 0;
    for (int i = 0; attributes && attributes[i]; i += 2) {
        if (parseStyleAttr(attributes[i], attributes[i + 1], currentStyle)) continue;
        if (std::strcmp(attributes[i], "offset") == 0) offset = lengthOf(attributes[i + 1], 1);
    }
    // Both arrays must grow together, because center and process_gradient pair them by index.
    currentGradient.offsets.push_back(offset);
    currentGradient.colors.push_back(stopColor);
}

// Stores the finished gradient under its id, replacing an earlier one with that id. Without an id
// no paint could name it, so it is dropped.
void SvgContoursParser::endGradient()
{
    if (!inGradient) throw SvgElementOutOfPlace;
    inGradient = false;
    if (!gradientId.empty()) gradients[gradientId] = currentGradient;
}

// Opens a pattern. Its lengths are read with the document size as base, where gradients pass 1.
void SvgContoursParser::parsePattern(char const** attributes)
{
    currentPattern = SvgPattern();
    patternId.clear();
    for (int i = 0; attributes && attributes[i]; i += 2) {
        std::string const n = attributes[i];
        char const* v = attributes[i + 1];
        if (n == "id")
            patternId = v;
        else if (n == "width")
            currentPattern.width = lengthOf(v, docWidth);
        else if (n == "height")
            currentPattern.height = lengthOf(v, docHeight);
        else if (n == "patternUnits")
            currentPattern.units = v;
    }
    inPattern = true;
}

// Closes the open pattern and stores it by id for url2brush; one without an id is dropped.
void SvgContoursParser::endPattern()
{
    if (!inPattern) throw SvgElementOutOfPlace;
    inPattern = false;
    if (!patternId.empty()) patterns[patternId] = currentPattern;
}

} // namespace svg
