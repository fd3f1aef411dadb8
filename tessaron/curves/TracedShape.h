// Outlines for shapes that hold only a picture: a traced outline or a placeholder of the picture's
// extent, for the font writers.
#pragma once

namespace ts {
class Shape;
}

// The shape itself when it has contours; else the traced outline or the placeholder in one
// process-wide shape that the next call overwrites (one call at a time, the result used before the
// next), or null.
const ts::Shape* prepareTracedShape(const ts::Shape& shape, bool placeholder, bool trace, bool placeholderOnFailure);
// Rounds, straightens degenerate curve pieces, drops duplicate points and contours within `size`.
void filterShape(ts::Shape& shape, double size);
