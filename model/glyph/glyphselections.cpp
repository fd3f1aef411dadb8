// Named node selections of a glyph, kept across saving as node positions: node identities live
// only as long as the nodes, positions within a layer survive a write and a read.
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovnode.h"
#include "model/shapes/ovshape.h"

#include <QMultiHash>
#include <QStringList>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kContourShapes = 1;

// Every node of the layer's contour shapes in position order: shapes, their contours, their nodes.
template <class F> void forEachNode(const ovLayer& layer, F&& f)
{
    // Counting runs on across contours and shapes: after a contour of 4 nodes the next one starts
    // at 4. Saving and restoring both depend on this order, so changing it would make stored
    // positions point to other nodes.
    int position = 0;
    for (const ovShape& s : layer.shapes()) {
        // Shapes of other types use up no positions, so adding or removing a component does not
        // shift the numbers.
        if (!s.isValid() || s.shapeType() != kContourShapes)
            continue;
        const QList<ovContour>* contours = s.contours();
        if (!contours)
            continue;
        for (const ovContour& c : *contours)
            for (const ovNode& n : c.nodes())
                f(position++, n);
    }
}

} // namespace

bool GlyphImpl::_store_selections(QVariant& out) const
{
    if (selections.isEmpty())
        return false;
    // Maps each node back to its selections, so one walk per layer is enough. A multi-hash is
    // needed because a node may belong to several selections.
    QMultiHash<unsigned long long, int> owners;
    for (int i = 0; i < selections.size(); ++i)
        for (unsigned long long id : selections[i].second)
            owners.insert(id, i);
    QVector<int> layerOf(selections.size(), -1);
    QVector<QList<int>> positions(selections.size());
    int layerNumber = 0;
    for (const ovLayer& l : layers) {
        if (!l.isValid())
            continue;
        forEachNode(l, [&](int position, const ovNode& n) {
            auto range = owners.equal_range(n.identity());
            for (auto it = range.first; it != range.second; ++it) {
                const int sel = it.value();
                // A selection belongs to the first layer in which one of its nodes is met. If it
                // has nodes in layers 0 and 2, it is stored for layer 0 and those in layer 2 are
                // left out.
                if (layerOf[sel] < 0)
                    layerOf[sel] = layerNumber;
                if (layerOf[sel] == layerNumber)
                    positions[sel].append(position);
            }
        });
        // Only valid layers are numbered, so the number indexes the filtered list built below and
        // not the glyph's own list.
        ++layerNumber;
    }
    QList<ovLayer> valid;
    for (const ovLayer& l : layers)
        if (l.isValid())
            valid.append(l);
    QVariantList list;
    for (int i = 0; i < selections.size(); ++i) {
        // Selections whose nodes no longer exist in any valid layer are not written.
        if (layerOf[i] < 0 || positions[i].isEmpty())
            continue;
        std::sort(positions[i].begin(), positions[i].end());
        QVariantList nodes;
        for (int p : positions[i])
            nodes.append(p);
        QVariantMap m;
        m.insert(QStringLiteral("layer"), valid[layerOf[i]].name());
        m.insert(QStringLiteral("name"), selections[i].first);
        m.insert(QStringLiteral("nodes"), nodes);
        list.append(m);
    }
    // When no selection is left, out receives an empty list and the result is false; with no
    // selections at all, out is not touched.
    out = list;
    return !list.isEmpty();
}

bool GlyphImpl::_restore_selections(const QVariant& snapshot)
{
    // Cleared before the snapshot is checked, so an unusable snapshot leaves the glyph with no
    // selections.
    selections.clear();
    if (snapshot.userType() != QMetaType::QVariantList && snapshot.userType() != QMetaType::QStringList)
        return false;
    for (const QVariant& e : snapshot.toList()) {
        if (!e.canConvert<QVariantMap>())
            continue;
        const QVariantMap m = e.toMap();
        const QString name = m.value(QStringLiteral("name")).toString();
        const QString layerName = m.value(QStringLiteral("layer")).toString();
        if (name.isEmpty() || layerName.isEmpty())
            continue;
        const int at = findLayerIndex(layerName, Qt::CaseSensitive);
        if (at < 0)
            continue;
        const QVariant nodes = m.value(QStringLiteral("nodes"));
        if (nodes.userType() != QMetaType::QVariantList && nodes.userType() != QMetaType::QStringList)
            continue;
        // As a set, repeated positions select a node once, and the identities come out in walk
        // order.
        QSet<int> wanted;
        for (const QVariant& p : nodes.toList())
            wanted.insert(p.toInt());
        QList<unsigned long long> ids;
        forEachNode(layers[at], [&](int position, const ovNode& n) {
            if (wanted.contains(position))
                ids.append(n.identity());
        });
        // Positions beyond the layer's last node match nothing; a selection left with no node is
        // dropped.
        if (!ids.isEmpty())
            selections.append(qMakePair(name, ids));
    }
    // True means the snapshot had a usable form, not that any selection was restored.
    return true;
}
