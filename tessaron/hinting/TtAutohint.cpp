// The TrueType autohinter: zone alignments, stem links, nearby points, middle deltas,
// sidebearing links and cusp interpolations made from a glyph's outline and stem links.
#include "tessaron/hinting/TtInterpreter.h"

#include "tessaron/geometry/Hint.h"

#include <algorithm>
#include <cmath>

namespace ts {

// Turns a glyph's stem links into hinting commands appended to the interpreter's command list.
// generate clears the old program and starts one AutohintRun, which handles the vertical links,
// then the horizontal ones, then the cusps, and sorts the commands last. The steps share that list
// and two arrays of marks, one per axis, which record the points already placed; they consult
// these before placing a point, so earlier links take precedence over later ones. isCurveAround
// tells round stem edges, which can receive size-dependent deltas, from straight ones.
bool ttInterpreter::isCurveAround(int point, int first, int last) const
{
    const int n = static_cast<int>(points.size());
    if (point < 0 || point >= n || !points[static_cast<size_t>(point)].onCurve)
        return false;
    if (first < 0)
        first = findContourBegin(point);
    if (last < 0)
        last = findContourEnd(point);
    if (first < 0 || last < first || last >= n || first == last)
        return false;
    const ttPoint& p = points[static_cast<size_t>(point)];
    auto same = [&](int i) { return points[static_cast<size_t>(i)].x == p.x && points[static_cast<size_t>(i)].y == p.y; };
    // The contour is closed, so the neighbours of its end points wrap around; one point lying
    // exactly on top of this one is stepped over.
    int prev = point == first ? last : point - 1;
    if (same(prev))
        prev = prev == first ? last : prev - 1;
    int next = point == last ? first : point + 1;
    if (same(next))
        next = next == last ? first : next + 1;
    // An on-curve neighbour still counts as part of a curve when it is at most 5 away: an offset
    // of (3, 4) passes, (4, 4) does not.
    auto smooth = [&](int i) {
        const ttPoint& q = points[static_cast<size_t>(i)];
        const Point d = q.getFloat() - p.getFloat();
        return !q.onCurve || d.x * d.x + d.y * d.y <= 25;
    };
    return smooth(prev) && smooth(next);
}

namespace {

// A conflict source that stands for a link from any point.
constexpr int kAnySource = -2;

// One stem as two points with their x truncated to whole units; horizontalPass orders the pair so
// that x1 is not above x2.
struct StemRecord {
    int p1 = 0, x1 = 0, p2 = 0, x2 = 0;
};

// One run of the autohinter over the glyph loaded in the interpreter.
class AutohintRun {
public:
    // n is declared before the mark arrays and so is initialised before they are sized from it.
    // treshold counts thousandths of upmInt: 2000 units and a treshold of 5 make T 10.
    AutohintRun(ttInterpreter& interpreter, const Options::TTAutohint& options)
        : in(interpreter), opt(options), n(static_cast<int>(interpreter.points.size())),
          T(static_cast<double>(interpreter.upmInt * options.treshold / 1000)), hintedH(static_cast<size_t>(n)),
          hintedV(static_cast<size_t>(n))
    {
    }

    void run();

private:
    // References, so the interpreter and the options must outlive the run.
    ttInterpreter& in;
    const Options::TTAutohint& opt;
    // Number of outline points. The indices n and n + 1 stand for the left and right sidebearing;
    // valid rejects them, which keeps them out of the point and mark arrays.
    int n;
    double T;
    // Nonzero once a point has been placed along that axis, so that later steps do not place it a
    // second time.
    std::vector<char> hintedH, hintedV;

    double x(int p) const { return in.points[static_cast<size_t>(p)].x / 64.0; }
    double y(int p) const { return in.points[static_cast<size_t>(p)].y / 64.0; }
    double c(int p, bool h) const { return h ? x(p) : y(p); }
    bool on(int p) const { return in.points[static_cast<size_t>(p)].onCurve; }
    bool valid(int p) const { return p >= 0 && p < n; }
    int end(int p) const { return in.findContourEnd(p); }
    // True for two points next to each other on one contour, including its first and last: on a
    // contour from 4 to 9, points 4 and 9 are neighbours.
    bool neighbours(int a, int b) const
    {
        if (a == b || !valid(a) || !valid(b))
            return false;
        const int begin = in.findContourBegin(a), last = end(a);
        if (b < begin || b > last)
            return false;
        return std::abs(a - b) == 1 || (std::min(a, b) == begin && std::max(a, b) == last);
    }
    bool level(int p, int ref, bool h) const { return std::fabs(c(p, h) - c(ref, h)) <= T; }
    std::vector<char>& marks(bool h) { return h ? hintedH : hintedV; }
    // When no stem slot is found, -2 replaces -1: the link is then rounded to whole pixels, at
    // least one, where -1 would keep the raw distance.
    int stemChoice(bool h, double d) const
    {
        const int s = h ? in.detectStem(true, Point(d, 0)) : in.detectStem(false, Point(0, d));
        return s == -1 ? -2 : s;
    }
    // The list holds raw pointers, so code that takes a command out has to delete it, as
    // generalRule does.
    void add(ttCommand* command) { in.commands.push_back(command); }
    void delta(bool h, int p, int d, int from, int to)
    {
        if (h)
            add(new ttCommandMiddleDeltaH(p, d, from, to));
        else
            add(new ttCommandMiddleDeltaV(p, d, from, to));
    }
    void link(bool h, int p1, int p2, int stem, int align)
    {
        if (h)
            add(new ttCommandSingleLinkH(p1, p2, stem, align));
        else
            add(new ttCommandSingleLinkV(p1, p2, stem, align));
    }
    // Moves p by d1 eighths of a pixel at the smaller sizes and by d2 at the last two sizes of the
    // range. N is the last size covered: without a stem slot it is 23, giving d1 at 9 to 21 and d2
    // at 22 to 23. Below 14 the range is not split and d1 covers it alone.
    void middleDeltas(bool h, int p, int stem, int d1, int d2)
    {
        const std::vector<Stem>& list = h ? in.vstems : in.hstems;
        const int N = stem < 0 || static_cast<size_t>(stem) >= list.size()
                          ? 23
                          : list[static_cast<size_t>(stem)].ppm(in.upm, 1) - 1;
        if (N < 14) {
            delta(h, p, d1, 9, N);
        } else {
            delta(h, p, d1, 9, N - 2);
            delta(h, p, d2, N - 1, N);
        }
    }
    bool conflict(bool h, int p, int source, bool linkBackConflicts, int extraSource = -1);
    void nearbyPair(bool h, int first, int second);
    void nearbyGroup(const StemRecord& r);
    void addDeltaCommands(int stem, int point1, int point2, int x1, int x2, bool left, bool right);

    void verticalLink(const Link& l);
    void ghostEdge(int a);
    void freeStem(int low, int high, int stem);
    void zoneStem(int low, int high, int stem, int zone, bool top);
    void horizontalPass();
    bool threeStems(std::vector<StemRecord> r);
    bool twoStems(std::vector<StemRecord> r);
    void generalRule(int p1, int p2, int& rightmost, int& rightX);
    void cusps();
};

// Tells whether linking p from source would clash with a command already in the list. kAnySource
// matches a link from any point, and extraSource adds a second source to compare, with -1 for
// none.
bool AutohintRun::conflict(bool h, int p, int source, bool linkBackConflicts, int extraSource)
{
    const int single = h ? 3 : 4;
    for (size_t i = 0; i < in.commands.size(); ++i) {
        ttCommand* cmd = in.commands[i];
        const Point pos = in.points[static_cast<size_t>(p)].getFloat();
        if (h ? in.checkDoubleLinkH(cmd, T, p, pos, end(p)) : in.checkDoubleLinkV(cmd, T, p, pos, end(p)))
            return true;
        if (cmd->code != single)
            continue;
        const int a = cmd->param(0), b = cmd->param(1);
        // p is already the target of a link; a second one would move it again.
        if (b == p)
            return true;
        // The source already links to p's neighbour at the same level, so that piece of the edge
        // is placed.
        if ((source == kAnySource || a == source || (extraSource >= 0 && a == extraSource)) && valid(b) && neighbours(b, p) && level(b, p, h))
            return true;
        // The reverse link exists: adding this one would make the two points depend on each other.
        if (linkBackConflicts && a == p && (b == source || (extraSource >= 0 && b == extraSource)))
            return true;
    }
    return false;
}

// Links stray points that are level with either end of a stem to that end, so that separate parts
// of one edge move together. The ends themselves and their contour neighbours are left out.
void AutohintRun::nearbyPair(bool h, int first, int second)
{
    std::vector<char>& m = marks(h);
    for (int p = 0; p < n; ++p) {
        if (m[static_cast<size_t>(p)] || !on(p) || p == first || p == second || neighbours(p, first) ||
            neighbours(p, second) || !in.isDirected(p, -1, end(p), h))
            continue;
        for (int source : {first, second}) {
            // Once first has taken p, conflict finds p as a link target and second is refused.
            if (level(p, source, h) && !conflict(h, p, source, true)) {
                // An exact match keeps its zero distance, putting p on the source's hinted
                // coordinate; a small offset is rounded to the grid instead.
                link(h, source, p, -1, c(p, h) == c(source, h) ? -1 : 0);
                m[static_cast<size_t>(p)] = 1;
            }
        }
    }
}

// The horizontal variant for threeStems and twoStems. It measures against the truncated edges in
// the record and counts a link from any point as a conflict, as several stems are already linked
// by then.
void AutohintRun::nearbyGroup(const StemRecord& r)
{
    for (int p = 0; p < n; ++p) {
        if (hintedH[static_cast<size_t>(p)] || !on(p) || p == r.p1 || p == r.p2 || neighbours(p, r.p1) ||
            neighbours(p, r.p2))
            continue;
        const int sources[2] = {r.p1, r.p2};
        const int edges[2] = {r.x1, r.x2};
        for (int k = 0; k < 2; ++k) {
            if (std::fabs(x(p) - edges[k]) <= T && !conflict(true, p, kAnySource, false)) {
                link(true, sources[k], p, -1, x(p) == edges[k] ? -1 : 0);
                hintedH[static_cast<size_t>(p)] = 1;
            }
        }
    }
}

// Thins a round stem from the side facing the glyph's centre. Edges 400 and 480 with the centre at
// 250 sum to 880, above 500, so the left edge moves right by 2, then 3 eighths of a pixel;
// otherwise the right edge moves left. The flags left and right enable the two cases separately.
void AutohintRun::addDeltaCommands(int stem, int point1, int point2, int x1, int x2, bool left, bool right)
{
    if (!in.isCurveAround(point1, -1, -1) || !in.isCurveAround(point2, -1, -1))
        return;
    const bool rightOfCenter = static_cast<double>(x1) + x2 > 2 * in.center.x;
    if (left && rightOfCenter)
        middleDeltas(true, x1 > x2 ? point2 : point1, stem, 2, 3);
    if (right && !rightOfCenter)
        middleDeltas(true, x1 > x2 ? point1 : point2, stem, -2, -3);
}

// Places a lone edge that has no opposite side: on-curve points level with a are aligned to a
// zone, or just rounded when no zone is hit.
void AutohintRun::ghostEdge(int a)
{
    const int ya = static_cast<int>(y(a));
    const int top = in.hitTopZone(ya, 2), bottom = in.hitBottomZone(ya, 2);
    for (int w = 0; w < n; ++w) {
        if (!on(w) || hintedV[static_cast<size_t>(w)] || !level(w, a, false))
            continue;
        // Level neighbours of a belong to the same edge and leave the command to a.
        if (w != a && neighbours(a, w))
            continue;
        bool covered = false;
        for (const ttCommand* cmd : in.commands) {
            if (!cmd->isVertical() || !cmd->isAlign())
                continue;
            // An alignment to some other zone does not cover this edge, while a plain AlignV does.
            if ((cmd->code == 1 && cmd->param(1) != top) || (cmd->code == 2 && cmd->param(1) != bottom))
                continue;
            const int q = cmd->param(0);
            if (q == w || (valid(q) && neighbours(q, w) && level(q, w, false))) {
                covered = true;
                break;
            }
        }
        if (covered)
            continue;
        // With both zones hit the bottom one wins, as in verticalLink.
        if (top < 0 && bottom < 0)
            add(new ttCommandAlignV(w, 0));
        else if (bottom >= 0)
            add(new ttCommandAlignBottom(w, bottom));
        else
            add(new ttCommandAlignTop(w, top));
        hintedV[static_cast<size_t>(w)] = 1;
    }
}

// Handles a stem with neither edge in a zone. If an earlier command already places one edge, the
// other is linked from it; otherwise a double link lets the pair find its own position.
void AutohintRun::freeStem(int low, int high, int stem)
{
    bool matched = false;
    for (size_t i = 0; i < in.commands.size() && !matched; ++i) {
        ttCommand* cmd = in.commands[i];
        const bool vertical = cmd->isVertical();
        // A point counts as placed when a vertical link ends on it or a vertical alignment names
        // it.
        auto places = [&](int p) { return vertical && ((cmd->code == 4 && cmd->param(1) == p) || (cmd->isAlign() && cmd->param(0) == p)); };
        int from = -1, to = -1;
        if (in.checkDoubleLinkV(cmd, 0, low, Point(0, y(low)), end(low))) {
            from = cmd->param(0);
            to = high;
        } else if (places(low)) {
            from = low;
            to = high;
        } else if (in.checkDoubleLinkV(cmd, 0, high, Point(0, y(high)), end(high))) {
            from = cmd->param(0);
            to = low;
        } else if (places(high)) {
            from = high;
            to = low;
        } else {
            continue;
        }
        // The first matching command decides and ends the loop, so the link added here is not
        // scanned in turn.
        matched = true;
        if (!hintedV[static_cast<size_t>(to)])
            link(false, from, to, stem, -1);
        hintedV[static_cast<size_t>(to)] = 1;
    }
    // A double link moves both ends, so neither may have been placed before.
    if (!matched && !hintedV[static_cast<size_t>(low)] && !hintedV[static_cast<size_t>(high)]) {
        add(new ttCommandDoubleLinkV(low, high, stem));
        hintedV[static_cast<size_t>(low)] = hintedV[static_cast<size_t>(high)] = 1;
    }
    nearbyPair(false, low, high);
}

void AutohintRun::zoneStem(int low, int high, int stem, int zone, bool top)
{
    // The edge in the zone is aligned, the other edge hangs from the nearest aligned point.
    const int aligned = top ? high : low, other = top ? low : high;
    const int code = top ? 1 : 2;
    // Points level with the aligned edge get an alignment of their own, unless the point or a
    // level neighbour is already aligned to this zone.
    for (int p = 0; p < n; ++p) {
        if (!on(p) || hintedV[static_cast<size_t>(p)] || !level(p, aligned, false))
            continue;
        bool covered = false;
        for (const ttCommand* cmd : in.commands) {
            const int q = cmd->param(0);
            if (cmd->code == code && cmd->param(1) == zone &&
                (q == p || (valid(q) && neighbours(q, p) && level(q, p, false)))) {
                covered = true;
                break;
            }
        }
        if (covered)
            continue;
        add(top ? static_cast<ttCommand*>(new ttCommandAlignTop(p, zone)) : new ttCommandAlignBottom(p, zone));
        hintedV[static_cast<size_t>(p)] = 1;
    }
    // The first point taken on the other edge is linked from an anchor and carries the stem width;
    // a later one hangs from the point taken before it, so the width is applied once.
    int anchor = aligned, previous = -1;
    for (int p = 0; p < n; ++p) {
        if (!on(p) || hintedV[static_cast<size_t>(p)] || !level(p, other, false) || !in.isDirected(p, -1, end(p), false))
            continue;
        double best = -1;
        for (const ttCommand* cmd : in.commands) {
            if (cmd->code != code || cmd->param(1) != zone || !valid(cmd->param(0)))
                continue;
            // Nearest by x, the earlier command winning a tie. For a top zone the distance loses
            // its fraction first, so 10.2 and 10.9 tie.
            double d = std::fabs(x(cmd->param(0)) - x(p));
            if (top)
                d = std::trunc(d);
            if (best < 0 || d < best) {
                best = d;
                anchor = cmd->param(0);
            }
        }
        // previous is checked too, because from the second point on the link starts there and not
        // at the anchor.
        if (p == anchor || conflict(false, p, anchor, false, previous))
            continue;
        if (previous < 0) {
            link(false, anchor, p, stem, -1);
            hintedV[static_cast<size_t>(p)] = 1;
            // The deltas push the free edge into the stem: up when the top is aligned, down when
            // the bottom is.
            if (opt.allowDeltas && in.isCurveAround(p, -1, end(p)))
                middleDeltas(false, p, stem, top ? 1 : -1, top ? 2 : -2);
        } else {
            link(false, previous, p, -1, y(p) == y(other) ? -1 : 0);
            hintedV[static_cast<size_t>(p)] = 1;
        }
        previous = p;
    }
}

// Sorts a vertical link by what it touches: a negative second point means a lone edge, equal
// heights are ignored, and a stem goes to zoneStem or freeStem. A stem reaching both a bottom and
// a top zone is aligned at the bottom, and its height follows from the stem width.
void AutohintRun::verticalLink(const Link& l)
{
    const int a = l.first, b = l.second;
    if (!valid(a))
        return;
    if (b < 0) {
        ghostEdge(a);
        return;
    }
    if (b >= n || y(a) == y(b))
        return;
    const int low = y(a) < y(b) ? a : b, high = low == a ? b : a;
    const int stem = stemChoice(false, y(high) - y(low));
    const int top = in.hitTopZone(static_cast<int>(y(high)), 2);
    const int bottom = in.hitBottomZone(static_cast<int>(y(low)), 2);
    if (bottom >= 0)
        zoneStem(low, high, stem, bottom, false);
    else if (top >= 0)
        zoneStem(low, high, stem, top, true);
    else
        freeStem(low, high, stem);
}

// Accepts three stems with equal outer widths and equal gaps. Otherwise it returns false before
// adding anything, so that horizontalPass can fall back on generalRule. r is a copy, which leaves
// the caller's records in their order.
bool AutohintRun::threeStems(std::vector<StemRecord> r)
{
    auto swapIf = [&](size_t i, size_t j) {
        if (r[j].x1 < r[i].x1)
            std::swap(r[i], r[j]);
    };
    swapIf(0, 1);
    swapIf(1, 2);
    swapIf(0, 1);
    const StemRecord &A = r[0], &B = r[1], &D = r[2];
    // Stems 80-160, 300-380 and 520-600 pass: both outer widths are 80, and 160 + 520 equals 300 +
    // 380, which means equal gaps of 140.
    if (A.x2 - A.x1 != D.x2 - D.x1 || A.x2 + D.x1 != B.x1 + B.x2)
        return false;
    add(new ttCommandAlignH(n, 0));
    const int s = stemChoice(true, std::fabs(x(A.p2) - x(A.p1)));
    link(true, A.p1, A.p2, s, -1);
    link(true, D.p1, D.p2, s, -1);
    link(true, B.p1, B.p2, stemChoice(true, std::fabs(x(B.p2) - x(B.p1))), -1);
    // Chaining the left edges carries the spacing from stem to stem, each step a whole number of
    // pixels and at least one.
    link(true, A.p1, B.p1, -2, -1);
    link(true, B.p1, D.p1, -2, -1);
    if (opt.hintSidebearing)
        link(true, D.p2, n + 1, -2, -1);
    // Marked before nearbyGroup runs, which could otherwise link one stem's points to an edge of
    // another.
    for (const StemRecord* q : {&A, &B, &D})
        hintedH[static_cast<size_t>(q->p1)] = hintedH[static_cast<size_t>(q->p2)] = 1;
    // Even spacing: where the right stem drifts by most of a pixel, move the two right stems back.
    for (int size = 9; size <= 24; ++size) {
        in.interprete(size, true);
        const int hinted = in.scaled[static_cast<size_t>(D.p1)].x;
        const int unhinted = in.unhinted[static_cast<size_t>(D.p1)].x;
        // Positions are in 64ths, so 51 is about 0.8 of a pixel, and a delta of 8 eighths is one
        // pixel.
        if (std::abs(hinted - unhinted) > 51) {
            const int d = hinted > unhinted ? -8 : 8;
            // Limited to the size just measured, so the measurements at later sizes are not
            // affected by it.
            delta(true, B.p1, d, size, size);
            delta(true, D.p1, d, size, size);
        }
    }
    nearbyGroup(A);
    nearbyGroup(B);
    nearbyGroup(D);
    return true;
}

// Accepts two separate stems of similar width and hangs the left one from the left sidebearing. As
// in threeStems, false means that no command was added.
bool AutohintRun::twoStems(std::vector<StemRecord> r)
{
    if (r[1].x1 < r[0].x1)
        std::swap(r[0], r[1]);
    const StemRecord &A = r[0], &D = r[1];
    const int w0 = A.x2 - A.x1, w1 = D.x2 - D.x1;
    // Widths 80 and 100 pass since 40 is not below 20; 60 and 100 fail since 30 is below 40.
    if (std::min(w0, w1) / 2 < std::abs(w1 - w0) || Hint::areTwoHintsOverlap(A.x1, A.x2, D.x1, D.x2))
        return false;
    add(new ttCommandAlignH(n, 0));
    link(true, n, A.p1, -1, 0);
    const int s = stemChoice(true, std::fabs(x(A.p2) - x(A.p1)));
    link(true, A.p1, A.p2, s, -1);
    // The deltas thin both stems on their facing sides: the left stem's right edge goes left here,
    // and further down the right stem's left edge goes right.
    if (opt.allowDeltas && in.isCurveAround(A.p1, -1, -1) && in.isCurveAround(A.p2, -1, -1))
        middleDeltas(true, A.p2, s, -2, -3);
    const int t = stemChoice(true, std::fabs(x(D.p2) - x(D.p1)));
    // With hintToCenter the right stem hangs from the rounded right sidebearing. Without it the
    // stem is rounded on its own and, when it ends in the last quarter of the advance, the
    // sidebearing can hang from the stem.
    if (opt.hintToCenter) {
        add(new ttCommandAlignH(n + 1, 0));
        link(true, n + 1, D.p2, -2, -1);
        link(true, D.p2, D.p1, t, -1);
    } else {
        add(new ttCommandAlignH(D.p1, 0));
        link(true, D.p1, D.p2, t, -1);
        if (opt.hintSidebearing && D.x2 > static_cast<int>(in.advance.x) * 3 / 4)
            link(true, D.p2, n + 1, -2, -1);
    }
    if (opt.allowDeltas && in.isCurveAround(D.p1, -1, -1) && in.isCurveAround(D.p2, -1, -1))
        middleDeltas(true, D.p1, t, 2, 3);
    for (const StemRecord* q : {&A, &D})
        hintedH[static_cast<size_t>(q->p1)] = hintedH[static_cast<size_t>(q->p2)] = 1;
    nearbyGroup(A);
    nearbyGroup(D);
    return true;
}

// Handles one horizontal link. It attaches to the first command sharing an edge with it; failing
// that, it is tied to an overlapping double link or becomes a double link itself. rightmost and
// rightX carry the rightmost edge found so far from call to call.
void AutohintRun::generalRule(int p1, int p2, int& rightmost, int& rightX)
{
    if (!valid(p1) || !valid(p2) || x(p1) == x(p2))
        return;
    const int A = static_cast<int>(std::fabs(in.advance.x));
    // With an advance of 600, a width of 500 is skipped because 120 exceeds the difference of 100,
    // while 470 is kept because its difference is 130.
    const double w = std::fabs(x(p2) - x(p1));
    // A link spanning nearly the whole advance of a wide glyph says nothing about its stems.
    if (A / 5 > std::fabs(w - A) && A > in.upm / 3)
        return;
    const int s = stemChoice(true, w);
    const double x1 = x(p1), x2 = x(p2);
    ttCommand* remembered = nullptr;
    for (size_t i = 0; i < in.commands.size(); ++i) {
        ttCommand* cmd = in.commands[i];
        if (cmd->code != 3 && cmd->code != 5)
            continue;
        const int e1 = cmd->param(0), e2 = cmd->param(1);
        // Links to a sidebearing have an end outside the outline and are passed over here.
        if (!valid(e1) || !valid(e2))
            continue;
        const double xe1 = x(e1), xe2 = x(e2);
        int from = -1, to = -1;
        // The shared edge becomes the source and the opposite edge the target. If both edges
        // match, the stem is already there and nothing is linked. The last two branches need no
        // such test, since a double match is caught by the first two.
        if (std::fabs(x2 - xe1) <= T) {
            if (std::fabs(x1 - xe2) > T)
                from = e1, to = p1;
        } else if (std::fabs(x1 - xe1) <= T) {
            if (std::fabs(x2 - xe2) > T)
                from = e1, to = p2;
        } else if (std::fabs(x1 - xe2) <= T) {
            from = e2, to = p2;
        } else if (std::fabs(x2 - xe2) <= T) {
            from = e2, to = p1;
        } else {
            // Reached when no edge is shared; of several overlapping double links the last one is
            // kept.
            if (cmd->code == 5 && Hint::areTwoHintsOverlap(x1, x2, xe1, xe2))
                remembered = cmd;
            continue;
        }
        if (to >= 0 && !hintedH[static_cast<size_t>(to)]) {
            link(true, from, to, s, -1);
            hintedH[static_cast<size_t>(to)] = 1;
            nearbyPair(true, p1, p2);
        }
        // The first command sharing an edge settles the link, so rightmost is not updated for it.
        return;
    }
    if (hintedH[static_cast<size_t>(p1)] || hintedH[static_cast<size_t>(p2)])
        return;
    int first = p1, second = p2;
    if (opt.interpolateDoubleLinks && remembered) {
        const int d1 = remembered->param(0), d2 = remembered->param(1);
        const double lo = std::min(x(d1), x(d2)), hi = std::max(x(d1), x(d2));
        // The new stem encloses the old one, as 100-400 does 200-260: the outer pair becomes the
        // double link, d1 is interpolated inside it and d2 hangs from d1, which replaces the old
        // double link.
        if (std::min(x1, x2) < lo && std::max(x1, x2) > hi) {
            add(new ttCommandDoubleLinkH(p1, p2, s));
            hintedH[static_cast<size_t>(p1)] = hintedH[static_cast<size_t>(p2)] = 1;
            if (opt.allowDeltas)
                addDeltaCommands(s, p1, p2, static_cast<int>(x1), static_cast<int>(x2), true, true);
            add(new ttCommandInterpolateH(d1, p1, p2, 0));
            hintedH[static_cast<size_t>(d1)] = 1;
            link(true, d1, d2, remembered->param(2), -1);
            hintedH[static_cast<size_t>(d2)] = 1;
            in.commands.erase(std::find(in.commands.begin(), in.commands.end(), remembered));
            // Its stem slot has been copied into the new link by now; remembered must not be read
            // after this.
            delete remembered;
        } else {
            // The stems overlap in part: i is the end inside the old stem and is interpolated
            // there, then o hangs from i. When x1 is outside the old stem, p2 is taken as i.
            const int i = x1 >= lo && x1 <= hi ? p1 : p2, o = i == p1 ? p2 : p1;
            add(new ttCommandInterpolateH(i, d1, d2, 0));
            hintedH[static_cast<size_t>(i)] = 1;
            if (opt.allowDeltas)
                addDeltaCommands(s, i, o, static_cast<int>(x(i)), static_cast<int>(x(o)), true, false);
            link(true, i, o, s, -1);
            hintedH[static_cast<size_t>(o)] = 1;
            first = i;
            second = o;
        }
    } else {
        add(new ttCommandDoubleLinkH(p1, p2, s));
        hintedH[static_cast<size_t>(p1)] = hintedH[static_cast<size_t>(p2)] = 1;
        if (opt.allowDeltas)
            addDeltaCommands(s, p1, p2, static_cast<int>(x1), static_cast<int>(x2), true, true);
    }
    for (int p : {first, second})
        if (x(p) > rightX) {
            rightmost = p;
            rightX = static_cast<int>(x(p));
        }
    nearbyPair(true, first, second);
}

// Tries the patterns for three and two stems first, and sends the links through generalRule one at
// a time when neither applies.
void AutohintRun::horizontalPass()
{
    const std::vector<Link>& links = in.linksH;
    size_t m = links.size();
    std::vector<StemRecord> records;
    // The first invalid link stops the collection and m shrinks, so three links with a bad third
    // one are tried as two stems.
    if (m >= 1 && m <= 3) {
        for (const Link& l : links) {
            if (!valid(l.first) || !valid(l.second))
                break;
            StemRecord r{l.first, static_cast<int>(x(l.first)), l.second, static_cast<int>(x(l.second))};
            if (x(l.second) < x(l.first)) {
                std::swap(r.p1, r.p2);
                std::swap(r.x1, r.x2);
            }
            records.push_back(r);
        }
        m = records.size();
    }
    if (m == 3 && records.size() == 3 && opt.allow3Stems && threeStems(records))
        return;
    if (m == 2 && records.size() == 2 && twoStems(records))
        return;
    int rightmost = -1, rightX = -10000;
    for (const Link& l : links)
        generalRule(l.first, l.second, rightmost, rightX);
    // threeStems and twoStems tie the right sidebearing themselves, so this serves the general
    // case, for a stem edge beyond three quarters of the advance.
    if (opt.hintSidebearing && rightmost > 0 && static_cast<int>(x(rightmost)) > in.advance.x * 3 * 0.25)
        link(true, rightmost, n + 1, -2, -1);
}

// Interpolates sharp outline tips that no link has placed, so that they follow the hinted points
// around them. A link spanning the tip is preferred; the outermost hinted points gathered here are
// the fallback.
void AutohintRun::cusps()
{
    int lowest = -1, highest = -1;
    int lowY = 10000, highY = -10000;
    for (const ttCommand* cmd : in.commands) {
        if (cmd->code != 1 && cmd->code != 2 && cmd->code != 8)
            continue;
        const int p = cmd->param(0);
        if (!valid(p))
            continue;
        const int v = static_cast<int>(y(p));
        if (v < lowY) {
            lowY = v;
            lowest = p;
        }
        if (v > highY) {
            highY = v;
            highest = p;
        }
    }
    int leftmost = -1, rightmost = -1;
    int leftX = 10000, rightX = -10000;
    for (const ttCommand* cmd : in.commands) {
        if (cmd->code != 3 && cmd->code != 5)
            continue;
        const int a = cmd->param(0), b = cmd->param(1);
        if (!valid(a) || !valid(b))
            continue;
        const int l = x(b) < x(a) ? b : a, r = l == a ? b : a;
        if (static_cast<int>(x(l)) < leftX) {
            leftX = static_cast<int>(x(l));
            leftmost = l;
        }
        if (static_cast<int>(x(r)) > rightX) {
            rightX = static_cast<int>(x(r));
            rightmost = r;
        }
    }

    // A working copy of the marks: being next to a linked point also counts as hinted here,
    // without changing the arrays of the run.
    struct Cusp {
        int point;
        bool hintedH, hintedV;
    };
    std::vector<Cusp> found;
    for (int i = 0; i < n; ++i) {
        const int begin = in.findContourBegin(i), last = end(i);
        const int prev = in.points[static_cast<size_t>(i)].contourStart ? last : i - 1;
        // The i == n - 1 test comes first so that points[i + 1] is not read past the end.
        const int next = (i == n - 1 || in.points[static_cast<size_t>(i + 1)].contourStart) ? begin : i + 1;
        if (!on(i) || !valid(prev) || !valid(next))
            continue;
        const Point pp = in.points[static_cast<size_t>(prev)].getFloat(), pt = in.points[static_cast<size_t>(i)].getFloat(),
                    pn = in.points[static_cast<size_t>(next)].getFloat();
        const Point toNext = pn - pt;
        if (toNext.x * toNext.x + toNext.y * toNext.y <= 36)
            continue;
        const Point u = (pt - pp).direction(), v = toNext.direction();
        // Compares the direction coming in with the one going out: a right-angled corner gives 0
        // and is not taken, just an outline that doubles back.
        if (u.x * v.x + u.y * v.y < -0.25)
            found.push_back({i, hintedH[static_cast<size_t>(i)] != 0, hintedV[static_cast<size_t>(i)] != 0});
    }

    // The count is fixed beforehand, so interpolations appended in the loop are not scanned.
    const size_t count = in.commands.size();
    for (size_t k = 0; k < count; ++k) {
        const ttCommand* cmd = in.commands[k];
        if (!cmd->isLink())
            continue;
        const int p1 = cmd->param(0), p2 = cmd->param(1);
        if (!valid(p1) || !valid(p2))
            continue;
        const bool h = cmd->isHorizontal();
        if (std::fabs(c(p2, h) - c(p1, h)) < 3)
            continue;
        const double lo = std::min(c(p1, h), c(p2, h)), hi = std::max(c(p1, h), c(p2, h));
        for (Cusp& cusp : found) {
            if (neighbours(cusp.point, p1) || neighbours(cusp.point, p2)) {
                (h ? cusp.hintedH : cusp.hintedV) = true;
            } else if (!cusp.hintedH && h) {
                // The tip has to lie strictly between the link's ends; the -1 leaves its
                // interpolated position unrounded.
                if (x(cusp.point) > lo && x(cusp.point) < hi) {
                    add(new ttCommandInterpolateH(cusp.point, p1, p2, -1));
                    cusp.hintedH = true;
                }
            } else if (!cusp.hintedV && !h && y(cusp.point) > lo && y(cusp.point) < hi) {
                add(new ttCommandInterpolateV(cusp.point, p1, p2, -1));
                cusp.hintedV = true;
            }
        }
    }
    // Tips that no link spans are placed between the outermost points, separately for each axis.
    for (Cusp& cusp : found) {
        if (!cusp.hintedH && leftmost >= 0 && rightmost >= 0 && x(cusp.point) > leftX && x(cusp.point) < rightX) {
            add(new ttCommandInterpolateH(cusp.point, leftmost, rightmost, -1));
            cusp.hintedH = true;
        }
        if (!cusp.hintedV && lowest >= 0 && highest >= 0 && y(cusp.point) > lowY && y(cusp.point) < highY) {
            add(new ttCommandInterpolateV(cusp.point, lowest, highest, -1));
            cusp.hintedV = true;
        }
    }
}

// cusps runs after both passes because it reads their commands and marks. Sorting comes last, as
// the commands were added in the order they were found.
void AutohintRun::run()
{
    std::vector<Link> sorted = in.linksV;
    std::stable_sort(sorted.begin(), sorted.end(), compare_links_class(&in));
    in.linksV = sorted;
    for (const Link& l : sorted)
        verticalLink(l);
    horizontalPass();
    if (opt.interpolateCusps)
        cusps();
    in.sortCommands();
}

} // namespace

void ttInterpreter::generate(const Options::TTAutohint& options)
{
    // The old program has to go first, since conflict and the covered tests would take its
    // commands for new ones.
    resetProgram();
    // addDeltaCommands compares stems with center; with empty bounds the earlier value stays.
    if (!boundsEmpty)
        center = Point((bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2);
    AutohintRun(*this, options).run();
}

} // namespace ts
