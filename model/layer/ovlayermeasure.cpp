// Setting a layer's metrics from numbers or typed text while its other metric expressions stay
// satisfied and its mask and image layers follow, the measurement line of its master, named
// vertical guidelines for expressions, and the report of what lies on whole units.
#include "model/layer/ovlayer.h"

#include "model/designspace/designspaceutils.h"
#include "model/font/metriccalculator.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"


#include <cmath>

namespace {

ovPackage packageOf(const ovLayer& layer)
{
    const ovGlyph g = layer.glyph();
    return g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage();
}

// Set, not empty and not a plain number: a value other metrics are computed from.
bool hasExpression(const QString& e)
{
    const QString s = e.trimmed();
    return !s.isEmpty() && !_is_number(s);
}

// The own advance, else the glyph's, else 0.
double ownWidth(const ovLayer& layer) { return layer.advanceWidth(); }

bool whole(double v) { return std::fabs(v - std::round(v)) < 0.00001; }

} // namespace

bool ovLayer::measurementLine(double& y) const
{
    const ovPackage package = packageOf(*this);
    if (!d() || !package.isValid())
        return false;
    y = package.measurement_value(name());
    return true;
}

bool ovLayer::findVerticalGuideline(const QString& wanted, double& x) const
{
    LayerImpl* l = d();
    if (!l || wanted.isEmpty())
        return false;
    const std::string key = wanted.toStdString();
    // The guides as the layer writes them; a vertical one runs along y.
    for (const ts::Guide& g : tsGuides()) {
        // The comparisons are exact, and a guide whose two points coincide is not vertical. The
        // first match wins, and x stays untouched when none is found.
        if (g.name != key || g.p0.x != g.p1.x || g.p0.y == g.p1.y)
            continue;
        x = g.p0.x;
        return true;
    }
    return false;
}

// Takes the codes 7 for the advance, 9 for the left and 10 for the right side-bearing. Expression
// mode also lets the other metrics absorb the change and carries the mask and image layers along;
// plain mode leaves those steps out.
bool ovLayer::setMetricsValue(int code, double value, bool expressionMode, bool measure, QTransform* transform,
                              double* measurement) const
{
    LayerImpl* l = d();
    const ovPackage package = packageOf(*this);
    if (!l || !package.isValid())
        return false;
    const bool empty = !hasBody();
    if (empty && code != 7)
        return false;
    const QTransform t = transform ? *transform : package.getSlantTransform(name());
    double lineY = 0;
    double* y = measurement;
    // The caller's height wins over the master's measurement line; with neither, y stays null and
    // the side-bearings come from the outline's box.
    if (!y && measure && measurementLine(lineY))
        y = &lineY;
    // Measured before anything moves, because the steps below work out their differences from the
    // old values.
    const double L = getLSB(y, t), R = getRSB(y, t), W0 = ownWidth(*this);

    if (!expressionMode) {
        switch (code) {
        case 7:
            if (hasAdvanceWidth() && std::fabs(advanceWidth() - value) <= 0.01)
                return false;
            setAdvanceWidth(value);
            return true;
        case 10: return setRSB(value, y, t);
        case 9: return setLSB(value, true, y, t);
        default: return false;
        }
    }

    const bool widthExpr = hasExpression(l->metricsWidth), leftExpr = hasExpression(l->metricsLeft),
               rightExpr = hasExpression(l->metricsRight);
    QList<ovLayer> linked;
    for (const ovLayer& other : {getMaskLayer(false), getImgLayer(false)})
        if (other.isValid() && other != *this)
            linked << other;

    switch (code) {
    case 7: {
        double w = std::max(value, 0.0);
        if (w == advanceWidth())
            return false;
        if (ovPreferences::editorStrongRound())
            w = std::round(w);
        // With an advance of 500, side-bearings of 50 and a new width of 520, the call to setLSB
        // gets 70: the outline moves by 20 and the right side stays 50.
        if (rightExpr && !empty) {
            if (leftExpr) {
                updateRightMetric(nullptr, t);
                updateAdvanceWidth(nullptr, t);
            } else {
                // The outline moves so that the right side-bearing stays.
                setLSB(L + w - W0, true, y, t);
            }
        }
        setAdvanceWidth(w);
        for (const ovLayer& other : linked)
            other.setAdvanceWidth(w);
        return true;
    }
    case 9: {
        if (!setLSB(value, true, y, t))
            return false;
        const double dx = value - L;
        for (const ovLayer& other : linked) {
            // Read before the transform, so the new width is the old one plus dx whatever
            // applyTransform does to it.
            const double w = ownWidth(other);
            other.applyTransform(QTransform::fromTranslate(dx, 0), true, false, true, true);
            other.setAdvanceWidth(w + dx);
        }
        if (widthExpr) {
            if (rightExpr) {
                updateRightMetric(y, t);
                updateAdvanceWidth(y, t);
            } else {
                // The right side gives back what the left one took. With an advance of 500 and
                // sides of 50 and 60, a left value of 70 first makes the advance 520; setting the
                // right side to 40 brings it back to 500.
                setRSB(R - dx, y, t);
                if (isLockedMetric(l->metricsWidth))
                    setAdvanceWidth(std::max(l->metricsWidth.trimmed().mid(1).toDouble(), 0.0));
            }
        }
        return true;
    }
    case 10: {
        if (!setRSB(value, y, t))
            return false;
        // The outline does not move when the right side-bearing changes, so these layers need the
        // new width but no shift.
        for (const ovLayer& other : linked)
            other.setAdvanceWidth(ownWidth(other) + (value - R));
        if (widthExpr) {
            if (leftExpr) {
                updateRightMetric(y, t);
                updateAdvanceWidth(y, t);
            } else if (isLockedMetric(l->metricsWidth)) {
                // The first character is the equals sign. If the width is locked at 500 and the
                // new right side made it 520, the left side is lowered by 20; setLSB moves the
                // outline and the advance together, so the right side just set is kept.
                const double n = std::max(l->metricsWidth.trimmed().mid(1).toDouble(), 0.0);
                setLSB(L + n - advanceWidth(), true, y, t);
            } else {
                setLSB(L - (value - R), true, y, t);
            }
        }
        return true;
    }
    default: return false;
    }
}

bool ovLayer::setMetricsText(int code, const QString& text, bool measure) const
{
    const ovPackage package = packageOf(*this);
    if (!d() || !package.isValid())
        return false;
    MetricOptions options;
    options.measureAtLine = measure;
    options.reserved = false;
    options.slanted = package.useItalicAngle(QString());
    double v = 0;
    if (!text.trimmed().isEmpty() && MetricCalculator::evaluateMetrics(package, *this, code, text, options, v)) {
        const QString stored = _is_number(text.trimmed()) ? QString() : text;
        // The text is stored after the move, because updates during the move can rewrite the same
        // field; this way the typed form is what remains. A plain number stores no expression and
        // resets the field instead.
        const bool moved = setMetricsValue(code, v, true, measure, nullptr, options.heightPtr);
        const bool kept = stored.isEmpty() ? resetMetricCode(code) : setMetricCode(code, stored);
        return moved || kept;
    }
    bool changed = false;
    if (text.trimmed().isEmpty() && code <= 23) {
        if (code == 9 || code == 21)
            changed = resetMetricsLeft();
        else if (code == 10 || code == 22)
            changed = resetMetricsRight();
        else if (code == 7 || code == 23)
            changed = resetMetricsWidth();
    }
    // Reached when the text is empty or its evaluation failed. Empty text is not a number, so it
    // ends with the reset above, while a bare number is set directly without adjusting other
    // expressions.
    bool ok = false;
    double number = text.trimmed().toDouble(&ok);
    if (ok) {
        if (code == 7)
            number = std::max(number, 0.0);
        changed = setMetricsValue(code, number, false, measure, nullptr, nullptr) || changed;
    }
    return changed;
}

int ovLayer::isRounded() const
{
    LayerImpl* l = d();
    if (!l)
        return 63;
    if (isMaskLayer() || name().compare(QStringLiteral("#instance"), Qt::CaseInsensitive) == 0)
        return 63;
    // Starts from 63, and a fractional value clears its bit: 1 for nodes, 2 for the advance, 8 for
    // guides, 16 for anchors, 32 for shape offsets. Bit 4 is not cleared here. A fractional
    // advance and a fractional node give 61, then 60.
    int bits = whole(ownWidth(*this)) ? 63 : 61;
    for (const ts::Guide& g : tsGuides()) {
        const bool vertical = g.p0.x == g.p1.x && g.p0.y != g.p1.y;
        const bool horizontal = g.p0.y == g.p1.y && g.p0.x != g.p1.x;
        if (!vertical && !horizontal)
            continue;
        if (!whole(vertical ? g.p0.x : g.p0.y))
            bits &= ~8;
    }
    for (const ovObject& o : l->anchors) {
        const ovPinPoint pin(o);
        if (!pin.isValid())
            continue;
        const QPointF p = pin.point();
        // A pin with an expression on either axis is exempt on both.
        if ((!whole(p.x()) || !whole(p.y())) && pin.expressionX().isEmpty() && pin.expressionY().isEmpty())
            bits &= ~16;
    }
    for (const ovShape& s : l->shapes) {
        if (!s.isValid())
            continue;
        const QTransform t = s.transform();
        if (!whole(t.dx()) || !whole(t.dy()))
            bits &= ~32;
        // Composite shapes are judged by their offset alone, and once bit 1 is gone, more nodes
        // cannot change the result.
        if (s.isComposite() || !(bits & 1))
            continue;
        if (const QList<ovContour>* contours = s.contours()) {
            for (const ovContour& c : *contours) {
                for (const ovNode& n : c.nodes())
                    if (!whole(n.x()) || !whole(n.y())) {
                        bits &= ~1;
                        break;
                    }
                if (!(bits & 1))
                    break;
            }
        }
    }
    return bits;
}
