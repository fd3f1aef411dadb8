// The axis-key table: the font's axes by their keys, turning a location keyed by axis short name
// into the interpolator's location, one numbered coordinate per axis.
#pragma once

#include "model/variations/ovaxis.h"
#include "model/variations/ovlocation.h"

#include "tessaron/variation/mutator.h"

#include <QList>
#include <QMap>
#include <QString>

class ovPackage;

class AK {
public:
    // An open table: "wt" and "wd" first, then the axes collected, and every key a location
    // names that the table has not seen, so that masters located on axes a font does not
    // declare still interpolate.
    AK();
    explicit AK(const QList<ovAxis>& axes);
    // Adds the axes whose keys are new; a known key takes the axis's default.
    void collect_axes(const QList<ovAxis>& axes);
    void collect_package(const ovPackage& font);
    // Coordinates are design offsets from each axis's default, so the default master is the
    // interpolator's origin and the off-axis masters' deltas are taken against it; without a
    // default master the values stay linear in design units. A table built from an axis list
    // leaves out keys no axis answers to (short name or name, any case).
    void instance2location(const ovLocation& location, mutatorNS::Location& out, bool clear) const;

private:
    struct Entry {
        int number = 0;
        double defaultValue = 0;
    };
    mutable QMap<QString, Entry> m_keys;
    mutable int m_next = 1;
    bool m_open = false;
};
