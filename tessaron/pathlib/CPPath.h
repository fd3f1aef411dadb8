// The ring form of a compound path (every segment knows its neighbours and the segments that meet it
// at a vertex), the containment tree of result sub-paths, and the winding just inside a sub-path.
// The current ring compound and the tree roots are process-wide: one thread at a time (ApuPath.h).
#pragma once

#include "tessaron/pathlib/ApuPath.h"

struct CPCurve {
    ApuRect bbox;
    ApuPoint p0;
    ApuPoint p1;
    ApuPoint p2;
    ApuPoint p3;
    uint8_t walkFlags;
    CPCurve* next;
    CPCurve* prev;
    CPCurve* vertexRing;
};

struct CPPath {
    ApuRect bbox;
    CPCurve* curves;
    CPPath* next;
    CPPath* prev;
};

struct CPCPath {
    ApuRect bbox;
    CPPath* head;
};

struct CPPathNode {
    CPPathNode* parent;
    CPPathNode* prevSibling;
    CPPathNode* nextSibling;
    CPPathNode* firstChild;
    ApuSimplePath* subPath;
    int16_t windInside;
    uint8_t touching;
};

enum : uint8_t { CPWalkedForward = 1, CPWalkedBackward = 2, CPDropped = 4 };

extern CPCPath* gCPath;
extern int64_t gCPPathCount;
extern int64_t gCPCurveCount;
extern int64_t gCPPathNodeCount;
extern CPPathNode* gPathTreeRoot;
extern CPPathNode* gCDPathTreeRoot;
extern int64_t gNextGroup;

CPCPath* ApuToCPCPath(ApuCPath* path);
ApuCPath* CPToApuCPath(CPCPath* cp);
CPCPath* CPCPathAlloc();
int CPCPathFree();
CPPath* CPPathAlloc();
void CPPathFree(CPPath* p);
CPCurve* CPCurveAlloc();
void CPCurveFree(CPCurve* c);
void CPCurveSetBBox(CPCurve* c);
void CPCurveBBox(const CPCurve* c, ApuRect* out);
void CPRecalcCPathBBox(CPCPath* cp);
bool CPCurveEqual(const CPCurve* a, const CPCurve* b);
CPPathNode* CPPathNodeAlloc(ApuSimplePath* sub);
void CPPathNodeFree(CPPathNode* node);
void CPPathNodeFreeAll();
void CPInsertInPathTree(CPPathNode* start, CPPathNode* node);
void CPParsePathTree(ApuCPath* result, CPPathNode* first, int op, int mode, bool parentInside,
                     int64_t parentGroup, const ApuCPath* input);
void CDInsertInPathTree(CPPathNode* start, CPPathNode* node, bool parentTest);
void CalcLenInside(const ApuPoint seg[4], const ApuSimplePath* sub, double* inside, double* outside,
                   int depth);
int16_t ApuWindInsideSimplePath(const ApuSimplePath* sub, const ApuCPath* path);
ApuCPath* ApuCombinePaths(ApuCPath* a, ApuCPath* b);
void ApuMakeCPathClockwise(ApuCPath* path);
void ApuRemoveSimplePathFromCompPath(ApuCPath* path, ApuSimplePath* sub);

// The cubic of a ring segment.
void CPCurveCubic(const CPCurve* c, ApuPoint out[4]);
