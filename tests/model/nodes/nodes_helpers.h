// Shared pieces of the node and contour tests: storage set-up and contours written as text.
#pragma once

#include "model/contour/ovcontour.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nodestest {

void initStorage();
// "on 0 0, curve 10 0, off 5 5": one node per comma, its type name and position.
ovContour contourOf(const QString& text, bool closed);
// Debian's python3 running a script of this folder; its exit code, the output in *out.
int runOracle(const QString& script, const QByteArray& input, QByteArray* out);

// The same form back, for comparing lists in one line.
QString textOf(const ovContour& c);

} // namespace nodestest
