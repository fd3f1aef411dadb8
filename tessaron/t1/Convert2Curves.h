// Rebuilds a Type 1 glyph's outline in cubic form: runs of quadratic points are fitted with as
// few cubic curves as the tolerance allows, cubic segments pass through as they are.
#pragma once

#include <memory>

#include "tessaron/curves/ToCurve.h"
#include "tessaron/geometry/Contour.h"

namespace ts {
struct Matrix;
struct Node;
class Shape;
}  // namespace ts

namespace t1 {

class Convert2Curves : public ts::ToCurve {
public:
    Convert2Curves(ts::Shape* target, bool round);
    ~Convert2Curves() override;

    void yield(ts::Curve const& c) override;
    void yield(ts::Point const& p) override;

    // Feeds one node, placed by the matrix; a Move node starts a new contour.
    void node(ts::Node const& node, ts::Matrix const& matrix);
    // Closes the contour in progress and hands it to the target shape.
    void done();

private:
    ts::Shape* target;
    bool rounding;
    std::unique_ptr<ts::Contour> contour;
    ts::Point contourStart;
    ts::Point pending[2];
    int pendingCount = 0;
};

}  // namespace t1
