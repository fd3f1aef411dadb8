#include "tessaron/pathlib/PathOffset.h"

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
    gate_shape = &fresh;
    gate_contour = nullptr;
    ApuPathForAll(path, gateMove, gateLine, gateCurve, gateClose, nullptr);
    gate_shape = nullptr;
    gate_contour = nullptr;
    fresh.autoSmooth();
    fresh.checkClosepaths();
    return std::move(fresh.contours);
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
    ApuCPath* res = ApuCheckStatus() ? nullptr : run(path);
    if (res && !ApuCheckStatus()) out = _path_contours(res);
    if (res) ApuFreeCPath(res);
    ApuFreeCPath(path);
    ApuCheckStatus();
    return out;
}

} // namespace

void PathOffset::init(const Contour& c) {
    source_ = c;
    result = Contour();
}

void PathOffset::process(unsigned) {
    result = Contour();
    if (source_.nodes.size() < 2 || dx == 0 || dy == 0) return;
    const int join = mode == 1 ? 0 : (mode == 2 ? 2 : 1);
    // A vertical distance unlike the horizontal one: offset in a space squeezed to make them equal.
    const double sy = dx / dy;
    Contour work = source_;
    if (sy != 1) work.transform(Matrix(1, 0, 0, sy, 0, 0));
    Contours out = _job(work, [&](ApuCPath* p) { return ApuExpandPath(p, join, 0, dx, 1.0, 4.0); });
    // An offset may leave loops besides its main contour: keep the largest.
    double best = -1;
    for (Contour& o : out) {
        if (o.open || o.nodes.size() < 2) continue;
        const double a = std::fabs(o.area());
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
