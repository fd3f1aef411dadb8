// The parallel contour of a contour at horizontal and vertical distances, with joined corners.
#pragma once

#include "tessaron/core/Builder.h"
#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Contour.h"

namespace ts {

// A builder that keeps a copy of the last contour it finished.
class ContourBuilder : public Builder {
public:
    Contour keptContour;

    ContourBuilder();
    void contour_end(bool closingCurve) override;
};

// Whether the two curves cross, with the crossing and a parameter on each; steps bounds the
// flattening of each curve.
bool intersectCurves(const Curve& a, const Curve& b, double& ta, double& tb, int steps, Point& at);

class Distance {
public:
    Contour result;
    Contour work;
    double dx = 20, dy = 20;
    int joinMode = 0; // 0 round, 1 mitre below 90 degrees, 2 mitre below 150 degrees
    unsigned flags = 0;
    Builder* builder = nullptr;
    bool closed = false;
    bool pendingMove = false;
    Point prevPoint, curPoint, nextPoint;
    Point prevC1, prevC2, curC1, curC2;
    Point prevOffStart, prevOffEnd, curOffStart, curOffEnd;
    Point crossPoint;
    Point prevDirStart, prevDirEnd, curDirStart, curDirEnd;
    double joinHandle[2] = {0, 0};
    double prevRatio[2] = {1, 1}, curRatio[2] = {1, 1};
    double turn[2] = {0, 0};
    bool prevIsCurve = false, curIsCurve = false;
    bool prevC1Collapsed = false, prevC2Collapsed = false, curC1Collapsed = false, curC2Collapsed = false;
    Contour::Nodes::iterator firstNode;

    Distance();
    explicit Distance(const Contour& c);
    Distance(const Distance&) = delete;
    Distance& operator=(const Distance&) = delete;
    ~Distance();

    void init(const Contour& c);
    void process(unsigned flagWord);

    Contour::Nodes::iterator startPath(Contour::Nodes::iterator f);
    Contour::Nodes::iterator processNode(Contour::Nodes::iterator n, bool closing);
    void closePath();
    Curve prepareCurve0();
    Curve prepareCurve1();
    void addPoint();
    void addCurve(const Curve& c);
    static bool intersect(const Point& d1, const Point& d2, const Point& p1, const Point& p2, Point& out);
    void getPoints(const Point& a, const Point& b, const Point& q, Point& outPoint, Point& outDir) const;

private:
    struct Side;
    Side prevSide();
    Side curSide();
    Contour::Nodes::iterator prepare(Side s, Contour::Nodes::iterator n);
    Curve offsetCurve(const Side& s);
    Point offsetPoint(const Point& p, const Point& d) const;
    void shift();
};

} // namespace ts
