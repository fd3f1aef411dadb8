// The axis-key table: the font's axes by their keys, turning a location keyed by axis short name
// into the interpolator's location, one numbered coordinate per axis.
#pragma once

#include "model/ovaxis.h"
#include "model/ovlocation.h"

#include "tessaron/variation/mutator.h"

#include <QList>
#include <QMap>
#include <QString>

class AK {
public:
    explicit AK(const QList<ovAxis>& axes);
    // Coordinates are design offsets from each axis's default, so the default master is the
    // interpolator's origin and the off-axis masters' deltas are taken against it; without a
    // default master the values stay linear in design units. Keys no axis answers to (short name
    // or name, any case) are left out.
    void instance2location(const ovLocation& location, mutatorNS::Location& out, bool clear) const;

private:
    struct Entry {
        int number = 0;
        double defaultValue = 0;
    };
    QMap<QString, Entry> m_keys;
};
