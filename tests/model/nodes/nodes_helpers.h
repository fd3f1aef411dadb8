// Shared pieces of the node and contour tests: storage set-up and contours written as text.
#pragma once

#include "model/ovcontour.h"

#include <QString>

namespace nodestest {

void initStorage();
// "on 0 0, curve 10 0, off 5 5": one node per comma, its type name and position.
ovContour contourOf(const QString& text, bool closed);
// The same form back, for comparing lists in one line.
QString textOf(const ovContour& c);

} // namespace nodestest
