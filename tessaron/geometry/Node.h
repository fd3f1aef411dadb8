// One node of a contour: an on-curve point, a quadratic off-curve point or a cubic control point.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tessaron/geometry/Point.h"
#include "tessaron/support/CompactString.h"

namespace ts {

struct Node {
    enum NodeType : int32_t { Move = 0, On = 1, Off = 2, Curve = 3 };
    // implied: the start made at the midpoint of a closed contour of off-curve points only, which
    // the font file does not hold; writers of such points leave it out again.
    enum Flag : uint32_t { interpolatedX = 1, interpolatedY = 2, G2 = 4, selected = 8, implied = 16 };

    // smooth sits beside kind so that a node takes 48 bytes: fonts hold millions of them.
    NodeType kind = On;
    bool smooth = false;
    Point point;
    CompactString name;
    uint32_t flags = 0;
    float thickness = -1.0f; // negative: the node has no own stroke width
    float proportion = 0.0f; // 0: centred on the stroke

    Node() = default;
    Node(NodeType k, const Point& p, bool s = false) : kind(k), smooth(s), point(p) {}

    bool isOn() const { return kind == Move || kind == On; }
    bool isOff() const { return kind == Off; }
    bool isCurveOff() const { return kind == Off || kind == Curve; }
    bool isCubic() const { return kind == Curve; }
    // The node carries an own width pair (the streaming sends it then).
    bool hasWidth() const { return thickness >= 0 || proportion != 0; }

    static const char* kindName(NodeType k);

    // Orders by kind, then thickness, proportion, x and y, values within 1e-5 counting as equal.
    bool operator<(const Node& o) const;
    bool hasFloatingPoint() const;
    void xml(std::ostream& out) const;
};

} // namespace ts
