/*
 * Compares two locations entry by entry and finds the value a location holds for an axis. The
 * double overload of hasAxis goes through the LocationValue one, takes its first value and leaves
 * out untouched when no key fits.
 */
#include "model/variations/ovlocation.h"

#include "model/variations/ovaxis.h"

#include <QtGlobal>

bool ovLocation::operator==(const ovLocation& other) const
{
    if (size() != other.size())
        return false;
    for (auto it = constBegin(); it != constEnd(); ++it) {
        auto o = other.constFind(it.key());
        if (o == other.constEnd())
            return false;
        // The tolerance scales with the smaller magnitude: 400 equals 400.0000000001, but 0 does
        // not equal 1e-15.
        if (!qFuzzyCompare(it->value, o->value) && !(it->value == 0 && o->value == 0))
            return false;
        if (!qFuzzyCompare(it->secondValue, o->secondValue) && !(it->secondValue == 0 && o->secondValue == 0))
            return false;
    }
    return true;
}

bool ovLocation::hasAxis(const ovAxis& axis, LocationValue& out) const
{
    for (auto it = constBegin(); it != constEnd(); ++it) {
        if (it.key().compare(axis.shortName, Qt::CaseInsensitive) == 0 ||
            it.key().compare(axis.name, Qt::CaseInsensitive) == 0) {
            out = *it;
            return true;
        }
    }
    return false;
}

bool ovLocation::hasAxis(const ovAxis& axis, double& out) const
{
    LocationValue v;
    if (!hasAxis(axis, v))
        return false;
    out = v.value;
    return true;
}
