/*
 * Gives axes numbers under lower-cased keys and turns a location into offsets from the axis
 * defaults, stored under those numbers. A key already in the table keeps its number when
 * collect_axes meets it again, so coordinates made earlier still line up after more axes are
 * added. Locations meant for one interpolator must therefore go through the same table.
 */
#include "model/variations/ak.h"

#include "model/font/ovpackage.h"

AK::AK() : m_open(true)
{
    m_keys.insert(QStringLiteral("wt"), Entry{1, 0});
    m_keys.insert(QStringLiteral("wd"), Entry{2, 0});
    m_next = 3;
}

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
    // Numbers follow list positions, so after three axes the next free number is 4 even if one was
    // nameless.
    m_next = axes.size() + 1;
}

void AK::collect_axes(const QList<ovAxis>& axes)
{
    for (const ovAxis& a : axes) {
        const QString key = a.shortName.toLower();
        if (key.isEmpty())
            continue;
        auto it = m_keys.find(key);
        if (it == m_keys.end())
            m_keys.insert(key, Entry{m_next++, a.designDefault});
        else
            it->defaultValue = a.designDefault;
    }
}

void AK::collect_package(const ovPackage& font)
{
    if (const QList<ovAxis>* axes = font.isValid() ? font.axes() : nullptr)
        collect_axes(*axes);
}

void AK::instance2location(const ovLocation& location, mutatorNS::Location& out, bool clear) const
{
    if (clear)
        out.clear();
    for (auto it = location.constBegin(); it != location.constEnd(); ++it) {
        const QString key = it.key().toLower();
        auto e = m_keys.constFind(key);
        if (e == m_keys.constEnd()) {
            if (!m_open)
                continue;
            // The table is mutable, so this const call gives the unseen key a lasting number, and
            // later locations naming it land on the same coordinate.
            e = m_keys.insert(key, Entry{m_next++, 0});
        }
        const double x = it->value - e->defaultValue;
        const double y = it->secondValue - e->defaultValue;
        out[e->number] = x == y ? mutatorNS::CoordD(mutatorNS::Value(x))
                                : mutatorNS::CoordD(mutatorNS::Value(x), mutatorNS::Value(y));
    }
}
