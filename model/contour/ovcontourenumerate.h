// The segment walk over a contour's nodes, as a template so that painting, hit tests and cutting
// call a member of their own object for every segment without a std::function in between. The
// walker also tells the callback which nodes bound the segment and whether its two on-curve ends
// are selected.
#pragma once

#include "model/contour/curveex.h"
#include "model/contour/ovcontour.h"
#include "model/shapes/ovnode.h"

#include <QTransform>
#include <QVector>

template <class Client>
class ovContourEnumerate {
public:
    using Callback = void (Client::*)(const CurveEx&, ovContourEnumerate&);

    ovContourEnumerate(Client* client, Callback callback) : client(client), callback(callback) {}

    // The node at which the segment being emitted ends, the one at which it starts, and the
    // current and previous on-curve nodes.
    ovNode endNode;
    ovNode startNode;
    ovNode currentOn;
    ovNode previousOn;
    Client* client;
    Callback callback;
    bool selected = false;
    bool transformed = false;
    QTransform transform;
    // Being collected; its point count is the number of points gathered so far.
    CurveEx curve;
    ContourImpl* contour = nullptr;
    // Off for walks whose callers never ask, so that they need not look for neighbours.
    bool trackSelection = true;

    // Pending stored nodes are decoded first; the callback gets transformed copies.
    void enumerate(const ovContour& c, const QTransform& t, int identifier)
    {
        ContourImpl* impl = c.d();
        if (!impl)
            return;
        transformed = t.type() != QTransform::TxNone;
        transform = t;
        impl->ensureComplete();
        impl->sync();
        contour = impl;
        walk(impl->nodes, impl->closed, identifier);
        contour = nullptr;
    }

    void enumerate(const QVector<ovNode>& nodes, bool closed, int identifier)
    {
        walk(nodes, closed, identifier);
    }

    void execute(CurveEx& c)
    {
        c.updateBRect();
        if (transformed) {
            CurveEx copy = c;
            copy.applyTransform(transform);
            copy.updateBRect();
            (client->*callback)(copy, *this);
        } else {
            (client->*callback)(c, *this);
        }
    }

private:
    static QPointF mid(const QPointF& a, const QPointF& b) { return (a + b) / 2; }

    static bool bothSelected(const ovNode& a, const ovNode& b)
    {
        return !a.isNull() && !b.isNull() && a.isSelected() && b.isSelected();
    }

    void walk(const QVector<ovNode>& nodes, bool closed, int identifier)
    {
        const int count = nodes.size();
        if (count == 0)
            return;
        curve = CurveEx();
        curve.contourIx = identifier;
        selected = false;
        currentOn = ovNode();
        previousOn = ovNode();
        bool trueType = false;
        bool haveOn = false;
        int startIdx = 0;
        int emitted = 0;
        QPointF remembered;
        auto emitSegment = [&](int i, bool afterOff) {
            curve.leftIdx = startIdx;
            curve.rightIdx = i;
            curve.paramT = emitted++;
            curve.rangeStart = 0;
            curve.rangeEnd = 1;
            for (int k = curve.countPoints; k < 4; ++k)
                curve.points[k] = QPointF();
            startNode = nodes[startIdx % count];
            endNode = nodes[i % count];
            execute(curve);
            const QPointF end = curve.points[curve.countPoints - 1];
            curve.points[0] = end;
            curve.countPoints = 1;
            if (afterOff)
                curve.points[curve.countPoints++] = remembered;
            startIdx = i;
            selected = false;
        };
        const int last = closed ? count : count - 1;
        for (int i = 0; i <= last; ++i) {
            const ovNode& node = nodes[i % count];
            const QPointF here = node.point();
            curve.points[curve.countPoints++] = here;
            switch (node.nodeType()) {
            case ovNode::Curve: trueType = false; break;
            case ovNode::Off: {
                remembered = here;
                if (trueType && curve.countPoints == 3) {
                    curve.points[2] = mid(curve.points[1], curve.points[2]);
                    emitSegment(i, true);
                } else if (!trueType && i == 0) {
                    if (!closed)
                        return;
                    const ovNode& tail = nodes[count - 1];
                    if (tail.isCurve())
                        return;
                    curve.points[1] = here;
                    curve.points[0] = tail.isOn() ? tail.point() : mid(tail.point(), here);
                    curve.countPoints = 2;
                    // The implied start stands for an on-curve node: the first run is a segment.
                    haveOn = true;
                    if (tail.isOn())
                        currentOn = tail;
                }
                if (trackSelection && !currentOn.isNull()) {
                    ovNode next;
                    if (node.findNext(next, ovNode::On, 3) && bothSelected(next, currentOn))
                        selected = true;
                }
                trueType = true;
                break;
            }
            default: {
                previousOn = currentOn;
                currentOn = node;
                if (curve.countPoints >= 2 && haveOn) {
                    if (trackSelection && bothSelected(previousOn, currentOn))
                        selected = true;
                    emitSegment(i, false);
                }
                haveOn = true;
                trueType = false;
                break;
            }
            }
            if (curve.countPoints > 3)
                return;
        }
    }
};
