// Sets of disjoint closed parameter intervals, kept as one ascending list of bounds.
#pragma once

#include <QVector>

#include <algorithm>

// The two bounds may come in either order; vIntervals sorts them when it adds or subtracts.
struct vInterval {
    double a = 0;
    double b = 0;
};

class vIntervals {
public:
    vIntervals() = default;
    vIntervals(double a, double b) { *this += vInterval{a, b}; }

    bool isEmpty() const { return bounds.isEmpty(); }
    int count() const { return bounds.size() / 2; }
    vInterval at(int i) const { return {bounds[2 * i], bounds[2 * i + 1]}; }
    void clear() { bounds.clear(); }

    // Merges the interval with every interval it overlaps or touches.
    vIntervals& operator+=(const vInterval& v)
    {
        // With 1..2 and 5..6 stored, adding 2..5 touches both: a falls to 1, b grows to 6, and one
        // interval 1..6 remains.
        double a = std::min(v.a, v.b), b = std::max(v.a, v.b);
        QVector<double> out;
        out.reserve(bounds.size() + 2);
        bool placed = false;
        for (int i = 0; i < bounds.size(); i += 2) {
            const double s = bounds[i], e = bounds[i + 1];
            if (e < a) {
                out << s << e;
            } else if (s > b) {
                // The merged interval goes in front of the first one that lies wholly beyond it,
                // which keeps the list ascending; if there is none, it is appended after the loop.
                if (!placed) {
                    out << a << b;
                    placed = true;
                }
                out << s << e;
            } else {
                a = std::min(a, s);
                b = std::max(b, e);
            }
        }
        if (!placed)
            out << a << b;
        bounds = out;
        return *this;
    }

    // Shortens or splits the intervals the given one cuts.
    vIntervals& operator-=(const vInterval& v)
    {
        // Taking 3..5 from 0..10 leaves 0..3 and 5..10: the cut bounds stay in the remaining
        // parts.
        const double a = std::min(v.a, v.b), b = std::max(v.a, v.b);
        QVector<double> out;
        for (int i = 0; i < bounds.size(); i += 2) {
            const double s = bounds[i], e = bounds[i + 1];
            if (e < a || s > b) {
                out << s << e;
                continue;
            }
            if (s < a)
                out << s << a;
            if (e > b)
                out << b << e;
        }
        bounds = out;
        return *this;
    }

    // Start and end alternate, so the size is even; at() and both operators rely on that and on
    // the ascending order.
    QVector<double> bounds;
};
