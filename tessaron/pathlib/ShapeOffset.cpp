// Offset and stroke outlines of shapes.
#include "tessaron/geometry/CapParams.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/curves/NormalStroke.h"
#include "tessaron/pathlib/PathOffset.h"

namespace ts {

namespace {

// An area of zero counts as positive.
int _sign(double area) { return area >= 0 ? 1 : -1; }

// Translates join codes into PathOffset modes, which number the corners differently: bevel 0
// becomes 1, miter 2 stays 2, and everything else becomes round, 0.
int _distance_mode(int join) { return join == 0 ? 1 : (join == 2 ? 2 : 0); }

} // namespace

// Each contour is offset by itself: an open one becomes the outline of a stroke, a closed one its
// parallel contour. The miter limit and the caps reach only open contours. Returns false if at
// least one contour produced nothing and was kept as it was.
bool Shape::offset(double distance, int join, double miterLimit, const CapParams& caps) {
    // Brings the total area to zero or below, so that the sign of distance means the same side for
    // every shape. The reversal stays in the result.
    if (area() > 0) reverse();
    bool complete = true;
    Contours result;
    for (const Contour& c : contours) {
        const size_t before = result.size();
        if (c.open) {
            Contour copy = c;
            for (Node& n : copy.nodes) {
                // The width covers both sides of the line: a distance of 10 gives a stroke 20
                // wide, 10 to each side.
                n.thickness = static_cast<float>(2 * distance);
                n.proportion = 0;
            }
            result.splice(result.end(), NormalStroke::offset(copy, static_cast<NormalStroke::JoinType>(join), miterLimit,
                                                            NormalStroke::Smooth, 1.0, &caps));
        } else {
            PathOffset d;
            d.dx = distance;
            d.dy = distance;
            d.mode = _distance_mode(join);
            d.init(c);
            d.process(0);
            if (!d.result.nodes.empty()) result.push_back(std::move(d.result));
        }
        // Losing a contour silently would change the glyph behind the caller's back.
        if (result.size() == before) {
            result.push_back(c);
            complete = false;
        }
    }
    contours = std::move(result);
    return complete;
}

// Appends the stroke outlines to dst, which should arrive without contours: the reversal and the
// scaling at the end apply to everything it holds. When the pen draws nothing, it returns false
// before dst is touched.
bool Shape::makeStroke(Shape& dst, const CapParams* startCap, const CapParams* endCap) const {
    if (pen.kind == Brush::Empty) return false;
    if (pen.kind == Brush::Solid && pen.solid.a <= 0) return false;
    dst.body = pen;
    dst.pen = Brush();
    dst.matrix = matrix;
    const double srcArea = area();
    const CapParams* sc = startCap ? startCap : &pen.cap0;
    const CapParams* ec = endCap ? endCap : &pen.cap1;
    // A contrast of 1 changes nothing and 0 would divide by zero, so both skip the scaling.
    const bool contrast = pen.contrast != 1 && pen.contrast != 0;
    for (const Contour& c : contours) {
        Contour copy = c;
        // The contour is stretched vertically before stroking and squeezed back afterwards. With
        // contrast 0.5 and thickness 20, y is doubled, the stroke is made 20 wide, and halving y
        // leaves horizontal strokes 10 thick and vertical ones 20.
        if (contrast) copy.transform(Matrix(1, 0, 0, 1 / pen.contrast, 0, 0));
        // A negative thickness means that the node has no width of its own and takes the pen's; a
        // pen proportion of 0.5 becomes 0 on the node.
        for (Node& n : copy.nodes)
            if ((n.kind == Node::Move || n.kind == Node::On) && n.thickness < 0) {
                n.thickness = static_cast<float>(pen.thickness);
                n.proportion = static_cast<float>(pen.proportion - 0.5);
            }
        const auto join = static_cast<NormalStroke::JoinType>(pen.join);
        dst.contours.splice(dst.contours.end(), NormalStroke::createNormalStroke(copy, join, pen.miter_limit,
                                                                                 NormalStroke::Smooth, pen.strokeScale,
                                                                                 0, false, sc, ec));
    }
    dst.autoSmooth();
    if (_sign(dst.area()) != _sign(srcArea)) dst.reverse();
    if (contrast)
        for (Contour& c : dst.contours)
            c.transform(Matrix(1, 0, 0, pen.contrast, 0, 0));
    return true;
}

} // namespace ts
