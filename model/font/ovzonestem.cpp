// Zones and stems to and from the font data's hinting lists, and their value operations.
#include "model/font/ovhinting.h"

#include "tessaron/core/Stem.h"
#include "tessaron/core/Zone.h"

#include <QPointF>
#include <QTransform>

#include <cmath>
#include <limits>

namespace {

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
double roundAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// One decimal at most, trailing zeros dropped, near-whole values printed whole.
QString numberText(double v)
{
    const double whole = std::round(v);
    if (std::fabs(v - whole) < 1e-5)
        return QString::number(whole, 'f', 0);
    // One decimal can still round to a whole number, as 12.04 does to "12.0", hence the cut of
    // ".0" below.
    QString text = QString::number(v, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace

// --- ovZone -------------------------------------------------------------------------------------

ovZone::ovZone(const ts::Zone* source)
{
    if (!source)
        return;
    position = roundAway(source->position);
    name = fromStd(source->name);
    width = roundAway(source->width);
    zoneRC = source->extra[0];
    zoneRR = source->extra[1];
    zoneRN = source->extra[2];
    _fromProgram(source->program, program);
    set_ts_tags(source->tags);
}

void ovZone::toZone(ts::Zone* target, bool top) const
{
    if (!target)
        return;
    target->position = roundAway(position);
    target->width = roundAway(width);
    target->name = toStd(name);
    target->program.clear();
    _toProgram(program, target->program);
    // The side comes from the caller and is not derived through isTop().
    target->top = top;
    target->extra[0] = zoneRC;
    target->extra[1] = zoneRR;
    target->extra[2] = zoneRN;
}

bool ovZone::isTop() const
{
    if (std::fabs(width) > 1e-12)
        return true;
    if (name.isEmpty())
        return position > 0;
    // Only a zone of zero width gets here. The lower-cased name decides first, by the fixed words
    // and then by a leading t or b, which also fits the "T: " and "B: " names from guaranteeName.
    // Otherwise the sign of the position decides, and 0 counts as bottom.
    const QString n = name.toLower();
    for (const char* word : {"asc", "caps", "xhgt", "fig"})
        if (n == QLatin1String(word))
            return true;
    for (const char* word : {"dsc", "base", "comma", "parenleft"})
        if (n == QLatin1String(word))
            return false;
    if (n.startsWith(QLatin1Char('t')))
        return true;
    if (n.startsWith(QLatin1Char('b')))
        return false;
    return position > 0;
}

bool ovZone::hit(double y, bool top, const QSet<QString>& wanted) const
{
    if (!tagsInsersect(wanted))
        return false;
    // Both ends are included: a top zone at 700 of width 12 takes y from 700 to 712, a bottom zone
    // at 0 of width 12 takes -12 to 0.
    const double d = y - position;
    // A bottom zone reaches down from its base edge.
    return top ? (d >= 0 && d <= width) : (d <= 0 && -d <= width);
}

void ovZone::guaranteeName(bool top)
{
    if (name.isEmpty())
        name = (top ? QStringLiteral("T: ") : QStringLiteral("B: ")) + numberText(position);
}

void ovZone::applyTransform(const QTransform& t, bool top, bool round)
{
    // Both edges are mapped, at x = 0, instead of scaling the width. The far edge lies above a top
    // zone's position and below a bottom zone's, so the sign is turned back at the end.
    const double e = top ? position + width : position - width;
    double p = t.map(QPointF(0, position)).y();
    if (round)
        p = roundAway(p);
    // Measured from the already rounded position, so that the far edge rounds properly too. A top
    // zone at 5 of width 5 scaled by 1.25 has edges 6.25 and 12.5: the position becomes 6, the
    // width 6.5 rounds to 7, and the far edge lands on 13. Rounding the scaled width 6.25 by
    // itself would put it on 12.
    double f = t.map(QPointF(0, e)).y() - p;
    if (round)
        f = roundAway(f);
    position = p;
    width = top ? f : -f;
}

// --- ovStem -------------------------------------------------------------------------------------

ovStem::ovStem(const ts::Stem* source)
{
    if (!source)
        return;
    name = fromStd(source->name);
    width = source->value;
    // Must follow the width, which supplies the name: an unnamed stem of 80 is called "80".
    guaranteeName();
    _fromProgram(source->program, program);
    set_ts_tags(source->tags);
}

void ovStem::toStem(ts::Stem* target) const
{
    if (!target)
        return;
    target->value = width;
    target->name = toStd(name);
    target->program.clear();
    _toProgram(program, target->program);
}

void ovStem::guaranteeName()
{
    if (name.isEmpty())
        name = numberText(width);
}

short ovStem::linear(double upm, int index) const
{
    static const double kFactor[8] = {0.0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
    if (width == 0 || index < 0 || index > 7)
        return 0;
    // The smallest size at which the stem covers the factor in pixels: with upm 1000, width 80 and
    // index 1 this is 1500 / 80 = 18.75, so 19. The negated comparison below also catches NaN,
    // whose cast to short would be undefined.
    const double v = std::ceil(upm * kFactor[index] / width);
    // Truncated to the 16 bits the font data keeps; a value beyond them is cut, not wrapped.
    if (!(v >= std::numeric_limits<short>::min()))
        return std::numeric_limits<short>::min();
    if (v > std::numeric_limits<short>::max())
        return std::numeric_limits<short>::max();
    return static_cast<short>(v);
}

short ovStem::ppm(double upm, int index) const
{
    // Program keys are one above the index, so an entry under key 2 replaces the computed value
    // for index 1.
    auto it = program.constFind(index + 1);
    return it != program.cend() ? static_cast<short>(*it) : linear(upm, index);
}

void ovStem::applyTransform(bool horizontal, const QTransform& t)
{
    const QPointF a = t.map(QPointF(width, width));
    const QPointF b = t.map(QPointF(0, 0));
    // Subtracting the mapped origin removes any translation, leaving only the change in size.
    // Halves then round away from zero: 85 scaled by 0.5 is 42.5 and becomes 43.
    const double d = horizontal ? a.y() - b.y() : a.x() - b.x();
    width = d > 0 ? std::floor(d + 0.5) : std::ceil(d - 0.5);
}

// --- transfer -----------------------------------------------------------------------------------

double _store_stems(const QList<ovStem>& stems, std::vector<ts::Stem>& out, bool postScript, bool horizontal)
{
    out.clear();
    double standard = -1;
    const QString label = horizontal ? QStringLiteral("Hstem") : QStringLiteral("Vstem");
    for (const ovStem& s : stems) {
        if (postScript) {
            // This test has to come first, because "std.Hstem" also ends in ".Hstem". The "std."
            // entry only supplies the standard width and is not stored, while a stem matched below
            // supplies it and is stored as well. If several match, the last one wins.
            if (s.name == QLatin1String("std.") + label) {
                standard = s.width;
                continue;
            }
            if (s.name == label || s.name.endsWith(QLatin1Char('.') + label))
                standard = s.width;
        }
        ts::Stem stem;
        stem.name = toStd(s.name);
        stem.value = s.width;
        _toProgram(s.program, stem.program);
        out.push_back(stem);
    }
    // -1 means that no standard width was found or that none was asked for.
    return postScript ? standard : -1;
}

void _store_zones(const QList<ovZone>& zones, std::vector<ts::Zone>& out, bool top)
{
    // Zones are appended without clearing out, unlike in _store_stems, so one vector can collect
    // both sides; a caller refilling a used vector must empty it first.
    for (const ovZone& z : zones) {
        ts::Zone zone;
        zone.name = toStd(z.name);
        zone.position = z.position;
        zone.width = z.width;
        zone.top = top;
        _toProgram(z.program, zone.program);
        out.push_back(zone);
    }
}
