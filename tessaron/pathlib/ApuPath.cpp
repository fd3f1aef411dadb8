// Status word, allocator and lifetime of the path library's compound paths.
#include "tessaron/pathlib/ApuPath.h"

#include "tessaron/pathlib/ApuFit.h"
#include "tessaron/pathlib/ApuEnvelope.h"

#include <cmath>
#include <cstdlib>

// Process-wide, unguarded: the library is used by one thread at a time.
uint64_t apuErrorStatus = 0;
// Head of the doubly linked list of live paths; ApuNewCPath pushes in front and ApuFreeCPath
// unlinks.
ApuCPath* header = nullptr;
int64_t simpleBlocksCount = 0;
ApuUserInterruptRtn userInterruptRtn = nullptr;

// Overwrites a pending code, so the last error set is the one reported.
void ApuSetStatus(uint64_t code) {
    apuErrorStatus = code;
}

// Reading clears the status, so a second call returns 0. Until then ApuNewCPath and most setters
// refuse to work.
uint64_t ApuCheckStatus() {
    const uint64_t s = apuErrorStatus;
    apuErrorStatus = 0;
    return s;
}

void ApuSetUserInterruptRtn(ApuUserInterruptRtn rtn) {
    userInterruptRtn = rtn;
}

// An interrupt only becomes a status; work stops where code next tests apuErrorStatus.
void ApuCheckUserInterrupt() {
    if (userInterruptRtn && userInterruptRtn()) ApuSetStatus(ApuErrInterrupted);
}

// The block is zero-filled, and ApuNewCPath relies on that for the fields it does not set. Failure
// returns null without setting a status.
void* ApuMemAlloc(size_t size) {
    if (size == 0) return nullptr;
    void* p = std::calloc(1, size);
    if (p) ++simpleBlocksCount;
    return p;
}

void ApuMemFree(void* block) {
    if (!block) return;
    std::free(block);
    --simpleBlocksCount;
}

// Bytes gained by growing are not zeroed. If it fails, the old block stays valid and still belongs
// to the caller.
void* ApuMemRealloc(void* block, size_t size) {
    return std::realloc(block, size);
}

// Resets the count only; it releases no blocks itself.
int ApuMemFreeAll() {
    simpleBlocksCount = 0;
    return 1;
}

// Neither zeroed nor counted, so pair it with ApuFreeBlock; ApuMemFree would lower a count that
// was never raised.
void* ApuAllocBlock(size_t size) {
    if (size == 0) return nullptr;
    return std::malloc(size);
}

void ApuFreeBlock(void* block) {
    std::free(block);
}

// Inverted on purpose: adding (3, 4) gives a box with both corners at (3, 4), and in a union it
// leaves the other box unchanged.
ApuRect ApuEmptyRect() {
    return ApuRect{1e100, 1e100, -1e100, -1e100};
}

void ApuRectAddPoint(ApuRect& box, ApuPoint p) {
    if (p.x < box.xMin) box.xMin = p.x;
    if (p.y < box.yMin) box.yMin = p.y;
    if (p.x > box.xMax) box.xMax = p.x;
    if (p.y > box.yMax) box.yMax = p.y;
}

// Compares each axis, not the distance: with d = 0.003, (0, 0) and (0.0029, 0.0029) agree though
// they lie about 0.0041 apart.
bool ApuAgree(ApuPoint a, ApuPoint b, double d) {
    return std::fabs(a.x - b.x) < d && std::fabs(a.y - b.y) < d;
}

bool ApuSamePoint(ApuPoint a, ApuPoint b) {
    return ApuAgree(a, b, kApuSamePoint);
}

bool ApuTagOk(const ApuCPath* path) {
    if (path && path->tag == kApuLiveTag) return true;
    ApuSetStatus(ApuErrBadPath);
    return false;
}

ApuCPath* ApuNewCPath() {
    if (apuErrorStatus) return nullptr;
    auto* p = static_cast<ApuCPath*>(ApuMemAlloc(sizeof(ApuCPath)));
    if (!p) return nullptr;
    p->bbox = ApuEmptyRect();
    p->tag = kApuLiveTag;
    p->winding = 1;
    p->isClean = 0;
    p->breakCurves = 1;
    p->next = header;
    if (header) header->prev = p;
    header = p;
    return p;
}

void ApuFreeSingleSimplePath(ApuSimplePath* sub) {
    if (!sub) return;
    ApuCurve* c = sub->first;
    while (c) {
        ApuCurve* n = c->next;
        ApuMemFree(c);
        c = n;
    }
    ApuMemFree(sub);
}

void ApuFreeSimplePath(ApuSimplePath* sub) {
    while (sub) {
        ApuSimplePath* n = sub->next;
        ApuFreeSingleSimplePath(sub);
        sub = n;
    }
}

void ApuFreeCPath(ApuCPath* path) {
    if (!path) return;
    // Freeing a path twice, or a pointer that never was one, would corrupt the live list.
    if (path->tag != kApuLiveTag) {
        ApuSetStatus(ApuErrBadPath);
        return;
    }
    path->tag = kApuFreedTag;
    ApuFreeSimplePath(path->paths);
    path->paths = nullptr;
    // Without a predecessor the path must be the list head, so header moves on.
    if (path->prev)
        path->prev->next = path->next;
    else if (header == path)
        header = path->next;
    if (path->next) path->next->prev = path->prev;
    ApuMemFree(path);
}

// Defined with the work trees; released here so that no job leaves a tree behind.
int CPCPathFree();
void CPPathNodeFreeAll();
void CDPathNodeFreeAll();

int ApuFreeAll() {
    // Ends because each freed path moves header along, which needs every listed path to carry the
    // live tag.
    while (header)
        ApuFreeCPath(header);
    CPCPathFree();
    CPPathNodeFreeAll();
    CDPathNodeFreeAll();
    ApuFitFree();
    ApuFreeEnvelope();
    ApuMemFreeAll();
    return 1;
}

void ApuSetWidth(ApuCPath* path, double width, double balance) {
    if (!ApuTagOk(path) || apuErrorStatus) return;
    path->defaultWidth = std::fabs(width);
    path->defaultBalance = std::fabs(balance);
}

// Unlike the other setters, this one still takes effect while a status is pending.
void ApuSetBreakCurves(ApuCPath* path, uint8_t flag) {
    if (!ApuTagOk(path)) return;
    path->breakCurves = flag;
}

void ApuSetWinding(ApuCPath* path, uint8_t value) {
    if (!ApuTagOk(path) || apuErrorStatus) return;
    path->winding = value;
}

void ApuSetUserData(ApuCPath* path, void* data) {
    if (!ApuTagOk(path) || apuErrorStatus) return;
    path->userData = data;
}

void* ApuGetUserData(ApuCPath* path) {
    if (!ApuTagOk(path) || apuErrorStatus) return nullptr;
    return path->userData;
}

// A single null box counts as unbounded, so the other box is the result. Touching edges intersect:
// x ranges 0 to 2 and 2 to 5 give a box of width 0. When the result is false, out is left
// untouched.
bool ApuRectIntersect(const ApuRect* a, const ApuRect* b, ApuRect* out) {
    if (!a && !b) return false;
    if (!a || !b) {
        if (out) *out = a ? *a : *b;
        return true;
    }
    if (a->xMin > b->xMax || b->xMin > a->xMax || a->yMin > b->yMax || b->yMin > a->yMax) return false;
    if (out) {
        ApuRect r;
        r.xMin = a->xMin > b->xMin ? a->xMin : b->xMin;
        r.yMin = a->yMin > b->yMin ? a->yMin : b->yMin;
        r.xMax = a->xMax < b->xMax ? a->xMax : b->xMax;
        r.yMax = a->yMax < b->yMax ? a->yMax : b->yMax;
        *out = r;
    }
    return true;
}

// Built in a local so that out may be a or b, as when a path's box is grown in place.
void ApuRectUnion(const ApuRect* a, const ApuRect* b, ApuRect* out) {
    ApuRect r;
    r.xMin = a->xMin < b->xMin ? a->xMin : b->xMin;
    r.yMin = a->yMin < b->yMin ? a->yMin : b->yMin;
    r.xMax = a->xMax > b->xMax ? a->xMax : b->xMax;
    r.yMax = a->yMax > b->yMax ? a->yMax : b->yMax;
    *out = r;
}
