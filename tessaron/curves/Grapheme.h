// Graphemes: an outer contour with the contours it holds, normalised to its box's lower-left
// corner, and the records the repeated-part decomposer keeps about them.
#pragma once

#include "tessaron/core/Appearance.h"
#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Rect.h"

#include <list>
#include <string>
#include <vector>

// One sample of a contour: its point, the curve parameter and the index of the curve segment.
struct PointSpline {
    double x = 0;
    double y = 0;
    double t = 0;
    int curve = 0;

    PointSpline() = default;
    PointSpline(double px, double py, double pt, int index) : x(px), y(py), t(pt), curve(index) {}
};

// Box measures of the decomposer: an empty or inverted box measures 0 everywhere.
namespace decomposer_box {
inline bool usable(const ts::Rect& r)
{
    return !r.isEmpty();
}
inline double width(const ts::Rect& r)
{
    return usable(r) ? r.right - r.left : 0;
}
inline double height(const ts::Rect& r)
{
    return usable(r) ? r.top - r.bottom : 0;
}
inline double area(const ts::Rect& r)
{
    return width(r) * height(r);
}
inline double left(const ts::Rect& r)
{
    return usable(r) ? r.left : 0;
}
inline double bottom(const ts::Rect& r)
{
    return usable(r) ? r.bottom : 0;
}
inline double right(const ts::Rect& r)
{
    return usable(r) ? r.right : 0;
}
inline double top(const ts::Rect& r)
{
    return usable(r) ? r.top : 0;
}
ts::Rect exactBox(const ts::Contour& c);
ts::Rect roughBox(const ts::Contour& c);
} // namespace decomposer_box

class ContourData : public ts::Contour {
public:
    ts::Rect box;
    std::vector<PointSpline> splines;

    explicit ContourData(const ts::Contour& c);
    void updateBoundingBox();
    std::vector<PointSpline>& getSplines(int step, bool force);
};

class Grapheme {
public:
    int id = -1;
    std::list<ContourData> contours;
    int glyphIndex = -1;
    std::vector<int> parts;
    std::vector<ts::Point> partPositions;
    int useCount = 0;
    ts::Rect box;

    Grapheme() = default;
    explicit Grapheme(int identifier) : id(identifier) {}

    void addContours(const std::list<ts::Contour>& list);
    static bool cCompare(const ContourData& a, const ContourData& b);
    void sortContours();
    ts::Rect& bbox(bool force);
    void normalize();

    // False only for a contour without nodes.
    static bool contourToCurves(std::vector<ts::Curve>& out, const ts::Contour& contour);
    // Samples at even distances `step` along the curves.
    static void curvesToSplines(const std::vector<ts::Curve>& curves, std::vector<PointSpline>& out,
                                std::vector<int>& starts, int step);
};

struct PositionedGrapheme {
    int index = -1;
    Grapheme* grapheme = nullptr;
    ts::Point position;
    ts::Appearance appearance;

    PositionedGrapheme() = default;
    PositionedGrapheme(Grapheme* g, const ts::Point& p, int i, const ts::Appearance& a)
        : index(i), grapheme(g), position(p), appearance(a)
    {
    }
};

struct ComparisonResult {
    double splineDifference = 0;
    double sizeDifference = 0;
    int status = 0; // 0 no difference, 1 the outlines differ, 2 the sizes differ
    bool equal = false;
    std::string message;
};
