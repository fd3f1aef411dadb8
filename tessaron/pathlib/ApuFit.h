// Fitting cubic segments to flagged point lists: each run between break points becomes as few cubics
// as fit its points within a tolerance.
//
// Process-wide state: the current point block lives in gPointsP, so one fitting job runs at a time
// and only on the thread that owns the path library (see ApuPath.h); no pool task may fit.
#pragma once

#include "tessaron/pathlib/ApuPath.h"

struct ApuFitPoint {
    double x;
    double y;
    double param;
    uint64_t flags;
};

enum : uint64_t {
    ApuFitCorner = 0x01,
    ApuFitSmooth = 0x02,
    ApuFitTangent = 0x04,
    ApuFitNode = 0x10,
    ApuFitVertical = 0x20,
    ApuFitHorizontal = 0x40,
    ApuFitExtremum = 0x80,
};

// A point block never holds more points than this.
constexpr int64_t kApuFitMaxPoints = 32768;

struct ApuFitContext {
    ApuCPath* path;
    ApuFitPoint* points;
    double startTangent[2];
    double endTangent[2];
    double firstHandle[2];
    double lastHandle[2];
    double density;
    double tolerance;
    double spanLimit;
    double maxHandle;
    double cornerChord;
    double flatLimit[2];
    uint64_t capacity;
    uint64_t count;
    uint64_t lineRecords;
    uint64_t curveRecords;
    int16_t samplesPerCurve;
    uint8_t changed;
    uint8_t closed;
    uint8_t moveFirst;
    uint8_t flags;
};

extern ApuFitPoint* gPointsP;

// Allocates a point block of `count` points into gPointsP (status 8202 beyond the limit); null on failure.
ApuFitPoint* ApuFitAlloc(int64_t count);
// Frees the block in gPointsP, if any.
void ApuFitFree();

void ApuCoalescePoints(ApuCPath* path, const ApuPoint* points, int16_t count, uint8_t moveFirst, double tol);
void FitPointList(ApuFitContext* ctx, uint8_t moveFirst);
void FitSegment(ApuFitContext* ctx, int64_t s, int64_t e);
bool IterateBezier(ApuFitContext* ctx, int64_t s, int64_t e, int64_t n, ApuPoint out[4], int64_t* worst,
                   double* error = nullptr);
void SlopesAtPoint(const ApuFitContext* ctx, int64_t i, ApuPoint* in, ApuPoint* out);
void SlopeRight(const ApuFitContext* ctx, int64_t i, ApuPoint* v);
void SlopeLeft(const ApuFitContext* ctx, int64_t i, ApuPoint* v);
void FitThreePoints(ApuPoint a, ApuPoint m, ApuPoint c, ApuPoint out[4]);
void OutputSegment(ApuFitContext* ctx, const ApuPoint q[4]);
