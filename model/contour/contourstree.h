// Contours organised by containment: groups of an outer contour with its holes, and the full
// containment tree that turns every filled region into a shape of its own.
#pragma once

#include "model/contour/ovcontour.h"
#include "model/shapes/ovshape.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPointF>
#include <QSet>
#include <QString>

// Each group: an outer contour, then the holes (of the other direction) it encloses, by
// decreasing area; groups by decreasing area of their outer contours. One contour is appended as
// one group; more replace what groups held.
void groupContours(QList<ovContour> contours, QList<QList<ovContour>>& groups);

class ContoursTree {
public:
    explicit ContoursTree(const QList<ovContour>& list);

    // Sorted by area, smallest first, copies of one contour dropped; then every pair is placed.
    void build_contours_tree(const QList<ovContour>& list);
    // Makes a the container of b where a encloses b, keeping every contour's direct container.
    void insert_curve_to_tree(const ovContour& a, const ovContour& b, QMap<unsigned long long, unsigned long long>& map);
    unsigned long long get_top(unsigned long long key, const QMap<unsigned long long, unsigned long long>& map) const;
    // tops: every container and every contour without relations; children: container to its
    // direct children.
    bool get_top_ordered(QSet<unsigned long long>& tops, QMultiMap<unsigned long long, unsigned long long>& children) const;
    // The region inside the contour of key (winding: the count outside it) and those inside it.
    void create_sibling_shapes(unsigned long long key, const QMultiMap<unsigned long long, unsigned long long>& children,
                               QList<ovShape>& shapes, int winding) const;
    void createContainer(const QSet<unsigned long long>& tops,
                         const QMultiMap<unsigned long long, unsigned long long>& children, QList<ovShape>& shapes) const;
    void createContainer(QList<ovShape>& shapes) const;
    // The source contours of every region's shape.
    void getSourceContainers(QList<QList<ovContour>>& out) const;
    // The source contour whose region holds the point; out is not cleared first.
    bool getContained(const QPointF& p, ovContour& out) const;
    void debugContainer(const QSet<unsigned long long>& tops,
                        const QMultiMap<unsigned long long, unsigned long long>& children) const;
    void debug_sibling(unsigned long long key, const QMultiMap<unsigned long long, unsigned long long>& children,
                       const QString& indent) const;

    // A contour's key: its identity, which turns back into a handle while the contour lives.
    static unsigned long long keyOf(const ovContour& c) { return c.identity(); }

    QMap<unsigned long long, unsigned long long> parents;
    QList<ovContour> contours;

private:
    ovContour contourOf(unsigned long long key) const;
    void siblings(unsigned long long key, const QMultiMap<unsigned long long, unsigned long long>& children,
                  QList<ovShape>& shapes, int winding, int depth) const;
};
