// The point collector of TrueType outline export: nodes in, TrueType points of one shape out.
#pragma once

#include "tessaron/curves/ToSpline.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Node.h"

#include <string>
#include <vector>

namespace ts {
class TrueTypeData;
}

namespace ot {

class ExportSplines : public ts::ToSpline {
public:
    ts::TrueTypeData* record;
    ts::Point first;
    ts::Point last;
    ts::Point pending[2];
    int pendingCount = 0;
    ts::Point end;
    std::string name;
    bool keepCubic = false;
    int master = 0;

    // Rounds each cubic before conversion; tolerances of 0.1 or less are taken as 0.1.
    ExportSplines(ts::TrueTypeData* target, double exportTolerance);

    void yield(ts::Point const& p, bool onCurve, bool cubic) override;
    void yieldMM(std::vector<ts::Point> const& points, bool onCurve, bool cubic) override;
    void node(ts::Node const& n, ts::Matrix const& m);
    // Converts a closing cubic back to the contour's first point.
    void finish();

private:
    bool started_ = false;
};

} // namespace ot
