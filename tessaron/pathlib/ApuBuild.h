// Building a compound path segment by segment, copying it, and walking it as a whole.
#pragma once

#include "tessaron/pathlib/ApuPath.h"

// A negative width, or a balance of -1 or less, takes the path's default.
void ApuMoveToWidth(ApuCPath* path, double x, double y, double width, double balance);
void ApuMoveTo(ApuCPath* path, double x, double y);
// A move must come first; without one this sets ApuErrBadPath.
void ApuCurveToWidth(ApuCPath* path, double c1x, double c1y, double c2x, double c2y, double x, double y,
                     double width, double balance);
void ApuCurveTo(ApuCPath* path, double c1x, double c1y, double c2x, double c2y, double x, double y);
void ApuLineToWidth(ApuCPath* path, double x, double y, double width, double balance);
void ApuLineTo(ApuCPath* path, double x, double y);
void ApuClosePath(ApuCPath* path);
void ApuSetCurveWidth(ApuCPath* path, double width, double balance);
// Null on a bad source or a set status.
ApuCPath* ApuClone(ApuCPath* path);
void ApuCopyPath(ApuCPath* path, const ApuSimplePath* sub);
void ApuOffsetPath(ApuCPath* path, double dx, double dy);
void ApuRecalcBbox(ApuCPath* path);
void ApuReversePath(ApuCPath* path);
int ApuPathClockwise(ApuCPath* path);
// Either count pointer may be null, and a null path gives zeros.
int64_t ApuPathCount(const ApuCPath* path, int64_t* openCount, int64_t* closedCount);

using ApuMoveFn = void (*)(ApuPoint);
using ApuLineFn = void (*)(ApuPoint);
using ApuCurveFn = void (*)(ApuPoint, ApuPoint, ApuPoint);
using ApuCloseFn = void (*)();
using ApuGroupFn = void (*)();
// A null callback is left out, except that lines go to the curve callback when there is no line
// callback.
void ApuPathForAll(ApuCPath* path, ApuMoveFn move, ApuLineFn line, ApuCurveFn curve, ApuCloseFn close,
                   ApuGroupFn group);
