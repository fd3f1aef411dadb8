// Node lookups by name and the carrying of node names between contours and shapes.
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <cmath>

namespace ts {

namespace {

// A whole name, or the part before a comma that is not the first character.
bool _nameMatches(const std::string& nodeName, const std::string& name)
{
    // Unnamed nodes never match, not even when the name sought is empty.
    if (nodeName.empty())
        return false;
    if (nodeName == name)
        return true;
    // The part before the comma must equal the whole name sought: "top,1" is found by "top" but
    // not by "to".
    const size_t comma = nodeName.find(',');
    return comma != std::string::npos && comma > 0 && nodeName.compare(0, comma, name) == 0 && name.size() == comma;
}

} // namespace

int Contour::findNode(Nodes::iterator& found, const std::string& name, int& counter)
{
    // The counter comes from the caller and grows by one per node passed, so it runs on across
    // contours. Starting at 0 with contours of 4 and 3 nodes, a match on the second node of the
    // second returns 5.
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (_nameMatches(it->name, name)) {
            found = it;
            return counter;
        }
        ++counter;
    }
    return -1;
}

int Contour::findNodeIndex(const std::string& name, int& counter) const
{
    for (const Node& n : nodes) {
        // Only the whole name counts here; the part before a comma is not tried.
        if (!n.name.empty() && n.name == name)
            return counter;
        ++counter;
    }
    return -1;
}

void Contour::copyNames(Contour& target) const
{
    if (nodes.size() != target.nodes.size())
        return;
    // Names go over by position, and an empty one overwrites the target's name too.
    auto it = target.nodes.begin();
    for (const Node& n : nodes)
        (it++)->name = n.name;
}

void Contour::clearNames()
{
    for (Node& n : nodes)
        n.name.clear();
}

bool Shape::findNode(Contour::Nodes::iterator& it, int& counter, int index)
{
    for (Contour& c : contours)
        if (c.findNode(it, counter, index))
            return true;
    return false;
}

bool Shape::findNode(Contour::Nodes::iterator& it, const Node& node, double& tolerance)
{
    bool found = false;
    // There is no early exit: each contour gets the same iterator and tolerance by reference, so a
    // later find can replace an earlier one.
    for (Contour& c : contours)
        if (c.findNode(it, node, tolerance))
            found = true;
    return found;
}

int Shape::findNode(Contour::Nodes::iterator& it, const std::string& name, int& counter)
{
    for (Contour& c : contours) {
        const int i = c.findNode(it, name, counter);
        if (i >= 0)
            return i;
    }
    return -1;
}

int Shape::findNodeIndex(const std::string& name, int& counter) const
{
    for (const Contour& c : contours) {
        const int i = c.findNodeIndex(name, counter);
        if (i >= 0)
            return i;
    }
    return -1;
}

void Shape::copyNames(Shape& target) const
{
    if (contours.size() != target.contours.size())
        return;
    // All pairs are checked before the first name is copied, so an incompatible contour leaves the
    // whole target unchanged.
    auto it = target.contours.begin();
    for (const Contour& c : contours)
        if (c.isCompatible(*it++, false) != 2)
            return;
    it = target.contours.begin();
    for (const Contour& c : contours)
        c.copyNames(*it++);
}

void Shape::clearNames()
{
    for (Contour& c : contours)
        c.clearNames();
}

void Shape::transferNames(Shape& target, double tolerance) const
{
    // A negative tolerance asks for contours to be paired by position. With -5 and two contours on
    // both sides, each searches its counterpart within 5; with two against three, the whole target
    // is searched within 5.
    const bool paired = tolerance < 0 && contours.size() == target.contours.size();
    auto carry = [](const Node& from, Node& to) {
        // A name already in the target wins, so of several sources reaching one node the first
        // named one stays.
        if (to.name.empty())
            to.name = from.name;
        // Width and proportion travel together, and only onto a node without a positive width.
        if (to.thickness <= 0) {
            to.thickness = from.thickness;
            to.proportion = from.proportion;
        }
    };
    auto tc = target.contours.begin();
    for (const Contour& c : contours) {
        for (const Node& n : c.nodes) {
            if (n.name.empty() && !(n.thickness > 0))
                continue;
            Contour::Nodes::iterator it;
            if (paired) {
                // Set afresh for each node, because findNode takes the tolerance by reference.
                double d = -tolerance;
                if (tc->findNode(it, n, d))
                    carry(n, *it);
            } else {
                double d = std::fabs(tolerance);
                if (target.findNode(it, n, d))
                    carry(n, *it);
            }
        }
        if (paired)
            ++tc;
    }
}

void Shape::assignNames(const std::list<Node>& stored, double tolerance)
{
    // Old names go first, so a node that no stored entry reaches ends up unnamed. If two entries
    // reach the same node, the later name stays.
    clearNames();
    for (const Node& n : stored) {
        if (n.name.empty())
            continue;
        Contour::Nodes::iterator it;
        double d = std::fabs(tolerance);
        if (findNode(it, n, d))
            it->name = n.name;
    }
}

} // namespace ts
