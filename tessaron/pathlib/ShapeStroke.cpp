// Flattening of painted shapes into black outlines.
#include "tessaron/pathlib/ShapeStroke.h"

#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuExpand.h"
#include "tessaron/pathlib/ApuPath.h"
#include "tessaron/pathlib/BuildApuPath.h"

namespace ts {

namespace {

int _sign(double area) { return area >= 0 ? 1 : -1; }

} // namespace

int apu_cap(int kind) {
    switch (kind) {
    case 1: return 1;
    case 2: return 2;
    case 5: return 3;
    default: return 0;
    }
}

// Appends the fill and the expanded pen as separate contours, without merging them where they
// overlap. If the path cannot be built or expanded, dst keeps the fill alone.
void shapeMakeBlack(const Shape& self, Shape& dst) {
    const Brush& pen = self.pen;
    // A solid pen draws only with an alpha above zero; for other kinds of pen the alpha is not
    // looked at.
    const bool penDraws = pen.kind != Brush::Empty && !(pen.kind == Brush::Solid && !(pen.solid.a > 0));
    dst.pen = Brush();
    dst.body = Brush(Brush::Solid);
    dst.body.solid = Color(0, 0, 0, 1);
    dst.matrix = self.matrix;
    dst.opacity = self.opacity;
    const double area = self.area();
    // A faint fill is dropped rather than turned black: alpha 0.25 adds nothing, 0.5 adds the
    // closed contours. Open contours have no fill.
    if (self.body.solid.a > 0.3)
        for (const Contour& c : self.contours)
            if (!c.open) dst.contours.push_back(c);
    if (!penDraws) return;

    const int join = pen.join == 0 || pen.join == 1 ? pen.join : 2;
    ApuCheckStatus();
    ApuCPath* path = pnc_Shape2Path(self, true, Matrix());
    if (!path) return;
    ApuExpandPrepare(path);
    ApuCPath* stroke = ApuExpandStroke(path, join, apu_cap(pen.cap0.kind), apu_cap(pen.cap1.kind), pen.thickness,
                                       pen.proportion, pen.miter_limit, pen.cap0.angle(), pen.cap1.angle());
    if (stroke && !ApuCheckStatus()) {
        Shape fresh;
        // The gate callbacks build into whatever shape this process-wide pointer names. It must be
        // cleared before fresh goes out of scope, or it would point at a destroyed shape.
        gate_shape = &fresh;
        gate_contour = nullptr;
        ApuPathForAll(stroke, gateMove, gateLine, gateCurve, gateClose, nullptr);
        gate_shape = nullptr;
        fresh.autoSmooth();
        fresh.checkClosepaths();
        // The stroke is given the direction of the source shape, so that it runs the same way as
        // the fill contours already in dst.
        if (_sign(fresh.area()) != _sign(area)) fresh.reverse();
        for (const Contour& c : fresh.contours)
            dst.contours.push_back(c);
    }
    if (stroke) ApuFreeCPath(stroke);
    ApuFreeCPath(path);
    ApuCheckStatus();
}

void Shape::makeBlack(Shape& dst) const { shapeMakeBlack(*this, dst); }

} // namespace ts
