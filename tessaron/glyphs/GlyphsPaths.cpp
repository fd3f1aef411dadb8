// Outlines of Glyphs layers: paths with their nodes in both encodings, components, and the small
// readers of positions and transforms.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace glyphs {

namespace {

constexpr double degree = 0.017453292519943295;

bool whole(double v) { return std::fabs(v - std::round(v)) <= 1e-5; }
double roundHalfAway(double c) { return c > 0 ? std::floor(c + 0.5) : std::ceil(c - 0.5); }

// Off-curve runs: two control points between on-curve nodes make a cubic segment; three or more,
// or a run ended by a quadratic on-curve node, are quadratic points.
class RunState {
public:
    explicit RunState(ts::Contour& c) : contour_(c) {}

    void on(bool quadratic)
    {
        if (quadratic && !converted_)
            convert();
        count_ = 0;
        converted_ = false;
    }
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

std::string GlyphsParser::_stripBrackets(const std::string& text)
{
    if (text.empty())
        return text;
    const long n = static_cast<long>(text.size());
    auto keep = [&](long i, char bracket) {
        const signed char c = static_cast<signed char>(text[static_cast<size_t>(i)]);
        return !(c < '!') && c != bracket;
    };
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
    if (end == start - 1)
        return std::string();
    if (end < start - 1)
        return text.substr(static_cast<size_t>(start));
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
}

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
    double m[6] = {1, 0, 0, 1, 0, 0};
    const std::vector<double> v = numbers(text, 6);
    for (size_t i = 0; i < v.size(); ++i)
        m[i] = v[i];
    return ts::Matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
}

void GlyphsParser::_post_process_contour(ts::Contour& contour, int& shift)
{
    shift = 0;
    auto& nodes = contour.nodes;
    if (nodes.size() < 2)
        return;
    auto onCurve = [](const ts::Node& n) { return n.kind == ts::Node::Move || n.kind == ts::Node::On; };
    const ts::Node F = nodes.front(), S = *std::next(nodes.begin()), L = nodes.back();
    auto insertStart = [&]() {
        ts::Node n(ts::Node::Move, ts::Point((F.point.x + L.point.x) / 2, (F.point.y + L.point.y) / 2), true);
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
        if (L.kind != ts::Node::Off)
            return;
        if (onCurve(S)) {
            nodes.push_back(nodes.front());
            nodes.pop_front();
            shift = -1;
        } else {
            insertStart();
        }
    } else if (F.kind == ts::Node::Curve && S.kind == ts::Node::Curve) {
        if (L.kind == ts::Node::Curve)
            insertStart();
        else if (onCurve(L))
            lastToFront();
    } else if (F.kind == ts::Node::Curve) {
        if (L.kind == ts::Node::Curve) {
            lastToFront();
            if (onCurve(nodes.back()))
                lastToFront();
        }
    }
}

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

void setScratch(ts::Contour& c, int index, int shift)
{
    c.spare = (static_cast<uint64_t>(static_cast<uint32_t>(shift)) << 32) | static_cast<uint32_t>(index);
}

} // namespace

bool GlyphsParser::parsePaths(const ufo::PListObj* node, ts::Shape* shape)
{
    if (!node || !shape || node->type != ufo::Array)
        return false;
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
        pieces[ts::stolower(e->key)] = std::atof(e->value.c_str());
    }
    return true;
}

bool GlyphsParser::parseShapes(const ufo::PListObj* node, ts::Layer& layer)
{
    if (!node || node->type != ufo::Array)
        return false;
    ts::Shape* paths = nullptr;
    int index = 0;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling, ++index) {
        if (e->type != ufo::Dict)
            continue;
        bool isComponent = false;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling)
            if (k->key == "ref")
                isComponent = true;
        if (isComponent) {
            ts::Component comp;
            comp.automatic = true;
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
                const long q = (static_cast<long>(angle / 90) % 4 + 4) % 4;
                sa = q == 1 ? 1 : q == 3 ? -1 : 0;
                ca = q == 0 ? 1 : q == 2 ? -1 : 0;
            }
            comp.matrix = ts::Matrix(scale.x * ca, scale.x * sa, scale.y * (t * ca - sa), scale.y * (t * sa + ca),
                                     pos.x, pos.y);
            layer.components.push_back(comp);
            continue;
        }
        if (!paths) {
            layer.shapes.emplace_back();
            paths = &layer.shapes.back();
        }
        ts::Contour& c = paths->addContour(ts::Contour());
        int shift = 0;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling) {
            if (k->key == "closed")
                c.open = k->value == "0";
            else if (k->key == "nodes")
                parseNodes3(k, &c, shift);
        }
        setScratch(c, index, shift);
    }
    return true;
}

} // namespace glyphs
