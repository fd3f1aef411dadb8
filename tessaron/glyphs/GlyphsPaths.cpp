// Outlines of Glyphs layers: paths with their nodes in both encodings, components, and the small
// readers of positions and transforms.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/core/Appearance.h"
#include "tessaron/geometry/CapParams.h"

#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace glyphs {

namespace {

// Turns the path, node and component entries of the node tree into contours, shapes and
// components. parsePaths and parseComponents read separate lists whose nodes are strings, while
// parseShapes reads one mixed list whose nodes are arrays. Both node readers ask RunState whether
// an off-curve point is cubic or quadratic, then let _post_process_contour settle the start node.
// The start shift and the path's index are packed into the contour's spare field, so that hint
// references can still be matched to nodes that have moved. Numbers go through atof or atoi, so
// unreadable text counts as 0.
constexpr double degree = 0.017453292519943295;

// The tolerance lets a value such as 10.000001 count as whole.
bool whole(double v) { return std::fabs(v - std::round(v)) <= 1e-5; }
// Halves move away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3; floor(c + 0.5) alone
// would give -2 for the latter.
double roundHalfAway(double c) { return c > 0 ? std::floor(c + 0.5) : std::ceil(c - 0.5); }

// Off-curve runs: two control points between on-curve nodes make a cubic segment; three or more,
// or a run ended by a quadratic on-curve node, are quadratic points.
class RunState {
public:
    explicit RunState(ts::Contour& c) : contour_(c) {}

    // Closes the current run. It must be called before the on-curve node is appended, because
    // convert() walks back from the last node and would stop at once on an on-curve one.
    void on(bool quadratic)
    {
        if (quadratic && !converted_)
            convert();
        count_ = 0;
        converted_ = false;
    }
    // Returns the kind for the point the caller is about to append. In a run of three, the first
    // two are given Curve; at the third call count_ is 2, so those two are rewritten to Off and
    // the third gets Off as well.
    ts::Node::NodeType off()
    {
        if (count_ >= 2 && !converted_)
            convert();
        ++count_;
        return converted_ ? ts::Node::Off : ts::Node::Curve;
    }

private:
    void convert()
    {
        // The walk back ends at the first node that is not Curve, so segments before the current
        // run keep their kind.
        for (auto it = contour_.nodes.rbegin(); it != contour_.nodes.rend() && it->kind == ts::Node::Curve; ++it)
            it->kind = ts::Node::Off;
        converted_ = true;
    }

    ts::Contour& contour_;
    int count_ = 0;
    bool converted_ = false;
};

void addNode(ts::Contour& c, ts::Node::NodeType kind, double x, double y, bool smooth, const std::string& name)
{
    ts::Node n(kind, ts::Point(x, y), smooth);
    if (!name.empty())
        n.name = name;
    c.nodes.push_back(n);
}

// The limit lets callers copy the result into a fixed array: parseTransform has six slots and asks
// for at most six numbers.
std::vector<double> numbers(const std::string& text, size_t limit)
{
    std::list<std::string> parts;
    ts::str_split(GlyphsParser::_stripBrackets(text), parts, " ,", true);
    std::vector<double> out;
    for (const std::string& p : parts) {
        if (out.size() >= limit)
            break;
        out.push_back(std::atof(p.c_str()));
    }
    return out;
}

} // namespace

// Drops blanks, control characters and opening braces from the front, and the same with closing
// braces from the back. For "{10, 20}" start becomes 1 and end 6, which gives "10, 20". Bytes from
// 0x80 up are negative as signed char, so they are dropped from the ends too.
std::string GlyphsParser::_stripBrackets(const std::string& text)
{
    if (text.empty())
        return text;
    const long n = static_cast<long>(text.size());
    auto keep = [&](long i, char bracket) {
        const signed char c = static_cast<signed char>(text[static_cast<size_t>(i)]);
        return !(c < '!') && c != bracket;
    };
    // The loop does not test the last character; start falls back to it when nothing earlier is
    // kept. A text of one character is therefore returned as it is.
    long start = n - 1;
    for (long i = 0; i <= n - 2; ++i)
        if (keep(i, '{')) {
            start = i;
            break;
        }
    long end = 0;
    for (long i = n - 1; i >= 1; --i)
        if (keep(i, '}')) {
            end = i;
            break;
        }
    // Nothing lies between the brackets: for "{}" start is 1 and end is 0.
    if (end == start - 1)
        return std::string();
    // Here end - start + 1 would be negative and turn into a huge length once cast to size_t, so
    // the length is left out.
    if (end < start - 1)
        return text.substr(static_cast<size_t>(start));
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
}

// Takes a position either as an array or as text such as "{10, 20}". A coordinate that is not
// given keeps its default, so "5" with a default of (1, 1) gives (5, 1), and a null node gives the
// default itself.
ts::Point GlyphsParser::parsePosition(const ufo::PListObj* node, const ts::Point* defaultPoint)
{
    ts::Point p = defaultPoint ? *defaultPoint : ts::Point(0, 0);
    if (!node)
        return p;
    if (node->type == ufo::Array) {
        const ufo::PListObj* c = node->firstChild;
        if (c) {
            p.x = std::atof(c->value.c_str());
            if (c->nextSibling)
                p.y = std::atof(c->nextSibling->value.c_str());
        }
        return p;
    }
    const std::vector<double> v = numbers(node->value, 2);
    if (!v.empty())
        p.x = v[0];
    if (v.size() > 1)
        p.y = v[1];
    return p;
}

ts::Matrix GlyphsParser::parseTransform(const std::string& text)
{
    // Starts from the identity, so a short list changes only the leading entries: "{2, 0, 0, 2}"
    // doubles the size and leaves the offset at 0.
    double m[6] = {1, 0, 0, 1, 0, 0};
    const std::vector<double> v = numbers(text, 6);
    for (size_t i = 0; i < v.size(); ++i)
        m[i] = v[i];
    return ts::Matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Moves or adds a start node so that a contour does not begin in the middle of a curve. shift
// tells how far the nodes moved: the node read at index i is afterwards at i + shift, counted
// around the contour. Contours of fewer than two nodes are left alone with a shift of 0.
void GlyphsParser::_post_process_contour(ts::Contour& contour, int& shift)
{
    shift = 0;
    auto& nodes = contour.nodes;
    if (nodes.size() < 2)
        return;
    auto onCurve = [](const ts::Node& n) { return n.kind == ts::Node::Move || n.kind == ts::Node::On; };
    // These are copies, because the steps below change what stands at the front and back of the
    // list.
    const ts::Node F = nodes.front(), S = *std::next(nodes.begin()), L = nodes.back();
    auto insertStart = [&]() {
        ts::Node n(ts::Node::Move, ts::Point((F.point.x + L.point.x) / 2, (F.point.y + L.point.y) / 2), true);
        // The midpoint is rounded only if both neighbours lie on whole coordinates: between x = 0
        // and x = 5 the new node gets 3, not 2.5. Fractional outlines keep the exact middle.
        if (whole(F.point.x) && whole(F.point.y) && whole(L.point.x) && whole(L.point.y))
            n.point = ts::Point(roundHalfAway(n.point.x), roundHalfAway(n.point.y));
        nodes.push_front(n);
        shift = 1;
    };
    auto lastToFront = [&]() {
        nodes.push_front(nodes.back());
        nodes.pop_back();
        ++shift;
    };
    if (F.kind == ts::Node::Off) {
        // An on-curve last node already closes the quadratic run at the front, so the order can
        // stay.
        if (L.kind != ts::Node::Off)
            return;
        // The single leading off-curve point belongs to the run at the end; moving it there lets
        // the contour start on the curve.
        if (onCurve(S)) {
            nodes.push_back(nodes.front());
            nodes.pop_front();
            shift = -1;
        } else {
            // With off-curve points on both sides of the start, the quadratic outline passes
            // through the middle of the first and last points, so that implied node is made real.
            insertStart();
        }
    } else if (F.kind == ts::Node::Curve && S.kind == ts::Node::Curve) {
        // Two leading control points belong to the segment that starts at the last node. If that
        // node is on the curve it is moved to the front; if it is a control point too, there is no
        // node to start from and one is added.
        if (L.kind == ts::Node::Curve)
            insertStart();
        else if (onCurve(L))
            lastToFront();
    } else if (F.kind == ts::Node::Curve) {
        // The two control points of one cubic are split across the start. For c2, A, B, c1 the
        // first move gives c1, c2, A, B and the second gives B, c1, c2, A, with a shift of 2.
        if (L.kind == ts::Node::Curve) {
            lastToFront();
            if (onCurve(nodes.back()))
                lastToFront();
        }
    }
}

// Each node is a string such as "120 -30 CURVE SMOOTH". A kind other than OFFCURVE makes an
// on-curve node, and QCURVE also turns the run before it quadratic. Nodes are appended, so the
// contour should arrive empty.
bool GlyphsParser::parseNodes(const ufo::PListObj* node, ts::Contour* contour, int& shift)
{
    shift = 0;
    if (!node || !contour || node->type != ufo::Array)
        return false;
    RunState run(*contour);
    for (const ufo::PListObj* c = node->firstChild; c; c = c->nextSibling) {
        if (c->type != ufo::String || c->value.empty())
            continue;
        std::istringstream in(c->value);
        std::string xs, ys, kind, smooth;
        in >> xs >> ys >> kind;
        const bool good = static_cast<bool>(in);
        if (good)
            in >> smooth;
        const double x = std::atof(xs.c_str()), y = std::atof(ys.c_str());
        const bool isSmooth = smooth == "SMOOTH";
        if (kind == "OFFCURVE") {
            // run.off() is evaluated before addNode appends, so a conversion it triggers touches
            // only the earlier points of the run.
            addNode(*contour, run.off(), x, y, isSmooth, "");
        } else {
            run.on(kind == "QCURVE");
            addNode(*contour, ts::Node::On, x, y, isSmooth, "");
        }
    }
    _post_process_contour(*contour, shift);
    return true;
}

bool GlyphsParser::parseNodes3(const ufo::PListObj* node, ts::Contour* contour, int& shift)
{
    shift = 0;
    if (!node || !contour || node->type != ufo::Array)
        return false;
    RunState run(*contour);
    for (const ufo::PListObj* c = node->firstChild; c; c = c->nextSibling) {
        // An entry that is not an array still takes a place in the contour, so the nodes after it
        // keep the indices they have in the document.
        if (c->type != ufo::Array) {
            addNode(*contour, ts::Node::On, 0, 0, false, "");
            continue;
        }
        double x = 0, y = 0;
        std::string kind, name;
        int i = 0;
        for (const ufo::PListObj* e = c->firstChild; e; e = e->nextSibling, ++i) {
            if (i == 0)
                x = std::atof(e->value.c_str());
            else if (i == 1)
                y = std::atof(e->value.c_str());
            else if (i == 2)
                kind = e->value;
            else if (i == 3 && e->type == ufo::Dict)
                for (const ufo::PListObj* d = e->firstChild; d; d = d->nextSibling)
                    if (d->key == "name")
                        name = d->value;
        }
        // The first letter gives the kind and a second letter "s" marks a smooth node: "cs" is a
        // smooth on-curve node, "o" an off-curve one. A missing kind is treated as a line node.
        const char k = kind.empty() ? 'l' : kind[0];
        const bool smooth = kind.size() > 1 && kind[1] == 's';
        if (k == 'o') {
            addNode(*contour, run.off(), x, y, smooth, name);
        } else {
            run.on(k == 'q');
            addNode(*contour, ts::Node::On, x, y, smooth, name);
        }
    }
    _post_process_contour(*contour, shift);
    return true;
}

namespace {

// Shift goes into the upper 32 bits and index into the lower 32. Index 2 with shift -1 is stored
// as 0xFFFFFFFF00000002, so a reader has to take the upper half as a signed 32-bit number.
void setScratch(ts::Contour& c, int index, int shift)
{
    c.spare = (static_cast<uint64_t>(static_cast<uint32_t>(shift)) << 32) | static_cast<uint32_t>(index);
}

} // namespace

bool GlyphsParser::parsePaths(const ufo::PListObj* node, ts::Shape* shape)
{
    if (!node || !shape || node->type != ufo::Array)
        return false;
    // The index also counts entries that are skipped, so it stays the path's place in the
    // document's list.
    int index = 0;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling, ++index) {
        if (e->type != ufo::Dict)
            continue;
        ts::Contour& c = shape->addContour(ts::Contour());
        int shift = 0;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling) {
            if (k->key == "closed")
                c.open = k->value == "0";
            else if (k->key == "nodes")
                parseNodes(k, &c, shift);
        }
        setScratch(c, index, shift);
    }
    return true;
}

// The list is emptied first, so a node of the wrong kind leaves no components behind. Alignment is
// automatic unless a value below 1 turns it off.
bool GlyphsParser::parseComponents(const ufo::PListObj* node, std::list<ts::Component>& components)
{
    components.clear();
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        components.emplace_back();
        ts::Component& comp = components.back();
        comp.automatic = true;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling) {
            if (k->key == "name")
                comp.name = k->value;
            else if (k->key == "transform")
                comp.matrix = parseTransform(k->value);
            else if (k->key == "alignment" && std::atof(k->value.c_str()) < 1)
                comp.automatic = false;
        }
    }
    return true;
}

bool GlyphsParser::parsePieces(const ufo::PListObj* node, std::map<std::string, double>& pieces)
{
    pieces.clear();
    if (!node || node->type != ufo::Dict)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (ts::iequals(e->key, "group"))
            continue;
        // Keys that differ only in case fall together here, and the last one read gives the value.
        pieces[ts::stolower(e->key)] = std::atof(e->value.c_str());
    }
    return true;
}

bool GlyphsParser::parseShapes(const ufo::PListObj* node, ts::Layer& layer)
{
    if (!node || node->type != ufo::Array)
        return false;
    // Components are counted along with paths: a path that follows one component has index 1.
    int index = 0;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling, ++index) {
        if (e->type != ufo::Dict)
            continue;
        bool isComponent = false;
        // The keys may come in any order, so the entry is searched for "ref" before any of them is
        // interpreted.
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling)
            if (k->key == "ref")
                isComponent = true;
        if (isComponent) {
            ts::Component comp;
            comp.automatic = true;
            // The defaults differ because a missing offset means 0 while a missing scale factor
            // means 1.
            const ts::Point zero(0, 0), one(1, 1);
            ts::Point pos = zero, scale = one;
            double angle = 0, slant = 0;
            for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling) {
                if (k->key == "ref")
                    comp.name = k->value;
                else if (k->key == "pos")
                    pos = parsePosition(k, &zero);
                else if (k->key == "angle")
                    angle = std::atof(k->value.c_str());
                else if (k->key == "scale")
                    scale = parsePosition(k, &one);
                else if (k->key == "slant")
                    slant = parsePosition(k, &zero).x;
                else if (k->key == "alignment" && std::atof(k->value.c_str()) < 1)
                    comp.automatic = false;
                else if (k->key == "piece")
                    parsePieces(k, comp.location);
            }
            const double a = angle * degree, t = std::tan(slant * degree);
            // Whole quarter turns are exact, as a rotation by a multiple of 90 degrees should be.
            double sa = std::sin(a), ca = std::cos(a);
            if (std::fmod(angle, 90) == 0) {
                // In C++ the remainder keeps the sign of the dividend, so 4 is added and the
                // remainder taken again: -90 gives -1, then 3, and so a sine of -1 and a cosine of
                // 0.
                const long q = (static_cast<long>(angle / 90) % 4 + 4) % 4;
                sa = q == 1 ? 1 : q == 3 ? -1 : 0;
                ca = q == 0 ? 1 : q == 2 ? -1 : 0;
            }
            // The component is scaled first, then slanted, rotated and moved to its position. An
            // angle of 90 with a scale of (2, 1) and no slant gives 0, 2, -1, 0 for the first four
            // entries.
            comp.matrix = ts::Matrix(scale.x * ca, scale.x * sa, scale.y * (t * ca - sa), scale.y * (t * sa + ca),
                                     pos.x, pos.y);
            layer.components.push_back(comp);
            continue;
        }
        ts::Contour c;
        ts::Appearance look;
        look.pen = ts::Brush();
        look.pen.join = 2;
        // A path without attributes is filled with solid black; parseAttributes changes this
        // starting look where keys are given.
        look.body = ts::Brush(ts::Brush::Solid);
        look.body.solid = ts::Color(0, 0, 0, 1);
        int shift = 0, capStart = 0, capEnd = 0;
        ts::Gradient gradient;
        bool hasGradient = false;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling) {
            if (k->key == "closed")
                c.open = std::atof(k->value.c_str()) == 0;
            else if (k->key == "nodes")
                parseNodes3(k, &c, shift);
            else if (k->key == "locked")
                look.locked = std::atof(k->value.c_str()) != 0;
            else if (k->key == "attr" && k->type == ufo::Dict)
                hasGradient = parseAttributes(k, look, gradient, capStart, capEnd) || hasGradient;
        }
        setScratch(c, index, shift);
        // Only the last shape is compared, so paths with looks A, B, A become three shapes and
        // keep their stacking order. Merging with an earlier shape would move a path below its
        // neighbours.
        if (!layer.shapes.empty() && ts::Appearance(layer.shapes.back()) == look) {
            layer.shapes.back().addContour(c);
            continue;
        }
        // The caps wait until all keys are read, because cap number 4 depends on the nodes and
        // "attr" may come before "nodes".
        applyCaps(c, look.pen, capStart, capEnd);
        layer.shapes.emplace_back();
        ts::Shape& shape = layer.shapes.back();
        look.send(shape);
        shape.addContour(c);
        // This has to follow addContour, since the box is measured on the shape's outline. With
        // left 100 and width 200, a start x of 0.5 becomes 100 + 0.5 * 200 = 200.
        if (shape.body.kind == ts::Brush::Gradient) {
            // The format keeps gradient ends as fractions of the shape's box.
            const ts::Rect box = shape.boundingBox(ts::Matrix(), false);
            const ts::Point low(box.left, box.bottom);
            ts::Gradient& g = shape.body.gradient;
            g.start = low + g.start.doubleScale(box.width(), box.height());
            g.finish = low + g.finish.doubleScale(box.width(), box.height());
        }
        (void)hasGradient;
    }
    return true;
}

// Collects the keys first and applies them afterwards, because the resulting look depends on which
// of them occur together.
bool GlyphsParser::parseAttributes(const ufo::PListObj* node, ts::Appearance& look, ts::Gradient& gradient,
                                   int& capStart, int& capEnd)
{
    // -1 stands for a value that was not given, which keeps an explicit 0 apart from a missing
    // key.
    double strokeWidth = -1, strokeHeight = -1, strokePos = 0.5;
    ts::Color strokeColor(0, 0, 0, 1), fillColor(0, 0, 0, 1);
    bool stroke = false, fill = false, fillFlag = false;
    gradient = ts::Gradient();
    for (const ufo::PListObj* a = node->firstChild; a; a = a->nextSibling) {
        const std::string& key = a->key;
        if (key == "strokeWidth") {
            strokeWidth = std::atof(a->value.c_str());
            stroke = true;
        } else if (key == "strokeHeight") {
            strokeHeight = std::atof(a->value.c_str());
            stroke = true;
        } else if (key == "strokeColor") {
            parseColor(a, strokeColor);
            stroke = true;
        } else if (key == "strokePos") {
            strokePos = std::atof(a->value.c_str());
        } else if (key == "lineCapStart") {
            capStart = std::atoi(a->value.c_str());
        } else if (key == "lineCapEnd") {
            capEnd = std::atoi(a->value.c_str());
        } else if (key == "fillColor") {
            parseColor(a, fillColor);
            fill = fillFlag = true;
        } else if (key == "gradient") {
            parseGradient(a, gradient);
            fill = fillFlag = true;
        } else if (key == "fill") {
            fill = true;
            // The last key read decides: "fill" = 0 after "fillColor" leaves the body empty, while
            // a colour after it switches the fill on again.
            fillFlag = std::atof(a->value.c_str()) != 0;
        }
    }
    ts::Brush& pen = look.pen;
    pen.thickness = strokeWidth < 0 ? 0 : strokeWidth;
    // The contrast is height divided by width: 40 wide and 20 high gives 0.5, and a missing height
    // gives 1. The test on the width also avoids a division by zero.
    pen.contrast = strokeWidth > 0 ? (strokeHeight < 0 ? strokeWidth : strokeHeight) / strokeWidth : 1;
    pen.proportion = strokePos;
    pen.join = 2;
    // A stroke empties the body, so the fill must be handled after it; a path with both keeps
    // both, and one with only a stroke is not filled.
    if (stroke) {
        pen.kind = ts::Brush::Solid;
        pen.solid = strokeColor;
        look.body.kind = ts::Brush::Empty;
    }
    if (fill) {
        // A gradient takes precedence over the plain fill, even when "fill" is 0.
        if (gradient.kind != 0) {
            look.body.kind = ts::Brush::Gradient;
            look.body.gradient = gradient;
        } else {
            look.body.kind = fillFlag ? ts::Brush::Solid : ts::Brush::Empty;
        }
        look.body.solid = fillColor;
    }
    return gradient.kind != 0;
}

void GlyphsParser::applyCaps(const ts::Contour& contour, ts::Brush& pen, int capStart, int capEnd)
{
    ts::Point startDirection(1, 0), endDirection(1, 0);
    // Only cap number 4 looks at the directions, so they are worked out just for it. Otherwise,
    // and for outlines whose points all coincide, they stay (1, 0).
    if ((capStart == 4 || capEnd == 4) && contour.nodes.size() >= 2) {
        const ts::Point first = contour.nodes.front().point, last = contour.nodes.back().point;
        for (auto it = std::next(contour.nodes.begin()); it != contour.nodes.end(); ++it)
            if (std::fabs(it->point.x - first.x) > 1e-5 || std::fabs(it->point.y - first.y) > 1e-5) {
                startDirection = (it->point - first).direction();
                break;
            }
        for (auto it = std::next(contour.nodes.rbegin()); it != contour.nodes.rend(); ++it)
            if (std::fabs(it->point.x - last.x) > 1e-5 || std::fabs(it->point.y - last.y) > 1e-5) {
                endDirection = (it->point - last).direction();
                break;
            }
    }
    auto set = [](ts::CapParams& cap, int number, const ts::Point& d) {
        switch (number) {
        case 0: cap.kind = ts::CapParams::Butt; cap.offset = 0; break;
        case 1: cap.kind = ts::CapParams::Round; cap.offset = 0; break;
        case 2: cap.kind = ts::CapParams::Round; cap.offset = -1; break;
        case 3: cap.kind = ts::CapParams::Square; break;
        // A stroke that runs more up than across gets a horizontal cut: direction (0.6, 0.8) gives
        // Horizontal, and a tie gives Vertical. Signs are ignored, so it does not matter that the
        // end direction points back into the path.
        case 4: cap.kind = std::fabs(d.y) > std::fabs(d.x) ? ts::CapParams::Horizontal : ts::CapParams::Vertical; break;
        default: break;
        }
    };
    set(pen.cap0, capStart, startDirection);
    set(pen.cap1, capEnd, endDirection);
}

bool GlyphsParser::parseColor(const ufo::PListObj* node, ts::Color& color)
{
    if (!node)
        return false;
    if (node->type != ufo::Array) {
        std::list<std::string> parts;
        ts::str_split(node->value, parts, ",", true);
        // The count is checked before the loop because v has exactly four slots; with another
        // count the caller's colour stays as it was. "255,0,0,255" gives opaque red.
        if (parts.size() != 4)
            return false;
        double v[4];
        int i = 0;
        for (const std::string& p : parts)
            v[i++] = std::atoi(p.c_str()) / 255.0;
        color = ts::Color(v[0], v[1], v[2], v[3]);
        return true;
    }
    std::vector<double> v;
    for (const ufo::PListObj* c = node->firstChild; c && v.size() < 4; c = c->nextSibling)
        v.push_back(std::atof(c->value.c_str()));
    // From here on the caller's colour is replaced, so an empty array returns false but leaves it
    // at zero in all four channels.
    color = ts::Color(0, 0, 0, 0);
    switch (v.size()) {
    case 0:
        return false;
    case 1:
        color.r = color.g = color.b = v[0] / 255;
        return true;
    case 2:
        color.r = color.g = color.b = v[0] / 255;
        color.a = v[1] / 255;
        return true;
    default:
        color.r = std::trunc(v[0]) / 255;
        color.g = std::trunc(v[1]) / 255;
        color.b = std::trunc(v[2]) / 255;
        // Three values mean an opaque colour; the loop above stops at four, so further values are
        // ignored.
        color.a = v.size() >= 4 ? v[3] / 255 : 1;
        return true;
    }
}

bool GlyphsParser::parseGradient(const ufo::PListObj* node, ts::Gradient& gradient)
{
    if (!node || node->type != ufo::Dict)
        return false;
    // A nonzero kind is what tells parseAttributes that a gradient was given, so it is set even if
    // the dictionary holds no keys. Stops are appended, which relies on the caller passing a fresh
    // gradient.
    gradient.kind = 1;
    for (const ufo::PListObj* k = node->firstChild; k; k = k->nextSibling) {
        if (k->key == "colors" && k->type == ufo::Array) {
            for (const ufo::PListObj* s = k->firstChild; s; s = s->nextSibling) {
                if (s->type != ufo::Array)
                    continue;
                ts::GradientStop stop(0, ts::Color(0, 0, 0, 0));
                for (const ufo::PListObj* i = s->firstChild; i; i = i->nextSibling) {
                    // The parts of a stop are told apart by type, not by place: the array is the
                    // colour and the plain value the offset.
                    if (i->type == ufo::Array)
                        parseColor(i, stop.color);
                    else
                        stop.offset = std::atof(i->value.c_str());
                }
                gradient.stops.push_back(stop);
            }
        } else if (k->key == "type") {
            if (k->value == "circle")
                gradient.kind = 2;
        } else if (k->key == "start") {
            const ts::Point zero(0, 0);
            // The ends are still fractions here; parseShapes converts them once the outline is
            // known.
            gradient.start = parsePosition(k, &zero);
        } else if (k->key == "end") {
            const ts::Point one(1, 1);
            gradient.finish = parsePosition(k, &one);
        }
    }
    return true;
}

} // namespace glyphs
