// One PostScript-style stem hint of a glyph layer, with the Type 1 ghost-hint conventions.
#pragma once

#include "tessaron/support/CompactString.h"

#include <string>
#include <vector>

namespace ts {

struct Point;
struct Matrix;
class Transfer;

struct Hint {
    CompactString name;
    double v = 0;
    double dv = 0;
    CompactString point0;
    CompactString point1;
    double p0 = 0;
    double p1 = 0;
    std::vector<int> points0;
    std::vector<int> points1;
    bool horizontal = false;

    double v0() const;
    double v1() const;
    bool ghost() const;
    bool overlap(const Hint& other) const;
    static bool areTwoHintsOverlap(double a, double b, double c, double d);
    // 1 near the first edge, 2 near the second, 3 between them, 0 elsewhere.
    int hit(Point point, double tolerance) const;
    bool getValues(double& low, double& high) const;
    bool hasFloatingPoint() const;

    void transform(const Matrix& m);
    Hint transformed(const Matrix& m) const;
    void reverse();
    Hint reversed() const;
    void fix();
    Hint fixed() const;

    void send(Transfer& t) const;

    // Hints tied to nodes are the same hint when they name the same nodes, wherever the nodes
    // have moved; free hints are the same when their values agree.
    bool operator==(const Hint& other) const;
    bool operator!=(const Hint& other) const { return !(*this == other); }
};

} // namespace ts
