// Grapheme records: contour boxes and samples, contour order, the grapheme box and normalisation.
#include "tessaron/curves/Grapheme.h"

#include "tessaron/curves/Decomposer.h"
#include "tessaron/geometry/Matrix.h"

#include <algorithm>

using namespace decomposer_box;

// Each contour is kept with its exact box and a store of samples, both computed from the nodes and
// not refreshed when these change. Sorting compares the boxes, and normalize sorts first because
// the front contour's lower-left corner becomes the origin for all.
ContourData::ContourData(const ts::Contour& c) : ts::Contour(c), box(exactBox(c)) {}

void ContourData::updateBoundingBox()
{
    box = exactBox(*this);
}

// Stored samples are returned whatever step they were made with; a new step or moved nodes need
// force.
std::vector<PointSpline>& ContourData::getSplines(int step, bool force)
{
    if (splines.empty() || force) Decomposer::contourToSplines(*this, splines, step);
    return splines;
}

void Grapheme::addContours(const std::list<ts::Contour>& list)
{
    for (const ts::Contour& c : list) contours.emplace_back(c);
}

// Larger area comes first, then greater width, lower top and smaller left.
bool Grapheme::cCompare(const ContourData& a, const ContourData& b)
{
    double aa = area(a.box), ab = area(b.box);
    if (aa != ab) return aa > ab;
    double wa = width(a.box), wb = width(b.box);
    if (wa != wb) return wa > wb;
    double ta = top(a.box), tb = top(b.box);
    if (ta != tb) return ta < tb;
    return left(a.box) <= left(b.box);
}

void Grapheme::sortContours()
{
    // Exact ties answer true both ways; the list's merge then puts the later element first.
    contours.sort(cCompare);
}

ts::Rect& Grapheme::bbox(bool force)
{
    if (!force && usable(box)) return box;
    box = ts::Rect();
    for (const ContourData& c : contours) {
        if (!usable(c.box)) continue;
        if (!usable(box)) {
            box = c.box;
            continue;
        }
        box.left = std::min(box.left, c.box.left);
        box.bottom = std::min(box.bottom, c.box.bottom);
        box.right = std::max(box.right, c.box.right);
        box.top = std::max(box.top, c.box.top);
    }
    return box;
}

void Grapheme::normalize()
{
    sortContours();
    if (contours.empty()) return;
    const ts::Rect& first = contours.front().box;
    double x0 = left(first), y0 = bottom(first);
    // An empty first box measures 0, which gives no shift. The grapheme's own box and stored
    // samples keep their old coordinates until forced.
    ts::Matrix shift(1, 0, 0, 1, -x0, -y0);
    for (ContourData& c : contours) {
        c.transform(shift);
        c.updateBoundingBox();
    }
}
