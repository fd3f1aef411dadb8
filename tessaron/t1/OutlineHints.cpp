// Stem hints of the PostScript outline conversion: hints of layers and components, stem3 forms,
// delta-coded Type 2 stems, Type 1 hint replacement and its subroutine bodies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AutohintGlyph.h"
#include "tessaron/t1/OutlineImpl.h"

namespace ts {

// Collects the stems of a glyph in two lists, hstems and vstems, and writes them as charstring
// operators. Stems arrive from the layers through collectHints or from the autohinter through
// appendHints, and both ways end in addPsHint, which drops near duplicates. The lists have to be
// sorted before type1Stems or type2Stems runs, since stem3 forms and delta coding depend on the
// order. assignHints fills the same lists and operators to build one replacement set, and
// renderHintsXML prints the stem operators left there.
bool PsHint::operator==(PsHint const& o) const
{
    return std::fabs(position - o.position) <= 0.00001 && std::fabs(width - o.width) <= 0.00001 && name == o.name;
}

}  // namespace ts

namespace ps {

namespace {

// Evenly spaced centres and equal outer widths (exact tests, as the stem3 operators need).
bool isStem3(std::vector<ts::PsHint> const& s, bool horizontal)
{
    if (s.size() != 3) return false;
    if (s[0].width != s[2].width) return false;
    if (horizontal)
        for (auto const& h : s)
            if (h.width < 0) return false;
    // Twice each centre is compared, which avoids halving. Stems at 0, 240 and 480, each 20 wide,
    // give 20, 500 and 980, with equal steps of 480.
    double c0 = 2 * s[0].position + s[0].width;
    double c1 = 2 * s[1].position + s[1].width;
    double c2 = 2 * s[2].position + s[2].width;
    return c1 - c0 == c2 - c1;
}

std::string xmlNumber(double v)
{
    double ip = std::trunc(v);
    if (std::fabs(v - ip) <= 0.000000000001) {
        char buf[32];
        // A tiny negative value truncates to negative zero, which would be printed with its sign.
        std::snprintf(buf, sizeof buf, "%.0f", ip == 0 ? 0.0 : ip);
        return buf;
    }
    char buf[64];
    // 12.5 is printed as 12.500000 and cut to 12.5; a value such as 0.0000001 loses its zeros and
    // then the bare point, leaving 0.
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

void PsOutline::addPsHint(ts::PsHint const& h, bool horizontal)
{
    auto& list = horizontal ? hstems : vstems;
    if (std::find(list.begin(), list.end(), h) != list.end()) return;
    if (list.size() == list.capacity()) list.reserve(list.capacity() + 32);
    list.push_back(h);
}

void PsOutline::addHint(ts::Hint const& hint, ts::Matrix const& m)
{
    ts::Hint t = hint.transformed(m);
    addPsHint(ts::PsHint(t.v, t.dv, std::string(t.name)), hint.horizontal);
}

// In Type 1 the program selects the opening stems: commands up to the first replace are applied
// and that one is recorded. Type 2, or a layer without a program, takes every hint of the layer.
void PsOutline::collectHints(ts::Layer const& layer, ts::Matrix const& m)
{
    if (!cffMode && !layer.hintsProgram.empty()) {
        for (ts::HintCommand const& c : layer.hintsProgram) {
            if (c.code == ts::HintCommand::replace) {
                size_t node = static_cast<size_t>(std::abs(c.index));
                // Turns the node number into the index of the element at which type1Path writes
                // the call; a node out of range records none.
                if (node < nodeStarts.size()) replacementCalls[nodeStarts[node]] = c.subrIndex;
                break;
            }
            // A command that names no hint of the layer is passed over.
            if (c.index >= 0 && static_cast<size_t>(c.index) < layer.hints.size()) addHint(layer.hints[c.index], m);
        }
        return;
    }
    for (ts::Hint const& h : layer.hints) addHint(h, m);
}

void PsOutline::sortHints()
{
    std::stable_sort(hstems.begin(), hstems.end());
    std::stable_sort(vstems.begin(), vstems.end());
}

// A Type 1 vertical stem is measured from the left side bearing, so a stem at 80 with bearing 30
// is written as 50. Horizontal stems keep their positions.
void PsOutline::type1Stems(double sb, bool stem3)
{
    if (stem3 && isStem3(hstems, true)) {
        Operator op(1002);
        for (auto const& h : hstems) op.put(h.position), op.put(h.width);
        operators.push_back(op);
    } else {
        for (auto const& h : hstems) {
            Operator op(1);
            op.put(h.position);
            op.put(h.width);
            operators.push_back(op);
        }
    }
    if (stem3 && isStem3(vstems, false)) {
        Operator op(1001);
        for (auto const& h : vstems) op.put(h.position - sb), op.put(h.width);
        operators.push_back(op);
    } else {
        for (auto const& h : vstems) {
            Operator op(3);
            op.put(h.position - sb);
            op.put(h.width);
            operators.push_back(op);
        }
    }
}

void PsOutline::type2Stems(bool widthPending)
{
    for (int dir = 0; dir < 2; ++dir) {
        auto const& list = dir == 0 ? hstems : vstems;
        if (list.empty()) continue;
        int const code = dir == 0 ? 1 : 3;
        operators.emplace_back(code);
        double edge = 0;
        for (auto const& h : list) {
            // Type 2 readers hold 48 arguments, the width among them.
            if (operators.back().args.size() + (widthPending ? 1 : 0) > 46) {
                // With no width pending an operator takes 24 stems, 48 numbers; with one it takes
                // 23. The width sits before the first operator only.
                operators.emplace_back(code);
                widthPending = false;
            }
            double p = rounded(h.position), w = rounded(h.width);
            // Each position is the distance from the far edge of the stem before: stems 0 to 20
            // and 100 to 130 become 0 20 80 30.
            operators.back().put(p - edge);
            operators.back().put(w);
            edge = p + w;
        }
        widthPending = false;
    }
}

void PsOutline::runAutohinter()
{
    if (!autohint) return;
    // The glyph's own path in output coordinates: the hints come back in those coordinates too.
    appendHints receiver(this);
    autohint->setTransfer(&receiver);
    autohint->layer_begin(0, 0, std::string(), true, false, -1);
    ts::Point current(0, 0);
    bool first = true;
    for (Item const& item : items) {
        // For a curve this is already the first control point, as d1 leads there.
        current = ts::Point(current.x + item.d1x, current.y + item.d1y);
        if (item.move) {
            if (!first) autohint->contour_end(false);
            autohint->move(current, false);
        } else if (item.curve) {
            ts::Point const c1 = current;
            ts::Point const c2(c1.x + item.d2x, c1.y + item.d2y);
            ts::Point const end(c2.x + item.d3x, c2.y + item.d3y);
            autohint->curve(c1, c2, end, false);
            current = end;
        } else {
            autohint->line(current, false);
        }
        first = false;
    }
    autohint->contour_end(false);
    autohint->run(true, true);
    // receiver ends with this call, so the autohinter must not keep its address.
    autohint->setTransfer(nullptr);
}

void appendHints::hint(double position, double width, bool horizontal)
{
    outline->addPsHint(ts::PsHint(position, width), horizontal);
}

void Outline::assignHints(uint32_t glyphId, ts::Layer* layer, std::vector<int> const& horizontal,
                          std::vector<int> const& vertical, bool sideBearing)
{
    PsOutline& o = *impl;
    o.items.clear();
    o.operators.clear();
    o.hstems.clear();
    o.vstems.clear();
    // The operators are already cleared, so without hints or a layer the list stays empty, with no
    // closing return.
    if (!o.hints || !layer) return;
    ts::Matrix m = layer->matrix * o.matrix;
    auto take = [&](std::vector<int> const& indexes, std::vector<ts::PsHint>& out) {
        for (int i : indexes) {
            if (i < 0 || static_cast<size_t>(i) >= layer->hints.size()) continue;
            ts::Hint t = layer->hints[i].transformed(m);
            out.emplace_back(t.v, t.dv, std::string(t.name));
        }
    };
    take(horizontal, o.hstems);
    take(vertical, o.vstems);
    o.sortHints();
    double sb = 0;
    // The bearing has to match the one go uses for the same glyph, or the replaced stems shift
    // against the outline. The cached box is therefore preferred, and the same rounding applied.
    if (sideBearing) {
        ts::Rect box;
        auto it = o.boxCache.find(glyphId);
        if (it != o.boxCache.end())
            box = it->second;
        else
            box = layer->boundingBox(ts::GlyphsR(), o.matrix, true, false);
        sb = box.isEmpty() ? 0 : box.left;
        if (o.roundingMode == Charstring::roundAll) sb = roundHalfAway(sb);
    }
    // Readers reject a glyph that mixes stem3 and plain stems, and a replacement set always
    // shares its glyph with other sets.
    o.type1Stems(sb, false);
    o.operators.emplace_back(11);
}

// A null layer leaves the earlier operators as they are, unlike in the overload above, which
// clears them.
void Outline::assignHints(uint32_t glyphId, ts::Layer* layer, bool sideBearing)
{
    if (!layer) return;
    std::vector<int> h, v;
    for (size_t i = 0; i < layer->hints.size(); ++i) (layer->hints[i].horizontal ? h : v).push_back(static_cast<int>(i));
    assignHints(glyphId, layer, h, v, sideBearing);
}

std::string Outline::renderHintsXML(std::string const& pointTag) const
{
    std::ostringstream out;
    out << "    <hintset pointTag=\"" << pointTag << "\">\n";
    for (Operator const& op : impl->operators) {
        // The closing return and other operators that are not stems are passed over.
        if ((op.op == 1 || op.op == 3) && op.args.size() >= 2) {
            out << "      <" << (op.op == 1 ? "hstem" : "vstem") << " pos=\"" << xmlNumber(op.args[0]) << "\" width=\""
                << xmlNumber(op.args[1]) << "\" />\n";
        } else if (op.op == 1001 || op.op == 1002) {
            out << "      <" << (op.op == 1002 ? "hstem3" : "vstem3") << " stem3List=\"";
            for (size_t i = 0; i < op.args.size(); ++i) out << (i ? "," : "") << xmlNumber(op.args[i]);
            out << "\" />\n";
        }
    }
    out << "    </hintset>\n";
    return out.str();
}

}  // namespace ps
