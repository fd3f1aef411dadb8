/*
 * Turns the texts of a pin's X and Y expressions into coordinates and completes offsets that lack
 * their number. _calculate_pin_expr hands each axis to evaluate, which resolves the names through
 * lookup and lets the parser compute the rest; _validate_obj_expression needs lookup only. lookup
 * climbs from the given object through ownerOf and tries findValue, then findCoordinate, on each
 * step, so the nearest match wins. Evaluators are kept in one registry by package identity, and a
 * pointer from instance is valid only until cleanup. Each evaluator reuses one parser, whose
 * variables are set afresh for each evaluation.
 */
#include "model/font/propertiesprocessor2.h"

#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"

#include <muParser.h>

#include <cmath>
#include <map>
#include <string>

#include <QHash>
#include <QRegularExpression>

namespace {

// Owner chains are short (shape, layer, glyph, font); a damaged one must still end.
constexpr int kMaxDepth = 16;

QHash<objId, PropertiesProcessor2*>& registry()
{
    static QHash<objId, PropertiesProcessor2*> instances;
    return instances;
}

// One step up the chain for lookup; an empty object ends the walk. An object that is not live
// counts as type 0 and so ends it too.
ovObject ownerOf(const ovObject& obj)
{
    switch (obj.isLive() ? obj.type() : 0) {
    case 59: {
        // Content has no place in the chain: a part of a composite stops here.
        const ovObject o = ovShape(obj).owner();
        return o.isLive() && o.type() == 61 ? o : ovObject();
    }
    case 61:
        return ovLayer(obj).glyph();
    case 62: {
        const ovGlyph g(obj);
        // A glyph may have no font-data package yet, and then it is the top of the chain.
        return g.tsPackage() ? ovObject(ovPackage::existing(g.tsPackage())) : ovObject();
    }
    default:
        return ovObject();
    }
}

// NaN counts as different even from NaN, so a result that is no number is reported as a change.
bool differs(double a, double b) { return a != b || std::isnan(a) || std::isnan(b); }

} // namespace

// The package is not kept: the object to search from comes with each call.
PropertiesProcessor2::PropertiesProcessor2(const ovPackage&) : m_parser(new mu::Parser)
{
    // Names may address an element's part ("stem:top") and carry dots.
    m_parser->DefineNameChars(":.0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// Defined here because the header only declares mu::Parser, and unique_ptr needs the complete type
// to delete it.
PropertiesProcessor2::~PropertiesProcessor2() = default;

PropertiesProcessor2* PropertiesProcessor2::instance(const ovPackage& package)
{
    // Keyed by identity, never by address: a closed font's identity is not given out again.
    const objId key = package.identity();
    // A reference to the registry's own slot, null on first use, so the assignment below also
    // registers the new evaluator.
    PropertiesProcessor2*& p = registry()[key];
    if (!p)
        p = new PropertiesProcessor2(package);
    return p;
}

void PropertiesProcessor2::cleanup()
{
    // The registry holds plain pointers, and clear() alone would drop them without deleting the
    // evaluators.
    qDeleteAll(registry());
    registry().clear();
}

// Looks for a number by name: the object's own property first, then, for a layer, its advance
// width and its shapes. Shapes are searched with kMaxDepth, which still passes the depth test but
// leaves no room for a further level.
bool PropertiesProcessor2::findValue(const ovObject& obj, const QString& name, double& value, int depth)
{
    if (!obj.isLive() || depth > kMaxDepth)
        return false;
    if (obj.getProperty(name.toUtf8().constData(), value, 0.0))
        return true;
    if (obj.type() == 61) {
        const ovLayer layer(obj);
        if (name == QLatin1String("width")) {
            value = layer.advanceWidth();
            return true;
        }
        const QStringList parts = name.split(QLatin1Char(':'));
        if (parts.size() == 2) {
            const ovShape s = layer.findShape(parts[0]);
            // "stem:top" asks the shape "stem" for "top". The answer is final: when that shape
            // lacks the name, no other shape is tried.
            return s.isValid() && findValue(s, parts[1], value, kMaxDepth);
        }
        // A name without a colon goes to the shapes in layer order, and the first that knows it
        // wins.
        if (parts.size() == 1)
            for (const ovShape& s : layer.shapes())
                if (s.isValid() && findValue(s, name, value, kMaxDepth))
                    return true;
    }
    return false;
}

// Looks for a named place and gives its x or y as isX asks: a point property first, then pins,
// then guidelines, and for a layer its shapes last.
bool PropertiesProcessor2::findCoordinate(const ovObject& obj, const QString& name, bool isX, double& value,
                                          int depth)
{
    if (!obj.isLive() || depth > kMaxDepth)
        return false;
    auto pick = [&](const QPointF& p) {
        value = isX ? p.x() : p.y();
        return true;
    };
    QPointF point;
    if (obj.getProperty(name.toUtf8().constData(), point))
        return pick(point);
    if (obj.type() == 59) {
        const ovShape s(obj);
        for (const ovPinPoint& p : s.shapeData().pinPoints())
            if (p.isValid() && p.name() == name)
                return pick(p.point());
        // The guideline's centre is mapped by the shape's transform, so it follows the shape when
        // that is moved or scaled.
        const QTransform t = s.transform();
        for (const ovGuideLine& g : s.shapeData().guidelines())
            if (g.isLive() && g.name() == name && (isX ? g.isVertical() : g.isHorizontal()))
                return pick(t.map(g.centerPoint()));
    } else if (obj.type() == 61) {
        const ovLayer layer(obj);
        const ovPinPoint anchor = layer.d()->findPinPoint(name);
        if (anchor.isValid())
            return pick(anchor.point());
        for (const ovObject& o : layer.d()->guidelines) {
            const ovGuideLine g(o);
            if (g.isLive() && g.name() == name && (isX ? g.isVertical() : g.isHorizontal()))
                return pick(g.centerPoint());
        }
        const QStringList parts = name.split(QLatin1Char(':'));
        if (parts.size() == 2) {
            const ovShape s = layer.findShape(parts[0]);
            return s.isValid() && findCoordinate(s, parts[1], isX, value, kMaxDepth);
        }
        if (parts.size() == 1)
            for (const ovShape& s : layer.shapes())
                if (s.isValid() && findCoordinate(s, name, isX, value, kMaxDepth))
                    return true;
    }
    return false;
}

bool PropertiesProcessor2::lookup(const ovObject& node, const QString& name, bool isX, double& value) const
{
    int depth = 0;
    // The depth limit ends the walk even if the owners form a ring.
    for (ovObject o = node; o.isLive() && depth <= kMaxDepth; o = ownerOf(o), ++depth)
        if (findValue(o, name, value, depth) || findCoordinate(o, name, isX, value, depth))
            return true;
    return false;
}

// Parses the text twice: once to learn which names it uses, and once more with their values bound.
// value is written only on success, so on failure the caller keeps its starting number.
bool PropertiesProcessor2::evaluate(const ovObject& node, const QString& text, bool isX, double& value)
{
    // Bound variables point into this map: its nodes keep their addresses while it lives.
    std::map<std::string, double> values;
    try {
        // Variables left from the previous call point into a map that is gone by now, so they are
        // dropped before the new text is parsed.
        m_parser->ClearVar();
        m_parser->SetExpr(text.toStdString());
        const mu::varmap_type used = m_parser->GetUsedVar();
        for (const auto& entry : used) {
            const QString name = QString::fromStdString(entry.first);
            double v = 0;
            if (!lookup(node, name, isX, v)) {
                errors << QStringLiteral("Expression error: Variable '%1' missing in expression '%2'\n")
                              .arg(name, text);
                return false;
            }
            // A text that is just one name needs no arithmetic: its value is the result.
            if (name == text.trimmed()) {
                value = v;
                return true;
            }
            values[entry.first] = v;
        }
        m_parser->ClearVar();
        for (auto& entry : values)
            m_parser->DefineVar(entry.first, &entry.second);
        m_parser->SetExpr(text.toStdString());
        value = m_parser->Eval();
        return true;
    } catch (const mu::Parser::exception_type& e) {
        errors << QStringLiteral("%1\n>>%2\n").arg(QString::fromStdString(e.GetMsg()), text);
        return false;
    }
}

bool PropertiesProcessor2::validateExpression(const ovPinPoint& pin, bool isX, double current, const ovObject& node)
{
    const QString text = (isX ? pin.expressionX() : pin.expressionY()).trimmed();
    // Matches a name with a bare sign at the end, such as "top+" or "stem:top -". "top+30" does
    // not match and is left alone; "10+" does, and the digit test below turns it away.
    static const QRegularExpression offset(QStringLiteral("^([0-9A-Za-z_.:]+)\\s*[+-]$"));
    const QRegularExpressionMatch m = offset.match(text);
    if (!m.hasMatch() || m.captured(1).front().isDigit())
        return true;
    double v = 0;
    if (!lookup(node, m.captured(1), isX, v))
        return false;
    // The sign comes from the distance, not from what was typed. With top at 100, "top+" becomes
    // "top+30" for a pin at 130 and "top-30" for one at 70. Six significant digits are kept, so
    // 12.3456789 is written as 12.3457.
    const double d = current - v;
    // A pin already on the name keeps the name alone: "top+" is no expression the parser takes.
    QString completed = m.captured(1);
    if (d > 0)
        completed += QLatin1Char('+') + QString::number(d, 'g', 6);
    else if (d < 0)
        completed += QLatin1Char('-') + QString::number(-d, 'g', 6);
    if (isX)
        pin.setExpressionX(completed);
    else
        pin.setExpressionY(completed);
    return true;
}

bool PropertiesProcessor2::_validate_obj_expression(const ovObject& obj, const ovObject& node)
{
    const ovPinPoint pin(obj);
    if (!pin.isValid())
        return false;
    bool ok = true;
    if (!pin.expressionX().isEmpty())
        ok = validateExpression(pin, true, pin.point().x(), node) && ok;
    // The call stands before "&& ok", so Y is completed even when X failed.
    if (!pin.expressionY().isEmpty())
        ok = validateExpression(pin, false, pin.point().y(), node) && ok;
    return ok;
}

bool PropertiesProcessor2::_calculate_pin_expr(const ovPinPoint& pin, const ovObject& node, QPointF& point)
{
    if (!pin.isValid() || !pin.hasExpression())
        return false;
    // Set as soon as the pin has an expression, so a false from here on leaves the pin's own place
    // in point.
    point = pin.point();
    double x = point.x();
    double y = point.y();
    // The axes are independent. For a pin at (100, 50) whose X gives 130 and whose Y fails, y
    // stays 50, and the result is (130, 50) with true.
    const bool changedX = !pin.expressionX().isEmpty() && evaluate(node, pin.expressionX(), true, x) && differs(x, point.x());
    const bool changedY = !pin.expressionY().isEmpty() && evaluate(node, pin.expressionY(), false, y) && differs(y, point.y());
    if (!changedX && !changedY)
        return false;
    point = QPointF(x, y);
    return true;
}
