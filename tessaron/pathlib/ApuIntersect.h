// Crossings of two cubics, splitting of a sub-path's record, and the crossing of two infinite lines.
#pragma once

#include "tessaron/pathlib/ApuGeometry.h"

// Finds where cubics meet, and cuts curves and their records at a parameter. The callers in
// ApuSimple.cpp give the search scratch copies of their cubics and use its pieces only after a
// nonzero result.
void ApuBezDivideForNewton(const ApuPoint cubic[4], ApuPoint left[4], ApuPoint right[4], double t);
bool ApuCurvesOnlyTouch(const ApuPoint c[4], const ApuPoint e[4]);
bool CurveContains(const ApuPoint a[4], const ApuPoint b[4], ApuPoint s);
bool IsBetween(ApuPoint a, ApuPoint b, ApuPoint p);
bool NewtonIter(const double cx[8], const double cy[8], const double dx[6], const double dy[6], double* s,
                double* t, double s0, double t0);
bool FindSecondSect(ApuCurvePiece* p1, ApuCurvePiece* p2, int16_t depth);
// Callers take l1[3] as the crossing point, with l1 and r1 as c1 before and after it, and l2 and
// r2 likewise for c2.
int ApuFindCurveIntersection(ApuPoint c1[4], ApuPoint c2[4], ApuPoint l1[4], ApuPoint r1[4], ApuPoint l2[4],
                             ApuPoint r2[4]);
void ApuDivideCurve(ApuSimplePath* sub, const ApuPoint cubic[4], ApuCurve* record, double t);
ApuCurve* ApuReplaceCurve(ApuSimplePath* sub, ApuCurve* record, const ApuPoint left[4],
                          const ApuPoint right[4], double t);
bool ApuIntersect(ApuPoint* out, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4);
