// Curve geometry primitives of the path library: root solvers, splitting, predicates on single
// cubics, winding numbers, direction of a sub-path, reversal, distances and the corner walk.
// A cubic is four ApuPoints P0..P3 in one array.
#pragma once

#include "tessaron/pathlib/ApuPath.h"

struct ApuCurvePiece {
    ApuPoint p[4];
    double t0;
    double t1;
};

// The byte table of ApuIsPointInTriangle.
extern const uint8_t inside[14];

int ApuSolveQuadratic(double roots[2], double a, double b, double c);
int ApuSolveCubic(double roots[3], double a, double b, double c, double d);
double ApuCubeRoot(double x);
void ApuCoefficient(const ApuPoint cubic[4], double cx[4], double cy[4]);
void ApuDerivative(const double c[4], double out[3]);
void ApuBezDivide(const ApuPoint cubic[4], ApuPoint left[4], ApuPoint right[4], double t);
bool ApuPointOnCurve(ApuCurvePiece* piece, int16_t depth, double x, double y);
double ApuBestDivision(const ApuPoint cubic[4]);
double ApuDistance(double dx, double dy);
int ApuXPSign(double a, double b, double c, double d);
int ApuApproxXPSign(double a, double b, double c, double d);
bool ApuBCPSBetweenPoints(const ApuPoint cubic[4]);
bool ApuBCPSCross(const ApuPoint cubic[4]);
bool ApuIsPointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                          double py);
bool InDanger(ApuPoint p0, ApuPoint p1, ApuPoint p2, ApuPoint p3);
bool ApuIsCurveKinky(const ApuPoint cubic[4]);
bool ApuIsCurveNull(const ApuPoint cubic[4], double tolerance);
void ApuFixForLine(ApuPoint cubic[4]);
void ApuMakeLineCanonical(ApuPoint cubic[4]);
bool ApuCurvesEqual(const ApuPoint c[4], const ApuPoint e[4]);
bool ApuIsPointOnLine(double ax, double ay, double bx, double by, double px, double py);
int16_t ApuWinding(const ApuSimplePath* sub, double x, double y);
int16_t ApuWindingCPath(const ApuCPath* path, double x, double y);
void FindWind(const ApuPoint cubic[4], int16_t* counter, int depth, double x, double y);
bool ApuMidpoints(ApuPoint cubic[4], ApuPoint* left, ApuPoint* right, double t, double offset);
bool ApuIsVeryNarrow(const ApuSimplePath* sub, double tolerance);
int ApuSimplePathClockwise(const ApuSimplePath* sub);
void ApuReverseSinglePath(ApuSimplePath* sub);
void ApuUpdateBbox(ApuRect* box, const ApuCurve* record);
double ApuQuickPt2PtDist(double x1, double y1, double x2, double y2);
double ApuQuickCurveLength(const ApuPoint cubic[4]);
void ApuCalcOffsetPoint(const ApuPoint cubic[4], ApuPoint* out, double distance);
void ApuProjectPt(ApuPoint* out, double dx, double dy, double distance, double px, double py);
int ApuWalkCorner(int16_t count, const ApuPoint (*candidates)[4], bool flag, const ApuPoint incoming[4]);

// The cubic of a record that is not a start record: previous end, c1, c2, end.
void ApuRecordCubic(const ApuCurve* prev, const ApuCurve* rec, ApuPoint out[4]);
