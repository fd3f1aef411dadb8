// Visual TrueType hinting context: outline and hinting-record events, sizes and evaluation.
#include "tessaron/hinting/TtInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ts {

// Gathers a font's zones and stems and a glyph's outline from event calls, then evaluates the
// glyph's commands at a size in pixels per em. setPPM turns the outline into two equal lists:
// scaled, which hinting may move, and unhinted, which keeps the original positions that
// interpolation measures against. interprete runs the commands up to code 21, interpolates the
// untouched points on both axes and then runs the rest. The units per em must arrive through
// font_value first, since without them no size is computed. The command objects belong to the
// interpreter, which clones them on assignment and deletes them on reset.
ZoneInt::ZoneInt(const Zone& z)
    : position(static_cast<int32_t>(std::lround(z.position))),
      height(static_cast<int32_t>(std::lround(std::fabs(z.width))))
{
}

ttInterpreter::ttInterpreter() { init(); }

// The command list is still empty here, so the assignment finds nothing to delete.
ttInterpreter::ttInterpreter(const ttInterpreter& other) : Transfer(other) { *this = other; }

ttInterpreter& ttInterpreter::operator=(const ttInterpreter& other)
{
    // Without this test a self-assignment would delete the very commands it is about to clone.
    if (this == &other)
        return *this;
    deleteCommands();
    commands.reserve(other.commands.size());
    // Both interpreters delete their own commands, so sharing the pointers would free them twice.
    for (const ttCommand* c : other.commands)
        commands.push_back(c->clone());
    problems = other.problems;
    points = other.points;
    linksV = other.linksV;
    linksH = other.linksH;
    topZones = other.topZones;
    bottomZones = other.bottomZones;
    hstems = other.hstems;
    vstems = other.vstems;
    glyphTopZones = other.glyphTopZones;
    glyphBottomZones = other.glyphBottomZones;
    glyphHstems = other.glyphHstems;
    glyphVstems = other.glyphVstems;
    scaled = other.scaled;
    unhinted = other.unhinted;
    topZonesPx = other.topZonesPx;
    bottomZonesPx = other.bottomZonesPx;
    hstemsPx = other.hstemsPx;
    vstemsPx = other.vstemsPx;
    upmInt = other.upmInt;
    upm = other.upm;
    ppm = other.ppm;
    center = other.center;
    std::copy(other.bounds, other.bounds + 4, bounds);
    boundsEmpty = other.boundsEmpty;
    advance = other.advance;
    contourOrigin = other.contourOrigin;
    contourStartIndex = other.contourStartIndex;
    nodeNames = other.nodeNames;
    return *this;
}

ttInterpreter::~ttInterpreter() { deleteCommands(); }

void ttInterpreter::deleteCommands()
{
    for (ttCommand* c : commands)
        delete c;
    commands.clear();
}

void ttInterpreter::extendBounds(const Point& p)
{
    // The first point sets both corners, so the box never includes the origin by accident. The
    // order is minimum x, minimum y, maximum x, maximum y.
    if (boundsEmpty) {
        bounds[0] = bounds[2] = p.x;
        bounds[1] = bounds[3] = p.y;
        boundsEmpty = false;
        return;
    }
    bounds[0] = std::min(bounds[0], p.x);
    bounds[1] = std::min(bounds[1], p.y);
    bounds[2] = std::max(bounds[2], p.x);
    bounds[3] = std::max(bounds[3], p.y);
}

void ttInterpreter::addPoint(const Point& p, bool onCurve, bool start)
{
    points.emplace_back(p, onCurve, start);
    extendBounds(p);
}

void ttInterpreter::move(const Point& p, bool)
{
    // The origin is kept in 64ths of a unit, while the point itself is stored unscaled. The start
    // index is read before addPoint, so that it names this point and not the one after it.
    contourOrigin = p * 64.0;
    contourStartIndex = static_cast<int32_t>(points.size());
    addPoint(p, true, true);
}

void ttInterpreter::line(const Point& p, bool) { addPoint(p, true, false); }

void ttInterpreter::off(const Point& p, bool) { addPoint(p, false, false); }

void ttInterpreter::curve(const Point& c1, const Point& c2, const Point& p, bool)
{
    addPoint(c1, false, false);
    addPoint(c2, false, false);
    addPoint(p, true, false);
}

// Stores the index that the next added point will get, so a name belongs to the point that follows
// it. A repeated name keeps the latest index.
void ttInterpreter::node_name(const std::string& name) { nodeNames[name] = static_cast<int32_t>(points.size()); }

void ttInterpreter::contour_end(bool closedByCurve)
{
    // The closing segment repeats the contour's first point; keep one copy.
    if (closedByCurve && !points.empty())
        points.pop_back();
}

bool ttInterpreter::glyph_begin(const std::string&, int)
{
    // Zones and stems survive this reset, because they belong to the font and serve each glyph in
    // turn.
    reset();
    points.reserve(4096);
    // Makes the next point start a new box instead of extending that of the previous glyph.
    boundsEmpty = true;
    return true;
}

void ttInterpreter::glyph_metrics(const Point& p) { advance = p; }

bool ttInterpreter::font_begin(const std::string&, int)
{
    topZones.clear();
    bottomZones.clear();
    hstems.clear();
    vstems.clear();
    topZones.reserve(64);
    bottomZones.reserve(64);
    hstems.reserve(64);
    vstems.reserve(64);
    return true;
}

void ttInterpreter::font_value(int id, double value)
{
    // Only value 0 is used, as the units per em. It is kept both exact, for scaling, and rounded,
    // for the integer arithmetic of zones.
    if (id != 0)
        return;
    upm = value;
    upmInt = static_cast<int32_t>(std::lround(value));
}

void ttInterpreter::stem(double width, bool horizontal, bool secondary, const std::string& name,
                         const std::map<unsigned short, short>& ppms)
{
    if (secondary)
        return;
    Stem s;
    s.name = name;
    s.value = width;
    s.program = ppms;
    (horizontal ? hstems : vstems).push_back(s);
}

void ttInterpreter::zone(double position, double width, bool top, bool secondary, bool, const std::string& name,
                         const std::map<unsigned short, short>& deltas)
{
    if (secondary)
        return;
    Zone z;
    z.name = name;
    z.position = position;
    z.width = width;
    z.top = top;
    z.program = deltas;
    (top ? topZones : bottomZones).push_back(z);
}

void ttInterpreter::reset()
{
    deleteCommands();
    problems.clear();
    unhinted.clear();
    points.clear();
    linksV.clear();
    linksH.clear();
    contourStartIndex = 0;
}

void ttInterpreter::resetProgram() { deleteCommands(); }

// Fills the pixel lists in step with the font lists, so one index serves both. Zone positions come
// out in 64ths of a pixel, zone heights and stem widths in whole pixels.
void ttInterpreter::computeZonesAndStems()
{
    const double s = ppm;
    const long long u = upmInt;
    // Deltas are stored for whole sizes, so a size of 12.5 takes those of 12.
    const int k = static_cast<int>(s);
    auto zonesAt = [&](const std::vector<Zone>& in, std::vector<ZoneInt>& out) {
        out.assign(in.size(), ZoneInt());
        // Units per em that round to nothing leave the zones at zero rather than divide by it.
        if (u <= 0)
            return;
        for (size_t i = 0; i < in.size(); ++i) {
            const Zone& z = in[i];
            auto it = z.program.find(static_cast<unsigned short>(k));
            const long long delta = (k >= 0 && it != z.program.end()) ? it->second : 0;
            // Position 700 at 12 ppm and 1000 units per em gives f = 537600 and q = 538, which is
            // 8.4 pixels in 64ths; rounding to the grid gives 512, or 8 pixels. A delta of 1 then
            // adds 8, an eighth of a pixel.
            const long long f = std::llround(std::fabs(z.position * 64.0) * s);
            const long long q = (f + u / 2) / u;
            const long long px = ((q + 32) / 64) * 64;
            // The magnitude is rounded first and the sign put back afterwards, so positions above
            // and below the baseline round alike.
            out[i].position = static_cast<int32_t>((z.position < 0 ? -px : px) + delta * 8);
            out[i].height = static_cast<int32_t>(std::llround(std::fabs(z.width) * s) / u);
        }
    };
    auto stemsAt = [&](const std::vector<Stem>& in, std::vector<int32_t>& out) {
        out.assign(in.size(), 0);
        if (u <= 0)
            return;
        for (size_t i = 0; i < in.size(); ++i) {
            int t[8];
            in[i].fillProgram(upm, t);
            int width = -1;
            // The first threshold above the size gives the width: a size below t[0] gives 0, one
            // from t[0] up to but not including t[1] gives 1, if the thresholds ascend.
            for (int j = 0; j < 7; ++j)
                if (s < t[j]) {
                    width = j;
                    break;
                }
            // Past all seven thresholds the natural width is rounded, halves upward, but never
            // falls below 7. At 100 ppm and 1000 units per em, a stem of 85 gives 18000 / 2000 =
            // 9, while one of 60 gives 6 and is raised to 7.
            if (width < 0)
                width = static_cast<int>(
                    std::max<long long>((std::llround(2.0 * in[i].value * s) + u) / (2 * u), 7));
            out[i] = width;
        }
    };
    zonesAt(topZones, topZonesPx);
    zonesAt(bottomZones, bottomZonesPx);
    stemsAt(hstems, hstemsPx);
    stemsAt(vstems, vstemsPx);
}

// Refreshes only zones and stems and leaves the glyph's points alone. A negative size keeps the
// current one but still recomputes.
void ttInterpreter::setFontPPM(double size)
{
    if (size >= 0)
        ppm = size;
    if (upm != 0)
        computeZonesAndStems();
}

void ttInterpreter::setPPM(double size)
{
    if (size >= 0)
        ppm = size;
    // With no units per em there is no scale, so the lists of an earlier size stay as they were.
    if (upm == 0)
        return;
    computeZonesAndStems();
    scaled = points;
    for (ttPoint& p : scaled)
        p.scaleDown(upm, ppm);
    // The two side bearings become extra points after the outline, at indexes points.size() and
    // points.size() + 1. Both are marked as contour starts, so interpolation treats them as
    // contours of their own and not as part of the last one. The left one is zero at any size and
    // needs no scaling.
    ttPoint left(Point(0, 0), true, true);
    ttPoint right(Point(advance.x, 0), true, true);
    right.scaleDown(upm, ppm);
    scaled.push_back(left);
    scaled.push_back(right);
    // Copied after the bearings are added, so that one index means the same point in both lists.
    unhinted = scaled;
}

void ttInterpreter::interprete(double size, bool sort)
{
    problems.clear();
    problems.reserve(256);
    if (sort)
        sortCommands();
    setPPM(size < 0 ? ppm : size);
    // The final deltas, codes 22 and 23, wait until after the interpolation; applied earlier,
    // their shift of a reference point would spread to the points interpolated from it.
    for (ttCommand* c : commands)
        if (c->code <= 21)
            c->call(*this);
    interpolateH();
    interpolateV();
    for (ttCommand* c : commands)
        if (c->code > 21)
            c->call(*this);
}

void ttInterpreter::interpolateRange(bool h, int from, int to, int firstRef, int secondRef)
{
    // An empty range is normal: two touched points side by side, such as 4 and 5, ask for 5 to 4.
    if (to < from)
        return;
    const ttPoint* r1 = scaledPoint(firstRef);
    const ttPoint* r2 = scaledPoint(secondRef);
    const ttPoint* o1 = unhintedPoint(firstRef);
    const ttPoint* o2 = unhintedPoint(secondRef);
    if (!r1 || !r2 || !o1 || !o2)
        return;
    // The references are copied because the loop writes into the same list that they point to.
    const ttPoint ref1 = *r1, ref2 = *r2;
    const Point q1(o1->x, o1->y), q2(o2->x, o2->y);
    for (int i = from; i <= to; ++i) {
        ttPoint* p = scaledPoint(i);
        const ttPoint* own = unhintedPoint(i);
        if (!p || !own)
            continue;
        if (h)
            p->interpolateH(*own, ref1, ref2, q1, q2);
        else
            p->interpolateV(*own, ref1, ref2, q1, q2);
    }
}

void ttInterpreter::interpolateRangeH(int from, int to, int a, int b) { interpolateRange(true, from, to, a, b); }
void ttInterpreter::interpolateRangeV(int from, int to, int a, int b) { interpolateRange(false, from, to, a, b); }

// Works contour by contour, each running from one contourStart flag to the next. A contour with no
// touched point on this axis is left as it was scaled.
void ttInterpreter::interpolateUntouched(bool h)
{
    const int n = static_cast<int>(scaled.size());
    int start = 0;
    while (start < n) {
        // Starting one past the contour's first point keeps that point's own flag from ending the
        // search at once.
        int end = start + 1;
        while (end < n && !scaled[static_cast<size_t>(end)].contourStart)
            ++end;
        const int last = end - 1;
        auto touched = [&](int i) {
            const ttPoint& p = scaled[static_cast<size_t>(i)];
            return h ? p.touchedH : p.touchedV;
        };
        int l = -1, m = -1;
        for (int i = start; i <= last; ++i)
            if (touched(i)) {
                if (l < 0)
                    l = i;
                m = i;
            }
        // The stretch before the first touched point and the one after the last are really one,
        // joined across the contour's start. With points 0 to 9 and 2, 5 and 8 touched, points 0,
        // 1 and 9 use 8 and 2, points 3 and 4 use 2 and 5, and points 6 and 7 use 5 and 8. A
        // single touched point serves as both references.
        if (l >= 0) {
            interpolateRange(h, start, l - 1, m, l);
            interpolateRange(h, m + 1, last, m, l);
            int p = l;
            for (int q = l + 1; q <= m; ++q)
                if (touched(q)) {
                    interpolateRange(h, p + 1, q - 1, p, q);
                    p = q;
                }
        }
        start = end;
    }
}

void ttInterpreter::interpolateH() { interpolateUntouched(true); }
void ttInterpreter::interpolateV() { interpolateUntouched(false); }

// Binds the commands to a layer again by looking up their stored node names, for use after point
// indexes have changed. A command with even one name that is not found is deleted, since it could
// not be evaluated on the right points.
void ttInterpreter::updateNodes(Layer* layer)
{
    if (!layer)
        return;
    Commands kept;
    kept.reserve(commands.size());
    for (ttCommand* c : commands) {
        bool missing = false;
        const size_t n = std::min<size_t>(static_cast<size_t>(c->nodesCount()), c->params.size());
        for (size_t i = 0; i < n; ++i) {
            const std::string name = i < c->names.size() ? c->names[i] : std::string();
            const int index = layer->nameToIndex(name);
            if (index < 0)
                missing = true;
            else
                c->params[i] = index;
        }
        if (missing)
            delete c;
        else
            kept.push_back(c);
    }
    // The old list, with its pointers to deleted commands, leaves through kept; destroying a
    // vector of raw pointers frees no command.
    commands.swap(kept);
}

void ttInterpreter::prepareNodeNames(Layer* layer)
{
    if (!layer)
        return;
    std::map<std::string, int> indexes;
    std::map<int, std::string> names;
    // The maps are built once here and shared by the commands, which saves a rebuild for each.
    layer->createMaps(indexes, names);
    for (ttCommand* c : commands)
        c->prepareNodeNames(layer, &indexes, &names);
}

// Gives unnamed zones and stems a name from their index, padded to two digits: index 3 becomes
// top03 and 120 becomes top120. Names already present are kept. The XML form refers to zones and
// stems by name, so this has to precede writing it.
void ttInterpreter::prepareHintingNames()
{
    auto name = [](auto& list, const char* format) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name.empty()) {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, format, static_cast<int>(i));
                list[i].name = buffer;
            }
    };
    name(topZones, "top%.2d");
    name(bottomZones, "bottom%.2d");
    name(hstems, "h%.2d");
    name(vstems, "v%.2d");
}

int ttInterpreter::findZone(const std::string& name, const std::vector<Zone>& zones)
{
    // An empty name means no zone and must not match one that is still unnamed. Among equal names
    // the first wins.
    if (name.empty())
        return -1;
    for (size_t i = 0; i < zones.size(); ++i)
        if (zones[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int ttInterpreter::findStem(const std::string& name, const std::vector<Stem>& stems)
{
    if (name.empty())
        return -1;
    for (size_t i = 0; i < stems.size(); ++i)
        if (stems[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The caller owns the result. Codes without a class, such as 0, 9 to 12 and 17 to 19, give null,
// so the result has to be tested before use.
ttCommand* ttInterpreter::newCommand(CommandCode code)
{
    switch (code) {
    case 1: return new ttCommandAlignTop;
    case 2: return new ttCommandAlignBottom;
    case 3: return new ttCommandSingleLinkH;
    case 4: return new ttCommandSingleLinkV;
    case 5: return new ttCommandDoubleLinkH;
    case 6: return new ttCommandDoubleLinkV;
    case 7: return new ttCommandAlignH;
    case 8: return new ttCommandAlignV;
    case 13: return new ttCommandInterpolateH;
    case 14: return new ttCommandInterpolateV;
    case 15: return new ttCommandSmartLinkH;
    case 16: return new ttCommandSmartLinkV;
    case 20: return new ttCommandMiddleDeltaH;
    case 21: return new ttCommandMiddleDeltaV;
    case 22: return new ttCommandFinalDeltaH;
    case 23: return new ttCommandFinalDeltaV;
    default: return nullptr;
    }
}

// The pointer is good only until setPPM refills the list. The bearing points are reachable too,
// just past the outline.
ttPoint* ttInterpreter::scaledPoint(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= scaled.size())
        return nullptr;
    return &scaled[static_cast<size_t>(index)];
}

const ttPoint* ttInterpreter::unhintedPoint(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= unhinted.size())
        return nullptr;
    return &unhinted[static_cast<size_t>(index)];
}

const ZoneInt* ttInterpreter::zonePx(bool top, int index) const
{
    const std::vector<ZoneInt>& list = top ? topZonesPx : bottomZonesPx;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

int ttInterpreter::stemPx(bool forH, int index) const
{
    // The directions cross over: an H command works along x, where vertical stems have their
    // width. Computed widths are zero or more, so -1 cannot be mistaken for one.
    const std::vector<int32_t>& list = forH ? vstemsPx : hstemsPx;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return -1;
    return list[static_cast<size_t>(index)];
}

} // namespace ts
