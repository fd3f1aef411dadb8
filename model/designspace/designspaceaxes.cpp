/*
 * Works out the axes of a designspace from the font's axes and the locations its sources use, then
 * writes them as XML. The calls build on one another: collectRanges gathers the used range per
 * axis, buildAxes turns font axes and ranges into records in axes, and writeAxes outputs those
 * records. The callbacks, master names and default location have to be set beforehand, and
 * buildAxes also writes the default it settles on back into defaultLocation. Messages are kept in
 * lists and passed on to the model when one exists.
 */
#include "model/designspace/designspaceaxes.h"

#include "model/designspace/designspaceutils.h"
#include "model/variations/ovaxis.h"
#include "model/object/ovmodel.h"
#include "tessaron/core/DesignSpace.h"

#include <cmath>

namespace {

// Rounds to four decimals with halves going away from zero, the same for both signs: 1.23456 gives
// 1.2346 and -1.23456 gives -1.2346.
double round4(double v)
{
    const double x = v * 10000;
    return (x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5)) / 10000;
}

// Zero is nearly equal only to zero.
bool nearlyEqual(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

} // namespace

void DesignSpaceAxes::Range::extend(double v)
{
    // The first value sets both ends; otherwise the initial bounds would count as if a source had
    // used them.
    if (!set) {
        minimum = maximum = v;
        set = true;
    } else {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
}

// The text is stored first, so it can still be read from the list when no model exists to signal
// it.
void DesignSpaceAxes::error(const QString& text)
{
    errors << text;
    if (ovModel::exists())
        emit ovModel::instance()->signalError(text);
}

void DesignSpaceAxes::output(const QString& text)
{
    outputs << text;
    if (ovModel::exists())
        emit ovModel::instance()->signalOutput(text, false);
}

void DesignSpaceAxes::collectRanges(const QStringList& names)
{
    for (const QString& name : names) {
        if (name.contains(QLatin1Char('#')))
            continue;
        const bool isMaster = masterNames.contains(name);
        // Only masters are tested, and without a canInterpolate callback all of them count.
        if (isMaster && canInterpolate && !canInterpolate(name))
            continue;
        const ovLocation loc = locationOf ? locationOf(name) : ovLocation();
        // Keys are lowercased here because buildAxes looks ranges up by the lowercased short name.
        for (auto it = loc.constBegin(); it != loc.constEnd(); ++it)
            ranges[it.key().toLower()].extend(it->value);
        // Both bits of the mask have to be set, and 0x80 is common to the weight and width tests.
        // A name that is no master is passed on as an empty string.
        if ((interpretLayerName & 0x81) == 0x81 && designWeight)
            weightRange.extend(designWeight(isMaster ? name : QString()));
        if ((interpretLayerName & 0x82) == 0x82 && designWidth)
            widthRange.extend(designWidth(isMaster ? name : QString()));
    }
}

void DesignSpaceAxes::buildAxes(const QList<ovAxis>& fontAxes, std::vector<ts::Axis>* tsAxes)
{
    bool anyWeight = false, anyWidth = false;
    for (int i = 0; i < fontAxes.size(); ++i) {
        // Works on a copy, since setMap below changes the axis and the font's own must stay as it
        // is. A range error is reported but the axis is still built.
        ovAxis axis = fontAxes[i];
        QString text;
        if (axis.checkRangeError(&text))
            error(text + QLatin1Char('\n'));
        anyWeight = anyWeight || ovAxis::isWeight(axis.name);
        anyWidth = anyWidth || ovAxis::isWidth(axis.name);
        const QString key = axis.shortName.toLower();

        double lo = axis.designMinimum, hi = axis.designMaximum;
        auto r = ranges.constFind(key);
        // The used range replaces the axis range only if it has some width. Sources at 40 and 200
        // on a 0 to 1000 axis give 40 to 200; a single source at 80 leaves 0 to 1000.
        if (r != ranges.constEnd() && r->maximum > r->minimum) {
            lo = r->minimum;
            hi = r->maximum;
        }

        // The map cut to the range the sources use, completed at its ends through the old map.
        QMap<double, double> cut;
        for (const QPointF& p : axis.mapPoints) {
            if (p.x() >= lo && p.x() <= hi)
                cut.insert(p.x(), p.y());
        }
        // The missing ends must be computed before setMap, while the axis still has its full map.
        if (!cut.contains(lo))
            cut.insert(lo, axis.design2user(lo, true));
        if (!cut.contains(hi))
            cut.insert(hi, axis.design2user(hi, true));
        axis.setMap(cut, false);

        double d = 0, u = 0;
        // A default location given for this axis wins, and the user value follows from it.
        // Otherwise the axis's own default user value is converted to design space.
        if (defaultLocation.hasAxis(axis, d)) {
            u = round4(axis.design2user(d, true));
        } else {
            u = axis.defaultValue;
            d = axis.user2design(u, true);
        }
        d = round4(d);
        // Stored back under the lowercased short name, so afterwards defaultLocation has a rounded
        // value for each font axis.
        defaultLocation[key] = LocationValue(d, d);

        // The default gets its own map point. The ends are inserted after it, so where the default
        // coincides with an end, the end's value stays.
        cut.insert(d, u);
        cut.insert(lo, round4(axis.design2user(lo, true)));
        cut.insert(hi, round4(axis.design2user(hi, true)));

        DesignAxis rec;
        rec.tag = axis.tag;
        rec.name = _capitalize_words(axis.name);
        rec.shortName = key;
        rec.minimum = axis.design2user(lo, true);
        rec.maximum = axis.design2user(hi, true);
        rec.defaultValue = u;
        rec.designMinimum = lo;
        rec.designMaximum = hi;
        // Here the map runs from design value to user value; writeAxes turns it round for the
        // document.
        rec.map = cut;
        for (auto it = cut.constBegin(); it != cut.constEnd(); ++it)
            rec.mapPoints.append(QPointF(it.key(), it.value()));

        // Matched by position, so tsAxes must be in the same order as fontAxes. Axes beyond its
        // size are left out.
        if (tsAxes && i < static_cast<int>(tsAxes->size())) {
            ts::Axis& t = (*tsAxes)[i];
            t.defaultValue = rec.defaultValue;
            t.minValue = rec.minimum;
            t.maxValue = rec.maximum;
        }
        axes.append(rec);
    }

    // Stands in for a weight or width axis the font lacks, using the range collected from the
    // sources and its minimum as default. It has no map, so writeAxes outputs none for it.
    auto madeUp = [](const char* tag, const char* name, const Range& range) {
        DesignAxis a;
        a.tag = QLatin1String(tag);
        a.name = QLatin1String(name);
        a.minimum = range.minimum;
        a.maximum = range.maximum;
        a.defaultValue = range.minimum;
        a.designMinimum = 0;
        a.designMaximum = 1000;
        return a;
    };
    // Width is prepended before weight so that weight comes first when both are added.
    if (widthRange.set && widthRange.maximum > widthRange.minimum && !anyWidth)
        axes.prepend(madeUp("wdth", "Width", widthRange));
    if (weightRange.set && weightRange.maximum > weightRange.minimum && !anyWeight)
        axes.prepend(madeUp("wght", "Weight", weightRange));
}

void DesignSpaceAxes::writeAxes(QDomDocument& doc, QDomElement& axesElement)
{
    for (const DesignAxis& rec : axes) {
        QDomElement e = doc.createElement(QStringLiteral("axis"));
        e.setAttribute(QStringLiteral("name"), rec.name.toLower());
        e.setAttribute(QStringLiteral("tag"), rec.tag);
        e.setAttribute(QStringLiteral("minimum"), __ss(rec.minimum));
        e.setAttribute(QStringLiteral("maximum"), __ss(rec.maximum));
        e.setAttribute(QStringLiteral("default"), __ss(rec.defaultValue));
        QDomElement label = doc.createElement(QStringLiteral("labelname"));
        label.setAttribute(QStringLiteral("xml:lang"), QStringLiteral("en"));
        label.appendChild(doc.createTextNode(_capitalize_words(rec.name)));
        e.appendChild(label);

        // User value to design value, within the user range; entries come in design order, so of
        // two equal user values the higher design value stays.
        // The map's end values were rounded to four decimals and the range was not: a rounded end
        // may lie a hair outside it, and must not be dropped and then "corrected" to the wrong pair.
        const double userLo = std::min(rec.minimum, round4(rec.minimum));
        const double userHi = std::max(rec.maximum, round4(rec.maximum));
        QMap<double, double> inverse;
        if (rec.map.size() >= 2) {
            for (auto it = rec.map.constBegin(); it != rec.map.constEnd(); ++it) {
                if (it.value() >= userLo && it.value() <= userHi)
                    inverse.insert(it.value(), it.key());
            }
        }
        if (!inverse.isEmpty()) {
            // A flat stretch at the start causes this: design 0 and 20 both at user 100 leave 100
            // paired with 20, and the pair is set back to the design minimum 0.
            if (inverse.first() > rec.designMinimum) {
                inverse.first() = rec.designMinimum;
                output(QStringLiteral("Correcting axis map for axis %1 (min value)\n").arg(rec.name));
            }
            if (inverse.last() < rec.designMaximum) {
                inverse.last() = rec.designMaximum;
                output(QStringLiteral("Correcting axis map for axis %1 (max value)\n").arg(rec.name));
            }
        }
        bool identity = false;
        // Two points that map each end of the axis to itself say nothing, since a designspace axis
        // without map elements already means equal values. So 100 to 100 and 900 to 900 is left
        // out, while 100 to 0 and 900 to 1000 is written.
        if (inverse.size() == 2) {
            const double u0 = inverse.firstKey(), d0 = inverse.first();
            const double u1 = inverse.lastKey(), d1 = inverse.last();
            identity = nearlyEqual(u0, d0) && nearlyEqual(u0, rec.minimum) && nearlyEqual(u1, d1) &&
                       nearlyEqual(u1, rec.maximum);
        }
        if (!identity) {
            for (auto it = inverse.constBegin(); it != inverse.constEnd(); ++it) {
                QDomElement m = doc.createElement(QStringLiteral("map"));
                m.setAttribute(QStringLiteral("input"), __ss(it.key()));
                m.setAttribute(QStringLiteral("output"), __ss(it.value()));
                e.appendChild(m);
            }
        }
        axesElement.appendChild(e);
    }
}
