/*
 * Splits a glyph's stems into successive hint sets where stems of one direction overlap.
 * autoReplace has hintsOverlap replay the layer into this object and test its present sets; only
 * if one holds an overlap are the layer's hints cleared and rebuilt by buildHintProgram. That
 * walks the outline through makeStep, which gathers the stems each point touches in activeHints
 * and, when one cannot join, has makeReplace move the set to replaceProgram. stepPoint and
 * replacePoint mark the current point and the start of the current block.
 */
#include "tessaron/hinting/AutohintGlyph.h"

#include <cmath>

#include "tessaron/geometry/Layer.h"

namespace ts {

// Neighbours wrap within the contour that contains k. With ten points and contours starting at 0
// and 4, point 4 has neighbours 9 and 5, and point 3 has 2 and 0. A one-point contour yields k
// itself for both.
void AutohintGlyphOrvanta::getPrevNext(int k, int& prev, int& next) const
{
    const int n = static_cast<int>(points.size());
    int s = 0;
    for (int i = k; i >= 0; --i)
        if (points[static_cast<size_t>(i)].contourStart) {
            s = i;
            break;
        }
    int e = n - 1;
    for (int i = k + 1; i < n; ++i)
        if (points[static_cast<size_t>(i)].contourStart) {
            e = i - 1;
            break;
        }
    prev = k == s ? e : k - 1;
    next = k == e ? s : k + 1;
}

// A point touches a hint when it is a local minimum within one unit of v0() or a local maximum
// within one unit of v1(). A point lying between a lower and a higher neighbour touches neither
// edge.
bool AutohintGlyphOrvanta::touches(int k, const Hint& h, bool horizontal) const
{
    if (k < 0 || k >= static_cast<int>(points.size()))
        return false;
    int pi, ni;
    getPrevNext(k, pi, ni);
    const Point& p = points[static_cast<size_t>(k)].point;
    const Point& pp = points[static_cast<size_t>(pi)].point;
    const Point& pn = points[static_cast<size_t>(ni)].point;
    // Measure across the hint (y for a horizontal one) and along it.
    auto across = [&](const Point& q) { return horizontal ? q.y : q.x; };
    auto along = [&](const Point& q) { return horizontal ? q.x : q.y; };
    const double c = across(p);
    // A neighbour reached by a nearly flat run counts as level with the point.
    auto level = [&](const Point& q) {
        // The limit is a slope of 1 in 20: over a run of 100 units a difference of 4 counts as
        // level, a difference of 5 does not.
        double dc = across(q) - c;
        if (dc != 0 && std::fabs((along(q) - along(p)) / dc) > 20)
            return c;
        return across(q);
    };
    const double cp = level(pp), cn = level(pn);
    if (cp >= c && cn >= c) {
        if (std::fabs(c - h.v0()) < 1)
            return true;
        if (!(cp == c && cn == c))
            return false;
    }
    if (cp <= c && cn <= c)
        return std::fabs(c - h.v1()) < 1;
    return false;
}

bool AutohintGlyphOrvanta::testPointHintH(int k, const Hint& h) const { return touches(k, h, true); }
bool AutohintGlyphOrvanta::testPointHintV(int k, const Hint& h) const { return touches(k, h, false); }

// Finds hints that no point in the outline touches; makeStep cannot meet these by touch and adds
// them separately where they fit.
bool AutohintGlyphOrvanta::emptyHintH(int j) const
{
    if (pointCount < 1)
        return true;
    for (int k = 0; k < static_cast<int>(points.size()); ++k)
        if (touches(k, hHints[static_cast<size_t>(j)], true))
            return false;
    return true;
}

bool AutohintGlyphOrvanta::emptyHintV(int j) const
{
    if (pointCount < 1)
        return true;
    for (int k = 0; k < static_cast<int>(points.size()); ++k)
        if (touches(k, vHints[static_cast<size_t>(j)], false))
            return false;
    return true;
}

// Compares edges rather than indices, so a duplicate stem under another index counts as already
// active.
bool AutohintGlyphOrvanta::exist(int i, const std::vector<Hint>& hints, int code) const
{
    const std::vector<Hint>& own = code == HintCommand::hintH ? hHints : vHints;
    for (const HintCommand& c : activeHints)
        if (c.code == code && hintEdgesEqual(own[static_cast<size_t>(c.index)], hints[static_cast<size_t>(i)]))
            return true;
    return false;
}

std::list<HintCommand>::iterator AutohintGlyphOrvanta::findOverlap(int i, const std::vector<Hint>& hints, int code)
{
    const std::vector<Hint>& own = code == HintCommand::hintH ? hHints : vHints;
    for (auto it = activeHints.begin(); it != activeHints.end(); ++it)
        if (it->code == code && own[static_cast<size_t>(it->index)].overlap(hints[static_cast<size_t>(i)]))
            return it;
    return activeHints.end();
}

bool AutohintGlyphOrvanta::findProgramRecord(int code) const
{
    const bool horizontal = code == HintCommand::hintH;
    const std::vector<Hint>& own = horizontal ? hHints : vHints;
    for (const HintCommand& c : activeHints)
        if (c.code == code && touches(stepPoint, own[static_cast<size_t>(c.index)], horizontal))
            return true;
    return false;
}

// False means the current set must be closed and a new one begun; true means the set can stay, not
// that hint i was added. With allowSwap, an overlap forces a new set only when the step point
// touches no active hint of this direction; otherwise the overlapping entry is kept or exchanged.
bool AutohintGlyphOrvanta::addOverlap(int i, bool allowSwap, bool closing, bool horizontal)
{
    const int code = horizontal ? HintCommand::hintH : HintCommand::hintV;
    const std::vector<Hint>& hints = horizontal ? hHints : vHints;
    auto cur = findOverlap(i, hints, code);
    if (cur == activeHints.end()) {
        activeHints.push_back(HintCommand(code, i, -1));
        return true;
    }
    if (!allowSwap)
        return false;
    if (!findProgramRecord(code))
        return false;
    if (closing)
        return true;
    const Hint& curHint = hints[static_cast<size_t>(cur->index)];
    // A hint this block already relies on is kept.
    for (int p = stepPoint - 1; p >= replacePoint; --p)
        if (touches(p, curHint, horizontal))
            return true;
    // Whichever of the two hints a later point touches first wins the place. At step 5, if the new
    // hint is next touched at 7 and the current one at 9, the entry changes to the new index; in
    // the reverse case, or with no later touch, it stays.
    for (int p = stepPoint + 1; p < pointCount; ++p) {
        if (touches(p, curHint, horizontal))
            return true;
        if (touches(p, hints[static_cast<size_t>(i)], horizontal)) {
            cur->index = i;
            return true;
        }
    }
    return true;
}

void AutohintGlyphOrvanta::makeStep(int k, bool closing)
{
    for (bool horizontal : {true, false}) {
        stepPoint = k;
        const int code = horizontal ? HintCommand::hintH : HintCommand::hintV;
        const std::vector<Hint>& hints = horizontal ? hHints : vHints;
        const int n = static_cast<int>(hints.size());
        for (int i = 0; i < n; ++i) {
            if (!touches(k, hints[static_cast<size_t>(i)], horizontal) || exist(i, hints, code))
                continue;
            if (!addOverlap(i, true, closing, horizontal)) {
                needReplace = true;
                makeReplace(closing);
                replacePoint = k;
                // makeReplace has emptied activeHints, so this pass refills it from k. It recurses
                // no deeper, because the first hint k touches joins an empty set and then
                // satisfies findProgramRecord for that direction.
                makeStep(k, false);
                stepPoint = k;
            }
        }
        for (int j = 0; j < n; ++j) {
            bool empty = horizontal ? emptyHintH(j) : emptyHintV(j);
            if (empty && !exist(j, hints, code) && findOverlap(j, hints, code) == activeHints.end())
                activeHints.push_back(HintCommand(code, j, -1));
        }
    }
}

void AutohintGlyphOrvanta::makeReplace(bool closing)
{
    for (bool horizontal : {true, false}) {
        const int code = horizontal ? HintCommand::hintH : HintCommand::hintV;
        const std::vector<Hint>& hints = horizontal ? hHints : vHints;
        for (int i = 0; i < static_cast<int>(hints.size()); ++i)
            if (!exist(i, hints, code) && findOverlap(i, hints, code) == activeHints.end())
                activeHints.push_back(HintCommand(code, i, -1));
    }
    // splice moves the nodes and leaves activeHints empty, which makeStep relies on for the next
    // set.
    replaceProgram.splice(replaceProgram.end(), activeHints);
    // On closing, the index is the negated number of the contour's last point: with the next
    // contour starting at 12, 1 - 12 gives -11.
    replaceProgram.push_back(HintCommand(HintCommand::replace, closing ? 1 - currentPoint : stepPoint, -1));
}

void AutohintGlyphOrvanta::buildHintProgram(Transfer* receiver)
{
    if (points.empty() || (hHints.empty() && vHints.empty()))
        return;
    replacePoint = 1;
    needReplace = false;
    activeHints.clear();
    replaceProgram.clear();
    pointCount = static_cast<int>(points.size());
    currentPoint = 0;
    contourStart = 0;
    for (int k = 0; k < pointCount; ++k) {
        currentPoint = k;
        // A new start closes the previous contour by stepping on its first point again;
        // currentPoint must already be k, as makeReplace derives the closing index from it.
        if (points[static_cast<size_t>(k)].contourStart && k != contourStart) {
            makeStep(contourStart, true);
            contourStart = k;
        }
        makeStep(k, false);
    }
    currentPoint = pointCount;
    if (contourStart != pointCount - 1)
        makeStep(contourStart, true);
    if (receiver) {
        for (const Hint& h : vHints)
            receiver->hint(h.v, h.dv, false);
        for (const Hint& h : hHints)
            receiver->hint(h.v, h.dv, true);
    }
    if (!needReplace)
        return;
    makeReplace(false);
    // Flushing the last set also appends a replace command, which is removed because no set
    // follows it.
    replaceProgram.pop_back();
    Transfer* to = receiver ? receiver : output;
    if (!to)
        return;
    const int vCount = static_cast<int>(vHints.size());
    // Horizontal indices are shifted because vertical hints were sent first: with three verticals,
    // horizontal hint 1 becomes 4. Without a receiver no hints are sent, so the hint list behind
    // output must already have this order.
    for (const HintCommand& c : replaceProgram)
        to->hintCommand(c.code, c.code == HintCommand::hintH ? c.index + vCount : c.index);
}

bool AutohintGlyphOrvanta::checkOverlap(const std::vector<int>& h, const std::vector<int>& v,
                                        const std::vector<Hint>& hh, const std::vector<Hint>& vv)
{
    auto test = [](const std::vector<int>& list, const std::vector<Hint>& hints) {
        const int n = static_cast<int>(hints.size());
        for (size_t a = 0; a < list.size(); ++a) {
            if (list[a] < 0 || list[a] >= n)
                continue;
            for (size_t b = a + 1; b < list.size(); ++b)
                if (list[b] >= 0 && list[b] < n &&
                    hints[static_cast<size_t>(list[a])].overlap(hints[static_cast<size_t>(list[b])]))
                    return true;
        }
        return false;
    };
    return test(h, hh) || test(v, vv);
}

bool AutohintGlyphOrvanta::hintsOverlap(Layer* layer)
{
    if (!layer)
        return false;
    acceptHints = true;
    layer->send(*this);
    std::vector<int> h, v;
    h.reserve(1000);
    v.reserve(1000);
    if (layer->hintsProgram.empty()) {
        for (int i = 0; i < static_cast<int>(hHints.size()); ++i)
            h.push_back(i);
        for (int i = 0; i < static_cast<int>(vHints.size()); ++i)
            v.push_back(i);
        return checkOverlap(h, v, hHints, vHints);
    }
    // A command names a hint by its place in the layer's whole list; the check wants its
    // place among the hints of its own direction.
    std::vector<int> within;
    within.reserve(layer->hints.size());
    int hn = 0, vn = 0;
    for (const Hint& x : layer->hints)
        within.push_back(x.horizontal ? hn++ : vn++);
    auto place = [&](int index, bool horizontal) {
        if (index < 0 || index >= static_cast<int>(within.size()) ||
            layer->hints[static_cast<size_t>(index)].horizontal != horizontal)
            return -1;
        return within[static_cast<size_t>(index)];
    };
    for (const HintCommand& c : layer->hintsProgram) {
        if (c.code == HintCommand::hintH) {
            h.push_back(place(c.index, true));
        } else if (c.code == HintCommand::hintV) {
            v.push_back(place(c.index, false));
        } else if (c.code == HintCommand::replace) {
            // A replace command ends one set and starts the next, so hints are compared only
            // within a set; the last set is checked after the loop.
            if (checkOverlap(h, v, hHints, vHints))
                return true;
            h.clear();
            v.clear();
        }
    }
    return checkOverlap(h, v, hHints, vHints);
}

void AutohintGlyphOrvanta::autoReplace(Layer* layer)
{
    // The return on an empty outline matters: buildHintProgram would send nothing, and the layer's
    // hints would already be cleared. A null layer also ends here, as hintsOverlap answers false.
    if (!hintsOverlap(layer) || points.empty())
        return;
    layer->hintsProgram.clear();
    layer->hints.clear();
    AddReplaceCommand add(layer);
    buildHintProgram(&add);
}

} // namespace ts
