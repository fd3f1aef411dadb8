// One element of a layer: a named list of contours placed by its own transform and painted by a
// fill and a stroke brush, optionally with a raster or SVG picture.
#pragma once

#include <cstdint>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/geometry/Guide.h"
#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Rect.h"

namespace ts {

class Transfer;
struct CapParams;

class Shape {
public:
    std::string name;
    Brush pen;
    Brush body = defaultBody();
    Contours contours;
    Bitmap picture;
    std::vector<char> svg;
    Rect svgBounds;
    uint64_t extraContent = 0; // non-zero counts as body content
    Matrix matrix;
    double opacity = 1.0;
    void* userData = nullptr; // the application object this shape was filled from; never used here
    bool locked = false;
    bool nonSpacing = false;
    int32_t auxIndex = -1;
    std::vector<int32_t> auxIndices;
    std::vector<Guide> guides;

    Shape() { init(); }
    explicit Shape(const Contour& c)
    {
        init();
        addContour(c);
    }
    // Blend of a and b by tx (x) and ty (y): linear when every contour pair is deeply compatible,
    // else the interpolation engine's matching by position. b is not changed.
    Shape(const Shape& a, const Shape& b, double tx, double ty);
    // Blend of the contour pairs by the contour blend `mode`; no contours when the counts differ.
    Shape(const Shape& a, const Shape& b, double tx, double ty, int mode);
    Shape(const Shape&) = default;
    Shape(Shape&&) = default;
    Shape& operator=(const Shape&) = default;
    Shape& operator=(Shape&&) = default;

    // A solid opaque black fill.
    static Brush defaultBody();

    // Resets only the body, opacity, user data and the lock.
    void init();
    Contour& addContour(const Contour& c);

    int countContours() const { return static_cast<int>(contours.size()); }
    int countNodes() const;
    bool hasBody() const;
    bool hasConical() const { return pen.isConical() || body.isConical(); }
    bool containsCurvePoint() const;
    bool containsOffPoint() const;
    double area() const;
    Rect boundingBox(const Matrix& m, bool prepareExport) const;
    bool compare(const Shape& other, bool ignoreOpen) const;
    bool operator<(const Shape& other) const;

    bool hasSvg() const { return !svg.empty(); }
    bool hasPictures(bool withSvg) const { return !picture.empty() || (withSvg && !svg.empty()); }
    bool hasFill() const;
    bool hasStroke() const;
    bool hasColors() const;

    Shape& transform(const Matrix& m);
    Shape transformed(const Matrix& m) const;
    void applyTransform();
    void reverse();
    bool setDirection(bool positive, bool nested);
    void sortContours();
    void checkContours();
    // Removes a closing node that repeats the start from every closed contour.
    bool checkClosepaths();
    bool autoSmooth();
    bool autoInterpolated();
    void fixCurves(Shape& other, bool matchStart, bool convert);

    // 0 not compatible, 1 after changes, 2 as they are: the smallest answer of the contour pairs.
    int isCompatible(const Shape& other, bool deep) const;

    // Node lookups by a layer-wide running counter, by position and by name.
    bool findNode(Contour::Nodes::iterator& it, int& counter, int index);
    bool findNode(Contour::Nodes::iterator& it, const Node& node, double& tolerance);
    int findNode(Contour::Nodes::iterator& it, const std::string& name, int& counter);
    int findNodeIndex(const std::string& name, int& counter) const;

    // Node names carried between shapes.
    void copyNames(Shape& target) const;
    void clearNames();
    void transferNames(Shape& target, double tolerance) const;
    void assignNames(const std::list<Node>& nodes, double tolerance);

    void send(Transfer& t) const;
    void xml(std::ostream& out) const;

    // Area operations through the overlap engine (mode 4) or the path library; defined with the
    // path library's shape operations.
    int addShape(const Shape& other, int mode);
    int subtractShape(const Shape& other, int mode);
    int clip(const Shape& other, int mode);
    int excludeShape(const Shape& other, int mode);
    int removeOverlap(bool keepNames, int mode);
    // Name, paint, picture, spacing flag, matrix and opacity of src.
    void assignStyle(const Shape& src);
    // Element-wise arithmetic of the interpolation engine: matrix, brushes and contour pairs.
    Shape& operator+=(const Shape& o);
    Shape& operator-=(const Shape& o);
    Shape operator+(const Shape& o) const;
    Shape operator-(const Shape& o) const;
    // Flattens ink traps: short notches at sharp inner corners shorter than `size`.
    void filter_inktrap(double size);

    // A plain black outline of this painted shape: the dense fill plus the expanded pen.
    void makeBlack(Shape& dst) const;
    // Every closed contour replaced by its parallel contour at `distance`, every open one by the
    // outline of its stroke 2 * distance wide. A contour that yields no outline is kept as it was,
    // and the call then returns false. Defined with the path library's shape operations.
    bool offset(double distance, int join, double miterLimit, const CapParams& caps);
    // Appends to `dst` (a fresh shape) the pen expanded into a filled outline; false when the pen
    // draws nothing. A null cap selects the pen's own (butt) end.
    bool makeStroke(Shape& dst, const CapParams* startCap, const CapParams* endCap) const;
};

// Appends to out one blended contour per pair of a and b when their contour counts agree.
void do_simple_blend(Shape& out, const Shape& a, const Shape& b, double tx, double ty, int mode);

} // namespace ts
