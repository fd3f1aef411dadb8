// Layer-wide node addressing: lookups by index, position and name, the phantom points and node names.
#include <cstdio>

#include "tessaron/geometry/Layer.h"

namespace ts {

// Finds nodes across all shapes of a layer by index, position or name, and manages the names that
// let references outlive a renumbering. Indexes count through shapes, contours and nodes in order,
// so lookups carry one counter from shape to shape and stop at the first match. The two indexes
// after the last node stand for side points that have no node behind them.
bool Layer::findNode(NodeIterator& it, int index)
{
    if (index < 0)
        return false;
    int counter = 0;
    for (Shape& s : shapes)
        if (s.findNode(it, counter, index))
            return true;
    return false;
}

bool Layer::findNode(NodeIterator& it, const Node& node, double tolerance)
{
    for (Shape& s : shapes)
        if (s.findNode(it, node, tolerance))
            return true;
    return false;
}

int Layer::findNode(NodeIterator& it, const std::string& nodeName)
{
    int counter = 0;
    for (Shape& s : shapes) {
        const int i = s.findNode(it, nodeName, counter);
        if (i >= 0)
            return i;
    }
    return -1;
}

int Layer::findNodeIndex(const std::string& nodeName) const
{
    int counter = 0;
    for (const Shape& s : shapes) {
        const int i = s.findNodeIndex(nodeName, counter);
        if (i >= 0)
            return i;
    }
    return -1;
}

// With 12 nodes, 12 gives "lsb" and 13 gives "rsb". An empty result means either an unnamed node
// or an index out of range.
std::string Layer::indexToName(int index)
{
    const int n = countNodes();
    if (index == n)
        return "lsb";
    if (index == n + 1)
        return "rsb";
    NodeIterator it;
    if (!findNode(it, index))
        return "";
    return it->name;
}

int Layer::nameToIndex(const std::string& nodeName)
{
    if (nodeName.empty())
        return -1;
    // The two reserved names are tested first, so they win over a real node of the same name.
    if (nodeName == "lsb")
        return countNodes();
    if (nodeName == "rsb")
        return countNodes() + 1;
    NodeIterator it;
    return findNode(it, nodeName);
}

void Layer::createMaps(std::map<std::string, int>& indexes, std::map<int, std::string>& names) const
{
    indexes.clear();
    names.clear();
    int i = 0;
    for (const Shape& s : shapes)
        for (const Contour& c : s.contours)
            for (const Node& n : c.nodes) {
                if (!n.name.empty()) {
                    // If a name occurs twice, the later index replaces the earlier one here, while
                    // names keeps both entries.
                    indexes[n.name] = i;
                    names[i] = n.name;
                }
                ++i;
            }
}

// Stores in each replace command the name of the node it points to, naming that node if necessary.
void Layer::prepareNodeNames()
{
    if (hints.empty() || hintsProgram.empty())
        return;
    int ordinal = 0;
    for (HintCommand& cmd : hintsProgram) {
        if (cmd.code != HintCommand::replace)
            continue;
        // Counts skipped commands too, so the number is the command's place among the
        // replacements: the third gives ".hr03".
        ++ordinal;
        if (cmd.index < 0)
            continue;
        NodeIterator it;
        if (!findNode(it, cmd.index))
            continue;
        if (it->name.empty()) {
            char buf[32];
            std::snprintf(buf, sizeof buf, ".hr%.2d", ordinal);
            it->name = buf;
        }
        cmd.pointName = it->name;
    }
}

// Copies whole nodes, so positions are kept along with the names for restoreNodeNames to match
// within its tolerance.
void Layer::storeNodeNames(std::list<Node>& out) const
{
    out.clear();
    for (const Shape& s : shapes)
        for (const Contour& c : s.contours)
            for (const Node& n : c.nodes)
                if (!n.name.empty())
                    out.push_back(n);
}

void Layer::restoreNodeNames(const std::list<Node>& stored, double tolerance)
{
    for (Shape& s : shapes)
        s.assignNames(stored, tolerance);
}

void Layer::clearNames()
{
    for (Shape& s : shapes)
        s.clearNames();
}

} // namespace ts
