// Grows or shrinks closed integer polygons by a distance with round joins: the outline moved
// along its normals, corners rounded to within an arc tolerance, overlaps merged.
#pragma once

#include "tessaron/pathlib/IntPolygonClipper.h"

namespace ts {

class IntPolygonOffset {
public:
    // The arc tolerance is the largest distance, in integer units, between a rounded corner and
    // its true arc.
    explicit IntPolygonOffset(double arcTolerance = 0.25) : m_arcTolerance(arcTolerance) {}

    // Closed polygons of at least three distinct points; fewer are left out.
    void addPath(const IntPath& path);
    void addPaths(const IntPaths& paths);
    void clear() { m_paths.clear(); }

    // A positive delta grows the outline, a negative one shrinks it, 0 only merges. When the
    // polygon with the topmost point runs clockwise, every polygon is taken reversed, so that
    // growing means outwards for the outer ones. The result follows the positive fill rule:
    // outer polygons counter-clockwise, holes clockwise.
    void execute(IntPaths& solution, double delta) const;

private:
    double m_arcTolerance;
    IntPaths m_paths;
};

} // namespace ts
