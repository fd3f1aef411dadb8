/*
 * Indexes the axes under lowercase names and short names, numbered from 1, then rewrites a keyed
 * location as offsets from each axis's design default.
 */
#include "model/ak.h"

AK::AK(const QList<ovAxis>& axes)
{
    for (int i = 0; i < axes.size(); ++i) {
        const ovAxis& a = axes[i];
        Entry e;
        e.number = i + 1;
        e.defaultValue = a.designDefault;
        // The short name wins over another axis's full name of the same letters.
        if (!a.name.isEmpty() && !m_keys.contains(a.name.toLower()))
            m_keys.insert(a.name.toLower(), e);
        if (!a.shortName.isEmpty())
            m_keys.insert(a.shortName.toLower(), e);
    }
}

void AK::instance2location(const ovLocation& location, mutatorNS::Location& out, bool clear) const
{
    if (clear)
        out.clear();
    for (auto it = location.constBegin(); it != location.constEnd(); ++it) {
        auto e = m_keys.constFind(it.key().toLower());
        if (e == m_keys.constEnd())
            continue;
        const double x = it->value - e->defaultValue;
        const double y = it->secondValue - e->defaultValue;
        // Two equal offsets collapse into a one-value coordinate: with default 400, values 700 and
        // 700 give 300, while 400 and 700 give the pair 0 and 300.
        out[e->number] = x == y ? mutatorNS::CoordD(mutatorNS::Value(x))
                                : mutatorNS::CoordD(mutatorNS::Value(x), mutatorNS::Value(y));
    }
}
