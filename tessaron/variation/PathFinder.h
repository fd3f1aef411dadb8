// How two contours of the same stroke correspond when their nodes differ: both are sampled by arc
// length and a monotone path through the grid of sample pairs is searched for the cheapest match.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/curves/Grapheme.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Rect.h"

#include <vector>

// One cell of a path: a sample of the first contour and a sample of the second.
struct CellIndex {
    int x = 0;
    int y = 0;
};

// The grid search; the cost of entering a cell is the deriving class's.
class PathFinder {
public:
    int width = 0;  // samples of the first contour; the fast grid index
    int height = 0; // samples of the second contour
    std::vector<CellIndex> path; // from its start cell to (width - 1, height - 1)
    double path_cost = 0;
    int path_length = 0;
    std::vector<double> sums;  // cheapest accumulated cost from (0, 0); -1 unreached
    std::vector<double> steps; // step costs computed so far; -1 not yet

    virtual ~PathFinder() = default;
    virtual double get_cost(int i, int j) = 0;
    // Only cells in a band around the grid's diagonal pass their costs on. An empty grid gives
    // an empty path of cost 0.
    double find();

private:
    double stepCost(int x, int y);
};

class BlendPathFinder : public PathFinder {
public:
    std::vector<PointSpline> splines1, splines2;
    std::vector<ts::Curve> curves1, curves2;
    std::vector<int> nodes1, nodes2; // sample indices of the nodes, in contour order
    ts::Rect bbox1, bbox2;
    double scale1[2] = {1, 1};
    double scale2[2] = {1, 1};
    int shift = 0; // the second contour's sample that plays its sample 0
    // Local costs by actual sample pair, so that the searches of every shift share them; empty
    // until first used.
    std::vector<double> prices;

    void init_data(const ts::Contour& first, const ts::Contour& second, int step1, int step2);
    // Cubic curves of the contour, closed towards its first node; false without nodes.
    static bool init_curves(std::vector<ts::Curve>& curves, const ts::Contour& contour);
    // Samples about `step` units apart, every curve with at least one inside it; sample 0 is the
    // start node, taken as the end of the last curve.
    static void render_curves(const std::vector<ts::Curve>& curves, std::vector<PointSpline>& splines,
                              std::vector<int>& nodes, int step);
    void fill_bboxes();
    double get_cost_shifted(int i, int j);
    // The local cost of sample i of A against sample j of B, indices cyclic; `distance` is how far
    // apart the two samples lie once each contour is normalised to its box.
    static double sample_pair_cost(const std::vector<PointSpline>& A, int i, const std::vector<PointSpline>& B, int j,
                                   double distance);
    double get_price(int i, int j);
    double get_cost(int i, int j) override;
    // Sample `shift` becomes sample 0.
    static void rotate_contour(std::vector<PointSpline>& splines, int shift);
};
