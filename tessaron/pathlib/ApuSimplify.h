// Rebuilding the curves of library paths with fewer segments: refitting through flagged point lists,
// simplification with an escalating tolerance, splitting at extrema and merging of segment runs.
//
// These share the fitter's point block (gPointsP, ApuFit.h): one job at a time, on the thread that
// owns the path library.
#pragma once

#include "tessaron/pathlib/ApuFit.h"

ApuCPath* ApuSimplifyPath(ApuCPath* path, bool keepX, bool keepY, bool escalate);
ApuCPath* ApuRefitPath(ApuCPath* path, int16_t samples, bool keepX, bool keepY, uint8_t closeCheck, double tolerance,
                       double angle);
bool PathRefit(ApuCPath* out, ApuSimplePath* sub, int16_t samples, uint8_t options, uint8_t closeCheck,
               int16_t* changed, double tolerance, double angle);
bool PreparePath(ApuFitContext* ctx, ApuSimplePath* sub);
bool ApuSplitAtExtrema(ApuCPath* path, bool atX, bool atY);
void MakePointList(ApuFitContext* ctx, ApuCurve* first, int64_t count, uint8_t noLineSamples, uint8_t closeCheck);
void FlagPoint(ApuFitContext* ctx, int64_t index, int prevKind, int nextKind, ApuPoint in, ApuPoint out);
void PolishPointList(ApuFitContext* ctx);
void FindXYMinMax(ApuFitContext* ctx, bool xAxis, bool minima);
void FlagExtremaRun(ApuFitContext* ctx, int64_t first, int64_t last, uint64_t bits, double runLimit);
bool ApuCoalesceCurves(ApuCurve* start, int64_t count, int16_t samples, ApuPoint out[4], double tol);
void ApuCoalescePathCurves(ApuCPath* path, bool keepExtrema, double tol);
void ApuCoalescePathCurvesAndLines(ApuCPath* path, bool keepExtrema, double tol);
void ApuMergePoint(ApuCPath* path);
void ApuSimplifyFree();
