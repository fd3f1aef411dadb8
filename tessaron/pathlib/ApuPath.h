// Records of the path library (points, boxes, segments, sub-paths, compound paths), its status word,
// its allocator and the lifetime of paths.
//
// Threading: the status word, the list of live paths, the block count and the interrupt routine
// declared here are process-wide and unguarded, as are the work trees of CPPath.h and
// PathDirection.h and the statics of the intersection search. One thread at a time may use the path
// library; a caller that needs it elsewhere must serialise its jobs itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct ApuPoint {
    double x;
    double y;
};

struct ApuRect {
    double xMin;
    double yMin;
    double xMax;
    double yMax;
};

struct ApuCurve {
    ApuCurve* next;
    ApuPoint c1;
    ApuPoint c2;
    ApuPoint end;
    double width;
    double balance;
};

struct ApuSimplePath {
    ApuSimplePath* next;
    ApuRect bbox;
    int64_t curveCount;
    ApuCurve* first;
    ApuCurve* last;
    int64_t group;
    int16_t depth;
    uint8_t reversed;
};

struct ApuCPath {
    ApuCPath* next;
    ApuCPath* prev;
    ApuRect bbox;
    int64_t pathCount;
    ApuSimplePath* paths;
    double defaultWidth;
    double defaultBalance;
    uint64_t tag;
    void* userData;
    uint8_t winding;
    uint8_t isClean;
    uint8_t breakCurves;
};

constexpr uint64_t kApuLiveTag = 0xF00DCAFEull;
constexpr uint64_t kApuFreedTag = ~0ull;

constexpr double gAccuracyLimit = 0.001;
// Two points of the library are the same point when both coordinates differ by less than this.
constexpr double kApuSamePoint = 1e-5;

enum : uint64_t {
    ApuErrBadPath = 8200,
    ApuErrInterrupted = 8201,
    ApuErrTooLarge = 8202,
};

// Process-wide state (one thread at a time; see the top of this file).
extern uint64_t apuErrorStatus;
extern ApuCPath* header;
extern int64_t simpleBlocksCount;
using ApuUserInterruptRtn = bool (*)();
extern ApuUserInterruptRtn userInterruptRtn;

// Status and interrupt.
void ApuSetStatus(uint64_t code);
uint64_t ApuCheckStatus();
void ApuSetUserInterruptRtn(ApuUserInterruptRtn rtn);
void ApuCheckUserInterrupt();

// Memory.
void* ApuMemAlloc(size_t size);
void ApuMemFree(void* block);
void* ApuMemRealloc(void* block, size_t size);
int ApuMemFreeAll();
void* ApuAllocBlock(size_t size);
void ApuFreeBlock(void* block);

// Paths.
ApuCPath* ApuNewCPath();
void ApuFreeCPath(ApuCPath* path);
int ApuFreeAll();
void ApuFreeSimplePath(ApuSimplePath* sub);
void ApuFreeSingleSimplePath(ApuSimplePath* sub);
void ApuSetWidth(ApuCPath* path, double width, double balance);
void ApuSetBreakCurves(ApuCPath* path, uint8_t flag);
void ApuSetWinding(ApuCPath* path, uint8_t value);
void ApuSetUserData(ApuCPath* path, void* data);
void* ApuGetUserData(ApuCPath* path);

// Boxes.
bool ApuRectIntersect(const ApuRect* a, const ApuRect* b, ApuRect* out);
void ApuRectUnion(const ApuRect* a, const ApuRect* b, ApuRect* out);

// Helpers shared by the library's own files.
ApuRect ApuEmptyRect();
void ApuRectAddPoint(ApuRect& box, ApuPoint p);
bool ApuSamePoint(ApuPoint a, ApuPoint b);
bool ApuAgree(ApuPoint a, ApuPoint b, double d);
// True when the path is a live path; otherwise sets status 8200 (a null path counts as bad).
bool ApuTagOk(const ApuCPath* path);
