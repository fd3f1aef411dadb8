// Shape Boolean operations and overlap removal: the shape's large closed contours go through the path
// library (or the overlap engine), the small and open ones are set aside and put back afterwards.
#include "tessaron/pathlib/ShapeBoolean.h"

#include <cmath>
#include <list>

#include "tessaron/core/Builder.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Overlap.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/pathlib/ApuBoolean.h"
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/BuildApuPath.h"

namespace ts {

namespace {

// These limits are inclusive, so 1000 contours still pass. They are checked against the whole of
// self, open and small contours included; the other operand is not counted.
constexpr int kOpMaxContours = 1000;
constexpr int kOpMaxNodes = 10000;
// Overlap removal has separate limits for its two routes, the path library here and the overlap
// engine below.
constexpr int kPathOverlapMaxContours = 96;
constexpr int kPathOverlapMaxNodes = 2000;
constexpr int kEngineOverlapMaxContours = 10000;
constexpr int kEngineOverlapMaxNodes = 20000;
// A contour whose absolute area is exactly 10 still counts as small.
constexpr double kSmallArea = 10;

enum class Op { Add, Subtract, Clip, Exclude };

// Rounds to a multiple of 1/inverse: 1.234 with inverse 100 becomes 123.4, then 123, then 1.23.
double _round_step(double v, double inverse) {
    return roundHalfAway(v * inverse) / inverse;
}

bool _opposite(double a, double b) {
    return _round_step(a, 1000) * _round_step(b, 1000) < 0;
}

struct _Sorted {
    Contours work;
    Contours aside;
    // Signed sum over the closed contours that were measured, including small ones set aside. It
    // records the direction the result has to end up with.
    double totalArea = 0;
};

_Sorted _sort_for_operation(const Shape& s) {
    _Sorted out;
    for (const Contour& c : s.contours) {
        if (c.open) {
            out.aside.push_back(c);
            continue;
        }
        const double a = c.area();
        out.totalArea += a;
        if (std::fabs(a) > kSmallArea)
            out.work.push_back(c);
        else
            out.aside.push_back(c);
    }
    return out;
}

// Snaps the points to a grid of 0.01. Neighbours may fall on the same point through this, hence
// the removal of duplicates afterwards.
void _round_nodes(Contours& contours) {
    for (Contour& c : contours) {
        for (Node& n : c.nodes) {
            n.point.x = _round_step(n.point.x, 100);
            n.point.y = _round_step(n.point.y, 100);
        }
        c.removeDuplicates();
    }
}

// Builds the path from a temporary shape, so the matrix of the shape being changed is not
// involved. The caller frees the path.
ApuCPath* _path_of(const Contours& contours) {
    Shape tmp;
    tmp.contours = contours;
    return pnc_Shape2Path(tmp, false, Matrix());
}

bool _has_nodes(const Shape& s) {
    return s.countNodes() > 0;
}

// The contours of the shape that a builder received from the overlap engine (it sends no shape end).
Contours _built(const Builder& b) {
    return b.currentShape ? b.currentShape->contours : Contours();
}

// The overlap engine's route of subtraction, clipping and exclusion; false when the engine fails.
bool _engine_operation(Shape& self, const Shape& other, Op op, _Sorted& sorted, int& result) {
    Shape work;
    work.contours = sorted.work;
    Overlap first, second;
    work.send(first);
    other.send(second);
    // Clipping and exclusion both start from the union; they differ in which contours are read
    // back from the engine below.
    const int code = op == Op::Subtract ? first.subtractGlyph(second, 0) : first.addGlyph(second, 0);
    // Neither self nor sorted has been touched up to here, so the caller can go on to the path
    // library with the same data.
    if (code != 0) return false;
    Shape fresh;
    if (op == Op::Clip) {
        Builder b;
        first.getInvisible(b);
        fresh.contours = _built(b);
    } else {
        Builder b;
        first.getContour(b);
        fresh.contours = _built(b);
        // Exclusion is the outline of the union plus the common parts, reversed so that they
        // become holes in it.
        if (op == Op::Exclude) {
            Builder inner;
            first.getInvisible(inner);
            for (Contour c : _built(inner)) {
                c.reverse();
                fresh.contours.push_back(c);
            }
        }
    }
    self.contours = fresh.contours;
    for (const Contour& c : sorted.aside)
        self.contours.push_back(c);
    self.autoSmooth();
    result = self.hasBody() ? 1 : 0;
    return true;
}

// The path-library route shared by the four operations.
int _path_operation(Shape& self, const Shape& other, int mode, Op op, _Sorted& sorted) {
    _round_nodes(sorted.work);
    ApuFreeAll();
    ApuCheckStatus();
    // The other shape goes through the inverse of self's matrix, because the result is stored as
    // self's contours, to which that matrix still applies.
    ApuCPath* otherPath = pnc_Shape2Path(other, false, self.matrix.inverted());
    ApuCPath* thisPath = _path_of(sorted.work);
    const bool hasSubPaths = ApuPathCount(thisPath, nullptr, nullptr) > 0;
    if (hasSubPaths) {
        // Bit 1 of mode switches the winding flag off for self, bit 2 for the other shape; with
        // mode 0 both paths have it on.
        ApuSetWinding(thisPath, (mode & 1) ? 0 : 1);
        if (otherPath) ApuSetWinding(otherPath, (mode & 2) ? 0 : 1);
        ApuCPath* result = nullptr;
        switch (op) {
        case Op::Add:
            result = ApuUnionArea(thisPath, otherPath, 0);
            break;
        case Op::Subtract:
            // The other shape comes first here, unlike in union and clipping: the first operand is
            // the one taken away from the second. Swapping them would leave the other shape minus
            // self.
            result = ApuSubtractArea(otherPath, thisPath, 0);
            break;
        case Op::Clip:
            result = ApuIntersectionArea(thisPath, otherPath, 0);
            break;
        case Op::Exclude:
            result = ApuXORArea(otherPath, thisPath, 0);
            break;
        }
        if (result) {
            Shape fresh;
            pnc_Path2Shape(fresh, result, false);
            // Except for union, a result without nodes leaves self's contours as they were.
            if (op == Op::Add || _has_nodes(fresh)) {
                fresh.checkClosepaths();
                self.contours = fresh.contours;
                for (const Contour& c : sorted.aside)
                    self.contours.push_back(c);
                // The library may return another direction than the shape had, so the sign of the
                // area is brought back to that of totalArea.
                if (_opposite(sorted.totalArea, self.area())) self.reverse();
            }
            ApuFreeCPath(result);
        }
    }
    ApuFreeCPath(thisPath);
    ApuFreeCPath(otherPath);
    // Union returns before the status is read, so its result is only ever 1 or 0 and does not
    // report a library error.
    if (op == Op::Add) return self.hasBody() ? 1 : 0;
    if (!hasSubPaths) return 0;
    ApuFreeAll();
    const uint64_t status = ApuCheckStatus();
    // The contours may already have been replaced when a status is returned, so a nonzero status
    // does not mean that self is unchanged.
    if (status) return static_cast<int>(status);
    return self.hasBody() ? 1 : 0;
}

// An empty other shape is no work and gives 0; an empty or too large self is refused with -1. In
// both cases self is unchanged.
int _operation(Shape& self, const Shape& other, int mode, Op op) {
    if (other.contours.empty()) return 0;
    if (self.contours.empty() || self.countContours() > kOpMaxContours || self.countNodes() > kOpMaxNodes)
        return -1;
    _Sorted sorted = _sort_for_operation(self);
    // For a union both operands must run in the same direction. With self at -500 and the other
    // shape at +300, the large contours are reversed and totalArea becomes +500, so the result
    // follows the other shape. The contours set aside are not reversed.
    if (op == Op::Add && _opposite(sorted.totalArea, other.area())) {
        for (Contour& c : sorted.work)
            c.reverse();
        sorted.totalArea = -sorted.totalArea;
    }
    int result = 0;
    // Bit 4 of mode asks for the overlap engine, which is never used for union. If the engine
    // fails, the path library does the work instead.
    if ((mode & 4) && op != Op::Add && _engine_operation(self, other, op, sorted, result)) return result;
    return _path_operation(self, other, mode, op, sorted);
}

// Returns 0 both when overlaps were removed and when nothing had to change, and -1 for a shape
// over the limits or one left without a body.
int _engine_remove_overlap(Shape& self, bool keepNames, _Sorted& sorted) {
    if (self.countContours() > kEngineOverlapMaxContours || self.countNodes() > kEngineOverlapMaxNodes)
        return -1;
    Shape work;
    work.contours = sorted.work;
    Overlap engine;
    work.send(engine);
    if (engine.overlap(0) != 0) return 0;
    Shape fresh;
    {
        Builder b;
        engine.getContour(b);
        fresh.contours = _built(b);
    }
    // If the engine gives back the same contours, self is left alone and so keeps its contour
    // order and node data. The comparison sorts copies, because the order of the contours may
    // differ and fresh is still needed unsorted.
    if (fresh.countContours() == work.countContours()) {
        Shape a = fresh, b = work;
        a.sortContours();
        b.sortContours();
        if (a.compare(b, false)) return 0;
    }
    for (const Contour& c : sorted.aside)
        fresh.contours.push_back(c);
    fresh.autoSmooth();
    // Names are transferred while self still holds the old contours; after the assignment below
    // they would be lost.
    if (keepNames) self.transferNames(fresh, 1.0);
    self.contours = fresh.contours;
    return self.hasBody() ? 0 : -1;
}

} // namespace

int shapeAddShape(Shape& self, const Shape& other, int mode) {
    return _operation(self, other, mode, Op::Add);
}

int shapeSubtractShape(Shape& self, const Shape& other, int mode) {
    return _operation(self, other, mode, Op::Subtract);
}

int shapeClip(Shape& self, const Shape& other, int mode) {
    return _operation(self, other, mode, Op::Clip);
}

int shapeExcludeShape(Shape& self, const Shape& other, int mode) {
    return _operation(self, other, mode, Op::Exclude);
}

// Contours that are open or have at most two nodes are set aside without being measured, so they
// do not count in totalArea. Unlike the other operations, success gives 0 here.
int shapeRemoveOverlap(Shape& self, bool keepNames, int mode) {
    if (self.contours.empty() || self.countNodes() < 2) return -1;
    _Sorted sorted;
    for (const Contour& c : self.contours) {
        if (c.open || c.count() <= 2) {
            sorted.aside.push_back(c);
            continue;
        }
        const double a = c.area();
        sorted.totalArea += a;
        if (std::fabs(a) <= kSmallArea) {
            sorted.aside.push_back(c);
        } else {
            sorted.work.push_back(c);
            // The path library knows only cubics.
            if (!(mode & 4) && c.containsOffPoint()) sorted.work.back().toCurves(5.0, false);
        }
    }
    if (mode & 4) return _engine_remove_overlap(self, keepNames, sorted);
    // Checked only on the library route; the engine route has returned by now and applies its own,
    // higher limits.
    if (self.countContours() > kPathOverlapMaxContours || self.countNodes() > kPathOverlapMaxNodes) return -1;
    _round_nodes(sorted.work);
    ApuCheckStatus();
    ApuCPath* path = _path_of(sorted.work);
    int64_t open = 0, closed = 0;
    const bool hasSubPaths = ApuPathCount(path, &open, &closed) > 0;
    if (hasSubPaths) {
        ApuSetWinding(path, 1);
        ApuCPath* cleaned = ApuCleanPath(path, 0);
        if (cleaned) {
            Shape fresh;
            pnc_Path2Shape(fresh, cleaned, false);
            if (_has_nodes(fresh)) {
                Shape before;
                // The input path is converted back too, so that both sides of the comparison have
                // been through the same rounding and conversion. Comparing with self directly
                // would show differences that come from the conversion alone.
                pnc_Path2Shape(before, path, false);
                fresh.sortContours();
                before.sortContours();
                // Only a result that differs from the input replaces the contours; otherwise self
                // keeps its original, unrounded coordinates.
                if (before.isCompatible(fresh, true) == 0) {
                    if (keepNames) self.transferNames(fresh, 1.0);
                    self.contours = fresh.contours;
                    for (const Contour& c : sorted.aside)
                        self.contours.push_back(c);
                    if (_opposite(sorted.totalArea, self.area())) self.reverse();
                }
            }
            ApuFreeCPath(cleaned);
        }
    }
    ApuFreeCPath(path);
    if (!hasSubPaths) return 0;
    ApuFreeAll();
    const uint64_t status = ApuCheckStatus();
    if (status) return static_cast<int>(status);
    // The count was taken from the input path before cleaning: without any closed sub-path there
    // was nothing to clean, which is reported as -1.
    return closed == 0 ? -1 : 0;
}

int Shape::addShape(const Shape& other, int mode) { return shapeAddShape(*this, other, mode); }
int Shape::subtractShape(const Shape& other, int mode) { return shapeSubtractShape(*this, other, mode); }
int Shape::clip(const Shape& other, int mode) { return shapeClip(*this, other, mode); }
int Shape::excludeShape(const Shape& other, int mode) { return shapeExcludeShape(*this, other, mode); }
int Shape::removeOverlap(bool keepNames, int mode) { return shapeRemoveOverlap(*this, keepNames, mode); }

} // namespace ts
