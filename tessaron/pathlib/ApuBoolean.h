// Area operations of the path library: cleaning a path by its fill rule, union, intersection,
// exclusive or and subtraction of two paths.
#pragma once

#include "tessaron/pathlib/CPPath.h"

enum : int {
    ApuOpNonZero = 0,
    ApuOpEvenOdd = 1,
    ApuOpIntersect = 2,
    ApuOpUnion = 3,
    ApuOpExclusive = 4,
};

ApuCPath* ApuUnionArea(ApuCPath* a, ApuCPath* b, int touchMode);
ApuCPath* ApuIntersectionArea(ApuCPath* a, ApuCPath* b, int touchMode);
ApuCPath* ApuXORArea(ApuCPath* a, ApuCPath* b, int touchMode);
// The parts of b that are not in a.
ApuCPath* ApuSubtractArea(ApuCPath* a, ApuCPath* b, int touchMode);
ApuCPath* ApuCleanPath(ApuCPath* path, int touchMode);
ApuCPath* ApuCleanAfterExpand(ApuCPath* path);
ApuCPath* DoBool(ApuCPath* a, ApuCPath* b, int op, int touchMode);
ApuCPath* DoOpp(ApuCPath* path, int op, int touchMode);
CPCurve* CPWalkDirection(int turn, uint8_t inState, CPCurve* seg, uint8_t* outState);
