// Zones and stems of a master made from a font-data hinting record: the standard stems named, the
// zones named after the vertical metrics and measured glyphs, every name unique within its list,
// and the zone lists of all masters brought into one order with the same names.
#include "model/designspace/designspaceutils.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Package.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The PostScript stems of one direction: numeric names dropped, the stem of the standard width
// named after the label (or a "std." stem added for it), the rest numbered.
void postScriptStems(const std::vector<ts::Stem>& source, double standard, const QString& label,
                     const QString& letter, QList<ovStem>& out)
{
    // Set once the label is given, so a second stem of the standard width is not labelled too. For
    // unnamed stems of 80, 92 and 80 with standard 80, label Hstem and letter H, the names become
    // Hstem, H1 and H2.
    bool taken = false;
    for (const ts::Stem& s : source) {
        ovStem stem(&s);
        // A cleared name is filled again below, by the label or by the numbering.
        if (_is_number(stem.name))
            stem.name.clear();
        if (!taken && standard != 0 && stem.width == standard) {
            stem.name = label;
            taken = true;
        }
        out << stem;
    }
    // A standard of 0 means there is none; otherwise a width that no stem has is added at the end,
    // for example as "std.Hstem".
    if (!taken && standard != 0) {
        ovStem stem;
        stem.name = QStringLiteral("std.") + label;
        stem.width = standard;
        out << stem;
    }
    int counter = 1;
    for (ovStem& stem : out)
        if (stem.name.isEmpty())
            stem.name = letter + QString::number(counter++);
}

QList<ovStem> plainStems(const std::vector<ts::Stem>& source)
{
    QList<ovStem> out;
    for (const ts::Stem& s : source)
        out << ovStem(&s);
    return out;
}

// Appends to both lists and keeps the source order within each, so the caller has to clear them
// first.
void splitZones(const std::vector<ts::Zone>& source, QList<ovZone>& top, QList<ovZone>& bottom)
{
    for (const ts::Zone& z : source)
        (z.top ? top : bottom) << ovZone(&z);
}

// Zones take the names of the keys within 15 units, the nearest zone for each key, a zone named
// once keeping its name.
void nameAfter(QList<ovZone>& zones, const std::map<int, QString>& table)
{
    // The map runs in ascending position, so where two keys are nearest to the same unnamed zone,
    // the lower one names it.
    for (const auto& entry : table) {
        int best = -1;
        double bestDistance = 16;
        for (int i = 0; i < zones.size(); ++i) {
            // The distance is rounded before the test, so 15.4 counts as 15 and is accepted, while
            // 15.5 becomes 16 and is not. On a tie the earlier zone stays.
            const double d = std::floor(std::fabs(zones[i].position - entry.first) + 0.5);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        // If the nearest zone already has a name the key is given up, not passed on to the next
        // nearest zone.
        if (best >= 0 && zones[best].name.isEmpty())
            zones[best].name = entry.second;
    }
}

// Empty text passes too, so a name that ends in a dot loses that dot in _check_zone_name.
bool isDecimalSuffix(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

void PackageImpl::_update_stems(const ts::FontHinting& r, PackageMaster& m, bool fallback)
{
    // The lists are emptied before the package test, so without a package the master ends up with
    // no stems rather than old ones.
    m.fontStemsH.clear();
    m.fontStemsV.clear();
    m.ttStemsH.clear();
    m.ttStemsV.clear();
    if (!package)
        return;
    postScriptStems(r.t1stemsH, r.stemH, QStringLiteral("Hstem"), QStringLiteral("H"), m.fontStemsH);
    postScriptStems(r.t1stemsV, r.stemV, QStringLiteral("Vstem"), QStringLiteral("V"), m.fontStemsV);
    // With fallback, each direction borrows the PostScript stems only if its own list is empty.
    // These stems keep their names as they come, without the label or the numbering.
    m.ttStemsH = plainStems(fallback && r.stemsH.empty() ? r.t1stemsH : r.stemsH);
    m.ttStemsV = plainStems(fallback && r.stemsV.empty() ? r.t1stemsV : r.stemsV);
}

void PackageImpl::_update_zones_from_zones(const ts::FontHinting& r, PackageMaster& m, bool fallback)
{
    // splitZones only appends, so a repeated update would double the zones without this.
    for (QList<ovZone>* list : {&m.fontZonesT, &m.fontZonesB, &m.familyZonesT, &m.familyZonesB, &m.ttZonesT,
                                &m.ttZonesB})
        list->clear();
    if (!package)
        return;
    splitZones(r.t1zones, m.fontZonesT, m.fontZonesB);
    splitZones(r.familyZones, m.familyZonesT, m.familyZonesB);
    splitZones(fallback && r.zones.empty() ? r.t1zones : r.zones, m.ttZonesT, m.ttZonesB);

    ts::Font* font = package->font;
    const ts::GlyphsR view(font ? &font->glyphs : nullptr);
    // A glyph's box edge, or nothing when the font lacks the glyph; an empty box measures 0.
    auto measure = [&](const char* name, bool top, double& out) {
        ts::Glyph* g = font ? font->findName(name) : nullptr;
        if (!g)
            return false;
        const ts::Rect box = g->boundingBox(view, ts::Matrix(), false, false, true);
        out = box.isEmpty() ? 0 : (top ? box.top : box.bottom);
        return true;
    };
    // Cuts toward zero: 698.9 gives 698 and -12.7 gives -12.
    auto key = [](double v) { return int(std::trunc(v)); };
    // Each table holds one name per position, and a later entry replaces an earlier one. If h and
    // the capitals both reach 700, "caps" replaces "asc" there, and a figure one of the same
    // height then replaces it with "fig".
    std::map<int, QString> bottom, top;
    double v = 0;
    // q is measured only when the font lacks p, and the master's descender serves only when both
    // are missing. An empty p still counts as measured, at 0, where "base" then takes its place.
    if (measure("p", false, v) || measure("q", false, v))
        bottom[key(v)] = QStringLiteral("dsc");
    else
        bottom[key(m.descender)] = QStringLiteral("dsc");
    bottom[0] = QStringLiteral("base");
    if (measure("comma", false, v) || measure("parenleft", false, v))
        bottom[key(v)] = QStringLiteral("comma");
    if (measure("h", true, v) || measure("b", true, v))
        top[key(v)] = QStringLiteral("asc");
    else
        top[key(m.ascender)] = QStringLiteral("asc");
    top[key(m.capsHeight)] = QStringLiteral("caps");
    top[key(m.xHeight)] = QStringLiteral("xhgt");
    if (measure("one", true, v))
        top[key(v)] = QStringLiteral("fig");

    // Metric names have to come before the lettered ones, because nameAfter fills only zones that
    // are still unnamed.
    nameAfter(m.ttZonesB, bottom);
    nameAfter(m.ttZonesT, top);
    nameAfter(m.fontZonesB, bottom);
    nameAfter(m.fontZonesT, top);
    nameAfter(m.familyZonesB, bottom);
    nameAfter(m.familyZonesT, top);

    const QString t = QStringLiteral("T"), b = QStringLiteral("B");
    _assign_zone_names(m.ttZonesT, t);
    _assign_zone_names(m.ttZonesB, b);
    _assign_zone_names(m.fontZonesT, t);
    _assign_zone_names(m.fontZonesB, b);
    _assign_zone_names(m.familyZonesT, t);
    _assign_zone_names(m.familyZonesB, b);
}

// The counter moves only for unnamed zones. Names are checked in list order against the whole
// list, so with "asc", an unnamed zone and "asc" under letter T the result is "asc.1", "T1" and
// "asc": the earlier duplicate gets the suffix.
void PackageImpl::_assign_zone_names(QList<ovZone>& list, const QString& letter)
{
    int counter = 1;
    for (ovZone& zone : list) {
        if (zone.name.isEmpty())
            zone.name = letter + QString::number(counter++);
        zone.name = _check_zone_name(list, zone, zone.name);
    }
}

// The zone must be an element of the list itself, since it is told apart by address; a copy would
// find its own name taken.
QString PackageImpl::_check_zone_name(const QList<ovZone>& list, const ovZone& zone, const QString& name)
{
    auto taken = [&](const QString& candidate) {
        for (const ovZone& other : list)
            if (&other != &zone && other.name == candidate)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    QString base = name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // An existing number is replaced, not extended: if "asc.1" is taken, the search goes on with
    // "asc.2", not "asc.1.1". A suffix that is not a number stays part of the base.
    if (dot >= 0 && isDecimalSuffix(name.mid(dot + 1)))
        base = name.left(dot);
    // The loop ends because a finite list can hold only finitely many of these candidates.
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
    // Checked for all lists before the first change, so a null entry leaves every list as it was.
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
            // A copy, because the zone is removed from the reference list before the group is
            // stored.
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
                // Only unnamed zones closer than 100 units qualify. For a reference at 500, zones
                // at 520 and 590 both do and 520 wins; one at 600 is out.
                if (at < 0 && nearest) {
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
            // A group needs a partner in every other list. Nothing has been removed up to here, so
            // a failed search leaves the lists whole.
            if (found.size() != lists.size() - 1) {
                ++c;
                continue;
            }
            QList<ovZone> group;
            group << z;
            // c stays put after the removal, since the next zone has moved into its place.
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
    // Rank means something only once the lists are sorted. With three zones left in one list and
    // two in another, k is 2 and the highest zone of the longer list stays ungrouped.
    for (QList<ovZone>* list : lists)
        std::stable_sort(list->begin(), list->end(),
                         [](const ovZone& a, const ovZone& b) { return a.position < b.position; });
    for (int i = 0; i < k; ++i) {
        QString name;
        for (QList<ovZone>* list : lists) {
            const QString& candidate = (*list)[i].name;
            if (candidate.isEmpty())
                continue;
            // A name that already leads a group is not given out again; if no list offers a free
            // one at this rank, the group stays unnamed.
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
    // The grouped zones are taken out before groups go back in at the front, so the ungrouped ones
    // end up behind them. As each group has one zone per list, in list order, index g then means
    // the same group in all lists.
    for (QList<ovZone>* list : lists)
        list->erase(list->begin(), list->begin() + k);

    for (int g = 0; g < groups.size(); ++g)
        for (int m = 0; m < lists.size(); ++m)
            lists[m]->insert(g, groups[g][m]);
}

// Names are searched through before widths: for "80" a stem of that name wins over an earlier stem
// 80 wide, and with relaxed so does one named "H80". Widths must match exactly, the first match is
// returned, and -1 means none.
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
