/*
 * Turns numbers, colours and gradients into text and variant forms, and gradients back again. Both
 * number formatters send whole values through one helper, and gradient stops get their colour text
 * from the function that names single colours. gradient2variant() leaves some defaults out of its
 * map and variant2gradient() restores them when a key is missing, so the two have to change
 * together. The other functions are independent helpers that snap values, sample a gradient, and
 * measure or round a transformation.
 */
#include "model/storage/ovgraphics.h"

#include <QHash>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QConicalGradient>
#include <QTransform>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>

namespace {

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

QString integerText(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    // Fixed notation prints large values in full, with no exponent and no passage through an int.
    return QString::number(v, 'f', 0);
}

const QHash<QRgb, QString>& colorKeywords()
{
    // Built once; the alphabetical list lets the later spelling of a shared value win.
    static const QHash<QRgb, QString> table = [] {
        QHash<QRgb, QString> t;
        for (const QString& name : QColor::colorNames())
            t.insert(QColor(name).rgba(), name);
        return t;
    }();
    return table;
}

QVariantMap pointMap(const QPointF& p) { return QVariantMap{{"x", p.x()}, {"y", p.y()}}; }

QPointF mapPoint(const QVariant& v)
{
    QVariantMap m = v.toMap();
    return QPointF(m.value("x").toDouble(), m.value("y").toDouble());
}

// Both tables are indexed by the values of QGradient::Spread and QGradient::CoordinateMode, so the
// order of the names must follow those enums.
const char* const kSpreads[] = {"pad", "reflect", "repeat"};
const char* const kModes[] = {"logical", "stretch_to_device", "object_bounding", "object"};

} // namespace

double correctValue(double value, double tolerance)
{
    // With a tolerance of 0.01, 2.995 becomes 3 and 2.98 stays. The comparison is strict, so a
    // tolerance of 0 changes nothing, and it fails for NaN and infinities, which come back as they
    // are.
    const double r = value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    return std::fabs(value - r) < tolerance ? r : value;
}

QString _value(double value, const QString& format, int decimals)
{
    if (!std::isfinite(value))
        return QString(format).replace(QLatin1String("%1"), QLatin1String("0"));
    double r = roundHalfAway(value);
    double diff = std::fabs(value - r);
    QString text;
    // The power sets how near a value must be to count as whole: with 2 decimals it is about
    // 0.00316, so 7.002 is written as 7.
    if (decimals <= 0 || diff < 0.00001 || diff < std::pow(10.0, -(decimals + 0.5))) {
        text = integerText(r);
    } else {
        text = QString::number(value, 'f', decimals);
        if (text.contains(QLatin1Char('.'))) {
            while (text.size() >= 2 && text.endsWith(QLatin1Char('0')))
                text.chop(1);
        }
    }
    return QString(format).replace(QLatin1String("%1"), text);
}

QString _dbfmt(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Up to 4 decimals the exact count makes no difference: the value is rounded to four places
    // and then to six significant digits. 0.123456 gives 0.1235 and 1234.56789 gives 1234.57.
    if (decimals <= 4) {
        double ip = std::trunc(value);
        if (std::fabs(value - ip) < 0.0001)
            return integerText(ip);
        double v = roundHalfAway(value * 10000.0) / 10000.0;
        return QString::number(v, 'g', 6);
    }
    QString t = _value(value, QStringLiteral("%1"), decimals);
    if (t.endsWith(QLatin1Char('.')))
        t += QLatin1Char('0');
    return t;
}

QString _color_name(const QColor& color)
{
    QRgb rgba = color.rgba();
    // Only zero in all four channels takes this name; transparent white goes on to become
    // #00ffffff.
    if (rgba == 0)
        return QStringLiteral("transparent");
    auto it = colorKeywords().constFind(rgba);
    // The lookup sees 8 bits per channel but QColor compares 16, so a colour that only rounds to a
    // keyword is written in hex. toRgb() is needed because QColor also compares the colour spec.
    if (it != colorKeywords().constEnd() && QColor(it.value()) == color.toRgb())
        return it.value();
    if (qAlpha(rgba) != 255)
        return QString::asprintf("#%08x", rgba);
    return QString::asprintf("#%06x", rgba & 0xFFFFFF);
}

QColor gradient2color(const QGradient* gradient, double position)
{
    if (!gradient)
        return QColor();
    const QGradientStops stops = gradient->stops();
    if (stops.isEmpty())
        return QColor();
    // Outside the stops the nearest end colour is used; the gradient's spread is not consulted.
    if (position <= stops.first().first)
        return stops.first().second;
    for (int i = 1; i < stops.size(); ++i) {
        if (position <= stops[i].first) {
            const auto& a = stops[i - 1];
            const auto& b = stops[i];
            double span = b.first - a.first;
            // The share of the way between the two stops: with stops at 0.2 and 0.6, position 0.3
            // gives 0.1 / 0.4 = 0.25.
            double t = span > 0 ? (position - a.first) / span : 0.0;
            QColor ca = a.second.toRgb(), cb = b.second.toRgb();
            return QColor::fromRgbF(ca.redF() + (cb.redF() - ca.redF()) * t, ca.greenF() + (cb.greenF() - ca.greenF()) * t,
                                    ca.blueF() + (cb.blueF() - ca.blueF()) * t,
                                    ca.alphaF() + (cb.alphaF() - ca.alphaF()) * t);
        }
    }
    return stops.last().second;
}

QVariant gradient2variant(const QGradient* g)
{
    if (!g)
        return QVariant();
    QVariantMap m;
    QVariantList stops;
    for (const QGradientStop& s : g->stops())
        stops.append(QVariantMap{{"offset", s.first}, {"color", _color_name(s.second)}});
    m.insert("stops", stops);
    // Pad spread and logical mode are the defaults and are left out; the upper bounds keep the
    // enum value inside the name tables.
    if (g->spread() != QGradient::PadSpread && g->spread() <= QGradient::RepeatSpread)
        m.insert("spread", QString::fromLatin1(kSpreads[g->spread()]));
    if (g->coordinateMode() != QGradient::LogicalMode && g->coordinateMode() <= QGradient::ObjectMode)
        m.insert("scale", QString::fromLatin1(kModes[g->coordinateMode()]));
    switch (g->type()) {
    case QGradient::LinearGradient: {
        auto* l = static_cast<const QLinearGradient*>(g);
        m.insert("type", "linear");
        m.insert("start", pointMap(l->start()));
        m.insert("finish", pointMap(l->finalStop()));
        break;
    }
    case QGradient::RadialGradient: {
        auto* r = static_cast<const QRadialGradient*>(g);
        m.insert("type", "radial");
        m.insert("center", pointMap(r->center()));
        if (r->focalPoint() != r->center())
            m.insert("focus", pointMap(r->focalPoint()));
        m.insert("center_radius", r->centerRadius());
        if (r->focalRadius() != 0)
            m.insert("focal_radius", r->focalRadius());
        break;
    }
    case QGradient::ConicalGradient: {
        auto* c = static_cast<const QConicalGradient*>(g);
        m.insert("type", "conical");
        m.insert("center", pointMap(c->center()));
        m.insert("angle", c->angle());
        break;
    }
    default:
        // Any other gradient type gives a null variant, and the map filled so far is dropped.
        return QVariant();
    }
    return m;
}

QGradient* variant2gradient(const QVariant& v)
{
    if (!v.canConvert<QVariantMap>())
        return nullptr;
    QVariantMap m = v.toMap();
    QString type = m.value("type").toString();
    QGradient* g = nullptr;
    if (type == QLatin1String("linear")) {
        g = new QLinearGradient(mapPoint(m.value("start")), mapPoint(m.value("finish")));
    } else if (type == QLatin1String("radial")) {
        QPointF c = mapPoint(m.value("center"));
        // A missing focus means the centre, matching gradient2variant(), which stores it only when
        // the two differ.
        QPointF f = m.contains("focus") ? mapPoint(m.value("focus")) : c;
        g = new QRadialGradient(c, m.value("center_radius").toDouble(), f, m.value("focal_radius").toDouble());
    } else if (type == QLatin1String("conical")) {
        g = new QConicalGradient(mapPoint(m.value("center")), m.value("angle").toDouble());
    } else {
        return nullptr;
    }
    QGradientStops stops;
    for (const QVariant& s : m.value("stops").toList()) {
        QVariantMap sm = s.toMap();
        double offset = sm.value("offset").toDouble();
        // Written as a negation so that NaN is dropped too, since comparisons with NaN are false.
        if (!(offset >= 0.0 && offset <= 1.0))
            continue;
        stops.append(QGradientStop(offset, QColor(sm.value("color").toString())));
    }
    g->setStops(stops);
    QString spread = m.value("spread").toString();
    // A missing or unknown name matches no entry and the gradient keeps its default spread; the
    // mode below works the same way.
    for (int i = 0; i < 3; ++i)
        if (spread == QLatin1String(kSpreads[i]))
            g->setSpread(static_cast<QGradient::Spread>(i));
    QString mode = m.value("scale").toString();
    for (int i = 0; i < 4; ++i)
        if (mode == QLatin1String(kModes[i]))
            g->setCoordinateMode(static_cast<QGradient::CoordinateMode>(i));
    return g;
}

double transformScale(const QTransform& t)
{
    // Subtracting the image of the origin removes the translation. Doubling combined with a
    // quarter turn gives 2; the y scale has no influence.
    const QPointF o = t.map(QPointF(0, 0));
    const QPointF x = t.map(QPointF(1, 0));
    return std::hypot(x.x() - o.x(), x.y() - o.y());
}

void roundTransform(QTransform& t, bool round)
{
    if (!round || t.m12() != 0 || t.m21() != 0 || t.type() == QTransform::TxProject)
        return;
    // m12 and m21 are known to be 0 here. Halves round away from zero: offsets of 10.5 and -2.5
    // become 11 and -3.
    t.setMatrix(t.m11(), 0, t.m13(), 0, t.m22(), t.m23(), std::round(t.dx()), std::round(t.dy()), t.m33());
}
