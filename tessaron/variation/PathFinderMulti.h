// The correspondence search generalised to one contour per master: the grid has one axis per
// contour and a path advances any non-empty subset of the contours by one sample at a time.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/curves/Grapheme.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Matrix.h"

#include <vector>

class PathFinderMulti {
public:
    using Cell = std::vector<int>; // one sample index per contour

    std::vector<int> dims;
    int dim_count = 0;
    int cell_count = 0;
    std::vector<double> sums;  // -1 unreached
    std::vector<double> steps; // -1 not yet computed
    std::vector<Cell> path;    // first cell of the walk to the last cell of the grid
    double path_cost = 0;

    virtual ~PathFinderMulti() = default;
    // Stand-in cost for exercising the search: random, scaled by how uneven the cell is.
    virtual double get_cost(const Cell& cell);
    // False, keeping the old grid, when the grid would exceed a million cells.
    bool init(const std::vector<int>& sizes);
    double find();
    // The first coordinate runs fastest.
    int linear(const Cell& cell) const;

private:
    double stepCost(const Cell& cell, int index);
};

class BlendPathFinderMulti : public PathFinderMulti {
public:
    std::vector<std::vector<PointSpline>> splines;
    std::vector<std::vector<ts::Curve>> curves;
    std::vector<std::vector<int>> nodes;
    std::vector<ts::Matrix> matrices; // each contour's samples onto its 1000-unit box
    std::vector<double> prices;       // summed local costs per cell; empty until first used

    explicit BlendPathFinderMulti(int n);
    bool init_data(const std::vector<const ts::Contour*>& contours, const std::vector<double>& step);
    void fill_matrices();
    ts::Point Vd(int i, int a) const;
    ts::Point P05(int i, int a, int k, int b) const;
    double get_cost_single(int i, int a, int k, int b) const;
    double get_price(const Cell& cell);
    double get_cost(const Cell& cell) override;
    static void rotate_contour(std::vector<PointSpline>& list, int shift);
};
