/*
 * Reads one glyph XML document into one layer of a glyph, driven by expat callbacks. go() resets
 * the state, picks the layer and runs the parse; the in..._ flags then decide what each element
 * means. Most attributes go straight into the layer, points gather in points_ until their contour
 * closes, and lib content is rebuilt as text in libBuffer_. When lib closes, that text becomes one
 * string per key in the layer's lib, and after the whole parse readGlyphLib() turns known keys
 * into hints, guides, marks and metrics keys. The small parsers at the end decode such values
 * through parseLibValue().
 */
#include "tessaron/ufo/UfoGlyphParser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/MimeBase64.h"
#include "tessaron/geometry/PngReader.h"
#include "tessaron/support/UriBase.h"
#include "tessaron/support/XmlText.h"
#include "tessaron/ufo/GlyphHints.h"
#include "tessaron/ufo/GlyphTTCommands.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoParserException.h"
#include "tessaron/ufo/UfoPaths.h"

#include <expat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace ufo {

// Shared by all parsers and filled by the first constructor, so it is empty until a parser has
// been built.
std::unordered_map<std::string, ts::Node::NodeType> UfoGlyphParser::nodeTypeMap;

namespace {

// Expat passes attributes as alternating names and values ended by a null name, hence the step of
// two. The returned pointer belongs to expat and is good only during the callback, so callers copy
// or convert it at once.
const char* attr(const char** a, const char* name)
{
    for (; a && a[0]; a += 2)
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    return nullptr;
}

// The fallback covers a missing attribute only. One that is present but not a number gives 0, as
// atof does.
double num(const char** a, const char* name, double fallback)
{
    const char* v = attr(a, name);
    return v ? std::atof(v) : fallback;
}

// Expat delivers text with its entities already resolved. They have to be put back before the text
// is stored in libBuffer_, because that buffer is parsed as XML a second time: "a<b" must become
// "a&lt;b". Quotes matter only inside attribute values.
std::string escaped(const char* text, int length, bool quotes)
{
    std::string out;
    out.reserve(size_t(length));
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (quotes && c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The guide through (x, y) in the direction of `degrees`, counterclockwise from the x axis.
void placeGuide(ts::Guide& g, double x, double y, double degrees)
{
    // The second point only fixes the direction and lies 100 units along it: (0, 500) at 90
    // degrees gives p1 at (0, 600).
    const double a = degrees * M_PI / 180.0;
    g.p0 = ts::Point(x, y);
    g.p1 = ts::Point(x + 100 * std::cos(a), y + 100 * std::sin(a));
}

} // namespace

// Parses a lib value (one property-list value element, perhaps wrapped in a plist) into a tree
// whose first child is the value.
PListObj* parseLibValue(std::istream* in)
{
    // Returns null for a null stream or text that does not parse. Otherwise the caller owns the
    // tree and has to delete it.
    if (!in)
        return nullptr;
    std::string text((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    PListDocument doc;
    PListParser p;
    if (!p.go(text, &doc))
        return nullptr;
    const rapidxml::xml_node<char>* first = doc.first_node();
    if (first && std::string(first->name(), first->name_size()) == "plist")
        first = first->first_node();
    // The Dict node is only a holder for the value, which is why callers look at firstChild and
    // not at the tree itself.
    return new PListObj(Dict, first);
}

bool hasEnding(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the unsigned subtraction after it would wrap around for a
    // text shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Keeps what lies between the first opening and the last closing marker: "<data>QUJD</data>"
// becomes "QUJD". A missing marker, or a closing one that stands before the content, leaves that
// end of the text uncut.
void _removeData(std::string& text)
{
    const size_t open = text.find("<data>");
    const size_t close = text.rfind("</data>");
    const size_t begin = open == std::string::npos ? 0 : open + 6;
    const size_t end = close == std::string::npos || close < begin ? text.size() : close;
    text = text.substr(begin, end - begin);
}

std::string _decodeData(std::string text)
{
    // A string or data value gives its own text, unescaped, so that XML escaped inside it reads;
    // anything else is cut at the data markers.
    std::istringstream value(text);
    std::unique_ptr<PListObj> tree(parseLibValue(&value));
    const PListObj* leaf = tree ? tree->firstChild : nullptr;
    // Only a single scalar value qualifies. With a sibling after it or a container type, the raw
    // text is used with its markers cut off.
    if (leaf && !leaf->nextSibling && (leaf->type == String || leaf->type == Data))
        text = leaf->text();
    else
        _removeData(text);
    _removeLeadingSpaces(text);
    // Text that does not begin with a tag is tried as base64: "PGE+" decodes to "<a>". If decoding
    // fails, the text is returned as it is. Leading spaces have to be gone by now, or indented XML
    // would be taken for base64.
    if (!text.empty() && text[0] != '<') {
        std::istringstream in(text);
        std::ostringstream out;
        if (xml::MimeBase64Decoder().go(0, &in, &out))
            text = out.str();
    }
    return text;
}

void _removeLeadingSpaces(std::string& text)
{
    size_t i = 0;
    // The cast keeps UTF-8 bytes above 0x7F from comparing as negative numbers and being removed
    // as spaces.
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20)
        ++i;
    text.erase(0, i);
}

UfoGlyphParser::UfoGlyphParser(const xml::UriReader* reader) : reader_(reader)
{
    // Both "line" and "qcurve" become On; only "curve" keeps a kind of its own, which addContour()
    // needs to tell cubic control points from quadratic ones.
    if (nodeTypeMap.empty())
        nodeTypeMap = {{"move", ts::Node::Move},
                       {"line", ts::Node::On},
                       {"qcurve", ts::Node::On},
                       {"curve", ts::Node::Curve},
                       {"offcurve", ts::Node::Off}};
}

// Loads the two static interpreters that the TrueType hint parsers share, so the values stay in
// force for every glyph read afterwards. font_begin comes first, then the metrics and the hinting;
// a null style or font just skips its part.
void UfoGlyphParser::initInterpreter(ts::Style* style, ts::Font* font)
{
    for (ts::ttInterpreter* itr : {&TTH_PlistParser::itr, &TTH_XMLParser::itr}) {
        itr->font_begin(std::string(), -1);
        if (style)
            style->metrics.send(*itr);
        if (font)
            font->hinting.send(*itr);
    }
}

// Resets the element flags and the glyph name only. go() clears the points, the open flag and the
// lib buffer itself.
void UfoGlyphParser::clear()
{
    inGlyph_ = inOutline_ = inLib_ = inContour_ = inNote_ = false;
    glyphName_.clear();
}

// A null glyph, malformed XML or a UfoParserException gives false. Elements handled before the
// failure have already been written to the layer, and nothing takes them back.
bool UfoGlyphParser::go(std::istream* in, ts::Glyph* glyph, const std::string& glyphFolder, bool defaultLayer,
                        const std::string& layerName, const LayerInfo* info)
{
    if (!glyph)
        return false;
    folder_ = glyphFolder;
    clear();
    points_.clear();
    openContour_ = false;
    libBuffer_.clear();
    // The source name serves one call: it is copied for messages and cleared, so it must be set
    // again before each go() that should report it.
    const std::string source = sourceName_.empty() ? std::string("glyph file") : sourceName_;
    sourceName_.clear();
    // Has to run before the parse, since the callbacks write through glyph_ and layer_.
    setGlyphDataToChange(glyph, defaultLayer, layerName, info);
    try {
        if (!xml::XmlParser::go(in)) {
            XML_ParserStruct* p = parser();
            ts::eLog << "Error while opening UFO: " << source;
            if (p)
                ts::eLog << ": line " << XML_GetCurrentLineNumber(p) << ": " << XML_ErrorString(XML_GetErrorCode(p));
            ts::eLog << std::endl;
            return false;
        }
        if (inGlyph_) {
            ts::eLog << "Error while opening UFO: " << source << ": the glyph element is not closed" << std::endl;
            return false;
        }
        // Waits until the whole document has been read, so that the outline and metrics are in
        // place wherever lib stood in the file.
        if (layer_ && !layer_->lib.empty())
            readGlyphLib();
    } catch (const UfoParserException& e) {
        // A new exception is built with the same code so that the message names the source as well
        // as the place.
        UfoParserException(e.code, source + (e.where.empty() ? std::string() : ": " + e.where)).say();
        return false;
    } catch (...) {
        return false;
    }
    return true;
}

void UfoGlyphParser::setGlyphDataToChange(ts::Glyph* glyph, bool defaultLayer, const std::string& layerName,
                                          const LayerInfo* info)
{
    glyph_ = glyph;
    isDefault_ = defaultLayer;
    ts::TessaronData* data = glyph->tsDataCreate();
    if (defaultLayer) {
        layer_ = data->bodyLayerStrict();
    } else {
        // A layer whose name ends in "background", such as "public.background", is stored under
        // the name "mask" and gets the service and wireframe settings.
        const std::string name = hasEnding(layerName, "background") ? std::string("mask") : layerName;
        layer_ = data->layerStrict(name, false);
        if (name == "mask") {
            layer_->service = true;
            layer_->wireframe = true;
        }
    }
    // Applied last, so explicit layer settings override the ones just given to a mask layer.
    if (info) {
        layer_->opacity = info->opacity;
        layer_->visible = info->visible;
        layer_->locked = info->locked;
        layer_->service = info->service;
        layer_->wireframe = info->wireframe;
    }
}

void UfoGlyphParser::startElement(const char* name, const char** a)
{
    const std::string el = name;
    // The lib test lets an element named glyph inside lib pass as plain lib content instead of
    // starting the glyph again.
    if (el == "glyph" && !inLib_) {
        inGlyph_ = true;
        parseGlyphAttr(a);
        return;
    }
    if (!inGlyph_)
        throw UfoParserException(2, "<" + el + "> outside the glyph element");
    // Inside lib nothing is interpreted; the tags are written back as text. Expat reports an empty
    // element as a start and an end, so <true/> is stored as <true></true>.
    if (inLib_) {
        libBuffer_ += "<" + el;
        for (; a && a[0]; a += 2)
            libBuffer_ += std::string(" ") + a[0] + "=\"" + escaped(a[1], int(std::strlen(a[1])), true) + "\"";
        libBuffer_ += ">";
        return;
    }
    // component and contour count only inside outline, and point only inside contour. Elements
    // that match no branch are skipped without an error.
    if (el == "advance")
        parseAdvanceAttr(a);
    else if (el == "unicode")
        parseUnicodeAttr(a);
    else if (el == "outline")
        inOutline_ = true;
    else if (el == "note")
        inNote_ = true;
    else if (el == "lib")
        inLib_ = true;
    else if (el == "guideline")
        parseGuidelineAttr(a);
    else if (el == "anchor")
        parseAnchorAttr(a);
    else if (el == "image")
        parseImageAttr(a, folder_);
    else if (el == "component" && inOutline_)
        parseComponentAttr(a);
    else if (el == "contour" && inOutline_)
        inContour_ = true;
    else if (el == "point" && inContour_)
        parsePointAttr(a);
}

void UfoGlyphParser::endElement(const char* name)
{
    const std::string el = name;
    if (el == "glyph" && !inLib_) {
        inGlyph_ = false;
    } else if (el == "lib" && inLib_) {
        // The flag is cleared before the buffer is parsed, and the lib tags themselves are not in
        // the buffer, so the text starts with the value inside them.
        inLib_ = false;
        parseLibPList();
    } else if (inLib_) {
        libBuffer_ += "</" + el + ">";
    } else if (el == "contour" && inContour_) {
        inContour_ = false;
        addContour();
    } else if (el == "outline") {
        inOutline_ = false;
    } else if (el == "note") {
        inNote_ = false;
    }
}

// Expat may deliver one run of text in several pieces, so both targets are appended to, not
// assigned.
void UfoGlyphParser::contentData(const char* text, int length)
{
    if (inGlyph_ && inLib_)
        libBuffer_ += escaped(text, length, false);
    else if (inNote_ && length > 0 && layer_)
        layer_->note.append(text, size_t(length));
}

void UfoGlyphParser::parseGlyphAttr(const char** a)
{
    if (const char* n = attr(a, "name"))
        glyphName_ = n;
}

void UfoGlyphParser::parseAdvanceAttr(const char** a)
{
    // Negative advances are clamped to 0. The has... flags tell an explicit 0 from an attribute
    // that was absent.
    if (const char* w = attr(a, "width")) {
        const double v = std::atof(w);
        layer_->advanceWidth = v < 0 ? 0 : v;
        layer_->hasAdvanceWidth = true;
    }
    if (const char* h = attr(a, "height")) {
        const double v = std::atof(h);
        layer_->advanceHeight = v < 0 ? 0 : v;
        layer_->hasAdvanceHeight = true;
    }
}

void UfoGlyphParser::parseUnicodeAttr(const char** a)
{
    // Attribute order carries no meaning in XML: hex is found wherever it stands.
    const char* hex = attr(a, "hex");
    if (!hex)
        throw UfoParserException(2, "<unicode> without hex");
    // "0041" gives 65. A value that is not hexadecimal adds nothing, whereas a missing attribute
    // is an error.
    unsigned v = 0;
    if (std::sscanf(hex, " %x", &v) == 1)
        glyph_->addUnicode(v);
}

void UfoGlyphParser::parseGuidelineAttr(const char** a)
{
    ts::Guide g;
    // A fully transparent colour marks a guide that has none of its own.
    g.color = ts::Color(0, 0, 0, 0);
    if (const char* n = attr(a, "name"))
        g.name = n;
    const char* xs = attr(a, "x");
    const char* ys = attr(a, "y");
    const double x = xs ? std::atof(xs) : 0;
    const double y = ys ? std::atof(ys) : 0;
    // The angle attribute counts only when x and y are both given. x alone means a vertical guide
    // and y alone a horizontal one: x="120" runs through (120, 0) and (120, 100).
    double angle = 0;
    if (xs && ys)
        angle = num(a, "angle", 0);
    else if (xs)
        angle = 90;
    if (const char* c = attr(a, "color"))
        parseColor4ListAttr(c, g.color);
    placeGuide(g, x, y, angle);
    layer_->guides.push_back(g);
}

void UfoGlyphParser::parseAnchorAttr(const char** a)
{
    ts::Anchor an;
    an.x = ts::OtValue(num(a, "x", 0));
    an.y = ts::OtValue(num(a, "y", 0));
    if (const char* n = attr(a, "name"))
        an.name = n;
    layer_->anchors.push_back(an);
}

void UfoGlyphParser::parseImageAttr(const char** a, const std::string& folder)
{
    ts::Shape shape;
    for (; a && a[0]; a += 2) {
        const std::string n = a[0];
        if (n == "fileName") {
            // The name is checked before it is joined to the folder. A refused name, an unreadable
            // file or a picture that fails to load leaves early, so no shape is added at all.
            if (!isSafeComponent(a[1])) {
                ts::eLog << "UFO image file name refused: " << a[1] << std::endl;
                return;
            }
            std::ifstream in;
            if (!reader_ || !reader_->getStream(folder + "/" + a[1], &in))
                return;
            xml::PngReader png;
            if (!png.readPngPicture(0, &in, &shape.picture))
                return;
        } else if (n == "xScale") {
            shape.matrix.xScale = std::atof(a[1]);
        } else if (n == "xyScale") {
            shape.matrix.xyScale = std::atof(a[1]);
        } else if (n == "yxScale") {
            shape.matrix.yxScale = std::atof(a[1]);
        } else if (n == "yScale") {
            shape.matrix.yScale = std::atof(a[1]);
        } else if (n == "xOffset") {
            shape.matrix.xOffset = std::atof(a[1]);
        } else if (n == "yOffset") {
            shape.matrix.yOffset = std::atof(a[1]);
        } else if (n == "color") {
            ts::Color c;
            parseColor4ListAttr(a[1], c);
            shape.picture.fill(c);
        }
    }
    layer_->shapes.push_back(shape);
}

void UfoGlyphParser::parseComponentAttr(const char** a)
{
    const char* base = attr(a, "base");
    if (!base || !*base)
        return;
    // The defaults form the identity matrix, so a component that gives only offsets is moved but
    // not scaled. One without a base is dropped.
    ts::Matrix m(num(a, "xScale", 1), num(a, "xyScale", 0), num(a, "yxScale", 0), num(a, "yScale", 1),
                 num(a, "xOffset", 0), num(a, "yOffset", 0));
    layer_->components.emplace_back(base, m);
}

void UfoGlyphParser::parsePointAttr(const char** a)
{
    ts::Node n;
    n.point = ts::Point(num(a, "x", 0), num(a, "y", 0));
    // A point without a type, or with one not in the map, stays off-curve.
    n.kind = ts::Node::Off;
    if (const char* t = attr(a, "type")) {
        auto it = nodeTypeMap.find(t);
        if (it != nodeTypeMap.end())
            n.kind = it->second;
        // Only a "move" point makes the contour open; without one it is closed. The flag lasts
        // until addContour() resets it.
        if (std::strcmp(t, "move") == 0)
            openContour_ = true;
    }
    const char* s = attr(a, "smooth");
    n.smooth = s && std::strcmp(s, "yes") == 0;
    if (const char* nm = attr(a, "name"))
        n.name = nm;
    points_.push_back(n);
}

// Turns the collected points into a contour in steps that depend on each other: rotate the list to
// start on the curve, mark cubic control points, make the first node a Move, then store the result
// as an anchor or a contour.
void UfoGlyphParser::addContour()
{
    std::vector<ts::Node>& p = points_;
    const size_t n = p.size();
    if (n >= 2 && p[0].kind == ts::Node::Off) {
        // The list starts between the two control points of a curve. Moving the first one to the
        // end joins them: off1, curve, line, off2 becomes curve, line, off2, off1.
        if (p[1].kind == ts::Node::Curve && p[n - 1].kind == ts::Node::Off) {
            ts::Node first = p[0];
            p.erase(p.begin());
            p.push_back(first);
        } else if (n >= 3 && p[2].kind == ts::Node::Curve) {
            // Both control points stand before their curve point and move to the end together:
            // off1, off2, curve, line becomes curve, line, off1, off2.
            ts::Node a = p[0], b = p[1];
            p.erase(p.begin(), p.begin() + 2);
            p.push_back(a);
            p.push_back(b);
        }
    }
    if (!p.empty() && p[0].kind == ts::Node::Off) {
        // Off-curve points at both ends imply an on-curve point halfway between them: (0, 0) and
        // (100, 40) give a smooth node at (50, 20), which becomes the start.
        if (p.back().kind == ts::Node::Off) {
            ts::Node mid;
            mid.kind = ts::Node::On;
            mid.smooth = true;
            mid.point = ts::Point((p.back().point.x + p[0].point.x) / 2, (p.back().point.y + p[0].point.y) / 2);
            p.insert(p.begin(), mid);
        } else {
            // The last point is on the curve, so it can be the start: off, A, B becomes B, off, A.
            // The cyclic order does not change.
            ts::Node last = p.back();
            p.pop_back();
            last.kind = ts::Node::On;
            p.insert(p.begin(), last);
        }
    }
    // Runs of two or more off-curve points before a curve point are cubic control points.
    const bool firstIsCurve = !p.empty() && p[0].kind == ts::Node::Curve;
    size_t run = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i].kind == ts::Node::Off) {
            ++run;
            continue;
        }
        // From here on the Curve kind marks the control points and not the end point: On, Off,
        // Off, Curve becomes On, Curve, Curve, On. A shorter run keeps its kinds.
        if (p[i].kind == ts::Node::Curve && run >= 2) {
            for (size_t k = i - run; k < i; ++k)
                p[k].kind = ts::Node::Curve;
            p[i].kind = ts::Node::On;
        }
        run = 0;
    }
    // Off-curve points left over at the end belong to the segment that closes on the first point,
    // which the loop passed with an empty run: Curve, On, Off, Off becomes On, On, Curve, Curve.
    if (firstIsCurve && run >= 2) {
        for (size_t k = p.size() - run; k < p.size(); ++k)
            p[k].kind = ts::Node::Curve;
        p[0].kind = ts::Node::On;
    }
    // Comes last because the steps above still need the first point's own kind.
    if (!p.empty())
        p[0].kind = ts::Node::Move;

    // A contour of one named point is read as an anchor, but only while singlePointAnchors_ is
    // set; otherwise it stays a contour with one node.
    if (p.size() == 1 && !p[0].name.empty() && singlePointAnchors_) {
        ts::Anchor an;
        an.x = ts::OtValue(p[0].point.x);
        an.y = ts::OtValue(p[0].point.y);
        an.name = p[0].name;
        layer_->anchors.push_back(an);
    } else {
        ts::Contour c;
        c.open = openContour_;
        for (const ts::Node& node : p)
            c.nodes.push_back(node);
        if (c.nodes.size() >= 2)
            c.autoInterpolated();
        // Contours keep the coordinates of the file even when an image shape came first.
        if (!layer_->shapes.empty() && (!layer_->shapes.front().picture.empty() ||
                                        !layer_->shapes.front().matrix.isIdentity()))
            layer_->shapes.emplace_front();
        layer_->addContour(c);
    }
    // p refers to points_, so this empties the member for the next contour.
    p.clear();
    openContour_ = false;
}

void UfoGlyphParser::parseLibPList()
{
    PListDocument doc;
    // The buffer is emptied before parsing, so a failure here does not leave old text in front of
    // a later lib.
    const std::string text = libBuffer_;
    libBuffer_.clear();
    if (!plist_.go(text, &doc))
        throw std::runtime_error("lib: " + plist_.lastError());
    const rapidxml::xml_node<char>* root = doc.first_node();
    if (!root || std::string(root->name(), root->name_size()) != "dict")
        return;
    PListObj tree(Dict, root->first_node());
    // Each top-level entry is turned back into text and stored under its key, so entries that
    // nobody interprets are kept too. If a key occurs twice, the later value replaces the earlier
    // one.
    for (const PListObj* e = tree.firstChild; e; e = e->nextSibling) {
        std::ostringstream s;
        e->write(s, 2, false, false);
        layer_->lib[e->key] = s.str();
    }
}

// Entries converted to hints or guides are erased from lib, so they do not exist twice. The mark
// colours and metrics keys are read but stay in lib.
void UfoGlyphParser::readGlyphLib()
{
    std::map<std::string, std::string>& lib = layer_->lib;
    // Copies the value out, so it stays usable after its entry is erased.
    auto take = [&](const char* key, std::string& out) {
        auto it = lib.find(key);
        if (it == lib.end())
            return false;
        out = it->second;
        return true;
    };
    std::string v;
    if (take("com.adobe.type.autohint", v)) {
        std::istringstream in(_decodeData(v));
        GlyphHintsXMLParser(layer_).go(&in);
        lib.erase("com.adobe.type.autohint");
    }
    // The public key is tried first and the second is read only if the first is absent, but both
    // are erased.
    if (take("public.postscript.hints", v) || take("com.adobe.type.autohint.v2", v)) {
        std::istringstream in(v);
        Hints_PListParser().go(&in, layer_);
        lib.erase("public.postscript.hints");
        lib.erase("com.adobe.type.autohint.v2");
    }
    if (take("com.orvanta.ttcommands", v)) {
        std::istringstream in(v);
        TTH_PlistParser().go(&in, layer_);
        lib.erase("com.orvanta.ttcommands");
    }
    if (take("com.orvanta.ttprogram", v)) {
        std::istringstream in(_decodeData(v));
        // The interpreter is static, so it is reset before each program to drop what an earlier
        // glyph left in it.
        TTH_XMLParser::itr.reset();
        TTH_XMLParser(layer_).go(&in);
        lib.erase("com.orvanta.ttprogram");
    }
    if (take("com.typemytype.robofont.guides", v)) {
        std::istringstream in(v);
        GuidelineXMLParser().go(&in, layer_, false);
        lib.erase("com.typemytype.robofont.guides");
    }
    if (take("public.markColor", v)) {
        std::istringstream in(v);
        GlyphMarkPublicColorXMLParser().go(&in, &layer_->mark);
    }
    // Both mark entries write to the same field; as this one is read second, its colour wins when
    // both are present.
    if (take("com.typemytype.robofont.mark", v)) {
        std::istringstream in(v);
        GlyphMarkColorXMLParser().go(&in, &layer_->mark);
    }
    // The first key that exists decides. If its value is not a plain scalar, the target keeps its
    // old text and the second key is not tried.
    auto scalar = [&](const char* a, const char* b, std::string& target) {
        for (const char* key : {a, b}) {
            auto it = lib.find(key);
            if (it == lib.end())
                continue;
            std::istringstream in(it->second);
            std::string text;
            if (GlyphLibDataXMLParser().go(&in, text))
                target = text;
            return;
        }
    };
    scalar("com.schriftgestaltung.Glyphs.leftMetricsKey", "com.schriftgestaltung.Glyphs.glyph.leftMetricsKey",
           layer_->metricsLeft);
    scalar("com.schriftgestaltung.Glyphs.rightMetricsKey", "com.schriftgestaltung.Glyphs.glyph.rightMetricsKey",
           layer_->metricsRight);
    scalar("com.schriftgestaltung.Glyphs.widthMetricsKey", "com.schriftgestaltung.Glyphs.glyph.widthMetricsKey",
           layer_->metricsWidth);
}

bool GuidelineXMLParser::go(std::istream* in, ts::Layer* layer, bool fontGuides)
{
    if (!layer)
        return false;
    PListObj* tree = parseLibValue(in);
    if (!tree)
        return false;
    const bool ok = go(tree->firstChild, layer, fontGuides);
    // The tree from parseLibValue() belongs to this function, so the result is saved first and the
    // tree deleted before returning.
    delete tree;
    return ok;
}

bool GuidelineXMLParser::go(const PListObj* array, ts::Layer* layer, bool fontGuides)
{
    if (!array || !layer)
        return false;
    // A value that is not an array counts as read and adds no guides; false is kept for missing
    // input.
    if (array->type != Array)
        return true;
    for (const PListObj* d = array->firstChild; d; d = d->nextSibling) {
        if (d->type != Dict)
            continue;
        bool hasX = false, hasY = false;
        double x = 0, y = 0, angle = 0;
        ts::Guide g;
        for (const PListObj* e = d->firstChild; e; e = e->nextSibling) {
            if (e->key == "x") {
                hasX = true;
                x = std::atof(e->text().c_str());
            } else if (e->key == "y") {
                hasY = true;
                y = std::atof(e->text().c_str());
            } else if (e->key == "angle") {
                angle = std::atof(e->text().c_str());
            } else if (e->key == "name") {
                g.name = e->text();
            }
        }
        // An entry with neither coordinate has no position and is skipped. With just one, the
        // stored angle is ignored: x alone gives 90, y alone gives 0.
        if (!hasX && !hasY)
            continue;
        if (!(hasX && hasY))
            angle = hasX ? 90 : 0;
        // The file's colours are not read; font guides become blue and glyph guides red.
        g.color = fontGuides ? ts::Color(0, 0, 1, 1) : ts::Color(1, 0, 0, 1);
        placeGuide(g, x, y, angle);
        layer->guides.push_back(g);
    }
    return true;
}

bool GlyphMarkPublicColorXMLParser::go(std::istream* in, int* mark)
{
    PListObj* tree = parseLibValue(in);
    if (!tree)
        return false;
    const PListObj* v = tree->firstChild;
    float r = 0, g = 0, b = 0, a = 0;
    if (mark && v && v->type == String && std::sscanf(v->value.c_str(), "%f,%f,%f,%f", &r, &g, &b, &a) == 4) {
        // Nearly grey colours have no useful hue and get the fixed mark 1100. Others map the hue
        // to a number from 1 up: 0 gives 1, and 0.5 gives lround(179.5) + 1 = 181. A text without
        // four numbers leaves the mark alone but still returns true.
        const ts::Color c(r, g, b, a);
        *mark = c.saturation() < 0.1 ? 1100 : int(std::lround(c.hue() * 359)) + 1;
    }
    delete tree;
    return true;
}

bool GlyphMarkColorXMLParser::go(std::istream* in, int* mark)
{
    PListObj* tree = parseLibValue(in);
    if (!tree)
        return false;
    const PListObj* v = tree->firstChild;
    std::vector<double> reals;
    if (v && v->type == Array)
        for (const PListObj* e = v->firstChild; e; e = e->nextSibling)
            if (e->type == Real)
                reals.push_back(std::atof(e->value.c_str()));
    if (mark && reals.size() >= 4) {
        const ts::Color c(reals[0], reals[1], reals[2], reals[3]);
        // The hue is cut off here and not rounded, so 0.5 gives int(180.5) = 180; a negative hue
        // gives mark 0.
        const double h = c.hue();
        *mark = h < 0 ? 0 : int(h * 359 + 1);
    }
    delete tree;
    return true;
}

bool GlyphLibDataXMLParser::go(std::istream* in, std::string& text)
{
    PListObj* tree = parseLibValue(in);
    if (!tree)
        return false;
    const PListObj* v = tree->firstChild;
    bool ok = false;
    // Accepts one scalar value only. For containers or several values it returns false and leaves
    // text unchanged. Booleans carry their value in the element name, so their text is made up
    // here.
    if (v && !v->nextSibling) {
        if (v->type == String || v->type == Integer || v->type == Real) {
            text = v->text();
            ok = true;
        } else if (v->type == True || v->type == False) {
            text = v->type == True ? "true" : "false";
            ok = true;
        }
    }
    delete tree;
    return ok;
}

} // namespace ufo
