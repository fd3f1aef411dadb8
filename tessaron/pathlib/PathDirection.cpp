// Direction correction of compound paths through a containment tree.
#include "tessaron/pathlib/PathDirection.h"

#include "tessaron/pathlib/ApuGeometry.h"

#include <vector>

// The root is reset after the release so that the next build does not free the same nodes again.
void CDPathNodeFreeAll() {
    CPPathNodeFree(gCDPathTreeRoot);
    gCDPathTreeRoot = nullptr;
}

// Builds a new tree under a root that carries no sub-path, releasing the previous tree first.
// After a library error it returns null, but a partly built tree stays in gCDPathTreeRoot until
// the next CDPathNodeFreeAll.
CPPathNode* CDBuildPathTree(ApuCPath* path, bool parentTest) {
    CDPathNodeFreeAll();
    if (apuErrorStatus) return nullptr;
    CPPathNode* root = CPPathNodeAlloc(nullptr);
    if (!root) return nullptr;
    gCDPathTreeRoot = root;
    if (!path) return root;
    for (ApuSimplePath* s = path->paths; s; s = s->next) {
        CPPathNode* n = CPPathNodeAlloc(s);
        if (!n) return apuErrorStatus ? nullptr : root;
        CDInsertInPathTree(root->firstChild ? root->firstChild : root, n, parentTest);
    }
    return apuErrorStatus ? nullptr : root;
}

// Top-level nodes come in at depth 1, so an even depth means a hole. It relies on correct() having
// made every sub-path clockwise: one reversal here then leaves a hole counter-clockwise.
void CDParsePathTree(CPPathNode* first, int depth) {
    for (CPPathNode* n = first; n; n = n->nextSibling) {
        if (n->subPath) {
            if (depth % 2 == 0) {
                ApuReverseSinglePath(n->subPath);
                // The flag compares with the direction the sub-path arrived in: a hole that came
                // counter-clockwise was turned in correct() (flag 1) and is turned back here (flag
                // 0).
                n->subPath->reversed = n->subPath->reversed ? 0 : 1;
            }
            n->subPath->depth = static_cast<int16_t>(static_cast<int8_t>(depth));
        }
        CDParsePathTree(n->firstChild, depth + 1);
    }
}

namespace {

ApuCPath* correct(ApuCPath* path, bool parentTest) {
    if (apuErrorStatus) return nullptr;
    if (!ApuTagOk(path)) return nullptr;
    for (ApuSimplePath* s = path->paths; s; s = s->next) {
        s->reversed = 0;
        if (ApuSimplePathClockwise(s) == 0) {
            ApuReverseSinglePath(s);
            s->reversed = 1;
        }
    }
    CPPathNode* root = CDBuildPathTree(path, parentTest);
    // Without a tree the sub-paths all stay clockwise and their depth fields are not written.
    if (root) CDParsePathTree(root->firstChild, 1);
    CDPathNodeFreeAll();
    return path;
}

} // namespace

ApuCPath* ApuCorrectDirection(ApuCPath* path) {
    return correct(path, false);
}

ApuCPath* ApuCorrectDirectionEO(ApuCPath* path) {
    return correct(path, true);
}

uint8_t ApuNeedsToBeReversed(const ApuCPath* path, int16_t index, int16_t* depth) {
    *depth = 0;
    if (!path || !path->paths || index < 0 || index >= static_cast<int16_t>(path->pathCount)) return 0;
    std::vector<const ApuSimplePath*> chain;
    for (const ApuSimplePath* s = path->paths; s; s = s->next)
        chain.push_back(s);
    if (static_cast<size_t>(index) >= chain.size()) return 0;
    // Indices run against the list order: with three sub-paths, index 0 picks chain[2] and index 2
    // picks chain[0].
    const ApuSimplePath* s = chain[chain.size() - 1 - static_cast<size_t>(index)];
    *depth = s->depth;
    return s->reversed;
}
