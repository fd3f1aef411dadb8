// Envelope distortion: a source rectangle mapped onto a region bounded by four curved edges (each two
// cubics) by the bilinearly blended Coons patch of the edges.
//
// The library keeps ONE envelope at a time in a process-wide variable without a lock (like its status
// word): set, apply and free it from one thread at a time. ApuFreeAll releases it too.
#pragma once

#include "tessaron/pathlib/ApuPath.h"

struct ApuEnvelopeSpec {
    ApuRect bounds;     // the source rectangle
    ApuPoint bottom[7]; // image of y = yMin, from xMin to xMax: points 0-3 and 3-6
    ApuPoint top[7];    // image of y = yMax
    ApuPoint left[7];   // image of x = xMin, from yMin to yMax
    ApuPoint right[7];  // image of x = xMax
};

struct ApuEnvelope {
    ApuRect bounds;
    double width;
    double height;
    ApuPoint A, B, C, D; // bottom-left, top-left, bottom-right, top-right corners
    // Power-basis coefficients a, b, c, d of the half edges: bottom 0-1, top 2-3, left 4-5, right 6-7.
    ApuPoint coef[8][4];
};

struct ApuWorkCurve {
    ApuPoint c1;
    ApuPoint c2;
    ApuPoint end;
    int64_t pointKind; // 0 not yet classified, 1 corner, 2 smooth
};

extern ApuEnvelope* gE;

// Sets the current envelope; a null or empty specification sets status 8200 and changes nothing.
void ApuSetEnvelope(const ApuEnvelopeSpec* spec);
void ApuFreeEnvelope();
// The path mapped through the envelope: by its control points (mapControls non-zero, smooth points
// kept smooth) or by refitting samples of each segment. A new path, or null on a status.
ApuCPath* ApuApplyEnvelope(ApuCPath* path, int mapControls);
// Needs an envelope.
ApuPoint MapOnePoint(double x, double y);
void ClassifyPoint(ApuWorkCurve* entry);
