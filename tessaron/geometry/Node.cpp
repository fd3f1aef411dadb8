// Contour nodes: ordering, integrality and the node element.
#include "tessaron/geometry/Node.h"

#include <cmath>

#include "tessaron/geometry/Tolerance.h"
#include "tessaron/support/Strings.h"

namespace ts {

// Gives nodes a tolerant sort order, a test for fractional coordinates and their XML form. The
// three work on the node's own fields alone and change nothing.
const char* Node::kindName(NodeType k)
{
    switch (k) {
    case Move:
        return "Move";
    case On:
        return "On";
    case Off:
        return "Off";
    case Curve:
        return "Curve";
    }
    return "";
}

bool Node::operator<(const Node& o) const
{
    if (kind != o.kind)
        return static_cast<int32_t>(kind) < static_cast<int32_t>(o.kind);
    const double mine[4] = {thickness, proportion, point.x, point.y};
    const double theirs[4] = {o.thickness, o.proportion, o.point.x, o.point.y};
    // The first pair that differs beyond the tolerance decides. With equal kind, thickness and
    // proportion, x of 10 against 12 settles it and y is not looked at.
    for (int i = 0; i < 4; ++i) {
        if (!within1e5(mine[i], theirs[i]))
            return mine[i] < theirs[i];
    }
    return false;
}

bool Node::hasFloatingPoint() const
{
    // One fractional coordinate is enough; deviations up to kSamePoint still count as whole.
    return std::fabs(point.x - roundHalfAway(point.x)) > kSamePoint
           || std::fabs(point.y - roundHalfAway(point.y)) > kSamePoint;
}

void Node::xml(std::ostream& out) const
{
    out << "<node";
    if (!name.empty())
        out << __s("name", name);
    out << __v("x", point.x) << __v("y", point.y);
    switch (kind) {
    case Move:
        out << __s("kind", "move");
        break;
    case Off:
        out << __s("kind", "off");
        break;
    case Curve:
        out << __s("kind", "curve");
        break;
    // On is written without a kind attribute, so its absence stands for an on-curve node.
    case On:
        break;
    }
    if (smooth)
        out << __b("smooth", true);
    out << " />" << std::endl;
}

} // namespace ts
