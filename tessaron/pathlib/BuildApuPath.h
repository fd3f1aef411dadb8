// The bridge between shapes and the path library: a receiver that turns a streamed shape or contour
// into a library path, the gates that turn a library path back into contours or into a list of
// curves, and the pnc_ entry points built on them. The gate state is process-wide (one thread at a time).
#pragma once

#include <vector>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/pathlib/ApuPath.h"

namespace ts {
class Shape;
class Contour;
} // namespace ts

class BuildApuPath : public ts::Transfer {
public:
    ApuCPath* path = nullptr;
    ts::Matrix matrix;
    ts::Point lastPoint;
    ts::Point startPoint;
    bool closed = true;
    bool pendingOff = false;
    ts::Point quadraticStart;
    ts::Point pendingOffPoint;
    bool includeOpen = false;
    double defaultProportion = -1;
    double defaultThickness = -1;
    double currentThickness = -1;
    double currentProportion = -1;

    bool contour_begin(bool open, int count) override;
    void move(const ts::Point& p, bool smooth) override;
    void line(const ts::Point& p, bool smooth) override;
    void off(const ts::Point& p, bool smooth) override;
    void curve(const ts::Point& c1, const ts::Point& c2, const ts::Point& p3, bool smooth) override;
    void node_width(float thickness, float proportion) override;
    void contour_end(bool closedByCurve) override;
    bool shape_begin(const std::string& name, int contourCount, bool hasPicture) override;
    bool brush_begin(int) override { return false; }

private:
    double width() const { return currentThickness < 0 ? defaultThickness : currentThickness; }
    double balance() const { return currentProportion <= -1 ? defaultProportion : currentProportion; }
    void resetWidths();
    bool ensurePath();
    void emitQuadratic(const ts::Point& q0, const ts::Point& q1, const ts::Point& q2);
};

// Process-wide gate state of the path-to-shape and path-to-curves walks.
extern ts::Shape* gate_shape;
extern ts::Contour* gate_contour;
extern std::vector<ts::Curve>* gate_curves;
extern ApuPoint gate_point;
extern ts::Curve* gate_curve;

void gateMove(ApuPoint p);
void gateLine(ApuPoint p);
void gateCurve(ApuPoint c1, ApuPoint c2, ApuPoint p);
void gateClose();
void gateCurvesMove(ApuPoint p);
void gateCurvesLine(ApuPoint p);
void gateCurvesCurve(ApuPoint c1, ApuPoint c2, ApuPoint p);
void gateCurvesClose();

ApuCPath* pnc_Shape2Path(const ts::Shape& shape, bool includeOpen, bool useShapeMatrix, double width1,
                         double width2);
ApuCPath* pnc_Shape2Path(const ts::Shape& shape, bool includeOpen, const ts::Matrix& m);
void pnc_Path2Shape(ts::Shape& shape, void* path, bool interpolate);
void pnc_Path2Curves(std::vector<ts::Curve>& curves, void* path);
