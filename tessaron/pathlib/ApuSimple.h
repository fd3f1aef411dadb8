// Sub-paths that run into themselves or into each other: simplicity tests, the relation of two closed
// sub-paths, splitting at self-crossings, and the clipping of loops.
#pragma once

#include "tessaron/pathlib/ApuPath.h"

bool ApuQuickSimple(const ApuSimplePath* sub);
bool ApuIsSimple(const ApuSimplePath* sub);
bool ProcessSimpleCorner(ApuPoint in1[4], ApuPoint out1[4], ApuPoint in2[4], ApuPoint out2[4]);
void CheckCorner(const ApuPoint in[4], const ApuPoint out[4], const ApuPoint other[4], uint8_t* flag);
void ProcessCorner(ApuPoint in1[4], ApuPoint out1[4], ApuPoint in2[4], ApuPoint out2[4], uint8_t* flag1,
                   uint8_t* flag2);
int PathIntersect(const ApuSimplePath* a, const ApuSimplePath* b, bool exact);
int ApuSimplePathIntersect(const ApuSimplePath* a, const ApuSimplePath* b);
int ApuQuickPathIntersect(const ApuSimplePath* a, const ApuSimplePath* b);
bool ApuInsertIntersectionPoints(ApuSimplePath* sub);
void ApuClipSingleLoops(ApuCPath* path, ApuSimplePath* sub, int dir, const ApuSimplePath* reference,
                        bool inward, double tolerance);
void ApuClipLoops(ApuCPath* path, double tolerance);
