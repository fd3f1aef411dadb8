// Direction correction of a compound path: outer contours clockwise, holes counter-clockwise, each
// sub-path told its nesting depth. The tree root gCDPathTreeRoot (CPPath.h) is process-wide.
#pragma once

#include "tessaron/pathlib/CPPath.h"

void CDPathNodeFreeAll();
ApuCPath* ApuCorrectDirection(ApuCPath* path);
ApuCPath* ApuCorrectDirectionEO(ApuCPath* path);
CPPathNode* CDBuildPathTree(ApuCPath* path, bool parentTest);
void CDParsePathTree(CPPathNode* first, int depth);
uint8_t ApuNeedsToBeReversed(const ApuCPath* path, int16_t index, int16_t* depth);
