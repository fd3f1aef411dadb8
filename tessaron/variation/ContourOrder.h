// Contours of several masters of a glyph put in corresponding order: each contour is reduced to a
// key point (its mid point, with its winding and nesting folded in as large offsets) and contours
// are paired greedily by nearest key, in the order of the first master.
#pragma once

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <memory>
#include <vector>

// Per shape, its contours in matched order.
using ContourCopies = std::vector<std::unique_ptr<ts::Contour>>;
using ContourRefs = std::vector<std::vector<ts::Contour*>>;

// Copies of the closed contours of both shapes, each under its shape's transform; on success `b`
// is reordered to match `a`. True without reordering when the two differ in how many contours
// wind each way.
bool blend_SortContours(ContourCopies& a, ContourCopies& b, const ts::Shape& shapeA, const ts::Shape& shapeB);
// The place of that very contour object in the shape, or -1.
int _contour_index(const ts::Shape& shape, const ts::Contour* contour);
// True when the shapes' contours already correspond; `order` then, or after matching, names
// every shape's own contours in matched order (fewer entries than shapes on some failures).
bool blend_CheckContoursSort(std::vector<ts::Shape>& shapes, ContourRefs& order);
// Entry i names the new contour order of shape i; the shapes take copies in that order.
void blend_SortContoursByList(std::vector<ts::Shape>& shapes, const ContourRefs& order);
void blend_ClearContoursVector(ContourRefs& order);
// Copies of every shape's contours under its transform, in matched order; the contour count per
// shape, or 0 when the shapes cannot be matched.
int blend_SortManyContours(std::vector<ContourCopies>& order, const std::vector<ts::Shape>& shapes);
