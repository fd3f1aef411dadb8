// Contours organised by containment.
#include "model/contour/contourstree.h"

#include <algorithm>
#include <cmath>

// Sorts the contours by falling area, so a container comes before what it contains, then gives
// each one at most one outer contour. An empty list leaves groups as it was.
void groupContours(QList<ovContour> contours, QList<QList<ovContour>>& groups)
{
    if (contours.isEmpty())
        return;
    if (contours.size() == 1) {
        groups.append(contours);
        return;
    }
    auto area = [](const ovContour& c) { return c.isValid() ? std::fabs(c.area()) : 0.0; };
    std::sort(contours.begin(), contours.end(),
              [&](const ovContour& a, const ovContour& b) { return area(a) > area(b); });
    const int n = contours.size();
    QVector<int> parent(n, -1);
    QVector<QPainterPath> paths(n);
    QVector<bool> direction(n);
    for (int i = 0; i < n; ++i) {
        paths[i] = contours[i].path();
        direction[i] = contours[i].isValid() && contours[i].getSquare() > 0;
    }
    // Smaller indexes alone write to parent[i], so it is final when the loop gets to i. With A
    // around B around C around D and directions alternating, A claims B and D, B releases C and D,
    // and C then claims D: the groups are A with B and C with D.
    for (int i = 0; i < n; ++i) {
        if (parent[i] < 0) {
            for (int j = i + 1; j < n; ++j)
                if (direction[j] != direction[i] && paths[i].contains(paths[j]))
                    parent[j] = i;
        } else {
            // Inside a hole a contour starts a group of its own, unless a later outer one claims it.
            for (int j = i + 1; j < n; ++j)
                if (paths[i].contains(paths[j]))
                    parent[j] = -1;
        }
    }
    // The keys are indexes in the sorted list, so groups come out in falling order of the outer's
    // area. In each group the outer stands first, because its index is below those it claimed.
    QMap<int, QList<ovContour>> byOuter;
    for (int i = 0; i < n; ++i)
        byOuter[parent[i] >= 0 ? parent[i] : i].append(contours[i]);
    groups = byOuter.values();
}

ContoursTree::ContoursTree(const QList<ovContour>& list) { build_contours_tree(list); }

void ContoursTree::build_contours_tree(const QList<ovContour>& list)
{
    contours = list;
    auto square = [](const ovContour& c) { return c.isValid() ? std::fabs(c.getSquare()) : 0.0; };
    std::sort(contours.begin(), contours.end(),
              [&](const ovContour& a, const ovContour& b) { return square(a) < square(b); });
    // Near duplicates are looked for among neighbours in size. The index stays put after a removal
    // so that the same contour meets the next candidate: 100, 100.5 and 101 shrink to 100 when
    // they all contain one another.
    for (int i = 0; i + 1 < contours.size();) {
        const ovContour& a = contours[i];
        const ovContour& b = contours[i + 1];
        if (square(b) - square(a) <= 1 && a.contains(b) && b.contains(a))
            contours.removeAt(i + 1);
        else
            ++i;
    }
    // Works from the smallest contour outwards, offering each larger one as its container in
    // rising order of size.
    for (int i = 0; i < contours.size(); ++i)
        for (int m = i + 1; m < contours.size(); ++m)
            insert_curve_to_tree(contours[m], contours[i], parents);
}

void ContoursTree::insert_curve_to_tree(const ovContour& a, const ovContour& b,
                                        QMap<unsigned long long, unsigned long long>& map)
{
    if (!a.contains(b))
        return;
    const unsigned long long ka = keyOf(a), kb = keyOf(b);
    auto it = map.constFind(kb);
    if (it != map.constEnd()) {
        const unsigned long long kx = it.value();
        if (kx == ka)
            return;
        const ovContour x = contourOf(kx);
        const bool d = a.contains(x), f = x.contains(a);
        if (d && !f) {
            // a lies outside the known container x, so it is passed on as a candidate for x, and b
            // keeps x.
            insert_curve_to_tree(a, x, map);
        } else if (f && !d) {
            // a lies between b and x: x is offered as the container of a, and b now hangs from a.
            insert_curve_to_tree(x, a, map);
            map[kb] = ka;
        }
        return;
    }
    // No cycles: a contour never contains its own container.
    if (map.value(ka, 0) == kb)
        return;
    map[kb] = ka;
}

unsigned long long ContoursTree::get_top(unsigned long long key, const QMap<unsigned long long, unsigned long long>&) const
{
    return key;
}

bool ContoursTree::get_top_ordered(QSet<unsigned long long>& tops,
                                   QMultiMap<unsigned long long, unsigned long long>& children) const
{
    // scratch ends up with the contours that take part in no relation. They are tops as well, next
    // to each contour that contains another.
    QSet<unsigned long long> scratch;
    for (const ovContour& c : contours)
        scratch.insert(keyOf(c));
    for (auto it = parents.constBegin(); it != parents.constEnd(); ++it) {
        children.insert(it.value(), it.key());
        scratch.remove(it.key());
        scratch.remove(it.value());
        tops.insert(it.value());
    }
    for (unsigned long long k : scratch)
        tops.insert(k);
    return !tops.isEmpty();
}

ovContour ContoursTree::contourOf(unsigned long long key) const
{
    for (const ovContour& c : contours)
        if (keyOf(c) == key)
            return c;
    return ovContour();
}

void ContoursTree::create_sibling_shapes(unsigned long long key,
                                         const QMultiMap<unsigned long long, unsigned long long>& children,
                                         QList<ovShape>& shapes, int winding) const
{
    siblings(key, children, shapes, winding, 0);
}

void ContoursTree::siblings(unsigned long long key, const QMultiMap<unsigned long long, unsigned long long>& children,
                            QList<ovShape>& shapes, int winding, int depth) const
{
    // The tree has no cycles by construction; the bound keeps a damaged map from recursing forever.
    if (depth > contours.size())
        return;
    const QList<unsigned long long> kids = children.values(key);
    const ovShape shape = ovShape::createInstance();
    const ovContour c = contourOf(key);
    const bool cw = c.isValid() && c.isCW();
    // winding sums the turns from the top down, +1 for clockwise and -1 otherwise, and a contour
    // opens a shape where the sum is not 0. For clockwise A, counter-clockwise B and clockwise C,
    // nested and starting from 0, the sums are 1, 0 and 1: A takes B as its hole and C starts a
    // new shape.
    const int inner = cw ? winding + 1 : winding - 1;
    auto cloneOf = [](const ovContour& source) {
        const ovContour copy = source.clone();
        // The shape holds copies, so reversing one leaves the source alone. The property leads
        // back to the source and is what getSourceContainers and getContained read.
        copy.setProperty("_src_c", ovObject(source));
        return copy;
    };
    if (inner != 0 && c.isValid())
        shape.addContour(cloneOf(c), false);
    for (unsigned long long k : kids) {
        const ovContour kid = contourOf(k);
        if (inner != 0 && kid.isValid()) {
            const ovContour copy = cloneOf(kid);
            // A child has to run against its outer contour to cut a hole in the shape. The
            // recursion below still works from the source's own direction.
            if (copy.isCW() == cw)
                copy.reverse();
            shape.addContour(copy, false);
        }
        if (k != key)
            siblings(k, children, shapes, inner, depth + 1);
    }
    // Appended after the recursion, so the shapes of inner contours precede this one.
    if (shape.contoursCount() > 0)
        shapes.append(shape);
}

void ContoursTree::createContainer(const QSet<unsigned long long>& tops,
                                   const QMultiMap<unsigned long long, unsigned long long>& children,
                                   QList<ovShape>& shapes) const
{
    // Ascending keys: a fixed order for the shapes, whatever the set's hashing.
    QList<unsigned long long> keys = tops.values();
    std::sort(keys.begin(), keys.end());
    for (unsigned long long k : keys)
        create_sibling_shapes(k, children, shapes, 0);
}

void ContoursTree::createContainer(QList<ovShape>& shapes) const
{
    QSet<unsigned long long> tops;
    QMultiMap<unsigned long long, unsigned long long> children;
    get_top_ordered(tops, children);
    createContainer(tops, children, shapes);
}

void ContoursTree::getSourceContainers(QList<QList<ovContour>>& out) const
{
    QList<ovShape> shapes;
    createContainer(shapes);
    for (const ovShape& s : shapes) {
        if (s.isNull())
            continue;
        QList<ovContour> sources;
        for (const ovContour& c : *s.contours()) {
            ovObject src;
            if (c.getProperty("_src_c", src) && !src.isNull())
                sources.append(ovContour(src));
        }
        if (!sources.isEmpty())
            out.append(sources);
    }
}

// out is written on a match only, so pass it in empty if the result is to mean that something was
// found. Later matches replace earlier ones.
bool ContoursTree::getContained(const QPointF& p, ovContour& out) const
{
    QList<ovShape> shapes;
    createContainer(shapes);
    for (const ovShape& s : shapes) {
        if (s.isNull() || !s.contains(p))
            continue;
        for (const ovContour& c : *s.contours()) {
            ovObject src;
            if (c.getProperty("_src_c", src) && !src.isNull() && ovContour(src).contains(p))
                out = ovContour(src);
        }
    }
    return out.isValid();
}

void ContoursTree::debugContainer(const QSet<unsigned long long>& tops,
                                  const QMultiMap<unsigned long long, unsigned long long>& children) const
{
    for (unsigned long long k : tops)
        debug_sibling(k, children, QString());
}

void ContoursTree::debug_sibling(unsigned long long key,
                                 const QMultiMap<unsigned long long, unsigned long long>& children,
                                 const QString& indent) const
{
    // The indent doubles as the depth count, two characters a level, and ends the recursion past
    // as many levels as there are contours.
    if (indent.size() > 2 * contours.size())
        return;
    for (unsigned long long k : children.values(key))
        if (k != key)
            debug_sibling(k, children, indent + QStringLiteral("  "));
}
