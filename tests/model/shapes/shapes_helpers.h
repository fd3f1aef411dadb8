// Shared pieces of the shape tests: the real object types registered with the factory (the
// general model suite registers toy types under the same numbers), and the Python oracles.
#pragma once

#include <QByteArray>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>

#include "tessaron/core/Package.h"

#include <memory>

namespace shapestest {

void initStorage();
// Debian's python3 with the arguments; the exit code, output and errors in *out.
int runPython(const QStringList& args, QByteArray* out, const QByteArray& input = QByteArray());

// A font file read into a package; null when the reader fails.
std::unique_ptr<ts::Package> openFont(const char* path);
// The path's segments in the oracles' dump form: " |" then "L x0 y0 x1 y1" or "C" with four points.
void appendSegments(QTextStream& out, const QPainterPath& p);
// Python over a font file and our dump ("G name", then "C" and "x y on" lines per contour):
// each glyph's contours against what fontTools draws through DecomposingRecordingPen, start
// point and direction free; prints "checked N skipped N bad N".
extern const char* const kDecomposedOutlinesOracle;

} // namespace shapestest
