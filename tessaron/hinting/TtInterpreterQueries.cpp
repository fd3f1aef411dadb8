// Zone hit tests, stem detection, command lookups and the check of a glyph's hinting program.
#include "tessaron/hinting/TtInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ts {

namespace {

// Returns the index of the first zone containing y, with both edges widened by tol and inclusive:
// a zone of 500 to 510 with tol 2 accepts 498 to 512. If the glyph names its own zones, those
// alone are tried, in the map's key order; otherwise the whole list is searched.
int hitZones(const std::vector<Zone>& zones, const std::map<std::string, int>& glyphZones, int y, int tol)
{
    auto hits = [&](int i) {
        // A glyph may refer to a zone index that the list doesn't have. Such an entry counts as a
        // miss.
        if (i < 0 || static_cast<size_t>(i) >= zones.size())
            return false;
        int lo = 0, hi = 0;
        zones[static_cast<size_t>(i)].getIntValues(lo, hi);
        return lo - tol <= y && y <= hi + tol;
    };
    if (!glyphZones.empty()) {
        for (const auto& e : glyphZones)
            if (hits(e.second))
                return e.second;
        return -1;
    }
    for (size_t i = 0; i < zones.size(); ++i)
        if (hits(static_cast<int>(i)))
            return static_cast<int>(i);
    return -1;
}

// Picks the glyph's stem closest in value to w, then accepts it if the two are within a factor of
// two. The result is -2 when the glyph has no usable stem or the closest one is too different.
int chooseStem(const std::vector<Stem>& stems, const std::map<std::string, int>& glyphStems, double w)
{
    int best = -1;
    double bestDiff = 0;
    for (const auto& e : glyphStems) {
        if (e.second < 0 || static_cast<size_t>(e.second) >= stems.size())
            continue;
        const double diff = std::fabs(stems[static_cast<size_t>(e.second)].value - w);
        if (best < 0 || diff < bestDiff) {
            best = e.second;
            bestDiff = diff;
        }
    }
    if (best < 0)
        return -2;
    // The width loses its fraction before scaling. For a stem of 80, widths of 40 and 160 still
    // pass: at 40 the difference 5120 - 2560 equals the smaller value. A width of 39.9 counts as
    // 39 and fails, since 2624 > 2496.
    const long long tw = static_cast<long long>(w);
    const long long a = std::llabs(tw * 64);
    const long long s = static_cast<long long>(stems[static_cast<size_t>(best)].value * 64);
    if (tw != 0 && std::llabs(a - s) <= std::min(a, s))
        return best;
    return -2;
}

// Applies the factor-of-two test of chooseStem to a stem already assigned and sets it to -2 if it
// no longer fits. Here d must already be in 1/64 units, as only the stem value is scaled. Negative
// stems are left as they are.
void testStem(const std::vector<Stem>& stems, int& stem, int d)
{
    if (stem < 0)
        return;
    if (static_cast<size_t>(stem) >= stems.size()) {
        stem = -2;
        return;
    }
    const long long a = std::llabs(static_cast<long long>(d));
    const long long s = static_cast<long long>(stems[static_cast<size_t>(stem)].value * 64);
    if (d == 0 || std::llabs(a - s) > std::min(a, s))
        stem = -2;
}

} // namespace

int ttInterpreter::hitTopZone(int y, int tol) const { return hitZones(topZones, glyphTopZones, y, tol); }

int ttInterpreter::hitBottomZone(int y, int tol) const { return hitZones(bottomZones, glyphBottomZones, y, tol); }

// Searches the bottom zones first, so they win where both kinds match. Top zones are numbered
// after them: with 2 bottom zones, top zone 1 is returned as 3. compare_links_class depends on
// this numbering.
int ttInterpreter::hitZone(int y, int tol) const
{
    const int b = hitBottomZone(y, tol);
    if (b >= 0)
        return b;
    const int t = hitTopZone(y, tol);
    return t >= 0 ? t + static_cast<int>(bottomZones.size()) : -1;
}

// Returns the index within its own list, without the offset used by the other overload, and
// reports the kind through top. On a miss it returns -1 and top keeps the caller's value.
int ttInterpreter::hitZone(int y, bool& top, int tol) const
{
    const int b = hitBottomZone(y, tol);
    if (b >= 0) {
        top = false;
        return b;
    }
    const int t = hitTopZone(y, tol);
    if (t >= 0)
        top = true;
    return t;
}

// Horizontal distances are matched against vertical stems and vertical distances against
// horizontal stems. The result is a stem index, -1 for a distance under 1, or -2 when no stem
// fits.
int ttInterpreter::detectStem(bool horizontal, Point d) const
{
    if (horizontal) {
        const double w = std::fabs(d.x);
        if (w < 1)
            return -1;
        if (glyphVstems.empty())
            return -2;
        return chooseStem(vstems, glyphVstems, w);
    }
    const double w = std::fabs(d.y);
    // In this direction the missing stems are checked before the distance, so a zero height in a
    // glyph without horizontal stems gives -2, not -1.
    if (glyphHstems.empty())
        return -2;
    if (w < 1)
        return -1;
    return chooseStem(hstems, glyphHstems, w);
}

int ttInterpreter::detectStem(bool horizontal, int point1, int point2) const
{
    if (point1 < 0 || point2 < 0 || static_cast<size_t>(point1) >= points.size() ||
        static_cast<size_t>(point2) >= points.size())
        return -1;
    return detectStem(horizontal, points[static_cast<size_t>(point1)].getFloat() -
                                      points[static_cast<size_t>(point2)].getFloat());
}

void ttInterpreter::testStemH(int& stem, int d) const { testStem(vstems, stem, d); }

void ttInterpreter::testStemV(int& stem, int d) const { testStem(hstems, stem, d); }

// Returns the first command in the given direction, other than exclude, that touches the point.
// The whole list is searched, so commands placed after the excluded one count as well.
int ttInterpreter::findTouched(bool horizontal, int exclude, int point) const
{
    for (size_t i = 0; i < commands.size(); ++i)
        if (static_cast<int>(i) != exclude && commands[i]->isHorizontal() == horizontal &&
            commands[i]->isTouchedPoint(point))
            return static_cast<int>(i);
    return -1;
}

int ttInterpreter::findBase(bool horizontal, int exclude, int point) const
{
    for (size_t i = 0; i < commands.size(); ++i)
        if (static_cast<int>(i) != exclude && commands[i]->isHorizontal() == horizontal &&
            commands[i]->isBasePoint(point))
            return static_cast<int>(i);
    return -1;
}

// Returns commands.end() when nothing matches, as do the two delta searches below. The iterators
// hold until the command list is next changed.
ttInterpreter::Commands::const_iterator ttInterpreter::findAlign(bool horizontal, int point) const
{
    return std::find_if(commands.begin(), commands.end(), [&](const ttCommand* c) {
        return c->isAlign() && c->isHorizontal() == horizontal && c->param(0) == point;
    });
}

// A delta of 0 accepts any amount. The stored size range, widened by slack at both ends, must
// cover ppm1 to ppm2: a stored 12 to 14 with slack 1 matches a query for 11 to 15, but not one for
// 10 to 12.
ttInterpreter::Commands::const_iterator ttInterpreter::findDelta(int code, int point, int delta, int ppm1, int ppm2,
                                                                 int slack) const
{
    return std::find_if(commands.begin(), commands.end(), [&](const ttCommand* c) {
        const int q1 = c->param(2), q2 = c->param(3);
        return c->code == code && c->param(0) == point && (delta == 0 || delta == c->param(1)) &&
               q1 - slack <= ppm1 && q2 + slack >= ppm2 && q2 + slack >= ppm1 && q1 - slack <= ppm2;
    });
}

ttInterpreter::Commands::const_iterator ttInterpreter::findDeltaExact(int code, int point, int ppm1, int ppm2) const
{
    return std::find_if(commands.begin(), commands.end(), [&](const ttCommand* c) {
        return c->code == code && c->param(0) == point && c->param(2) == ppm1 && c->param(3) == ppm2;
    });
}

bool ttInterpreter::isVerticalCommand() const
{
    return std::any_of(commands.begin(), commands.end(), [](const ttCommand* c) { return c->isVertical(); });
}

bool ttInterpreter::isVerticalDelta() const
{
    return std::any_of(commands.begin(), commands.end(),
                       [](const ttCommand* c) { return c->isVertical() && c->isDelta(); });
}

// The bearings are the last two entries of points. A horizontal delta on either counts as well as
// a command that touches one.
bool ttInterpreter::areBearingsTouched() const
{
    const int m = static_cast<int>(points.size());
    return std::any_of(commands.begin(), commands.end(), [m](const ttCommand* c) {
        return (c->isHorizontal() && c->isDelta() && c->param(0) >= m - 2) || c->isTouchedPoint(m - 2) ||
               c->isTouchedPoint(m - 1);
    });
}

// Deletes the commands that pred selects and keeps the others in order. Command indices and
// iterators taken earlier, including the indices in problems, no longer match afterwards. The
// predicate is a plain function pointer, so a lambda can't capture and gets its one setting
// through arg.
void ttInterpreter::removeIf(bool (*pred)(const ttCommand*, bool), bool arg)
{
    Commands kept;
    kept.reserve(commands.size());
    for (ttCommand* c : commands) {
        if (pred(c, arg))
            delete c;
        else
            kept.push_back(c);
    }
    commands.swap(kept);
}

void ttInterpreter::resetFinalDeltas(bool)
{
    removeIf([](const ttCommand* c, bool) { return c->isFinalDelta(); }, false);
}

void ttInterpreter::resetAllDeltas(bool)
{
    removeIf([](const ttCommand* c, bool) { return c->isDelta(); }, false);
}

void ttInterpreter::resetDirectedCommands(bool horizontal)
{
    removeIf([](const ttCommand* c, bool h) { return c->isHorizontal() == h; }, horizontal);
}

// Looks up again the stem of each command that has one, from the current positions of its two
// points. A negative stem is left alone, so once a lookup yields -1 or -2, later calls don't
// revisit that command.
void ttInterpreter::reassignStems()
{
    for (ttCommand* c : commands) {
        const int slot = c->stemIndex();
        if (slot < 0 || static_cast<size_t>(slot) >= c->params.size() || c->params[static_cast<size_t>(slot)] < 0)
            continue;
        c->params[static_cast<size_t>(slot)] = detectStem(c->isHorizontal(), c->param(0), c->param(1));
    }
}

// Finds the zone again for zone alignments, code 2 in the bottom zones and code 1 in the top ones.
// The last two points are the bearings and are skipped.
void ttInterpreter::reassignZones()
{
    const int m = static_cast<int>(points.size());
    // Taken by reference to the pointer, because a command may be replaced in its own slot while
    // the loop runs.
    for (ttCommand*& c : commands) {
        if (c->code != 1 && c->code != 2)
            continue;
        const int point = c->param(0);
        if (point < 0 || point >= m - 2)
            continue;
        const int y = static_cast<int>(points[static_cast<size_t>(point)].getInt().y);
        const int z = c->code == 2 ? hitBottomZone(y, 0) : hitTopZone(y, 0);
        if (z >= 0) {
            c->params[1] = z;
        } else {
            // The point lies in no zone any more, so it gets a plain vertical alignment. The
            // position in the list stays the same, which keeps other command indices valid.
            delete c;
            c = new ttCommandAlignV(point, 0);
        }
    }
}

// Looks for conflicts between commands of the same direction and returns true if problems holds
// any entry. The list isn't cleared first, so loops filed by sortCommands count too.
bool ttInterpreter::testProgram()
{
    for (size_t i = 0; i < commands.size(); ++i) {
        const ttCommand* c = commands[i];
        const int ci = static_cast<int>(i);
        const bool h = c->isHorizontal();
        switch (c->code) {
        case 1:
        case 2:
        case 7:
        case 8:
            // Both commands are reported when two of them touch the same point, since each finds
            // the other.
            if (findTouched(h, ci, c->param(0)) >= 0)
                problems.push_back({1, ci, h});
            break;
        case 3:
        case 4:
        case 15:
        case 16:
            // A link starts from param(0), which some other command must touch, and moves
            // param(1), which no other may. Both problems can be filed for one link.
            if (findTouched(h, ci, c->param(0)) < 0)
                problems.push_back({2, ci, h});
            if (findTouched(h, ci, c->param(1)) >= 0)
                problems.push_back({3, ci, h});
            break;
        case 5:
        case 6:
            // Neither end of a double link may be touched by another command in its direction. One
            // entry is filed even if both ends are.
            if (findTouched(h, ci, c->param(0)) >= 0 || findTouched(h, ci, c->param(1)) >= 0)
                problems.push_back({4, ci, h});
            break;
        default:
            break;
        }
    }
    return !problems.empty();
}

// Sorts deltas of one code by point, amount and first size, which brings the ranges that
// compactDeltas can join next to each other. Other pairs keep their recorded order, so setOrder
// must run first.
bool ttInterpreter::compare_delta_commands(ttCommand* a, ttCommand* b)
{
    if (a->isDelta() && a->code == b->code) {
        if (a->param(0) != b->param(0))
            return a->param(0) < b->param(0);
        if (a->param(1) != b->param(1))
            return a->param(1) < b->param(1);
        if (a->param(2) != b->param(2))
            return a->param(2) < b->param(2);
        // Equal deltas compare as equivalent, which leaves their sequence to the stable sort.
        return false;
    }
    return a->order < b->order;
}

} // namespace ts
