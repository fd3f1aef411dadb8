// One closed or open outline: a named, ordered list of nodes.
#pragma once

#include <cstdint>
#include <list>
#include <ostream>
#include <string>

#include "tessaron/geometry/Node.h"
#include "tessaron/geometry/Point.h"

namespace ts {

struct Matrix;
class Transfer;

class Contour {
public:
    using Nodes = std::list<Node>;

    std::string name;
    bool open = false;
    Nodes nodes;
    uint64_t spare = 0; // opaque value: cleared by init, carried by copies, never interpreted

    Contour() { init(); }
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

    bool checkClosepath(bool fix);
    bool removeDuplicates();
    bool fixMove();

    Contour operator+(const Contour& o) const;
    Contour operator-(const Contour& o) const;
    Contour& operator+=(const Contour& o);
    Contour& operator-=(const Contour& o);

    void send(Transfer& t) const;
    void xml(std::ostream& out) const;
};

} // namespace ts
