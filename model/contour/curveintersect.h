// Crossings of two curve segments (lines, quadratics, cubics) with their parameters on both.
//
// Every cutter appends to the three optional lists (points, parameters on the first segment,
// parameters on the second); the k-th entries describe one crossing. With index on, parameters are
// contour parameters: the segment's leftIdx is added (by the line and quadratic cutters always, by
// the cubic cutters only when above 0).
#pragma once

#include "model/contour/curveex.h"

#include <QLineF>
#include <QList>
#include <QPointF>

bool exCutCurves(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa, QList<double>* pb,
                 bool index);
bool exCutLineByLine(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                     QList<double>* pb, bool index, bool skipSharedEnds);
bool exCutQuadByLine(const CurveEx& q, const CurveEx& l, QList<QPointF>* points, QList<double>* pq,
                     QList<double>* pl, bool index);
bool exCutQuadByQuad(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                     QList<double>* pb, bool index);
bool exCutCubicByLine(const CurveEx& c, const CurveEx& l, QList<QPointF>* points, QList<double>* pc,
                      QList<double>* pl, bool index);
bool exCutQuadByCubic(const CurveEx& q, const CurveEx& c, QList<QPointF>* points, QList<double>* pq,
                      QList<double>* pc, bool index);
bool exCutCubicByCubic(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                       QList<double>* pb, bool index);

// The cutters with a parameter start and scale per segment (reported: t * scale + start).
bool _cut_line_by_line(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                       QList<double>* pb, double start1, double scale1, double start2, double scale2, bool index,
                       bool skipSharedEnds);
bool _cut_quad_by_line(const CurveEx& q, const CurveEx& l, QList<QPointF>* points, QList<double>* pq,
                       QList<double>* pl, double start1, double scale1, double start2, double scale2, bool index);
// b is cut into 2^depth chords.
bool _cut_quad_by_quad(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                       QList<double>* pb, int depth, double start1, double scale1, double start2, double scale2,
                       bool index);
bool _cut_cubic_by_line(const CurveEx& c, const CurveEx& l, QList<QPointF>* points, QList<double>* pc,
                        QList<double>* pl, bool index);
bool _cut_quad_by_cubic(const CurveEx& q, const CurveEx& c, QList<QPointF>* points, QList<double>* pq,
                        QList<double>* pc, bool index);
bool _cut_cubic_by_cubic(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                         QList<double>* pb, bool index);

// Records the curve end p (at curve parameter t) when it lies on the segment a-b and neither of its
// parameters is listed yet.
bool _check_p0_p1_on_line(const QPointF& a, const QPointF& b, const QPointF& p, double t, QList<QPointF>* points,
                          QList<double>* pc, QList<double>* pl);
// Adds the segments' leftIdx (when above 0) to the parameters from the given list positions on.
void _update_result_idx(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                        QList<double>* pb, int fromA = 0, int fromB = 0);

// A cubic (four x and y coordinates) against a line (two x and y coordinates); restrictToSegment
// keeps only crossings inside the line's segment.
int computeIntersections(const double px[4], const double py[4], const double lx[2], const double ly[2],
                         QList<QPointF>* points, QList<double>* pc, QList<double>* pl, bool restrictToSegment);
int computeIntersectionsL(const QList<QPointF>& cubic, const QLineF& line, QList<QPointF>* points,
                          QList<double>* pc, QList<double>* pl, bool restrictToSegment);
int computeIntersectionsP(const QList<QPointF>& cubic, const QPointF& a, const QPointF& b, QList<QPointF>* points,
                          QList<double>* pc, QList<double>* pl, bool restrictToSegment);
// Real roots of c[0] t^3 + c[1] t^2 + c[2] t + c[3]; missing roots are -1.
void cubicRoots(const double c[4], double roots[3]);
void bezierCoeffs(const double p[4], double out[4]);
// Values within 1e-5 of 0 or 1 become 0 or 1.
void roundResult(double& t);
bool verySmall(double v);
