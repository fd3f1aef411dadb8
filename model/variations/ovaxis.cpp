/*
 * Converts axis values between design and user scales, reads and writes an axis's named instances
 * as text, and builds style names for locations. The conversions walk mapPoints, whose x is the
 * design value and y the user value; setMap fills it together with map, so the two must change
 * together. Instance text is split by string2instances, read item by item by fromString, and falls
 * back on styleName when an item gives a number for a name. instanceIndex then finds the instance
 * that covers a value, and locationName joins the names found.
 */
#include "model/variations/ovaxis.h"

#include "model/variations/ovlocation.h"
#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"

#include <QRegularExpression>
#include <QtGlobal>
#include <cmath>

namespace {

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(x + 0.5)
// alone would give -2.
double roundHalfAway(double x) { return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

// Zero is equal only to exact zero, as in Qt's fuzzy comparison.
bool fuzzyEqual(double a, double b) { return std::fabs(a - b) * 1000000000000. <= std::min(std::fabs(a), std::fabs(b)); }

bool pointCoordEqual(double a, double b)
{
    // The relative test scales its tolerance by the smaller magnitude, so against zero it would
    // refuse even 1e-13. An absolute tolerance takes over there.
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return fuzzyEqual(a, b);
}

bool needsQuotes(const QString& name)
{
    // Spaces and separators would split an unquoted name, and a name such as 400 would be read
    // back as a number to derive a name from.
    static const QRegularExpression special(QStringLiteral("[\\s;,=]"));
    return (!name.isEmpty() && name.at(0).isDigit()) || name.contains(special);
}

QString numberG6(double v) { return QString::number(v, 'g', 6); }

} // namespace

double _round_range(double v, double span)
{
    // The wider the span, the coarser the step: 0.1 above 300, 0.01 above 50, otherwise 0.001.
    // With a span of 800, 412.345 becomes 4123.45, rounds to 4123 and returns 412.3.
    const double factor = span > 300 ? 10 : span > 50 ? 100 : 1000;
    return roundHalfAway(v * factor) / factor;
}

// ---- ovAxisInstance --------------------------------------------------------------------------

bool ovAxisInstance::operator==(const ovAxisInstance& o) const
{
    return value == o.value && name == o.name && nameValue == o.nameValue && minimum == o.minimum &&
           maximum == o.maximum && linkedValue == o.linkedValue && elided == o.elided;
}

void ovAxisInstance::setNameCheckElided(const QString& text)
{
    if (text.isEmpty()) {
        name.clear();
        elided = false;
    } else if (text.startsWith(QLatin1Char('('))) {
        // Parentheses mark an elided name and are not kept in it: "(Regular)" is stored as Regular
        // with elided set. A missing closing parenthesis is accepted.
        elided = true;
        name = text.endsWith(QLatin1Char(')')) && text.size() >= 2 ? text.mid(1, text.size() - 2) : text.mid(1);
    } else {
        name = text;
    }
}

QString ovAxisInstance::toString() const
{
    // An instance without a name has no text form; instances2string leaves out the empty result.
    if (name.isEmpty())
        return QString();
    QString s = elided ? QStringLiteral("(%1)").arg(name) : name;
    // The quotes go outside the parentheses, as in "(Semi Bold)"=600, because fromString takes off
    // quotes first and parentheses afterwards.
    if (needsQuotes(name))
        s = QStringLiteral("\"%1\"").arg(s);
    return s + QLatin1Char('=') + numberG6(value);
}

// Reads name=value, with an optional number after the name: Bold 650=700 gives value 700 and
// nameValue 650. A bare number before the sign, as in 700=120, has its name made by styleName.
// With ok given, an unreadable value is refused; without it, the value is taken as 0.
ovAxisInstance ovAxisInstance::fromString(const QString& text, const QString& axisName, bool* ok)
{
    ovAxisInstance out;
    if (ok)
        *ok = false;
    const int eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return out;
    QString namePart = text.left(eq).simplified();
    const QString valuePart = text.mid(eq + 1).simplified();
    bool read = false;
    const double value = valuePart.toDouble(&read);
    if (ok)
        *ok = read;
    if ((ok && !read) || namePart.isEmpty() || valuePart.isEmpty()) {
        if (ok)
            *ok = false;
        return ovAxisInstance();
    }
    QString extra;
    const QChar q = namePart.at(0);
    static const QRegularExpression numberOnly(QStringLiteral("^[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?$"));
    if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
        // The quoted part is the name and what follows the closing quote is the extra number.
        // Without a closing quote the whole rest is the name.
        const int c = namePart.indexOf(q, 1);
        if (c >= 0) {
            extra = namePart.mid(c + 1).trimmed();
            namePart = namePart.mid(1, c - 1);
        } else {
            namePart = namePart.mid(1);
        }
    } else if (namePart.contains(QLatin1Char(' '))) {
        // An unquoted name ends at its first space, which is why names with spaces are written in
        // quotes.
        const int sp = namePart.indexOf(QLatin1Char(' '));
        extra = namePart.mid(sp + 1);
        namePart = namePart.left(sp);
    } else if (numberOnly.match(namePart).hasMatch()) {
        // Moving the number to extra leaves the name empty, which leads to the branch that derives
        // one.
        extra = namePart;
        namePart.clear();
    }
    double nameValue = value;
    if (!namePart.isEmpty()) {
        if (!extra.isEmpty()) {
            bool extraRead = false;
            const double e = extra.toDouble(&extraRead);
            nameValue = extraRead ? e : (ok ? value : 0);
        }
        if (ok)
            *ok = true;
    } else {
        // An empty pair of quotes with nothing after it arrives here, with neither a name nor a
        // number to make one from.
        if (extra.isEmpty()) {
            if (ok)
                *ok = false;
            return ovAxisInstance();
        }
        bool extraRead = false;
        const double v = extra.toDouble(&extraRead);
        if (ok && !extraRead) {
            *ok = false;
            return ovAxisInstance();
        }
        // The number before the sign serves just to choose the name; both value and nameValue keep
        // the number after it.
        const double named = ovAxis::isWidth(axisName) ? ts::Axis::mapWidth(v) : v;
        namePart = ovAxis::styleName(axisName, named, QString());
        nameValue = value;
        if (ok)
            *ok = true;
    }
    if (namePart.startsWith(QLatin1Char('('))) {
        namePart = namePart.mid(1);
        if (namePart.endsWith(QLatin1Char(')')))
            namePart.chop(1);
        out.elided = true;
    }
    out.value = value;
    out.name = namePart;
    out.nameValue = nameValue;
    // A range collapsed onto the value means that no range was given: instanceIndex then places
    // the border from the neighbouring instance.
    out.minimum = out.maximum = out.linkedValue = value;
    return out;
}

// ---- ovAxis -----------------------------------------------------------------------------------

ovAxis::ovAxis(const QString& axisName) { setName(axisName); }

bool ovAxis::operator==(const ovAxis& o) const
{
    if (name != o.name || tag != o.tag || shortName != o.shortName || map != o.map)
        return false;
    if (mapPoints.size() != o.mapPoints.size())
        return false;
    for (int i = 0; i < mapPoints.size(); ++i) {
        if (!pointCoordEqual(mapPoints[i].x(), o.mapPoints[i].x()) ||
            !pointCoordEqual(mapPoints[i].y(), o.mapPoints[i].y()))
            return false;
    }
    if (minimum != o.minimum || maximum != o.maximum || defaultValue != o.defaultValue ||
        playRangeOn != o.playRangeOn || playStart != o.playStart || playEnd != o.playEnd || hidden != o.hidden ||
        properties != o.properties || instances != o.instances)
        return false;
    // An axis whose design range was never taken from masters compares without it.
    if (designMaximum > designMinimum) {
        if (designMinimum != o.designMinimum || designMaximum != o.designMaximum || designDefault != o.designDefault)
            return false;
    }
    return true;
}

// Piecewise-linear lookup over points sorted by x; fewer than two points return x unchanged. With
// (0,100), (100,400), (200,900), 50 gives 250. Values beyond the ends continue the first or last
// segment, so 250 gives 400 + 150 * 5 = 1150.
double ovAxis::get_value(const QList<QPointF>& points, double x)
{
    const int n = points.size();
    if (n < 2)
        return x;
    for (int i = 0; i <= n - 2; ++i) {
        if (points[i + 1].x() >= x || i == n - 2) {
            const double x0 = points[i].x(), y0 = points[i].y();
            const double x1 = points[i + 1].x(), y1 = points[i + 1].y();
            // Two points at the same x would divide by zero, so the first one's y is taken.
            if (fuzzyEqual(x1, x0))
                return y0;
            return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        }
    }
    return x;
}

// The inverse lookup, from y to x. Taking the lower and upper y of each segment lets falling
// segments match too, and where several segments cover y the first one wins.
double ovAxis::get_source(const QList<QPointF>& points, double y)
{
    const int n = points.size();
    if (n < 2)
        return y;
    for (int i = 0; i <= n - 2; ++i) {
        const double yi = points[i].y(), yj = points[i + 1].y();
        const double lo = std::min(yi, yj), hi = std::max(yi, yj);
        if (lo <= y && y <= hi) {
            if (fuzzyEqual(lo, hi))
                return points[i].x();
            return points[i].x() + (y - yi) * (points[i + 1].x() - points[i].x()) / (yj - yi);
        }
    }
    // Outside the mapped values the result stops at an end point, while get_value carries on along
    // the segment. With the points (0,100), (100,400), (200,900), 1150 comes back as 200, not 250.
    return y < points.first().y() ? points.first().x() : points.last().x();
}

double ovAxis::design2user(double v, bool useMap) const { return useMap ? get_value(mapPoints, v) : v; }

double ovAxis::user2design(double v, bool useMap) const { return useMap ? get_source(mapPoints, v) : v; }

void ovAxis::setMap(const QMap<double, double>& newMap, bool rounding)
{
    // The spans choose the rounding step, so the design and user ranges must be set before a
    // rounded map.
    const double designSpan = designMaximum - designMinimum;
    const double userSpan = maximum - minimum;
    if (!rounding) {
        map = newMap;
    } else {
        map.clear();
        // Two keys that round to the same number merge, and the later one's value stays. mapPoints
        // is built from the finished map, so it has the same entries, in the ascending key order
        // that get_value needs.
        for (auto it = newMap.constBegin(); it != newMap.constEnd(); ++it)
            map.insert(_round_range(it.key(), designSpan), _round_range(it.value(), userSpan));
    }
    mapPoints.clear();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (rounding)
            mapPoints.append(QPointF(_round_range(it.key(), designSpan), _round_range(it.value(), userSpan)));
        else
            mapPoints.append(QPointF(it.key(), it.value()));
    }
}

double ovAxis::round_user_value(double v) const { return _round_range(v, maximum - minimum); }

double ovAxis::round_design_value(double v) const { return _round_range(v, designMaximum - designMinimum); }

// Decimal places for a range, whichever end comes first: a span of 900 gives 0, 100 gives 1, 50
// gives 2 and 1 gives 3.
int ovAxis::axisPrecision(double a, double b)
{
    const double span = std::fabs(b - a);
    return span >= 200 ? 0 : span > 72 ? 1 : span > 2 ? 2 : 3;
}

// Maps min, def and max to -1, 0 and 1, each side scaled by itself: with 100, 400 and 900, 250
// gives -0.5 and 650 gives 0.5.
double ovAxis::normalize_value(double v, double min, double max, double def)
{
    // The default is tested first, so an axis whose default is also its minimum gives 0 there, not
    // -1. The two end tests that follow keep the division below from having a zero divisor.
    if (fuzzyEqual(v, def))
        return 0;
    if (v <= min)
        return -1;
    if (v >= max)
        return 1;
    const double q = v < def ? (v - def) / (def - min) : (v - def) / (max - def);
    return std::max(-1.0, std::min(1.0, q));
}

// Undoes normalize_value: with 100, 400 and 900, -0.5 gives 400 - 0.5 * 300 = 250. It does not
// clamp n, so a number beyond 1 lands outside the range.
double ovAxis::prepare_value(double n, double min, double max, double def)
{
    if (std::fabs(n) <= 1e-12)
        return def;
    return n < 0 ? def + n * (def - min) : def + n * (max - def);
}

double ovAxis::scale_value(double v, double oldMin, double oldMax, double newMin, double newMax, double oldDef,
                           double newDef)
{
    // An empty range on either side leaves v as it is. Otherwise v keeps its relative place on its
    // side of the default: 250 in 100, 400, 900 becomes 100 in 0, 200, 1000, and values outside
    // the old range land on the new ends.
    if (oldMin >= oldMax || newMin >= newMax)
        return v;
    return prepare_value(normalize_value(v, oldMin, oldMax, oldDef), newMin, newMax, newDef);
}

// Looks for a key less than 0.01 away and does not interpolate; the lowest such key wins, and with
// none v comes back unchanged.
double ovAxis::fuzzy_value(const QMap<double, double>& m, double v)
{
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
        if (std::fabs(it.key() - v) < 0.01)
            return it.value();
    }
    return v;
}

double ovAxis::normalize(double v) const
{
    // Works from the axis's own user range and, unlike normalize_value, does not clamp: with
    // minimum 100 and default 400, 50 gives about -1.17. The default itself takes neither branch
    // and stays 0.
    double n = 0;
    if (v < defaultValue)
        n = (v - defaultValue) / (defaultValue - minimum);
    else if (v > defaultValue)
        n = (v - defaultValue) / (maximum - defaultValue);
    if (map.size() < 3)
        return n;
    auto it = map.constBegin();
    double k0 = it.key(), w0 = it.value();
    for (++it; it != map.constEnd(); ++it) {
        if (it.key() == n)
            return it.value();
        if (it.key() > n)
            return w0 + (n - k0) * (it.value() - w0) / (it.key() - k0);
        k0 = it.key();
        w0 = it.value();
    }
    return 1;
}

void ovAxis::setPlayRange(double start, double end)
{
    // The full design range counts as no play range. playStart and playEnd keep their former
    // values here, and operator== still compares them.
    if (start == designMinimum && end == designMaximum) {
        playRangeOn = false;
        return;
    }
    playRangeOn = true;
    auto clamp = [this](double v) { return v < designMinimum ? designMinimum : std::min(v, designMaximum); };
    // Both ends are clamped before they are ordered: in a design range of 0 to 1000, 1200 and 300
    // become 1000 and 300, then 300 and 1000. Ends that clamp to the same value switch the range
    // off.
    playStart = clamp(start);
    playEnd = clamp(end);
    if (playStart > playEnd)
        std::swap(playStart, playEnd);
    else if (playStart == playEnd)
        playRangeOn = false;
}

// Returns 0 when nothing is wrong, 1 for an empty user range over a real design range, and 3 for
// weight or width limits out of bounds. text may be null and is written only on an error.
int ovAxis::checkRangeError(QString* text) const
{
    if (designMaximum - designMinimum > 0 && maximum - minimum <= 0) {
        if (text)
            *text = QStringLiteral("Empty user range in axis \"%1\"").arg(name);
        return 1;
    }
    if (isWeight(name) && (minimum < 1 || maximum > 1000)) {
        if (text)
            *text = QStringLiteral("Incorrect user range in axis \"%1\" (1-1000 required)").arg(name);
        return 3;
    }
    if (isWidth(name) && minimum <= 0) {
        if (text)
            *text = QStringLiteral("Incorrect user range in axis \"%1\" (> 0 required)").arg(name);
        return 3;
    }
    return 0;
}

void ovAxis::setName(const QString& text)
{
    if (text == name)
        return;
    name = text;
    // A short name already set survives a rename, so locations keyed by it still find the axis:
    // Weight renamed to Grade keeps wt.
    if (!shortName.isEmpty())
        return;
    if (name.compare(QLatin1String("weight"), Qt::CaseInsensitive) == 0)
        shortName = QStringLiteral("wt");
    else if (name.compare(QLatin1String("width"), Qt::CaseInsensitive) == 0)
        shortName = QStringLiteral("wd");
    else if (name.compare(QLatin1String("optical"), Qt::CaseInsensitive) == 0)
        shortName = QStringLiteral("op");
    else
        shortName = name.left(2).toLower();
}

void ovAxis::updateShortName()
{
    // An existing short name is cut to two characters, never derived anew; clear it first to get
    // one from the name.
    if (!shortName.isEmpty()) {
        shortName = shortName.left(2);
        return;
    }
    const QString lower = name.toLower();
    if (lower == QLatin1String("weight"))
        shortName = QStringLiteral("wt");
    else if (lower == QLatin1String("width"))
        shortName = QStringLiteral("wd");
    else if (lower.startsWith(QLatin1String("optical")))
        shortName = QStringLiteral("op");
    else if (lower == QLatin1String("serif"))
        shortName = QStringLiteral("sr");
    else
        shortName = lower.left(2);
}

// Replaces whatever tag was set. A name outside the known ones gives its first four letters in
// lower case, so Contrast becomes cont, and a shorter name gives a shorter tag.
void ovAxis::updateTag()
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("weight"))
        tag = QStringLiteral("wght");
    else if (lower == QLatin1String("width"))
        tag = QStringLiteral("wdth");
    else if (lower == QLatin1String("italic"))
        tag = QStringLiteral("ital");
    else if (lower.startsWith(QLatin1String("optical")))
        tag = QStringLiteral("opsz");
    else if (lower == QLatin1String("slant"))
        tag = QStringLiteral("slnt");
    else
        tag = lower.left(4);
}

void ovAxis::updateInstances()
{
    // instanceIndex compares each instance with its list neighbours and so needs ascending values.
    // The stable sort keeps instances of equal value in their former order.
    std::stable_sort(instances.begin(), instances.end(),
                     [](const ovAxisInstance& a, const ovAxisInstance& b) { return a.value < b.value; });
}

QString ovAxis::instances2string(const QList<ovAxisInstance>& list)
{
    QStringList items;
    for (const ovAxisInstance& i : list) {
        const QString s = i.toString();
        if (!s.isEmpty())
            items << s;
    }
    return items.join(QStringLiteral(", "));
}

QString ovAxis::instances2string() const { return instances2string(instances); }

bool ovAxis::string2instances(const QString& text)
{
    // Separators inside a quoted name belong to the name: toString quotes names that hold them.
    QStringList items;
    QString cur;
    QChar quote;
    // The quotes stay in the item, since fromString needs them to find where the name ends.
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';') || c == QLatin1Char(',')) {
            items << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last item has no separator after it and is added here.
    items << cur;
    bool any = false;
    for (const QString& item : items)
        any = any || !item.trimmed().isEmpty();
    // Blank text returns false and leaves the instances alone. Text with content replaces the list
    // even if no item can be read, and items that fail are skipped.
    if (!any)
        return false;
    instances.clear();
    for (const QString& item : items) {
        bool ok = false;
        const ovAxisInstance inst = ovAxisInstance::fromString(item, name, &ok);
        if (ok)
            instances.append(inst);
    }
    return true;
}

// Turns a value into a style word for known axes. weightName and widthName take unsigned numbers,
// so the value is cut to a whole number and held at 0 or above before the cast.
QString ovAxis::styleName(const QString& axisName, double v, const QString& sn)
{
    const QString lower = axisName.toLower();
    if (isWeight(axisName)) {
        if (v <= 10)
            return QStringLiteral("Hairline");
        return QString::fromStdString(ts::Font::weightName(static_cast<unsigned>(std::max(0.0, std::trunc(v)))));
    }
    if (isWidth(axisName))
        return QString::fromStdString(ts::Font::widthName(static_cast<unsigned>(std::max(0.0, std::trunc(v))), false));
    if (lower.startsWith(QLatin1String("optical")))
        return v < 9 ? QStringLiteral("Caption") : v <= 13 ? QStringLiteral("Text")
               : v < 72 ? QStringLiteral("Headline") : QStringLiteral("Display");
    if (lower == QLatin1String("italic"))
        return v < 0.5 ? QStringLiteral("Roman") : QStringLiteral("Italic");
    if (lower == QLatin1String("slant"))
        return v < 0 ? QStringLiteral("Oblique") : v > 0 ? QStringLiteral("Reverse") : QStringLiteral("Roman");
    // Other axes get a short prefix and the rounded value: Contrast at 12.6 with no sn gives Co13.
    QString prefix = (sn.isEmpty() ? axisName.left(2) : sn).toLower();
    if (!prefix.isEmpty())
        prefix[0] = prefix.at(0).toUpper();
    return QStringLiteral("%1%2").arg(prefix).arg(static_cast<long long>(roundHalfAway(v)));
}

// Converts in place the entries whose key matches an axis short name in any case, the first match
// winning; others stay as they are. The new entry is made from the first value alone.
void ovAxis::location2user(ovLocation& location, const QList<ovAxis>& axes)
{
    for (auto it = location.begin(); it != location.end(); ++it) {
        for (const ovAxis& a : axes) {
            if (a.shortName.compare(it.key(), Qt::CaseInsensitive) == 0) {
                const double v = a.design2user(it->value, true);
                *it = LocationValue(v);
                break;
            }
        }
    }
}

// The reverse of location2user, with the same matching. Because it goes through get_source, a user
// value outside the map stops at the map's end.
void ovAxis::location2design(ovLocation& location, const QList<ovAxis>& axes)
{
    for (auto it = location.begin(); it != location.end(); ++it) {
        for (const ovAxis& a : axes) {
            if (a.shortName.compare(it.key(), Qt::CaseInsensitive) == 0) {
                const double v = a.user2design(it->value, true);
                *it = LocationValue(v);
                break;
            }
        }
    }
}

bool ovAxis::_has_axis_name(const QList<ovAxis>& axes, int exclude, const QString& n)
{
    for (int i = 0; i < axes.size(); ++i) {
        if (i != exclude && axes[i].name == n)
            return true;
    }
    return false;
}

// Appends .1, .2 and so on until the name is free, so a second Weight becomes Weight.1. skip is
// the index of the axis being named, which keeps it from clashing with itself.
QString ovAxis::_check_axis_name(const QList<ovAxis>& axes, int skip, const QString& name)
{
    if (!_has_axis_name(axes, skip, name))
        return name;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1.%2").arg(name).arg(n);
        if (!_has_axis_name(axes, skip, candidate))
            return candidate;
    }
}

bool ovAxis::isWeight(const QString& s)
{
    return s.compare(QLatin1String("wt"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("wg"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("weight"), Qt::CaseInsensitive) == 0;
}

bool ovAxis::isWidth(const QString& s)
{
    return s.compare(QLatin1String("wd"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("width"), Qt::CaseInsensitive) == 0;
}

// Finds the instance whose range covers v, or -1 when there is none. A single instance covers
// every value, and values beyond the first or last belong to that one.
int ovAxis::instanceIndex(double v) const
{
    const int n = instances.size();
    if (n == 0)
        return -1;
    if (n == 1)
        return 0;
    for (int i = 0; i < n; ++i) {
        const ovAxisInstance& a = instances[i];
        const double d = a.value;
        if (i == 0 && v <= d)
            return 0;
        if (i == n - 1 && v >= d)
            return n - 1;
        double lo = a.minimum;
        // Without a lower limit of its own, an instance starts where its neighbour's range ends,
        // or halfway if the neighbour has none either. Values 400 and 700 without ranges meet at
        // 550, and 550 itself goes to the first.
        if (lo == d && i > 0) {
            lo = instances[i - 1].maximum;
            if (lo == instances[i - 1].value)
                lo = (instances[i - 1].value + d) / 2;
        }
        double hi = a.maximum;
        if (hi == d && i < n - 1) {
            hi = instances[i + 1].minimum;
            if (hi == instances[i + 1].value)
                hi = (instances[i + 1].value + d) / 2;
        }
        if (lo <= v && v <= hi)
            return i;
    }
    // Reached when v falls in a gap between given ranges, such as 550 between one ending at 450
    // and one starting at 650.
    return -1;
}

QString ovAxis::locationName(const QList<ovAxis>& axes, const ovLocation& location)
{
    QString text;
    for (const ovAxis& a : axes) {
        // The lookup uses the lower-cased short name, so the location's keys must be lower case to
        // be found; an axis it does not name counts at its default.
        auto it = location.constFind(a.shortName.toLower());
        const double v = it != location.constEnd() ? it->value : a.defaultValue;
        const int i = a.instanceIndex(v);
        // A value no instance covers is written as a number, so Bold with an uncovered width of 85
        // reads Bold,wd=85. Elided instances add nothing, and if the text stays empty the name is
        // Regular.
        if (i < 0)
            text += QStringLiteral("%1%2=%3")
                        .arg(text.isEmpty() ? QString() : QStringLiteral(","), a.shortName)
                        .arg(static_cast<long long>(roundHalfAway(v)));
        else if (!a.instances[i].elided)
            text += QStringLiteral("%1%2").arg(text.isEmpty() ? QString() : QStringLiteral(" "), a.instances[i].name);
    }
    return text.isEmpty() ? QStringLiteral("Regular") : text;
}
