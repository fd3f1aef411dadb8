// The normal stroke of one contour: a pass along each side, caps at open ends, clean-up and assembly.
#include "tessaron/curves/NormalStroke.h"

#include <algorithm>
#include <cmath>

#include "tessaron/curves/StrokeGenerator.h"

namespace ts {

namespace {

// Builds stroke outlines by running one generator along the contour and a second along its
// reversed copy, so both sides come from the same kind of pass. Each pass fills a list of part
// pointers, which are tagged with their side, rid of removed parts, intersected and assembled into
// a result. A closed contour yields up to two separate outlines; an open one has its ends capped
// or cut first and yields a single outline from both lists.
bool _adding(const CapParams& cap)
{
    return cap.kind == CapParams::Butt || cap.kind == CapParams::Square || cap.kind == CapParams::Round;
}

void _setSide(StrokeGenerator::Parts& parts, int side)
{
    for (StrokeGenerator::StrokePart* p : parts)
        p->side = side;
}

void _dropRemoved(StrokeGenerator::Parts& parts)
{
    // Erases only the pointers from the list; the parts themselves are not deleted here.
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](const StrokeGenerator::StrokePart* p) { return p->kind == StrokeGenerator::Removed; }),
                parts.end());
}

// Clean-up and assembly of one outline; the result closed, or nothing when it has no nodes.
void _finish(StrokeGenerator& g, StrokeGenerator::Parts& parts, Contours& out)
{
    _dropRemoved(parts);
    g.prepareIntersectionsTotal(parts);
    g.generateResult(parts);
    g.result.open = false;
    if (!g.result.nodes.empty())
        out.push_back(g.result);
}

} // namespace

// Makes the closing segment explicit: if the end nodes differ by more than 1e-5 in x or y, a copy
// of the first is appended as an on-curve node. Ends at (0, 0) and (10, 0) gain a node at (0, 0).
void NormalStroke::check_closing_line(Contour& c)
{
    if (c.open || c.nodes.empty())
        return;
    const Node& first = c.nodes.front();
    const Node& last = c.nodes.back();
    if (std::fabs(last.point.x - first.point.x) > 1e-5 || std::fabs(last.point.y - first.point.y) > 1e-5) {
        Node copy = first;
        copy.kind = Node::On;
        c.nodes.push_back(copy);
    }
}

Contours NormalStroke::createNormalStroke(const Contour& c, JoinType join, double miterLimit, WidthMode mode,
                                          double tolerance, double, bool, const CapParams* startCap,
                                          const CapParams* endCap)
{
    Contours out;
    Contour copyA = c;
    check_closing_line(copyA);
    StrokeGenerator A(copyA, mode);
    A.open = c.open;
    A.tolerance = tolerance;
    StrokeGenerator::Parts partsA;
    A.process(true, partsA, join, miterLimit);
    _setSide(partsA, -1);

    Contour copyB = c;
    // Reverses the original rather than copyA, so the closing node has to be added afresh, now
    // matching the reversed start.
    copyB.reverse();
    check_closing_line(copyB);
    StrokeGenerator B(copyB, mode);
    B.open = c.open;
    B.tolerance = tolerance;
    StrokeGenerator::Parts partsB;
    B.process(false, partsB, join, miterLimit);
    _setSide(partsB, 1);

    if (!c.open) {
        _finish(A, partsA, out);
        _finish(B, partsB, out);
        return out;
    }
    // The reversed pass ends where the contour starts, so this cap leads from B's end to A's
    // start; the end cap swaps the roles. With a null cap the parts stay as they are.
    if (startCap) {
        if (_adding(*startCap))
            StrokeGenerator::addCap(B.passEnd(), A.passStart(), B, partsB, *startCap);
        else if (!c.nodes.empty())
            StrokeGenerator::cutStroke(startCap, partsA, partsB, c.nodes.front().point);
    }
    if (endCap) {
        if (_adding(*endCap))
            StrokeGenerator::addCap(A.passEnd(), B.passStart(), A, partsA, *endCap);
        else if (!c.nodes.empty())
            StrokeGenerator::cutStroke(endCap, partsB, partsA, c.nodes.back().point);
    }
    // Caps must already be in the lists, because this copy of the pointers is what gets assembled.
    StrokeGenerator::Parts all = partsA;
    all.insert(all.end(), partsB.begin(), partsB.end());
    _finish(A, all, out);
    return out;
}

Contours NormalStroke::offset(const Contour& c, JoinType join, double miterLimit, WidthMode mode, double tolerance,
                              const CapParams* cap)
{
    // An open contour has no single-sided form here: it gets the full stroke, with the same cap at
    // both ends.
    if (c.open)
        return createNormalStroke(c, join, miterLimit, mode, tolerance, 0, false, cap, cap);
    Contours out;
    Contour copy = c;
    check_closing_line(copy);
    StrokeGenerator g(copy, mode);
    g.open = false;
    g.tolerance = tolerance;
    StrokeGenerator::Parts parts;
    g.process(true, parts, join, miterLimit);
    _setSide(parts, -1);
    _finish(g, parts, out);
    return out;
}

} // namespace ts
