// One closed or open outline: a named, ordered list of nodes.
#pragma once

#include <cstdint>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/support/PoolAllocator.h"

namespace ts {

class Contour;
// The contours of a shape, in drawing order; list iterators stay valid through edits.
using Contours = std::list<Contour, PoolAllocator<Contour>>;

struct Matrix;
class Transfer;

class Contour {
public:
    using Nodes = std::list<Node, PoolAllocator<Node>>;

    std::string name;
    bool open = false;
    Nodes nodes;
    uint64_t spare = 0; // opaque value: cleared by init, carried by copies, never interpreted

    Contour() { init(); }
    // Blend of a and b: mode 0 linear, 1 keeps smooth nodes on the line of their neighbours,
    // other modes interpolate the incoming and outgoing vectors. Empty when the node counts differ.
    Contour(const Contour& a, const Contour& b, double tx, double ty, int mode);
    Contour(const Contour&) = default;
    Contour(Contour&& o) noexcept;
    Contour& operator=(const Contour&) = default;
    // Takes over the other contour's nodes; the source is left without nodes.
    Contour& operator=(Contour&& o) noexcept;

    void init();
    // Removes all nodes and marks the contour closed; name and spare stay.
    void clear();
    // Appends a node; with skipDuplicate a line to the point of the last on-curve node is dropped.
    void addNode(Node::NodeType type, const Point& p, bool smooth = false, bool skipDuplicate = false);

    bool empty() const { return nodes.empty(); }
    int count() const { return static_cast<int>(nodes.size()); }

    Contour& transform(const Matrix& m);
    Contour transformed(const Matrix& m) const;
    Point midPoint() const;
    int countNodesOnOff() const;
    bool containsOffPoint() const;
    bool containsCurvePoint() const;

    // Nearest node of a matching kind strictly closer than distance; distance becomes the true distance.
    bool findNode(Nodes::iterator& found, const Node& probe, double& distance);
    // One step of a search by a layer-wide index over many contours sharing one running counter.
    bool findNode(Nodes::iterator& found, int& counter, int index);

    // Name lookups continuing a running counter; the result is the counter at the match, or -1.
    // findNode also matches the part of a name before its first comma.
    int findNode(Nodes::iterator& found, const std::string& name, int& counter);
    int findNodeIndex(const std::string& name, int& counter) const;
    void copyNames(Contour& target) const;
    void clearNames();

    bool checkClosepath(bool fix);
    bool removeDuplicates();
    bool fixMove();

    Contour operator+(const Contour& o) const;
    Contour operator-(const Contour& o) const;
    Contour& operator+=(const Contour& o);
    Contour& operator-=(const Contour& o);

    void send(Transfer& t) const;
    void xml(std::ostream& out) const;

    // Measuring. prepareExport false: the box of all node points; true: the exact box of the outline.
    Rect boundingBox(const Matrix& m, bool prepareExport) const;
    // Positive for a counter-clockwise closed contour; 0 for an open or empty one.
    double area() const;
    // Outline length, the closing distance included even for an open contour.
    double length() const;

    // Start point, flattening, containment, automatic flags, closing and direction.
    bool setStartPoint(Nodes::iterator s, bool dropClosing);
    Nodes::iterator findStartPoint();
    // steps > 0: rendered curves; steps -n: n points per curve; 0: none. u is the ending node's index.
    void buildPolygon(std::vector<PointU>& polygon, int steps) const;
    bool contains(const Point& p, bool winding) const;
    bool contains(const Contour& k, bool winding) const;
    bool autoSmooth();
    // Turns every quadratic run, implied on-curve points included, into cubics; the conversion
    // of a quadratic is exact, so the tolerance only bounds it. Afterwards no quadratic
    // off-curve node is left.
    void toCurves(double tolerance, bool);
    // Replaces the cubic curves by quadratic splines within the tolerance (squared distance);
    // shortRuns puts an on-curve point after every two quadratic segments.
    void toShortSplines(double tolerance, bool shortRuns, bool toIntegers);
    // Removes on-curve points between two quadratic off-curve points that lie on their midpoint
    // and are no extreme in x or y.
    void filterOnPoints();
    bool autoInterpolated();
    bool autoClose(double tolerance);
    void reverse();

    // Compatibility and curve matching for interpolation.
    bool compare(const Contour& o, bool ignoreOpen) const;
    bool operator<(const Contour& o) const;
    // 0 not compatible, 1 compatible after changes, 2 compatible as they are.
    int isCompatible(const Contour& o, bool deep) const;
    // Makes o agree with this contour segment by segment; both may change.
    void fixCurves(Contour& o, bool matchStart, bool convert);
    // The same for many corresponding contours; the first is the reference, the last the probe.
    static void fixCurves(const std::vector<Contours::iterator>& contours);
};

// Even-odd test of a point against a polygon.
bool _pt_in_polygon(const Point& p, const std::vector<PointU>& polygon);
// Crossing test on the ray to the right of the point; by winding count or by parity.
bool _point_in_polygon(const Point& p, const std::vector<PointU>& polygon, bool winding);
// Which third of the rect's width (height) holds v: 0, 1 or 2.
int _segment_x(const Rect& r, double v);
int _segment_y(const Rect& r, double v);

struct Vector;
bool _node_angle(const Contour& c, Contour::Nodes::const_iterator n, double& sine, double& cosine, double& prevSq,
                 double& nextSq);
int _optimize_startpoints(const std::vector<PointU>& a, const std::vector<PointU>& b);
double _compare_cost2(const std::vector<PointU>& a, const std::vector<PointU>& b, int start, const Point& cornerA,
                      const Point& cornerB);
int _next_index(const std::vector<PointU>& polygon, int i);
void _advance(std::vector<Contour::Nodes::iterator>& nodes, int k);
Contour::Nodes::iterator _index_to_node(Contour& c, int k);
Point _blendVectors(const Vector& inA, const Vector& outA, const Vector& inB, const Vector& outB, double tx,
                    double ty, int mode);
double _angle(const Vector& p, const Vector& q, double lengthP, double lengthQ, double t);

} // namespace ts
