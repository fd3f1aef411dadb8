// One outline point of visual TrueType hinting in 26.6 fixed point, with the rounding and
// distance rules the hinting preview shares with the instruction compiler.
#pragma once

#include "tessaron/geometry/Point.h"

#include <cstdint>

namespace ts {

// Rounding of a 26.6 value in place; each returns the new value.
int _round(int& v);       // nearest pixel, halves away from zero
int _roundLeft(int& v);   // toward zero
int _roundRight(int& v);  // away from zero
int _roundCenter(int& v); // centre of the pixel
int _roundDouble(int& v); // nearest half pixel
// Rounds by an align mode: 1 left, 2 right, 3 center, 4 double, any other value plain round.
int _roundMode(int& v, int mode);

struct ttPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool onCurve = false;
    bool contourStart = false;
    bool touchedH = false;
    bool touchedV = false;

    ttPoint() = default;
    ttPoint(const Point& p, bool on);
    ttPoint(const Point& p, bool on, bool start);

    Point getFloat() const;
    Point getInt() const;
    // Font units times 64 into pixels times 64.
    void scaleDown(double upm, double ppm);

    int roundH() { return _round(x); }
    int roundLeftH() { return _roundLeft(x); }
    int roundRightH() { return _roundRight(x); }
    int roundCenterH() { return _roundCenter(x); }
    int roundDoubleH() { return _roundDouble(x); }
    int roundV() { return _round(y); }
    int roundLeftV() { return _roundLeft(y); }
    int roundRightV() { return _roundRight(y); }
    int roundCenterV() { return _roundCenter(y); }
    int roundDoubleV() { return _roundDouble(y); }

    void alignH(int pixels) { x = pixels * 64; }
    void alignV(int pixels) { y = pixels * 64; }
    void relativeMoveH(const ttPoint& ref, int distance) { x = ref.x + distance; }
    void relativeMoveV(const ttPoint& ref, int distance) { y = ref.y + distance; }

    // Signed distances in whole pixels from this point to `other`.
    int blackDistanceH(const ttPoint& other) const;
    int whiteDistanceH(const ttPoint& other) const;
    int grayDistanceH(const ttPoint& other) const;
    int blackDistanceV(const ttPoint& other) const;
    int whiteDistanceV(const ttPoint& other) const;
    int grayDistanceV(const ttPoint& other) const;

    // Moves this point from its unhinted position `own` by the hinted references r1, r2 whose
    // unhinted positions are o1, o2 (26.6 values in doubles). interpolate* follows the rule for
    // untouched points, strongInterpolate* that of the interpolate commands.
    void interpolateH(const ttPoint& own, const ttPoint& r1, const ttPoint& r2, const Point& o1, const Point& o2);
    void interpolateV(const ttPoint& own, const ttPoint& r1, const ttPoint& r2, const Point& o1, const Point& o2);
    void strongInterpolateH(const ttPoint& own, const ttPoint& r1, const ttPoint& r2, const Point& o1,
                            const Point& o2);
    void strongInterpolateV(const ttPoint& own, const ttPoint& r1, const ttPoint& r2, const Point& o1,
                            const Point& o2);
};

} // namespace ts
