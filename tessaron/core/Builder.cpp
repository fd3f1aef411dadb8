// Building objects from transfer events; degenerate segments optionally dropped on the way in.
#include "tessaron/core/Builder.h"

#include "tessaron/geometry/Curve.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

namespace ts {

namespace {

// Assembles font objects from nested begin and end events, holding one unfinished object per level
// in the current pointers. Nodes collect in the contour, contour_end copies it into the open
// shape, and shape_end copies that into the open layer. glyph_end instead hands the glyph pointer
// itself to the font, while layer_end frees the layer. Node, shape, layer and glyph content that
// arrives without its object is ignored, so a begin must come before its contents. Names, metrics
// and flags go to the style given by setStyle, with text keys turned into field numbers through
// maps filled by init.
const char* kNameDictKeys[] = {"version",      "creation_date", "description", "uid",       "script",
                               "vendor_code",  "manufacturer",  "designer",    "trademark", "copyright",
                               "license",      "url_vendor",    "url_designer", "url_license"};

} // namespace

Builder::Builder() : currentColor() {}

// Whatever is still current was never handed on, so it is released here. A glyph that reached the
// font is no longer current and is left alone.
Builder::~Builder()
{
    delete currentContour;
    delete currentShape;
    delete currentLayer;
    delete currentBrush;
    delete currentLocation;
    if (currentGlyph)
        currentGlyph->remove();
    if (ownsFontAndStyle) {
        if (currentFont)
            currentFont->remove();
        if (currentStyle)
            currentStyle->remove();
    }
}

// Prepares the builder to make its own font at font_begin. The pointers are cleared without being
// freed, so call this before the first event, and before setFont or setStyle, whose objects it
// would forget. No style is made here.
void Builder::init()
{
    ownsFontAndStyle = true;
    skipDegenerate = false;
    currentFont = nullptr;
    currentStyle = nullptr;
    currentGlyph = nullptr;
    currentLayer = nullptr;
    currentShape = nullptr;
    currentContour = nullptr;
    currentBrush = nullptr;
    currentLocation = nullptr;
    const char* names[] = {"TFN", "TSN", "SGN", "SLN", "FFN", "PSN", "OFN", "MSN", "MRN", "width_name", "weight_name"};
    // The position in the list is the field number that font_name switches on, so the order must
    // match its cases.
    for (int i = 0; i < 11; ++i)
        nameNumbers[names[i]] = i;
    const char* values[] = {"upm",      "ascender",     "descender", "line_gap", "safe_top",
                            "safe_bottom", "x_height",  "caps_height", "italic_angle", "weight",
                            "width",    "underline_position", "underline_thickness"};
    // These positions index the fields table in font_value; reordering one list without the other
    // would store metrics in the wrong field.
    for (int i = 0; i < 13; ++i)
        valueNumbers[values[i]] = i;
    flagNumbers["bold"] = 0;
    flagNumbers["italic"] = 1;
    flagNumbers["monospaced"] = 2;
}

// Clearing the ownership flag makes font_begin rename this font instead of replacing it, and
// font_end leave it alive.
void Builder::setFont(Font* font)
{
    if (ownsFontAndStyle && currentFont)
        currentFont->remove();
    currentFont = font;
    ownsFontAndStyle = false;
}

void Builder::setStyle(Style* style)
{
    if (ownsFontAndStyle && currentStyle)
        currentStyle->remove();
    currentStyle = style;
    ownsFontAndStyle = false;
}

// Moves the pending width into a node. A negative part means "not given", so a pending (20, -1)
// sets the thickness and leaves the proportion alone. The reset ensures that one node_width serves
// one node.
void Builder::applyWidth(Node& n)
{
    if (pendingWidth.x >= 0)
        n.thickness = float(pendingWidth.x);
    if (pendingWidth.y >= 0)
        n.proportion = float(pendingWidth.y);
    pendingWidth = Point(-1, -1);
}

// For a width that arrives after its node: it goes to the last node if that is a Move or On node,
// and is otherwise dropped so that it cannot reach a later one.
void Builder::processCurrentWidth()
{
    if (currentContour && !currentContour->nodes.empty()) {
        Node& last = currentContour->nodes.back();
        if (last.kind == Node::Move || last.kind == Node::On) {
            applyWidth(last);
            return;
        }
    }
    pendingWidth = Point(-1, -1);
}

void Builder::matrix(const Matrix& m)
{
    currentMatrix = m;
}

void Builder::picture(const Bitmap& b)
{
    if (currentShape)
        currentShape->picture = b;
}

void Builder::color(const Color& c)
{
    currentColor = c;
    // A colour reaches a brush only while that brush is current, so it has to follow brush_begin;
    // the new brush does not pick up an earlier currentColor.
    if (currentBrush)
        currentBrush->solid = c;
}

void Builder::opacity(double o)
{
    currentOpacity = o;
}

void Builder::location(int count, const Point* points)
{
    delete currentLocation;
    // A count below one or a null pointer still leaves an empty list, not a null one, replacing
    // the previous location.
    currentLocation = new std::vector<Point>();
    if (count >= 1 && points)
        currentLocation->assign(points, points + count);
}

bool Builder::brush_begin(int kind)
{
    delete currentBrush;
    currentBrush = new Brush(Brush::BrushType(kind));
    return true;
}

void Builder::brush_thickness(double t)
{
    if (currentBrush)
        currentBrush->thickness = t;
}

bool Builder::contour_begin(bool open, int)
{
    // A contour that was not passed to a shape is discarded when the next one begins.
    delete currentContour;
    currentContour = new Contour();
    currentContour->open = open;
    return true;
}

void Builder::move(const Point& p, bool smooth)
{
    if (!currentContour)
        return;
    currentContour->nodes.push_back(Node(Node::Move, p, smooth));
    // The width sent by node_width before this event is used up here.
    applyWidth(currentContour->nodes.back());
}

void Builder::line(const Point& p, bool smooth)
{
    if (!currentContour)
        return;
    if (skipDegenerate && !currentContour->nodes.empty()) {
        const Point& last = currentContour->nodes.back().point;
        const double dx = p.x - last.x, dy = p.y - last.y;
        // The squared distance is compared, so the limit is 0.1 units. It is measured from the
        // last node kept, so tiny steps add up: after a point at x = 0, one at 0.06 is dropped,
        // but one at 0.12 is kept (0.0144).
        if (dx * dx + dy * dy < 0.01)
            return;
    }
    currentContour->nodes.push_back(Node(Node::On, p, smooth));
    applyWidth(currentContour->nodes.back());
}

void Builder::off(const Point& p, bool smooth)
{
    if (!currentContour)
        return;
    currentContour->nodes.push_back(Node(Node::Off, p, smooth));
    // Off nodes take no width; clearing it keeps the value from sliding on to the next on-curve
    // node.
    pendingWidth = Point(-1, -1);
}

// Adds two Curve handles followed by an On node, which alone receives the smooth flag and the
// pending width. With skipDegenerate set, very short curves vanish and flat ones become lines; the
// first segment of an empty contour is never tested, having no start point.
void Builder::curve(const Point& c1, const Point& c2, const Point& end, bool smooth)
{
    if (!currentContour)
        return;
    if (skipDegenerate && !currentContour->nodes.empty()) {
        const Point last = currentContour->nodes.back().point;
        const Curve c(last, c1, c2, end);
        if (c.quickLen() < 0.1)
            return;
        if (c.flat(0.1)) {
            // A flat curve that returns to its start would become a line of no length, so nothing
            // is added.
            if (end == last)
                return;
            currentContour->nodes.push_back(Node(Node::On, end, smooth));
            applyWidth(currentContour->nodes.back());
            return;
        }
    }
    currentContour->nodes.push_back(Node(Node::Curve, c1, false));
    currentContour->nodes.push_back(Node(Node::Curve, c2, false));
    currentContour->nodes.push_back(Node(Node::On, end, smooth));
    applyWidth(currentContour->nodes.back());
}

void Builder::node_name(const std::string& n)
{
    if (currentContour && !currentContour->nodes.empty())
        currentContour->nodes.back().name = n;
}

void Builder::node_width(float x, float y)
{
    // Only remembered here; the next move, line or curve that adds a node applies it.
    pendingWidth = Point(x, y);
}

// Normalises the finished contour and copies it into the open shape. Without a shape the contour
// stays in currentContour, where the caller can read it until the next contour_begin.
void Builder::contour_end(bool closingCurve)
{
    if (!currentContour)
        return;
    auto& nodes = currentContour->nodes;
    if (!nodes.empty()) {
        // The first node starts the contour whatever event made it, so a contour that began with a
        // line is still valid.
        nodes.front().kind = Node::Move;
        // The closing curve's end node stands for the start again; removing it leaves its two
        // handles at the tail, leading back to the first node.
        if (closingCurve) {
            nodes.pop_back();
        } else if (!currentContour->open && nodes.size() >= 3 && nodes.back().isOn() &&
                   nodes.back().point == nodes.front().point) {
            // Closing is implied by the open flag, so a repeated start point is redundant: (0,0),
            // (100,0), (0,100), (0,0) becomes three nodes. The minimum of three keeps a two-node
            // contour whole.
            nodes.pop_back();
        }
    }
    if (currentShape) {
        currentShape->contours.push_back(*currentContour);
        delete currentContour;
        currentContour = nullptr;
    }
}

bool Builder::shape_begin(const std::string& name, int, bool)
{
    delete currentShape;
    currentShape = new Shape();
    currentShape->name = name;
    return true;
}

void Builder::shape_pen(const Brush& b)
{
    if (currentShape)
        currentShape->pen = b;
}

void Builder::shape_body(const Brush& b)
{
    if (currentShape)
        currentShape->body = b;
}

void Builder::shape_end()
{
    // The layer receives a copy, so the working shape is freed either way, and without a layer its
    // contours go with it.
    if (currentLayer && currentShape)
        currentLayer->shapes.push_back(*currentShape);
    delete currentShape;
    currentShape = nullptr;
}

bool Builder::layer_begin(double width, double height, const std::string& name, bool visible, bool locked, int)
{
    delete currentLayer;
    currentLayer = new Layer(name);
    currentLayer->visible = visible;
    currentLayer->locked = locked;
    // Negative sizes are raised to zero, and both advances are then marked as present, even when
    // zero.
    currentLayer->advanceWidth = std::max(width, 0.0);
    currentLayer->advanceHeight = std::max(height, 0.0);
    currentLayer->hasAdvanceWidth = currentLayer->hasAdvanceHeight = true;
    return true;
}

void Builder::layer_end()
{
    delete currentLayer;
    currentLayer = nullptr;
}

void Builder::guide(const Point& p0, const Point& p1, const std::string& name, const Color& c)
{
    if (!currentLayer)
        return;
    Guide g;
    g.p0 = p0;
    g.p1 = p1;
    g.name = name;
    g.color = c;
    currentLayer->guides.push_back(g);
}

void Builder::hguide(double y, const std::string& name, const Color& c)
{
    // A guide is stored as two points; the second, 1000 units along, only gives the direction.
    guide(Point(0, y), Point(1000, y), name, c);
}

void Builder::vguide(double x, const std::string& name, const Color& c)
{
    guide(Point(x, 0), Point(x, 1000), name, c);
}

void Builder::hint(double v, double dv, bool horizontal)
{
    if (!currentLayer)
        return;
    Hint h;
    h.v = v;
    h.dv = dv;
    h.horizontal = horizontal;
    currentLayer->hints.push_back(h);
}

void Builder::hintCommand(int code, int index)
{
    if (currentLayer)
        currentLayer->hintsProgram.push_back(HintCommand(code, index, -1));
}

bool Builder::glyph_begin(const std::string& name, int)
{
    // A glyph still current here never reached a font, so nothing else holds it.
    if (currentGlyph)
        currentGlyph->remove();
    currentGlyph = new Glyph();
    currentGlyph->setName(name);
    return true;
}

// Fills the glyph opened by glyph_begin rather than making one; false tells the sender that none
// was open.
bool Builder::glyph_object(const Glyph& g)
{
    if (!currentGlyph)
        return false;
    currentGlyph->copyFrom(g, true);
    return true;
}

void Builder::glyph_tag(const std::string& key, const std::string& value)
{
    if (currentGlyph)
        currentGlyph->tags.insert(std::make_pair(key, value));
}

void Builder::unicode(unsigned u)
{
    if (currentGlyph)
        currentGlyph->unicodes.push_back(u);
}

void Builder::component(const std::string& base, const Matrix& m)
{
    if (currentGlyph)
        currentGlyph->components.push_back(Component(base, m));
}

void Builder::glyph_end()
{
    // Without a font the glyph stays current, so it can still be taken by the caller; otherwise
    // the next glyph_begin or the destructor removes it.
    if (!currentGlyph || !currentFont)
        return;
    // Taken before the push, the size is the slot the glyph will occupy, so the first glyph gets
    // 0.
    currentGlyph->index = int(currentFont->glyphs.size());
    currentFont->glyphs.push_back(currentGlyph);
    // Maps built before would miss the glyph; they are rebuilt at the next lookup.
    currentFont->mapsValid = false;
    // The font now holds this pointer; keeping it here would make the next glyph_begin remove a
    // glyph in use.
    currentGlyph = nullptr;
}

bool Builder::font_begin(const std::string& name, int)
{
    // An owned font is replaced by a fresh one, while a caller's font keeps its contents and only
    // changes its name.
    if (ownsFontAndStyle) {
        if (currentFont)
            currentFont->remove();
        currentFont = new Font();
    }
    if (currentFont)
        currentFont->name = name;
    return true;
}

bool Builder::font_object(const Font& f)
{
    // Assigning in place keeps the font's address, so pointers the caller holds stay valid.
    if (currentFont)
        *currentFont = f;
    else
        currentFont = new Font(f);
    return true;
}

void Builder::font_name(int number, const std::string& text)
{
    if (!currentStyle)
        return;
    StyleNames& n = currentStyle->names;
    switch (number) {
    case 0: n.tfn = text; break;
    case 1: n.tsn = text; break;
    case 2: n.sgn = text; break;
    case 3: n.sln = text; break;
    case 4: n.ffn = text; break;
    case 5: n.psn = text; break;
    case 7: n.msn = text; break;
    case 8: n.mrn = text; break;
    case 9: n.width = text; break;
    case 10: n.weight = text; break;
    case 11: n.slope = text; break;
    case 12: n.other = text; break;
    default:
        // Numbers 13 to 26 select the 14 dictionary keys in order: 13 is "version", 15 is
        // "description" and 26 is "url_license". The range must change together with the table.
        if (number >= 13 && number <= 26)
            n.dict[kNameDictKeys[number - 13]] = text;
    }
}

void Builder::font_name(const std::string& key, const std::string& text)
{
    if (!currentStyle)
        return;
    // Known keys are routed through the numbered form, so "PSN" becomes 5 and sets the same field
    // as that number; other keys go to the dictionary unchanged.
    auto it = nameNumbers.find(key);
    if (it != nameNumbers.end()) {
        font_name(it->second, text);
        return;
    }
    currentStyle->names.dict[key] = text;
}

void Builder::font_name(const std::string& key, const std::string& text, int number)
{
    if (!currentStyle)
        return;
    NameRecord r;
    // In this overload the number is a language, not a field number.
    r.languageID = number;
    r.name = text;
    currentStyle->names.localized.insert(std::make_pair(key, r));
}

void Builder::font_value(int number, double v)
{
    if (!currentStyle)
        return;
    StyleMetrics& m = currentStyle->metrics;
    double* fields[] = {&m.upm,        &m.ascender,   &m.descender,   &m.lineGap, &m.safeTop,
                        &m.safeBottom, &m.xHeight,    &m.capsHeight,  &m.italicAngle, &m.weight,
                        &m.width,      &m.underlinePosition, &m.underlineThickness};
    // The table has 13 entries, so the check keeps the index inside it; other numbers are ignored.
    if (number >= 0 && number < 13)
        *fields[number] = v;
}

void Builder::font_value(const std::string& key, double v)
{
    if (!currentStyle)
        return;
    auto it = valueNumbers.find(key);
    if (it != valueNumbers.end())
        font_value(it->second, v);
    else
        currentStyle->metrics.dict[key] = v;
}

void Builder::font_flag(int number, bool v)
{
    if (!currentStyle)
        return;
    StyleFlags& f = currentStyle->flags;
    if (number == 0)
        f.bold = v;
    else if (number == 1)
        f.italic = v;
    else if (number == 2)
        f.monospaced = v;
}

// Keys follow the same route as values: "italic" becomes 1 and sets the field, while an unlisted
// key is stored under its own name.
void Builder::font_flag(const std::string& key, bool v)
{
    if (!currentStyle)
        return;
    auto it = flagNumbers.find(key);
    if (it != flagNumbers.end())
        font_flag(it->second, v);
    else
        currentStyle->flags.named[key] = v;
}

void Builder::encoding_type(int type)
{
    if (currentStyle)
        currentStyle->coding.encodingType = type;
}

void Builder::encoding_entry(int code, const std::string& glyphName)
{
    if (currentStyle)
        currentStyle->coding.encoding[code] = glyphName;
}

void Builder::pair(const std::string& left, const std::string& right, double value)
{
    // A pair needs both sides named; one with an empty name is skipped.
    if (currentFont && !left.empty() && !right.empty())
        currentFont->kerning.setKerningValue(left, right, value, false);
}

// Files the stem in one of four lists, chosen first by type1 and then by direction, so a
// horizontal Type 1 stem lands in t1stemsH.
void Builder::stem(double value, bool horizontal, bool type1, const std::string& name,
                   const std::map<unsigned short, short>& program)
{
    if (!currentFont)
        return;
    Stem s;
    s.value = value;
    s.name = name;
    s.program = program;
    FontHinting& h = currentFont->hinting;
    (type1 ? (horizontal ? h.t1stemsH : h.t1stemsV) : (horizontal ? h.stemsH : h.stemsV)).push_back(s);
}

// The family flag wins over type1: a zone with both set goes to familyZones, and type1 matters
// only when family is false.
void Builder::zone(double position, double width, bool top, bool type1, bool family, const std::string& name,
                   const std::map<unsigned short, short>& program)
{
    if (!currentFont)
        return;
    Zone z;
    z.position = position;
    z.width = width;
    z.top = top;
    z.name = name;
    z.program = program;
    FontHinting& h = currentFont->hinting;
    (family ? h.familyZones : type1 ? h.t1zones : h.zones).push_back(z);
}

void Builder::binary_table(const std::string& tag, const std::string& bytes)
{
    // A repeated tag replaces the bytes stored earlier.
    if (currentFont && !tag.empty())
        currentFont->tables[tag] = bytes;
}

// An owned font lasts only until this event, so its contents must be used or copied before it; a
// font from setFont stays current.
void Builder::font_end()
{
    if (ownsFontAndStyle && currentFont) {
        currentFont->remove();
        currentFont = nullptr;
    }
}

} // namespace ts
