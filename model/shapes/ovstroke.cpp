// A shape's stroke turned into filled outline contours, contour by contour through the stroke
// expansion, and the cached painter path of that outline.
#include "model/contour/normalstroke.h"
#include "model/preferences/ovrestoreround.h"
#include "model/shapes/ovshape.h"

#include "tessaron/geometry/Matrix.h"

#include <cmath>

namespace {

double round2(double v) { return std::round(v * 100.0) / 100.0; }

// The stroke's area has the sign the source's direction asks for unless the two, read to a
// hundredth, point opposite ways.
bool needReverse(double a, double b)
{
    // Rounding first keeps a nearly empty area from deciding: 0.004 against -50 reads as 0 against
    // -50 and asks for no reversal.
    const double ra = round2(a), rb = round2(b);
    return (ra > 0 && rb < 0) || (ra < 0 && rb > 0);
}

// An exact comparison, so the smallest edit counts. The size test has to come first, as the loop
// checks only the end of the first list.
bool sameNodes(const ts::Contour& a, const ts::Contour& b)
{
    if (a.open != b.open || a.nodes.size() != b.nodes.size())
        return false;
    for (auto i = a.nodes.begin(), j = b.nodes.begin(); i != a.nodes.end(); ++i, ++j)
        if (i->kind != j->kind || i->smooth != j->smooth || i->point.x != j->point.x || i->point.y != j->point.y ||
            i->thickness != j->thickness || i->proportion != j->proportion)
            return false;
    return true;
}

// Compares just the pen and the contours. The matrix can be left out because the cached path is
// built without it.
bool sameStrokeSource(const ts::Shape& a, const ts::Shape& b)
{
    if (!(a.pen == b.pen) || a.contours.size() != b.contours.size())
        return false;
    for (auto i = a.contours.begin(), j = b.contours.begin(); i != a.contours.end(); ++i, ++j)
        if (!sameNodes(*i, *j))
            return false;
    return true;
}

// Needs a stored thickness above zero; a negative one means the node has none of its own and
// follows the pen.
bool positiveThickness(const ovNode& n)
{
    double v = 0;
    return n.getProperty("thickness", v, 0) && v > 0;
}

} // namespace

// Fills result with the outline of source's stroke as a body without a pen. The contours are
// appended and those already in result take part in the area and reversal steps, so callers pass
// an empty shape. False means there is no visible pen, and result is then untouched.
bool ovShape::makeStroke(const ts::Shape& source, ts::Shape& result, PreviewStroke mode,
                         const ts::CapParams* startCap, const ts::CapParams* endCap, bool merge)
{
    const ts::Brush& pen = source.pen;
    if (pen.kind == ts::Brush::Empty || (pen.kind == ts::Brush::Solid && pen.solid.a <= 0))
        return false;
    // The pen becomes the fill of the outline. Clearing the result's pen keeps the outline from
    // being stroked once more.
    result.body = pen;
    result.pen = ts::Brush();
    result.matrix = source.matrix;

    ts::Shape work = source;
    if (merge || pen.remove_overlap) {
        // Outlines of closed contours first: the merge then sees the filled body before the lines.
        ts::Contours open;
        for (auto it = work.contours.begin(); it != work.contours.end();)
            if (it->open) {
                // The successor is taken before the splice, because afterwards the iterator
                // belongs to the other list and stepping it would walk there.
                auto next = std::next(it);
                open.splice(open.end(), work.contours, it);
                it = next;
            } else {
                ++it;
            }
        work.contours.splice(work.contours.end(), open);
    }
    // Measured before the expansion, as the reference for the direction of the finished outline.
    const double areaBefore = work.area();
    // A named object rather than a temporary, so it lasts until the function returns and covers
    // the expansion, the reversal and the final transform.
    const ovRestoreRound noRounding(false);

    ts::Matrix forward, backward;
    // Contrast comes from expanding in a stretched space. At 0.5 the heights are doubled, the
    // stroke is built with an even width of 20, and the way back halves the heights: vertical
    // stems keep 20 and horizontal bars end up 10 thick. A contrast of 0 is left out because of
    // the division.
    if (pen.contrast != 1 && pen.contrast != 0) {
        forward = ts::Matrix(1, 0, 0, 1 / pen.contrast, 0, 0);
        backward = ts::Matrix(1, 0, 0, pen.contrast, 0, 0);
    }
    const ts::CapParams* sc = startCap ? startCap : &pen.cap0;
    const ts::CapParams* ec = endCap ? endCap : &pen.cap1;
    const auto join = static_cast<gdb::NormalStroke::JoinType>(pen.join);
    const auto widthMode = merge ? gdb::NormalStroke::SecondSideOnly : gdb::NormalStroke::BothSides;
    for (const ts::Contour& c : work.contours) {
        ts::Contour k = c;
        for (const ts::Node& n : k.nodes)
            if (n.kind == ts::Node::Off) {
                // One call converts the whole contour and may rebuild the nodes being walked, so
                // the loop has to end right after it.
                k.toCurves(5.0, false);
                break;
            }
        k.transform(forward);
        for (ts::Node& n : k.nodes) {
            if (!n.isOn())
                continue;
            // Only a negative thickness takes the pen's width; 0 is a real value and stays.
            if (n.thickness < 0)
                n.thickness = static_cast<float>(pen.thickness);
            // The pen counts from 0 to 1 with 0.5 as centred, the nodes from the centre: 0.75 on
            // the pen becomes 0.25 here, and 0.5 becomes 0.
            if (n.proportion == 0)
                n.proportion = static_cast<float>(pen.proportion - 0.5);
        }
        result.contours.splice(result.contours.end(),
                               gdb::NormalStroke::createNormalStroke(k, join, pen.miter_limit, widthMode,
                                                                     pen.strokeScale, 1.0, true,
                                                                     mode == PreviewStrokeFast, sc, ec));
    }
    result.autoSmooth();
    const double areaAfter = result.area();
    // An area of 5000 before and -1200 after turns the outline round. An exact zero before gives
    // no direction to follow and reverses as well.
    if (areaBefore == 0 || needReverse(areaBefore, areaAfter))
        for (ts::Contour& c : result.contours) {
            if (c.open || c.nodes.empty())
                continue;
            // Copied, because reversing reorders the nodes. The copy is then used to find the same
            // place again, so the contour keeps its starting point.
            const ts::Node first = c.nodes.front();
            c.reverse();
            ts::Contour::Nodes::iterator found;
            double distance = 1.0;
            if (c.findNode(found, first, distance))
                c.setStartPoint(found, false);
        }
    // Undoes the stretch once the direction is settled. Without contrast both matrices are left as
    // constructed.
    for (ts::Contour& c : result.contours)
        c.transform(backward);
    return true;
}

void ShapeImpl::_update_stroke_path(PreviewStroke mode)
{
    // Everything is cleared up front, so each early return leaves an empty outline rather than an
    // outdated one.
    strokeOutline = QPainterPath();
    strokeQuality = mode;
    strokeSource.reset();
    if (pen.color() == QColor(Qt::transparent) || pen.style() == Qt::NoPen)
        return;
    ts::Shape source;
    fillTsShapeAttributes(source);
    // Overlap removal is taken from the pen parameters; strokePath sets it the same way before
    // comparing, or the cache would look stale on each call.
    source.pen.remove_overlap = penParameters.removeOverlap;
    if (ShapeDataImpl* data = content())
        data->fillTsContours(source, 3, nullptr, QTransform());
    // Keeps the input, not the result, since that is what strokePath compares later to notice
    // edits.
    strokeSource = std::make_unique<ts::Shape>(source);
    ts::Shape result;
    if (!ovShape::makeStroke(source, result, mode, nullptr, nullptr, false) || result.contours.empty())
        return;
    QPainterPath path;
    // Pieces of the outline may overlap, and winding fill paints such areas solid where the
    // odd-even rule would leave holes.
    path.setFillRule(Qt::WindingFill);
    for (const ts::Contour& c : result.contours)
        appendContourPath(path, c, QTransform());
    strokeOutline = path;
}

bool ShapeImpl::hasStroke() const
{
    if (pen.style() == Qt::NoPen)
        return false;
    if (pen.widthF() > 0)
        return true;
    // A pen of zero width can still draw, because nodes may bring a thickness of their own.
    if (ShapeDataImpl* data = content())
        for (const ovContour& c : data->contours)
            for (const ovNode& n : c.nodes())
                if (positiveThickness(n))
                    return true;
    return false;
}

void ShapeImpl::removeBackContour()
{
    ShapeDataImpl* data = content();
    if (!data || data->contours.isEmpty())
        return;
    // A handle of its own: the list entry goes away while the removal still reads it.
    const ovContour last = data->contours.last();
    data->removeContour(last);
}

// The reference points into the shape's cache, so its contents change with the next rebuild. An
// empty outline is never taken as cached, so a shape without a stroke goes through the update on
// each call.
const QPainterPath& ovShape::strokePath(PreviewStroke mode) const
{
    static const QPainterPath empty;
    ShapeImpl* s = d();
    if (!s)
        return empty;
    // A fast outline does not serve a request for better quality, while a better one also serves a
    // fast request.
    bool rebuild = s->strokeOutline.isEmpty() || (mode != PreviewStrokeFast && s->strokeQuality == PreviewStrokeFast);
    if (!rebuild) {
        // The outline answers for the contours and pen it was made from; edits since then, which
        // reach this shape through its shared content, make it stale.
        ts::Shape now;
        s->fillTsShapeAttributes(now);
        now.pen.remove_overlap = s->penParameters.removeOverlap;
        if (ShapeDataImpl* data = s->content())
            data->fillTsContours(now, 3, nullptr, QTransform());
        static const ts::Shape none;
        rebuild = !sameStrokeSource(now, s->strokeSource ? *s->strokeSource : none);
    }
    if (rebuild)
        s->_update_stroke_path(mode);
    return s->strokeOutline;
}

bool ovShape::hasStroke() const
{
    ShapeImpl* s = d();
    return s && s->hasStroke();
}

// Looks at the nodes alone, so unlike hasStroke it can be true for a shape whose pen is switched
// off.
bool ovShape::hasCustomStroke() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return false;
    for (const ovContour& c : data->contours)
        for (const ovNode& n : c.nodes())
            if (positiveThickness(n))
                return true;
    return false;
}

void ovShape::removeBackContour() const
{
    if (ShapeImpl* s = d())
        s->removeBackContour();
}
