// Helpers of a shape's overlap removal that are open to tests: the stacked-node groups it keeps
// and the pass that drops nodes which rounding made coincide.
#pragma once

#include "model/contour/ovcontour.h"

#include <QList>

// Runs of consecutive on-curve nodes within the tolerance (|dx| + |dy|) of the run's first node,
// appended to groups; true when the list is not empty.
bool collectDuplicates(const ovContour& contour, QList<QList<ovNode> >& groups, double tolerance);
// Removes every on-curve node whose next on-curve node lies within the tolerance; at the first
// node it is that next node that goes, so the contour keeps its start. Only coincident nodes go,
// and the pass ends when a single on-curve node is left.
void removeCoincidentOnCurve(const ovContour& contour, double tolerance);
