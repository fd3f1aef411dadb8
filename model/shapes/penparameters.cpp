/*
 * Converts stroke and gradient settings between Qt's pens and brushes, variant maps with text
 * keys, and plain fields. Writing a map leaves out values that match fixed defaults; reading one
 * starts from a fresh object, takes over a given pen and then lays the map on top, so the order
 * decides which source wins. Caps and joins are small integer codes that the name functions
 * translate to and from text. Gradients are taken apart from a brush and rebuilt by type, with the
 * brush's matrix carried along.
 */
#include "model/shapes/penparameters.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// The position is the cap code. The first three must stay in the order fromPen assigns to flat,
// square and round, and both lookups count on six entries.
const char* const kCapNames[] = {"butt", "square", "round", "horizontal", "vertical", "fixed"};

// Halves go away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
double round2(double v)
{
    const double x = v * 100.0;
    const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
    return r / 100.0;
}

bool isNumberText(const QString& s)
{
    bool ok = false;
    s.trimmed().toDouble(&ok);
    return ok && !s.trimmed().isEmpty();
}

} // namespace

// The tolerance is a trillionth of the smaller magnitude, about 1e-9 at 1000. Against 0 it shrinks
// to nothing, so only an exact 0 equals 0, which the first test catches.
bool fuzzyEqualRel(double a, double b)
{
    if (a == b)
        return true;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

QString cap_name(int code)
{
    if (code >= 0 && code < 6)
        return QString::fromLatin1(kCapNames[code]);
    // Codes outside the table do not survive a round trip: cap_code finds no such name and returns
    // 0.
    return QStringLiteral("none");
}

int cap_code(const QString& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kCapNames[i]))
            return i;
    return 0;
}

QString join_name(int code)
{
    if (code == 0)
        return QStringLiteral("bevel");
    if (code == 1)
        return QStringLiteral("round");
    return QStringLiteral("miter");
}

int join_code(const QString& name)
{
    if (name == QLatin1String("bevel"))
        return 0;
    if (name == QLatin1String("round"))
        return 1;
    // Miter is the fallback in both directions, so an unknown name or code turns into the default
    // join.
    return 2;
}

// Accepts a code or a name, in text or as a number. Numbers lose their fraction, so "2.7" gives 2,
// and their range is not checked here.
int cap_variant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    const QString s = value.toString();
    return isNumberText(s) ? static_cast<int>(s.trimmed().toDouble()) : cap_code(s);
}

int join_variant(const QVariant& value)
{
    // A missing value means miter, whereas a missing cap means code 0.
    if (!value.isValid() || value.isNull())
        return 2;
    const QString s = value.toString();
    return isNumberText(s) ? static_cast<int>(s.trimmed().toDouble()) : join_code(s);
}

// Stores only what differs from the defaults. If nothing does, the result is false and out keeps
// its old value.
bool PenParameters::toVariant(QVariant& out) const
{
    QVariantMap m;
    // Rounded as a percentage before the comparison, so 0.50001 becomes 50 and counts as the
    // default.
    const double p = round2(proportion * 100.0);
    if (!fuzzyEqualRel(p, 50))
        m.insert(QStringLiteral("proportion"), p);
    if (!removeOverlap)
        m.insert(QStringLiteral("remove_overlap"), false);
    const double c = round2(contrast * 100.0);
    if (!fuzzyEqualRel(c, 100))
        m.insert(QStringLiteral("contrast"), c);
    if (!fuzzyEqualRel(thickness, 0))
        m.insert(QStringLiteral("thickness"), thickness);
    const ts::CapParams def;
    const ts::CapParams* caps[2] = {&cap0, &cap1};
    for (int i = 0; i < 2; ++i) {
        const ts::CapParams& cp = *caps[i];
        const QString n = QString::number(i);
        // The kind is written as soon as any field of the cap differs, even if the kind itself
        // does not. The other fields are each judged separately below.
        if (cp != def)
            m.insert(QStringLiteral("cap") + n, cap_name(cp.kind));
        // Offset, shaping and curvature are stored as percentages, the rotation as it is;
        // fromVariant divides the same three by 100.
        if (!fuzzyEqualRel(cp.offset, 0))
            m.insert(QStringLiteral("cap_offset") + n, cp.offset * 100);
        if (!fuzzyEqualRel(cp.shaping, 0))
            m.insert(QStringLiteral("cap_shaping") + n, cp.shaping * 100);
        if (!fuzzyEqualRel(cp.rotation, 0))
            m.insert(QStringLiteral("cap_rotation") + n, cp.rotation);
        if (!fuzzyEqualRel(cp.curvature, 0.554))
            m.insert(QStringLiteral("cap_curvature") + n, cp.curvature * 100);
    }
    if (join != 2)
        m.insert(QStringLiteral("join"), join_name(join));
    if (!fuzzyEqualRel(miterLimit, 3))
        m.insert(QStringLiteral("miter_limit"), miterLimit);
    if (m.isEmpty())
        return false;
    out = m;
    return true;
}

// False means the value is no map; the object then holds plain defaults, not its earlier settings.
bool PenParameters::fromVariant(const QVariant& value, const QPen* pen)
{
    *this = PenParameters();
    if (!value.canConvert<QVariantMap>())
        return false;
    const QVariantMap m = value.toMap();
    // Applied before the map, so that entries in the map override the pen.
    if (pen)
        fromPen(*pen);
    ts::CapParams* caps[2] = {&cap0, &cap1};
    // The kinds come in a pass of their own, because assigning a new CapParams replaces the whole
    // cap and would wipe out offsets already read. Without an entry the kind from the pen or the
    // defaults stays.
    for (int i = 0; i < 2; ++i) {
        const QString key = QStringLiteral("cap") + QString::number(i);
        const int kind = m.contains(key) ? cap_variant(m.value(key)) : caps[i]->kind;
        *caps[i] = ts::CapParams(kind);
    }
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
        const QString& k = it.key();
        const double v = it.value().toDouble();
        // The last digit selects the cap and the rest names the field: cap_offset1 with 25 sets
        // cap1.offset to 0.25. The keys cap0 and cap1 lack the underscore and were dealt with
        // above.
        if (k.startsWith(QLatin1String("cap_")) && (k.endsWith('0') || k.endsWith('1'))) {
            ts::CapParams& cp = k.endsWith('0') ? cap0 : cap1;
            const QString base = k.left(k.size() - 1);
            if (base == QLatin1String("cap_offset"))
                cp.offset = v / 100;
            else if (base == QLatin1String("cap_shaping"))
                cp.shaping = v / 100;
            else if (base == QLatin1String("cap_curvature"))
                cp.curvature = v / 100;
            else if (base == QLatin1String("cap_rotation"))
                cp.rotation = v;
        } else if (k == QLatin1String("join")) {
            join = join_variant(it.value());
        } else if (k == QLatin1String("miter_limit")) {
            miterLimit = v;
        } else if (k == QLatin1String("width")) {
            thickness = v;
        } else if (k == QLatin1String("proportion")) {
            // Percentages outside 0 to 100 are clamped, so 150 gives 1; setProportion keeps the
            // same range.
            proportion = std::max(0.0, std::min(1.0, v / 100));
        } else if (k == QLatin1String("remove_overlap")) {
            removeOverlap = it.value().toBool();
        } else if (k == QLatin1String("contrast")) {
            contrast = v / 100;
        }
    }
    return true;
}

void PenParameters::setProportion(double p) { proportion = std::max(0.0, std::min(1.0, p)); }

int PenParameters::joinFromQt(Qt::PenJoinStyle style)
{
    if (style == Qt::BevelJoin)
        return 0;
    if (style == Qt::RoundJoin)
        return 1;
    // Both of Qt's miter styles end up here.
    return 2;
}

void PenParameters::fromPen(const QPen& pen)
{
    // No pen resets the stroke values, but of the caps only the kind; their offsets and rotation
    // stay.
    if (pen.style() == Qt::NoPen) {
        join = 2;
        miterLimit = 3;
        thickness = 0;
        proportion = 0.5;
        factor = 1;
        contrast = 1;
        rotation = 0;
        removeOverlap = true;
        cap0.kind = 0;
        cap1.kind = 0;
        return;
    }
    // A drawn pen sets join, miter limit, width and caps. QPen has no counterpart for proportion,
    // contrast or overlap removal, so those are kept.
    join = joinFromQt(pen.joinStyle());
    miterLimit = pen.miterLimit();
    thickness = pen.widthF();
    // Stays -1 for a style outside the three, and the present kinds are then kept.
    int cap = -1;
    switch (pen.capStyle()) {
    case Qt::FlatCap: cap = 0; break;
    case Qt::SquareCap: cap = 1; break;
    case Qt::RoundCap: cap = 2; break;
    default: break;
    }
    if (cap >= 0) {
        cap0.kind = cap;
        cap1.kind = cap;
    }
}

bool PenParameters::operator==(const PenParameters& o) const
{
    // Exact, unlike the test in toVariant, so two objects that write the same map can still be
    // unequal.
    return thickness == o.thickness && proportion == o.proportion && factor == o.factor && contrast == o.contrast &&
           rotation == o.rotation && join == o.join && miterLimit == o.miterLimit && removeOverlap == o.removeOverlap &&
           cap0 == o.cap0 && cap1 == o.cap1;
}

// A brush without a gradient changes nothing. Points and radii that a gradient type does not use
// keep their earlier values.
void GradientData::loadBrush(const QBrush& brush)
{
    const QGradient* g = brush.gradient();
    if (!g)
        return;
    stops.clear();
    for (const QGradientStop& s : g->stops())
        stops.append(qMakePair(s.first, s.second));
    type = g->type();
    spread = g->spread();
    transform = brush.transform();
    switch (g->type()) {
    case QGradient::LinearGradient: {
        auto* l = static_cast<const QLinearGradient*>(g);
        point1 = l->start();
        point2 = l->finalStop();
        break;
    }
    case QGradient::RadialGradient: {
        auto* r = static_cast<const QRadialGradient*>(g);
        // The outer circle goes to point2 and radius2, the focal one to point1 and radius1.
        // getBrushByType relies on this assignment when it builds the radial gradient.
        point2 = r->center();
        point1 = r->focalPoint();
        radius1 = r->focalRadius();
        radius2 = r->centerRadius();
        break;
    }
    case QGradient::ConicalGradient: {
        auto* c = static_cast<const QConicalGradient*>(g);
        point1 = c->center();
        // A conical gradient has no radius, so radius1 holds its angle.
        radius1 = c->angle();
        // Gives the unused radius a usable size, so that rebuilding as a radial gradient does not
        // start from a circle of radius 0.
        if (radius2 == 0)
            radius2 = 300;
        break;
    }
    default: break;
    }
}

// The type asked for may differ from the loaded one: the same points, radii and stops are then
// read as that type. Unknown types give an empty brush.
QBrush GradientData::getBrushByType(int t) const
{
    QGradientStops qs;
    for (const auto& s : stops)
        qs.append(QGradientStop(s.first, s.second));
    auto finish = [&](QGradient& g) {
        g.setStops(qs);
        g.setInterpolationMode(QGradient::ComponentInterpolation);
        if (spread > 0)
            g.setSpread(static_cast<QGradient::Spread>(spread));
        QBrush b(g);
        // The matrix belongs to the brush and not to the gradient, so it has to be set after the
        // brush is made.
        b.setTransform(transform);
        return b;
    };
    switch (t) {
    case QGradient::LinearGradient: {
        QLinearGradient g(point1, point2);
        return finish(g);
    }
    case QGradient::RadialGradient: {
        QRadialGradient g(point2, radius2, point1, radius1);
        return finish(g);
    }
    case QGradient::ConicalGradient: {
        QConicalGradient g(point1, radius1);
        return finish(g);
    }
    default: return QBrush(Qt::NoBrush);
    }
}

// The given brush supplies only the type; stops, geometry and matrix come from this object. A
// brush without a gradient is returned as it is.
QBrush GradientData::getBrushByBrush(const QBrush& brush) const
{
    if (const QGradient* g = brush.gradient())
        return getBrushByType(g->type());
    return brush;
}

bool GradientData::operator==(const GradientData& o) const
{
    return point1 == o.point1 && point2 == o.point2 && radius1 == o.radius1 && radius2 == o.radius2 &&
           transform == o.transform && type == o.type && stops == o.stops && spread == o.spread;
}
