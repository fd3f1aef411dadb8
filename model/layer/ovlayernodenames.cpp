// Node names of a layer: hinting commands and hint records refer to points by name, so names stay
// unique, fresh ones avoid clashes, and the names a program uses can be made systematic.
#include "model/layer/ovlayer.h"

#include "model/contour/ovcontour.h"

#include "tessaron/hinting/TtCommand.h"

#include <QHash>

#include <functional>

namespace {

// Shapes in list order, a varicolored shape through its parts instead of its own contours.
void forEachNode(const QList<ovShape>& shapes, const std::function<void(const ovNode&)>& fn, int depth = 0)
{
    // Nesting stops after depth 32, so a shape that ends up inside itself cannot recurse without
    // end. Nodes deeper than that are not visited.
    if (depth > 32)
        return;
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        if (s.isVaricolored()) {
            forEachNode(s.includesList(), fn, depth + 1);
            continue;
        }
        for (const ovContour& c : *s.contours())
            for (const ovNode& n : c.nodes())
                fn(n);
    }
}

// Two digits is a minimum width, not a limit: base "a" gives "a07" for 7 and "a123" for 123.
QString numbered(const QString& base, int counter) { return base + QStringLiteral("%1").arg(counter, 2, 10, QLatin1Char('0')); }

// The first node met in the walk keeps its name and later nodes with the same name are renamed.
// Unnamed nodes stay unnamed. The result is true when at least one node was renamed.
bool _verify_node_names(const QList<ovShape>& shapes, QSet<QString>& used)
{
    bool changed = false;
    forEachNode(shapes, [&](const ovNode& n) {
        const QString name = n.name();
        if (name.isEmpty())
            return;
        if (!used.contains(name)) {
            used.insert(name);
            return;
        }
        // Trailing digits come off first, so a second "a05" tries "a00", "a01" and so on instead
        // of growing into "a0500". A name made of digits alone leaves an empty base and becomes
        // "00" or the next free number.
        QString base = name;
        while (!base.isEmpty() && base.at(base.size() - 1).isDigit())
            base.chop(1);
        int counter = 0;
        QString candidate = numbered(base, counter);
        while (used.contains(candidate))
            candidate = numbered(base, ++counter);
        n.setName(candidate);
        used.insert(candidate);
        changed = true;
    });
    return changed;
}

void _build_node_names(const QList<ovShape>& shapes, QSet<QString>& names)
{
    forEachNode(shapes, [&](const ovNode& n) {
        if (!n.name().isEmpty())
            names.insert(n.name());
    });
}

} // namespace

// The layer passed in is the one checked and renamed; this layer only has to hold data.
bool ovLayer::verifyNodeNames(const ovLayer& layer) const
{
    if (!d() || !layer.d())
        return false;
    QSet<QString> used;
    return _verify_node_names(layer.d()->shapes, used);
}

// Names are added to what the set already holds, so a caller can gather several layers into one
// set.
void ovLayer::buildNodeNames(QSet<QString>& names) const
{
    if (LayerImpl* l = d())
        _build_node_names(l->shapes, names);
}

bool ovLayer::setNodeName(const ovNode& node, const QString& name) const
{
    LayerImpl* l = d();
    if (!l || !node.isLive())
        return false;
    QSet<QString> names;
    _build_node_names(l->shapes, names);
    // The node's present name counts as taken even if the walk did not reach the node. Asking for
    // "a" on a node already called "a" therefore gives "a1" and returns true.
    if (!node.name().isEmpty())
        names.insert(node.name());
    QString candidate = name;
    int counter = 0;
    // The number follows the whole requested name, unpadded: a taken "a1" becomes "a11". An empty
    // name is never in the set, so it passes at once and clears the node's name.
    while (names.contains(candidate))
        candidate = name + QString::number(++counter);
    node.setName(candidate);
    return counter > 0;
}

void ovLayer::reassignNodeNames() const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // Commands still use the old names, so the way from name to node must be saved before the
    // names are cleared. With duplicates the last node walked wins.
    QHash<QString, ovNode> byName;
    forEachNode(l->shapes, [&](const ovNode& n) {
        if (!n.name().isEmpty())
            byName.insert(n.name(), n);
    });
    // From here an empty name marks a node that has no new name yet. Nodes that no command
    // mentions stay unnamed.
    forEachNode(l->shapes, [](const ovNode& n) {
        if (!n.name().isEmpty())
            n.setName(QString());
    });
    if (ts::ttCommand::code2suffix.empty())
        ts::ttCommand::initTables();
    QSet<QString> used;
    for (ovTTHCommand& command : l->tthProgram) {
        for (QString& pointName : command.point_names) {
            auto it = byName.constFind(pointName);
            if (it != byName.constEnd()) {
                const ovNode& node = it.value();
                // The first command to mention a node decides its name; later mentions just pick
                // up that name.
                if (node.name().isEmpty()) {
                    // With a suffix "x" the names run ".x01", ".x02"; a code missing from the
                    // table gives ".01".
                    auto suffix = ts::ttCommand::code2suffix.find(command.code);
                    const QString base = QLatin1Char('.') +
                                         (suffix == ts::ttCommand::code2suffix.end()
                                              ? QString()
                                              : QString::fromStdString(suffix->second));
                    int counter = 1;
                    QString candidate = numbered(base, counter);
                    while (used.contains(candidate))
                        candidate = numbered(base, ++counter);
                    node.setName(candidate);
                }
                pointName = node.name();
            }
            // A point name that matched no node stays as it was and is reserved too, so names made
            // later keep clear of it.
            used.insert(pointName);
        }
    }
}

void ovLayer::getNamedNodes(QList<NamedNodeData>& list) const
{
    if (LayerImpl* l = d())
        for (const ovShape& s : l->shapes)
            if (s.isValid())
                s.getNamedNodes(list);
}

void ovLayer::setNamedNodes(const QList<NamedNodeData>& list) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    for (const ovShape& s : l->shapes)
        if (s.isValid())
            for (const ovContour& c : *s.contours())
                c.removeNodeNames();
    for (const NamedNodeData& r : list) {
        ovNode node;
        double distance = 32;
        // Only the low three bits of flags carry the node type; the higher bits are masked off.
        findNearestNode(r.position, node, ovNode::NodeType(r.flags & 7), distance);
        if (!node.isLive())
            continue;
        if (!r.name.isEmpty())
            node.setName(r.name);
        if (r.thickness > 0)
            node.setProperty("thickness", r.thickness);
        // A proportion of 0 is a real value and is written, whereas a thickness of 0 is skipped.
        if (r.proportion > -1)
            node.setProperty("proportion", r.proportion);
    }
}

bool ovLayer::processLoops() const
{
    LayerImpl* l = d();
    return l && l->processLoops;
}

void ovLayer::setProcessLoops(bool on) const
{
    if (LayerImpl* l = d())
        l->processLoops = on;
}

// Parts of a varicolored shape are tried before the shape itself, so a match inside wins. Other
// composites are compared by their own data only. No match gives an invalid shape.
ovShape ovLayer::findShapeDataId(const QList<ovShape>& shapes, unsigned long long id)
{
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        if (s.isVaricolored()) {
            const ovShape inner = findShapeDataId(s.includesList(), id);
            if (inner.isValid())
                return inner;
        }
        if (static_cast<unsigned long long>(s.shapeData().identity()) == id)
            return s;
    }
    return ovShape();
}
