// Offsetting the curves of a library path and joining the offset pieces (one side of a sub-path),
// the preparation that keeps single offsets well-behaved, and the stroke and offset outlines built
// from both sides with their caps.
//
// Join codes: 0 bevel, 1 round, 2 miter. Side codes: 0 left (positive distance), 1 right (negative).
// Direction codes: 0 counter-clockwise, 1 undetermined, 2 clockwise (an open sub-path counts as 2).
// Cap codes: 0 butt, 1 square, 2 round, 3 angled.
//
// Like the rest of the library these calls use its process-wide status word: one thread at a time.
#pragma once

#include <vector>

#include "tessaron/geometry/Curve.h"
#include "tessaron/pathlib/ApuPath.h"

// Splits the curves of the path in place until each piece is nearly straight or has a simple convex
// control polygon; returns apuErrorStatus.
uint64_t ApuExpandPrepare(ApuCPath* path);

// Appends one offset side of `sub` to `out` as a new sub-path; returns whether it began one.
bool ExpandCurves(ApuSimplePath* sub, ApuCPath* out, int side, int join, int dir, bool split, double distance,
                  double miterLimit);

// Offset of one cubic from start distance a to end distance b; true when the approximation was rejected
// and the caller may split the source curve.
bool BoldTo(ApuPoint out[4], double a, double b, const ApuPoint cubic[4]);
void OriginalBoldTo(const ApuPoint cubic[4], ApuPoint out[4], double a, double b);

// Adjusts two consecutive offset cubics in place; returns whether the join cubic J is to be emitted.
bool ProcessJoin(ApuPoint P[4], ApuPoint Q[4], ApuPoint J[4], int join, int dir, bool* skip, double d,
                 double miterLimit, double tol, double cornerX, double cornerY, bool* lineJoin);

bool AlmostALine(const ApuPoint cubic[4]);
bool BCPSConcave(const ApuPoint cubic[4]);

// Stroke outlines of every sub-path; a new path, or null when the status is set or the path is bad.
ApuCPath* ApuExpandStroke(ApuCPath* path, int join, int startCap, int endCap, double width, double ratio,
                          double miterLimit, double startAngle, double endAngle);
// Closed sub-paths offset by width*ratio, open ones stroked; a new path or null.
ApuCPath* ApuExpandPath(ApuCPath* path, int join, uint8_t split, double width, double ratio, double miterLimit);
void ApuExpandSingleStroke(ApuSimplePath* sub, ApuCPath* out, int join, int startCap, int endCap, double left,
                           double right, double miterLimit, double startAngle, double endAngle);

// A new path with one open sub-path through the segments (only the first start point is used), or
// null for an empty list. Near-straight long segments become lines.
ApuCPath* pnc_Curves2Path(const std::vector<ts::Curve>& curves);
