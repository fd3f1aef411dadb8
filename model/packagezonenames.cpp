// Zone and stem names: every zone name unique within its list, the zone lists of all masters
// brought into one order with the same names, and stems found by name or width.
#include "model/designspaceutils.h"
#include "model/packageimpl.h"


#include <algorithm>
#include <cmath>

namespace {

// An empty suffix passes too, because the loop finds nothing to reject. So both "A.12" and "A."
// lose their ending when a new number is needed.
bool isDecimalSuffix(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

void PackageImpl::_assign_zone_names(QList<ovZone>& list, const QString& letter)
{
    // The counter advances only for zones without a name. With letter "T", the list "", "B", ""
    // becomes "T1", "B", "T2".
    int counter = 1;
    for (ovZone& zone : list) {
        if (zone.name.isEmpty())
            zone.name = letter + QString::number(counter++);
        // Each zone is checked against the current names, including those set earlier in this
        // loop. Of two zones named "A" the first becomes "A.1" and the second then keeps "A".
        zone.name = _check_zone_name(list, zone, zone.name);
    }
}

QString PackageImpl::_check_zone_name(const QList<ovZone>& list, const ovZone& zone, const QString& name)
{
    // Zones are told apart by address, so zone must be an element of list itself. A copy would
    // find its own name taken.
    auto taken = [&](const QString& candidate) {
        for (const ovZone& other : list)
            if (&other != &zone && other.name == candidate)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    QString base = name;
    // A number already at the end is replaced, not extended: a taken "A.1" is retried as "A.1",
    // "A.2" and so on, never as "A.1.1".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && isDecimalSuffix(name.mid(dot + 1)))
        base = name.left(dot);
    for (int k = 1;; ++k) {
        const QString candidate = base + QStringLiteral(".%1").arg(k);
        if (!taken(candidate))
            return candidate;
    }
}

void PackageImpl::_match_zone_names(const QList<QList<ovZone>*>& lists)
{
    if (lists.size() < 2)
        return;
    // A null list stops the work before any list has been changed.
    for (QList<ovZone>* list : lists)
        if (!list)
            return;
    QList<ovZone>& reference = *lists.front();
    QList<QList<ovZone>> groups;

    // Passes by name, then by name or the nearest unnamed zone. A reference zone without a name
    // cannot be looked for: it is passed over and left for the pass by order.
    for (const bool nearest : {false, true}) {
        int c = 0;
        while (c < reference.size()) {
            // A copy, because the zone is removed from the reference list below and still heads
            // its group.
            const ovZone z = reference[c];
            if (z.name.isEmpty()) {
                ++c;
                continue;
            }
            QList<int> found;
            for (int l = 1; l < lists.size(); ++l) {
                const QList<ovZone>& other = *lists[l];
                int at = -1;
                for (int i = 0; i < other.size() && at < 0; ++i)
                    if (other[i].name == z.name)
                        at = i;
                if (at < 0 && nearest) {
                    // Only unnamed zones closer than 100 units qualify, and the first wins a tie.
                    // For a zone at 500, unnamed ones at 510 and 495 are 10 and 5 away, so 495 is
                    // taken.
                    double best = 100;
                    for (int i = 0; i < other.size(); ++i) {
                        const double d = std::fabs(other[i].position - z.position);
                        if (other[i].name.isEmpty() && d < best) {
                            best = d;
                            at = i;
                        }
                    }
                }
                if (at < 0)
                    break;
                found << at;
            }
            // A zone must have a partner in every other list, or it stays for a later pass. The
            // search breaks off at the first list without one, which leaves found short.
            if (found.size() != lists.size() - 1) {
                ++c;
                continue;
            }
            QList<ovZone> group;
            group << z;
            // Removal moves the next zone to index c, so c is not advanced here. Grouped zones
            // leave their lists and cannot be matched twice.
            reference.removeAt(c);
            for (int l = 1; l < lists.size(); ++l) {
                group << (*lists[l])[found[l - 1]];
                lists[l]->removeAt(found[l - 1]);
            }
            groups << group;
        }
    }

    // By order: the zones left, in ascending position, grouped by rank as far as every list goes.
    int k = reference.size();
    for (QList<ovZone>* list : lists)
        k = std::min(k, int(list->size()));
    for (QList<ovZone>* list : lists)
        std::stable_sort(list->begin(), list->end(),
                         [](const ovZone& a, const ovZone& b) { return a.position < b.position; });
    // Zones of equal rank form one group and share the first name, in list order, that no earlier
    // group leads with. If there is none, the whole group stays unnamed.
    for (int i = 0; i < k; ++i) {
        QString name;
        for (QList<ovZone>* list : lists) {
            const QString& candidate = (*list)[i].name;
            if (candidate.isEmpty())
                continue;
            bool used = false;
            for (const QList<ovZone>& g : groups)
                if (g.front().name == candidate)
                    used = true;
            if (!used) {
                name = candidate;
                break;
            }
        }
        QList<ovZone> group;
        for (QList<ovZone>* list : lists) {
            ovZone z = (*list)[i];
            z.name = name;
            group << z;
        }
        groups << group;
    }
    for (QList<ovZone>* list : lists)
        list->erase(list->begin(), list->begin() + k);

    // Each group holds one zone per list, so all lists start with the same groups in the same
    // order. Zones beyond rank k follow, sorted by position.
    for (int g = 0; g < groups.size(); ++g)
        for (int m = 0; m < lists.size(); ++m)
            lists[m]->insert(g, groups[g][m]);
}

// Names are tried over the whole list before widths: "80" finds a stem named "80" ahead of an
// earlier one that is 80 wide. Relaxed accepts a part of a name; widths must match exactly. The
// result is an index, or -1.
int PackageImpl::findStem(const QList<ovStem>& list, const QString& text, bool relaxed)
{
    for (int i = 0; i < list.size(); ++i)
        if (relaxed ? list[i].name.contains(text) : list[i].name == text)
            return i;
    if (_is_number(text)) {
        const double width = text.toDouble();
        for (int i = 0; i < list.size(); ++i)
            if (list[i].width == width)
                return i;
    }
    return -1;
}
