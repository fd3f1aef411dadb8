// The "hints" list of a layer: stem and ghost hints, TrueType instructions, and the corner, cap
// and brush components attached to nodes, all referring to nodes by path and node index.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace glyphs {

namespace {

// spare holds two 32-bit numbers: the path index in the lower half and the shift of the start node
// in the upper. Going through uint32_t cuts out one half before it is read as a signed number.
int scratchIndex(const ts::Contour& c) { return static_cast<int>(static_cast<uint32_t>(c.spare)); }
int scratchShift(const ts::Contour& c) { return static_cast<int>(static_cast<uint32_t>(c.spare >> 32)); }

// The % operator keeps the sign of the dividend, so the second step lifts negative results: -1
// modulo 5 gives 4. A count of zero or less returns 0 instead of dividing by it.
int positiveModulo(long long a, long long n) { return n <= 0 ? 0 : static_cast<int>(((a % n) + n) % n); }

std::string number(int v)
{
    // The longest 32-bit value, "-2147483648", takes 12 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%i", v);
    return buf;
}

} // namespace

// Maps a hint type to the number that parseHints and resolveHints branch on. The match is exact,
// and unknown text gives 0, which is handled there as an ordinary stem. Changing a number here
// means changing those branches too.
int GlyphsParser::getHintKind(const std::string& text)
{
    static const std::pair<const char*, int> kinds[] = {{"TTStem", 1},      {"Anchor", 2},      {"TopGhost", 3},
                                                        {"BottomGhost", 4}, {"Align", 5},       {"Interpolate", 6},
                                                        {"Brush", 8},       {"Corner", 9},      {"Cap", 10}};
    for (const auto& k : kinds)
        if (text == k.first)
            return k.second;
    return 0;
}

// Reads "{3, 5}" or "3, 5" as 3 and 5, and a single number into both outputs. Only empty text
// returns false, and then a and b keep their values.
bool GlyphsParser::getPair(int& a, int& b, const std::string& text)
{
    if (text.empty())
        return false;
    std::string t = text;
    if (t[0] == '{') {
        t.erase(0, 1);
        if (!t.empty())
            t.pop_back();
    }
    const size_t comma = t.find(',');
    if (comma == std::string::npos) {
        a = b = std::atoi(t.c_str());
    } else {
        a = std::atoi(t.substr(0, comma).c_str());
        b = std::atoi(t.substr(comma + 1).c_str());
    }
    return true;
}

// Accepts a node reference as an array of path and node or as text for getPair. Whatever is absent
// keeps the default of gPointId, so a one-element array sets the path alone.
GlyphsParser::gPointId GlyphsParser::getPointId(const ufo::PListObj* node)
{
    gPointId id;
    if (!node)
        return id;
    if (node->type == ufo::Array) {
        const ufo::PListObj* first = node->firstChild;
        if (first) {
            id.path = std::atoi(first->value.c_str());
            if (first->nextSibling)
                id.node = std::atoi(first->nextSibling->value.c_str());
        }
        return id;
    }
    if (node->type == ufo::String || node->type == ufo::Integer || node->type == ufo::Real)
        getPair(id.path, id.node, node->value);
    return id;
}

// Collects the raw hints of a layer without looking at its outlines, because "hints" may come
// before the paths in the dictionary. Node references therefore stay as path and node numbers
// until resolveHints runs. Corner, cap and brush entries are also added to the layer as
// components.
bool GlyphsParser::parseHints(const ufo::PListObj* node, ts::Layer* layer, std::vector<gHint>& hints)
{
    if (!node || !layer || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        gHint h;
        gPointId origin, target, other1;
        for (const ufo::PListObj* c = e->type == ufo::Dict ? e->firstChild : nullptr; c; c = c->nextSibling) {
            const std::string& key = c->key;
            if (key == "horizontal") {
                h.horizontal = std::atof(c->value.c_str()) != 0;
            } else if (key == "place") {
                // The pair is not a point here: its first number is the position of the stem and
                // its second the width.
                const ts::Point p = parsePosition(c, nullptr);
                h.placePosition = p.x;
                // A width beyond 20000 in either direction is replaced by 100; 20000 itself is
                // kept.
                h.placeWidth = std::fabs(p.y) > 20000 ? 100 : p.y;
                h.placeGiven = true;
            } else if (key == "type") {
                h.kind = getHintKind(c->value);
            } else if (key == "stem") {
                h.stem = std::atoi(c->value.c_str());
            } else if (key == "name") {
                h.name = c->value;
            } else if (key == "options") {
                h.options = std::atoi(c->value.c_str());
            } else if (key == "origin") {
                origin = getPointId(c);
            } else if (key == "target") {
                target = getPointId(c);
            } else if (key == "other1") {
                other1 = getPointId(c);
            } else if (key == "scale") {
                const ts::Point one(1, 1);
                const ts::Point s = parsePosition(c, &one);
                h.scale = ts::Matrix(s.x, 0, 0, s.y, 0, 0);
            }
        }
        // The number of points matters later: resolveHints checks it before it builds a stem, a
        // ghost or a command, and reads the points in this order.
        switch (h.kind) {
        case 0:
        case 1:
        case 5:
            h.points = {origin, target};
            break;
        case 2:
        case 3:
        case 4:
            h.points = {origin};
            break;
        case 6:
            h.points = {origin, target, other1};
            break;
        default:
            break;
        }
        // Kinds 8, 9 and 10 index the table from 0, so kind 9 picks "corner".
        if (h.kind >= 8 && h.kind <= 10) {
            static const char* const attachment[] = {"brush", "corner", "cap"};
            ts::Component comp;
            comp.name = h.name;
            comp.automatic = false;
            // The parameter holds path and node as text for now, such as "0 3". Step 1 of
            // resolveHints parses this form and puts a node name in its place, so both sides must
            // agree on it.
            comp.parameters.emplace_back(attachment[h.kind - 8],
                                         std::to_string(origin.path) + " " + std::to_string(origin.node));
            // A scale given for a brush is not applied to its component.
            if (h.kind != 8)
                comp.matrix = h.scale;
            // The format keeps an options number for corners and caps that the model has no field for.
            layer->components.push_back(comp);
        }
        hints.push_back(h);
    }
    return true;
}

// Turns path and node numbers into node names, stem hints and TrueType commands. It needs the
// finished outlines, with path index and start shift still in each contour's spare field. Step 2
// must come before step 3, which takes the node numbers as already shifted.
void GlyphsParser::resolveHints(ts::Layer& layer, std::vector<gHint>& hints)
{
    // Step 1: the nodes that corner, cap and brush components attach to get names.
    std::map<std::string, int> counters;
    for (ts::Component& comp : layer.components)
        for (auto& a : comp.parameters) {
            const char* prefix = a.first == "brush" ? "br" : a.first == "corner" ? "cr" : a.first == "cap" ? "cap" : nullptr;
            if (!prefix)
                continue;
            std::istringstream in(a.second);
            long long pathIndex = 0, nodeIndex = 0;
            // Text that does not begin with two numbers is left as it is.
            if (!(in >> pathIndex >> nodeIndex))
                continue;
            ts::Contour* found = nullptr;
            bool done = false;
            for (ts::Shape& s : layer.shapes) {
                for (ts::Contour& c : s.contours) {
                    // Contours are expected in ascending path index, so a larger one means the
                    // path is not there and the search can end.
                    if (scratchIndex(c) > pathIndex) {
                        done = true;
                        break;
                    }
                    if (scratchIndex(c) == pathIndex) {
                        found = &c;
                        done = true;
                        break;
                    }
                }
                if (done)
                    break;
            }
            if (!found || found->nodes.empty())
                continue;
            // The node number counts from the start node in the file, so the shift is added and
            // wrapped round: node 4 with shift 3 in a path of 5 nodes is node 2.
            const int k = positiveModulo(nodeIndex + scratchShift(*found), static_cast<long long>(found->nodes.size()));
            auto it = found->nodes.begin();
            std::advance(it, k);
            // A node that already has a name keeps it, so several components on one node share
            // that name.
            if (!it->name.empty()) {
                a.second = it->name.str();
                continue;
            }
            char buf[32];
            // Each prefix has its own counter, which starts afresh in each layer, and at least two
            // digits are written: "cr01", "cr02", "cap01".
            std::snprintf(buf, sizeof buf, "%s%.02d", prefix, ++counters[prefix]);
            it->name = std::string(buf);
            a.second = buf;
        }

    // Step 2: references follow the start shifts of their paths.
    int counted = 0;
    for (const ts::Shape& s : layer.shapes)
        for (const ts::Contour& c : s.contours) {
            if (c.nodes.empty())
                continue;
            const int shift = scratchShift(c);
            // Only the node number changes and never the path, so a reference matches one contour
            // at most and is not shifted twice.
            if (shift != 0)
                for (gHint& h : hints)
                    for (gPointId& p : h.points)
                        if (p.path == counted)
                            p.node = positiveModulo(static_cast<long long>(p.node) + shift,
                                                    static_cast<long long>(c.nodes.size()));
            ++counted;
        }

    // Step 3: stem hints and TrueType commands.
    auto resolve = [&](const gPointId& p) -> int {
        // Gives the position of a node when the contours of the first shape are counted through in
        // sequence, or -1 if there is none. With 4 nodes in the first contour, path 1 node 2 gives
        // 6.
        if (p.path < 0 || p.node < 0 || layer.shapes.empty())
            return -1;
        int before = 0, k = 0;
        for (const ts::Contour& c : layer.shapes.front().contours) {
            if (k == p.path)
                return p.node < c.count() ? before + p.node : -1;
            before += c.count();
            ++k;
        }
        return -1;
    };
    auto coordinate = [&](int index, bool horizontal) {
        ts::Layer::NodeIterator it;
        if (index < 0 || !layer.findNode(it, index))
            return 0.0;
        // A horizontal stem is measured along the vertical axis, hence y for horizontal hints and
        // x for the others.
        return horizontal ? it->point.y : it->point.x;
    };
    ts::ttInterpreter interpreter;
    for (const gHint& r : hints) {
        if (r.kind >= 7)
            continue;
        if (r.kind == 0 || r.kind == 3 || r.kind == 4) {
            ts::Hint h;
            h.horizontal = r.horizontal;
            // An explicit place wins over node references and needs no outline at all.
            if (r.placeGiven) {
                h.v = r.placePosition;
                h.dv = r.placeWidth;
                if (r.kind == 4)
                    h.reverse();
                layer.hints.push_back(h);
            } else if (r.points.size() == 2) {
                const int a = resolve(r.points[0]), b = resolve(r.points[1]);
                // The origin must exist. A missing target is allowed and leaves point1 empty.
                if (a < 0)
                    continue;
                h.point0 = number(a);
                h.point1 = b >= 0 ? number(b) : std::string();
                h.v = coordinate(a, h.horizontal);
                // The width is signed: nodes at 100 and 180 give 80, and in the opposite order
                // -80.
                h.dv = h.ghost() ? 21 : coordinate(b, h.horizontal) - h.v;
                layer.hints.push_back(h);
            } else {
                const int a = r.points.empty() ? -1 : resolve(r.points[0]);
                // Ghost hints tied to a node are made for the horizontal direction only.
                if (r.points.empty() || !h.horizontal || a < 0)
                    continue;
                h.point0 = number(a);
                h.v = coordinate(a, true);
                // A ghost has just one edge, so its width is a fixed number and not a distance
                // between nodes.
                h.dv = r.kind == 3 ? -20 : 21;
                if (r.kind == 4)
                    h.reverse();
                layer.hints.push_back(h);
            }
            continue;
        }
        ts::ttCommand* command = nullptr;
        if (r.kind == 1 && r.points.size() == 2) {
            const int a = resolve(r.points[0]), b = resolve(r.points[1]);
            // A command is made only if each of its nodes was found; one missing node drops the
            // whole hint.
            if (a < 0 || b < 0)
                continue;
            command = interpreter.newCommand(r.horizontal ? 6 : 5);
            // All negative stem numbers are folded into -2.
            if (command)
                command->params = {a, b, r.stem < 0 ? -2 : r.stem};
        } else if (r.kind == 2 && r.points.size() == 1) {
            const int a = resolve(r.points[0]);
            if (a < 0)
                continue;
            command = interpreter.newCommand(r.horizontal ? 8 : 7);
            if (command)
                command->params = {a, 0};
        } else if (r.kind == 6 && r.points.size() == 3) {
            const int a = resolve(r.points[0]), b = resolve(r.points[1]), c = resolve(r.points[2]);
            if (a < 0 || b < 0 || c < 0)
                continue;
            command = interpreter.newCommand(r.horizontal ? 14 : 13);
            // The parameters are not in the order of the points: other1 comes first, then origin
            // and target.
            if (command)
                command->params = {c, a, b, 0};
        }
        if (command)
            interpreter.commands.push_back(command);
    }

    // Step 4: the program, only when there is something to store.
    if (!interpreter.commands.empty()) {
        interpreter.prepareNodeNames(&layer);
        interpreter.storeProgram(layer.tthData, false);
    }
}

} // namespace glyphs
