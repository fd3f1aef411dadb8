// Receivers that measure a streamed outline: exact bounding box, signed area and length.
#pragma once

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Rect.h"

namespace ts {

// Shared walking of quadratic runs: a run of off points implies on-curve midpoints.
class QuadraticWalker : public Transfer {
protected:
    Point last;
    Point quadStart;
    Point start;
    bool pending = false;

    // The quadratic piece S, O, E as the cubic (S + 2O)/3, (2O + E)/3.
    void quadratic(const Point& s, const Point& o, const Point& e);
    void beginRun(const Point& p);
    void lineTo(const Point& p);
    void offAt(const Point& p);
    void closeRun(bool closeWithLine);

    virtual void cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3) = 0;
    virtual void straight(const Point& a, const Point& b) = 0;
};

// Widens one box over everything it receives, each point mapped by the matrix first.
class BboxEngine : public QuadraticWalker {
public:
    Rect box;
    Matrix matrix;

    explicit BboxEngine(const Matrix& m = Matrix()) : matrix(m) {}

    bool contour_begin(bool, int) override { return true; }
    void move(const Point& p, bool) override;
    void line(const Point& p, bool) override;
    void off(const Point& p, bool) override;
    void curve(const Point& c1, const Point& c2, const Point& e, bool) override;
    void contour_end(bool) override;

protected:
    void add(const Point& p);
    void cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3) override;
    void straight(const Point&, const Point& b) override { add(b); }
};

// The integral of y dx along the last contour received; its negation is the signed area.
class TransferArea : public QuadraticWalker {
public:
    double total = 0;

    bool contour_begin(bool, int) override;
    void move(const Point& p, bool) override;
    void line(const Point& p, bool) override;
    void off(const Point& p, bool) override;
    void curve(const Point& c1, const Point& c2, const Point& e, bool) override;
    void contour_end(bool) override;

protected:
    void cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3) override;
    void straight(const Point& a, const Point& b) override;
};

// The length of the last contour received, the closing distance included.
class CountLenTransfer : public TransferArea {
protected:
    void cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3) override;
    void straight(const Point& a, const Point& b) override;
};

} // namespace ts
