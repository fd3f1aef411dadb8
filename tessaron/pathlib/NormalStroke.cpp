/*
 * Strokes and offsets contours by handing each to the Apu path library and reading the answer back
 * as contours. The public methods work out widths, caps and joins and pass a small callable to
 * _job, which makes the library path, runs the callable and frees what was made. PathOffset is
 * used in steps: init with the contour, then process, with the answer in result.
 */
#include "tessaron/pathlib/NormalStroke.h"

#include <cmath>

#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuExpand.h"
#include "tessaron/pathlib/ApuPath.h"
#include "tessaron/pathlib/BuildApuPath.h"
#include "tessaron/pathlib/ShapeStroke.h"

namespace ts {

namespace {

// Converts a library path into closed contours; the path is not freed.
Contours _path_contours(ApuCPath* path) {
    Shape fresh;
    // Shared pointers, aimed at the local shape for the length of the walk and reset after it, so
    // two walks must not overlap.
    gate_shape = &fresh;
    gate_contour = nullptr;
    ApuPathForAll(path, gateMove, gateLine, gateCurve, gateClose, nullptr);
    gate_shape = nullptr;
    gate_contour = nullptr;
    fresh.autoSmooth();
    fresh.checkClosepaths();
    return std::move(fresh.contours);
}

// Negative thickness is skipped as not set: -1, 12, 20 gives 12, and no set width gives 0.
double _first_width(const Contour& c) {
    for (const Node& n : c.nodes)
        if (n.thickness >= 0) return n.thickness;
    return 0;
}

// One library job: the contour as a path, expanded by `run`, read back as contours.
template <typename Run> Contours _job(const Contour& c, Run run) {
    Contours out;
    ApuCheckStatus();
    Shape s(c);
    ApuCPath* path = pnc_Shape2Path(s, true, Matrix());
    if (!path || ApuCheckStatus()) {
        if (path) ApuFreeCPath(path);
        return out;
    }
    ApuExpandPrepare(path);
    // run is called only when the check after the preparation reports nothing. A failure leaves
    // out empty, and both paths are freed here, so run must not free the one it gets.
    ApuCPath* res = ApuCheckStatus() ? nullptr : run(path);
    if (res && !ApuCheckStatus()) out = _path_contours(res);
    if (res) ApuFreeCPath(res);
    ApuFreeCPath(path);
    ApuCheckStatus();
    return out;
}

Contour _scaled_widths(const Contour& c, double factor) {
    Contour copy = c;
    if (factor != 1)
        for (Node& n : copy.nodes)
            if (n.thickness >= 0) n.thickness = static_cast<float>(n.thickness * factor);
    return copy;
}

} // namespace

Contours NormalStroke::createNormalStroke(const Contour& c, JoinType join, double miterLimit, WidthMode,
                                                    double factor, double, bool, const CapParams* startCap,
                                                    const CapParams* endCap) {
    const Contour copy = _scaled_widths(c, factor);
    const double width = _first_width(copy);
    const int sc = startCap ? apu_cap(startCap->kind) : 0;
    const int ec = endCap ? apu_cap(endCap->kind) : 0;
    const double sa = startCap ? startCap->angle() : 90;
    const double ea = endCap ? endCap->angle() : 90;
    return _job(copy, [&](ApuCPath* p) {
        return ApuExpandStroke(p, join, sc, ec, width, 0.5, miterLimit, sa, ea);
    });
}

Contours NormalStroke::offset(const Contour& c, JoinType join, double miterLimit, WidthMode mode,
                                        double factor, const CapParams* caps) {
    if (c.open) return createNormalStroke(c, join, miterLimit, mode, factor, 0, false, caps, caps);
    // Half the scaled width: thickness 20 and factor 1.5 give 15.
    const double d = 0.5 * _first_width(c) * factor;
    return _job(c, [&](ApuCPath* p) { return ApuExpandPath(p, join, 0, d, 1.0, miterLimit); });
}

void PathOffset::init(const Contour& c) {
    source_ = c;
    result = Contour();
}

void PathOffset::process(unsigned) {
    result = Contour();
    // Too few nodes or a zero distance leave the result empty; this also keeps the division by dy
    // below defined.
    if (source_.nodes.size() < 2 || dx == 0 || dy == 0) return;
    const int join = mode == 1 ? 0 : (mode == 2 ? 2 : 1);
    // A vertical distance unlike the horizontal one: offset in a space squeezed to make them equal.
    const double sy = dx / dy;
    Contour work = source_;
    // With dx 10 and dy 5, sy is 2: heights double, the offset of 10 is made, and halving them
    // back leaves 5 vertically.
    if (sy != 1) work.transform(Matrix(1, 0, 0, sy, 0, 0));
    Contours out = _job(work, [&](ApuCPath* p) { return ApuExpandPath(p, join, 0, dx, 1.0, 4.0); });
    // An offset may leave loops besides its main contour: keep the largest.
    double best = -1;
    for (Contour& o : out) {
        if (o.open || o.nodes.size() < 2) continue;
        const double a = std::fabs(o.area());
        // A loop of zero area still beats the starting -1, and of equal ones the first stays.
        if (a > best) {
            best = a;
            result = std::move(o);
        }
    }
    if (result.nodes.empty()) return;
    if (sy != 1) result.transform(Matrix(1, 0, 0, 1 / sy, 0, 0));
    result.checkClosepath(true);
    result.autoSmooth();
}

} // namespace ts
