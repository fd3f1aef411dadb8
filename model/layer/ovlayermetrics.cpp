// A layer's horizontal metrics: the advance it owns or takes from its glyph, side-bearings
// measured on the outline (at a height, on the slanted outline), set by moving the outline and
// changing the advance, and the metric expressions that tie them to other glyphs.
#include "model/layer/ovlayer.h"

#include "model/font/metriccalculator.h"
#include "model/glyph/ovglyph.h"
#include "model/storage/ovgraphics.h"
#include "model/font/ovpackage.h"
#include "model/contour/curveintersect.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A change of 0.01 or less is no change: it is what rounding leaves behind.
constexpr double kNoChange = 0.01;

// A bare number with optional sign and exponent, such as +5, .5 or 1e3. Spaces and a leading
// equals sign do not match, which keeps locked values apart from plain ones.
bool isPlainNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// Two codes lead to each field, and an unknown code gives null. The pointer goes into the layer's
// own data, so writing through it changes the layer.
QString* expressionField(LayerImpl* l, int code)
{
    switch (code) {
    case 7:
    case 23: return &l->metricsWidth;
    case 9:
    case 21: return &l->metricsLeft;
    case 10:
    case 22: return &l->metricsRight;
    default: return nullptr;
    }
}

// The x positions where the outline crosses the horizontal line at y, every shape placed by its
// own transformation and then by t.
void crossings(const QList<ovShape>& shapes, double y, const QTransform& t, QList<double>& xs)
{
    for (const ovShape& s : shapes) {
        if (!s.isValid() || s.isNonSpacing() || s.isService())
            continue;
        const QTransform m = s.transform() * t;
        for (const ovContour& c : *s.contours())
            for (const CurveEx& seg0 : c.segments()) {
                CurveEx seg = seg0;
                if (!seg.isValid())
                    continue;
                seg.applyTransform(m);
                // The box of the control points encloses a Bézier segment, so a height outside it
                // cannot meet the curve and the intersection can be skipped.
                double x0 = seg.points[0].x(), x1 = x0, y0 = seg.points[0].y(), y1 = y0;
                for (int i = 1; i < seg.countPoints; ++i) {
                    x0 = std::min(x0, seg.points[i].x());
                    x1 = std::max(x1, seg.points[i].x());
                    y0 = std::min(y0, seg.points[i].y());
                    y1 = std::max(y1, seg.points[i].y());
                }
                if (y0 > y || y1 < y)
                    continue;
                // The cutting line reaches 100 units past the box on both sides, so that crossings
                // do not fall on its ends: a segment from 20 to 80 is cut by a line from -80 to
                // 180.
                const CurveEx line(QPointF(x0 - 100, y), QPointF(x1 + 100, y));
                QList<QPointF> points;
                exCutCurves(seg, line, &points, nullptr, nullptr, false);
                for (const QPointF& p : points)
                    xs << p.x();
            }
    }
}

// Component chains deeper than this (or cyclic ones) stop contributing crossings.
constexpr int kMaxComponentDepth = 10;
int crossingDepth = 0; // main thread only, like every layer operation

// Declared ahead because it and componentCrossings call each other.
void layerCrossings(const ovLayer& layer, double y, const QTransform& t, QList<double>& xs);

// The crossings of the glyphs that font-data components place.
void componentCrossings(ts::Package* package, const std::list<ts::Component>& components, double y,
                        const QTransform& t, QList<double>& xs)
{
    ts::Font* font = package ? package->font : nullptr;
    // Tested before the counter is raised, so this return needs no matching decrement. A cycle of
    // components ends here after ten nested calls, and the crossings collected so far are kept.
    if (!font || components.empty() || crossingDepth >= kMaxComponentDepth)
        return;
    if (!font->mapsValid)
        font->rebuildMaps();
    ++crossingDepth;
    for (const ts::Component& c : components) {
        auto it = font->glyphsByName.find(c.name);
        if (it == font->glyphsByName.end())
            continue;
        ts::Glyph* base = it->second;
        const QTransform ct = fromTsMatrix(c.matrix) * t;
        // A base opened in the application answers with its current outline.
        if (ovGlyph::hasImportedInstance(base)) {
            // This path comes back to componentCrossings through layerCrossings, and the shared
            // counter keeps the depth limit in force across both.
            layerCrossings(ovGlyph(base, package).activeLayer(), y, ct, xs);
            continue;
        }
        const ts::TessaronData* record = base->tsData();
        const ts::Layer* active = record ? record->activeLayer() : nullptr;
        if (!active)
            continue;
        QList<ovShape> shapes;
        for (const ts::Shape& s : active->shapes)
            shapes << ovShape(s);
        const QTransform placed = fromTsMatrix(active->matrix) * ct;
        crossings(shapes, y, placed, xs);
        for (const ovShape& s : shapes)
            s.release();
        componentCrossings(package, active->components, y, ct, xs);
    }
    --crossingDepth;
}

// The crossings of the layer's shapes and of the glyphs its font-data components place.
void layerCrossings(const ovLayer& layer, double y, const QTransform& t, QList<double>& xs)
{
    LayerImpl* l = layer.d();
    if (!l)
        return;
    crossings(l->shapes, y, t, xs);
    componentCrossings(layer.glyph().tsPackage(), l->rest.components, y, t, xs);
}

// Equal within a relative 1e-12, or within 1e-12 of a zero.
bool fuzzyEqual(double a, double b)
{
    // A relative test against zero would refuse even the smallest difference, hence the fixed
    // limit. Otherwise 500 and 500.0000000001 are equal, since 1e-10 times 1e12 is 100, while
    // 500.000000001 gives 1000 and is not.
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace

// --- expressions ---------------------------------------------------------------------------------

QString ovLayer::metricsLeft() const { return d() ? d()->metricsLeft : QString(); }
QString ovLayer::metricsRight() const { return d() ? d()->metricsRight : QString(); }
QString ovLayer::metricsWidth() const { return d() ? d()->metricsWidth : QString(); }

bool ovLayer::setMetricsLeft(const QString& s) const { return setMetricCode(9, s); }
bool ovLayer::setMetricsRight(const QString& s) const { return setMetricCode(10, s); }
bool ovLayer::setMetricsWidth(const QString& s) const { return setMetricCode(7, s); }

// An equals sign followed directly by a number and nothing else: =50 and =-12.5 are locked, =50+5
// and =n are not. The text is not trimmed here, so a leading space makes it count as unlocked.
bool ovLayer::isLockedMetric(const QString& expression)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?$"));
    return expression.startsWith(QLatin1Char('=')) && number.match(expression.mid(1)).hasMatch();
}

bool ovLayer::resetMetricsLeft() const { return resetMetricCode(9); }
bool ovLayer::resetMetricsRight() const { return resetMetricCode(10); }
bool ovLayer::resetMetricsWidth() const { return resetMetricCode(7); }

bool ovLayer::resetMetricCode(int code) const
{
    LayerImpl* l = d();
    QString* field = l ? expressionField(l, code) : nullptr;
    // A locked value is the user's fixed number: no reset takes it away.
    if (!field || field->isEmpty() || isLockedMetric(*field))
        return false;
    field->clear();
    const ovGlyph g = glyph();
    if (g.isValid()) {
        // The field is compared by address, so both of its codes reach the same branch. The
        // glyph's expression is cleared along with the layer's.
        if (field == &l->metricsLeft)
            g.setGlyphMetricsLeft(QString());
        else if (field == &l->metricsRight)
            g.setGlyphMetricsRight(QString());
        else
            g.setGlyphMetricsWidth(QString());
    }
    return true;
}

QString ovLayer::getMetricCode(int code) const
{
    LayerImpl* l = d();
    QString* field = l ? expressionField(l, code) : nullptr;
    return field ? *field : QString();
}

bool ovLayer::setMetricCode(int code, const QString& s) const
{
    LayerImpl* l = d();
    QString* field = l ? expressionField(l, code) : nullptr;
    // False means that nothing changed. Unlike resetMetricCode, this can replace or clear a locked
    // value, and it leaves the glyph's expression alone.
    if (!field || *field == s)
        return false;
    *field = s;
    return true;
}

// --- advances ------------------------------------------------------------------------------------

double ovLayer::advanceWidth() const
{
    LayerImpl* l = d();
    if (!l)
        return 0;
    // The flag decides and not the number, so an own width of 0 is still the layer's own.
    if (l->hasAdvanceWidth)
        return l->advanceWidth;
    ovGlyph g = glyph();
    return g.isValid() ? g.glyphAdvanceWidth() : 0;
}

bool ovLayer::hasAdvanceWidth() const
{
    LayerImpl* l = d();
    return l && l->hasAdvanceWidth;
}

void ovLayer::setAdvanceWidth(double w) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    l->hasAdvanceWidth = true;
    // A negative or undefined width is no width.
    l->advanceWidth = ovPreferences::_vr(std::isnan(w) ? 0.0 : std::max(0.0, w));
    // The glyph's advance follows its active layer; a width set on another layer must not change
    // it.
    const ovGlyph g = glyph();
    if (g.isValid() && g.activeLayer(false) == *this)
        g.setGlyphAdvanceWidth(l->advanceWidth);
    changed();
}

double ovLayer::advanceHeight() const
{
    LayerImpl* l = d();
    if (!l)
        return 0;
    if (l->hasAdvanceHeight)
        return l->advanceHeight;
    ovGlyph g = glyph();
    return g.isValid() ? g.glyphAdvanceHeight() : 0;
}

bool ovLayer::hasAdvanceHeight() const
{
    LayerImpl* l = d();
    return l && l->hasAdvanceHeight;
}

void ovLayer::setAdvanceHeight(double h) const
{
    if (LayerImpl* l = d()) {
        // Unlike the width, the height is not passed through the preferences' rounding or on to
        // the glyph.
        l->hasAdvanceHeight = true;
        l->advanceHeight = std::max(0.0, h);
        changed();
    }
}

// --- side-bearings -------------------------------------------------------------------------------

void ovLayer::getSB(double& left, double& right, double* y, const QTransform& t) const
{
    left = right = 0;
    LayerImpl* l = d();
    if (!l)
        return;
    const ovGlyph g = glyph();
    if (g.isValid())
        g.ensureComplete(false);
    const double advance = advanceWidth();
    if (y) {
        QList<double> xs;
        layerCrossings(*this, *y, t, xs);
        // The outermost crossings count: with an advance of 500 and crossings at 40, 180 and 460,
        // both sides are 40. If the line misses the outline, the list is empty and the box is used
        // instead.
        std::sort(xs.begin(), xs.end());
        if (!xs.isEmpty()) {
            left = xs.front();
            right = advance - xs.back();
            return;
        }
    }
    const QRectF box = metricsBox(t, true);
    // Both dimensions must be zero for the layer to count as empty, so a single straight stroke is
    // still measured. An empty layer answers 0 for both sides, whatever its advance.
    if (box.width() == 0 && box.height() == 0)
        return;
    left = box.x();
    right = advance - (box.x() + box.width());
}

double ovLayer::getLSB(double* y, const QTransform& t) const
{
    double l = 0, r = 0;
    getSB(l, r, y, t);
    return l;
}

double ovLayer::getRSB(double* y, const QTransform& t) const
{
    double l = 0, r = 0;
    getSB(l, r, y, t);
    return r;
}

// Moves the drawing without touching the advance or calling changed, so the caller has to do both.
// Without moveGuidelines, the layer's anchors, guides and guidelines stay where they are.
void ovLayer::moveContent(double dx, bool moveGuidelines) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    const QTransform shift = QTransform::fromTranslate(dx, 0);
    for (const ovShape& s : l->shapes)
        if (s.isValid())
            s.setTransform(shift, true);
    // Components the application has not made shapes of are part of the outline too.
    for (ts::Component& c : l->rest.components)
        c.matrix.xOffset += dx;
    if (moveGuidelines) {
        for (const ovObject& o : l->anchors) {
            const ovPinPoint pin(o);
            if (pin.isValid())
                pin.setPoint(pin.point() + QPointF(dx, 0));
        }
        for (ts::Guide& g : l->rest.guides) {
            g.p0.x += dx;
            g.p1.x += dx;
        }
        for (const ovObject& o : l->guidelines) {
            const ovGuideLine g(o);
            if (g.isValid())
                g.applyTransform(shift);
        }
    }
    for (const ovShape& s : l->shapes)
        if (s.isValid())
            s.updateAnchors();
    // The cached boxes of glyph and layer describe the old position, and the next measurement must
    // not read them.
    const ovGlyph g = glyph();
    if (g.isValid())
        g.clearInkBox();
    resetInkBox();
}

bool ovLayer::setLSB(double v, bool moveGuidelines, double* y, const QTransform& t) const
{
    if (!d())
        return false;
    const ovGlyph g = glyph();
    if (g.isValid())
        g.ensureComplete(false);
    if (!hasBody())
        return false;
    // The old and the new value go through the same rounding, so two values that differ just by
    // that rounding are no change.
    const double cur = ovPreferences::_vr_down(getLSB(y, t));
    const double next = ovPreferences::_vr_down(v);
    if (std::fabs(cur - next) <= kNoChange)
        return false;
    // Read before the move. With a left side of 50, a new value of 70 and an advance of 500, the
    // outline moves by 20 and the advance becomes 520, so the right side stays as it was. A
    // negative advance would be raised to 0, and then the right side does change.
    const double advance = advanceWidth();
    moveContent(next - cur, moveGuidelines);
    changed();
    setAdvanceWidth(correctValue(next + advance - cur, 1e-5));
    return true;
}

bool ovLayer::setRSB(double v, double* y, const QTransform& t) const
{
    if (!d())
        return false;
    const ovGlyph g = glyph();
    if (g.isValid())
        g.ensureComplete(false);
    if (!hasBody())
        return false;
    const double cur = ovPreferences::_vr_down(getRSB(y, t));
    const double next = ovPreferences::_vr_down(v);
    if (std::fabs(cur - next) <= kNoChange)
        return false;
    // The outline stays and the advance takes the whole difference: a right side going from 60 to
    // 80 turns 500 into 520.
    setAdvanceWidth(next + advanceWidth() - cur);
    return true;
}

bool ovLayer::setSB(double left, double right, bool moveGuidelines, double* y, const QTransform& t) const
{
    if (!d())
        return false;
    const ovGlyph g = glyph();
    if (g.isValid())
        g.ensureComplete(false);
    if (!hasBody())
        return false;
    double l0 = 0, r0 = 0;
    getSB(l0, r0, y, t);
    const double curL = ovPreferences::_vr_down(l0), curR = ovPreferences::_vr_down(r0);
    const double newL = ovPreferences::_vr_down(left), newR = ovPreferences::_vr_down(right);
    if (std::fabs(curL - newL) <= kNoChange && std::fabs(curR - newR) <= kNoChange)
        return false;
    const double advance = advanceWidth();
    if (std::fabs(curL - newL) > kNoChange)
        moveContent(newL - curL, moveGuidelines);
    // Both differences enter the advance: a left side going from 50 to 60 and a right side from 40
    // to 30 move the outline by 10 and leave an advance of 500 as it is.
    setAdvanceWidth(correctValue(advance + (newL - curL) + (newR - curR), 1e-5));
    changed();
    return true;
}

// --- metric values -------------------------------------------------------------------------------

double ovLayer::getMetricValue(int code, double* y, const QTransform& t) const
{
    if (!d())
        return 0;
    const ovGlyph g = glyph();
    if (g.isValid())
        g.ensureComplete(false);
    switch (code) {
    case 7: return advanceWidth();
    case 9: return getLSB(y, t);
    case 10: return getRSB(y, t);
    // The width of the outline's box can be read but not set; setMetricValue refuses this code.
    case 34: return metricsBox(t, true).width();
    default: return 0;
    }
}

bool ovLayer::setMetricValue(int code, double v, double* y, const QTransform& t) const
{
    if (!d())
        return false;
    switch (code) {
    case 7:
        if (hasAdvanceWidth() && std::fabs(advanceWidth() - v) <= kNoChange)
            return false;
        setAdvanceWidth(v);
        return true;
    case 9: return setLSB(v, true, y, t);
    case 10: return setRSB(v, y, t);
    default: return false;
    }
}

// Rewrites the expression so that it yields the value measured now, and leaves outline and advance
// as they are. This is the reverse of updateSidebearings, which makes the layer follow its
// expressions.
void ovLayer::updateMetric(int code, double* y, const QTransform& t) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    const QString expression = getMetricCode(code);
    if (expression.isEmpty())
        return;
    // getMetricValue answers 0 for 21 to 23, so these are turned into their base codes before
    // measuring.
    const int base = code == 23 ? 7 : code == 21 ? 9 : code == 22 ? 10 : code;
    double value = getMetricValue(base, y, t);
    value = base == 7 ? ovPreferences::_vr(value) : ovPreferences::_vr_down(value);
    if (isLockedMetric(expression)) {
        setMetricCode(code, QStringLiteral("=") + _value(value, QStringLiteral("%1"), 1));
        return;
    }
    // A plain number ties the metric to nothing, so it is dropped instead of adjusted.
    if (isPlainNumber(expression)) {
        resetMetricCode(code);
        return;
    }
    // The expression is evaluated against this layer: its own glyph references follow the
    // layer's master, and the value compared with is the one measured here.
    const ovGlyph g = glyph();
    const ovPackage package = g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    MetricOptions options;
    options.measureAtLine = y != nullptr;
    options.slanted = !t.isIdentity();
    double result = value;
    if (!MetricCalculator::evaluateMetrics(package, *this, base, expression, options, result))
        return;
    result = base == 7 ? ovPreferences::_vr(result) : ovPreferences::_vr_down(result);
    // The correction is in whole units, so a difference below half a unit leaves the expression
    // alone.
    double diff = std::round(value - result);
    if (std::fabs(diff) <= 1e-12)
        return;
    // The last signed number is taken as an earlier adjustment and merged with the new one. If n+5
    // gives 55 and 62 is measured, the difference 7 plus 5 makes n+12; if 50 is measured, -5 plus
    // 5 is zero and n remains.
    static const QRegularExpression sign(QStringLiteral("[\\+\\-]"));
    const int i = expression.lastIndexOf(sign);
    QString head = expression;
    if (i >= 0) {
        const QString tail = expression.mid(i);
        // A tail that names a glyph ("+o") is the user's formula, not an adjustment.
        if (!isPlainNumber(tail))
            return;
        diff += tail.toDouble();
        head = expression.left(i);
    }
    QString next = head;
    if (std::fabs(diff) > 1e-12)
        next += diff > 0 ? QStringLiteral("+%1").arg(diff) : QStringLiteral("%1").arg(diff);
    setMetricCode(code, next);
}

void ovLayer::updateLeftMetric(double* y, const QTransform& t) const
{
    updateMetric(9, y, t);
    updateMetric(7, y, t);
}

void ovLayer::updateRightMetric(double* y, const QTransform& t) const
{
    updateMetric(10, y, t);
    updateMetric(7, y, t);
}

void ovLayer::updateAdvanceWidth(double* y, const QTransform& t) const
{
    // A new advance changes the right side-bearing while the left one stays, so the right
    // expression is refreshed along with the width.
    updateMetric(10, y, t);
    updateMetric(7, y, t);
}

bool ovLayer::updateSidebearings(bool lockedOnly, bool withMaskAndImage) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    const ovGlyph g = glyph();
    const ovPackage package = g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    const QTransform slant = package.getSlantTransform(name());
    const QString left = l->metricsLeft.simplified();
    const QString right = l->metricsRight.simplified();
    const QString width = l->metricsWidth.simplified();
    bool result = false;
    // The sides come first and the width last, so a locked width wins over a locked right side.
    // With an outline 420 wide and =50, =40 and =500, the sides make an advance of 510, then the
    // width sets 500 and the right side ends at 30.
    if (lockedOnly) {
        bool moved = false;
        if (isLockedMetric(left))
            moved = setLSB(left.mid(1).toDouble(), true, nullptr, slant) || moved;
        if (isLockedMetric(right))
            moved = setRSB(right.mid(1).toDouble(), nullptr, slant) || moved;
        if (isLockedMetric(width)) {
            setAdvanceWidth(std::max(width.mid(1).toDouble(), 0.0));
            moved = true;
        }
        result = moved;
    } else {
        bool moved = false;
        MetricOptions options;
        options.slanted = !slant.isIdentity();
        double value = 0;
        // The three expressions are evaluated in turn and not up front, so a later one is worked
        // out on the layer as the earlier steps left it.
        if (!left.isEmpty() && !isPlainNumber(left) &&
            MetricCalculator::evaluateMetrics(package, *this, 9, left, options, value))
            moved = setLSB(value, true, options.heightPtr, slant) || moved;
        if (!right.isEmpty() && !isPlainNumber(right) &&
            MetricCalculator::evaluateMetrics(package, *this, 10, right, options, value))
            moved = setRSB(value, options.heightPtr, slant) || moved;
        if (!width.isEmpty() && !isPlainNumber(width) &&
            MetricCalculator::evaluateMetrics(package, *this, 7, width, options, value)) {
            // The width is set whether or not it differs, which makes it the layer's own; the
            // comparison just decides whether a move is reported.
            const double before = advanceWidth();
            setAdvanceWidth(value);
            if (!fuzzyEqual(value, before))
                moved = true;
        }
        result = moved;
    }
    if (result)
        changed();
    // These layers follow their own expressions. Passing false keeps them from calling on further
    // mask and image layers, which ends the recursion, and their outcome does not enter the
    // result.
    if (withMaskAndImage) {
        const ovLayer mask = getMaskLayer(false);
        if (mask.isValid() && mask != *this)
            mask.updateSidebearings(lockedOnly, false);
        const ovLayer img = getImgLayer(false);
        if (img.isValid() && img != *this)
            img.updateSidebearings(lockedOnly, false);
    }
    return result;
}
