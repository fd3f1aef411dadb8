// The font's evaluator of pin expressions: each name an expression uses is looked up on the
// shape the pin belongs to, then up through its layer, glyph and font, and the text is evaluated
// with muParser.
#pragma once

#include "model/object/ovobject.h"
#include "model/shapes/ovpinpoint.h"

#include <memory>

#include <QPointF>
#include <QString>
#include <QStringList>

class ovPackage;
namespace mu {
class Parser;
}

class PropertiesProcessor2 {
public:
    explicit PropertiesProcessor2(const ovPackage& package);
    ~PropertiesProcessor2();
    PropertiesProcessor2(const PropertiesProcessor2&) = delete;
    PropertiesProcessor2& operator=(const PropertiesProcessor2&) = delete;

    // One per font, made on first use; a null package has one too.
    static PropertiesProcessor2* instance(const ovPackage& package);
    static void cleanup();

    // Completes offset expressions ("top+" becomes "top+30" for a pin 30 right of top); false
    // when an expression names nothing that can be found.
    bool _validate_obj_expression(const ovObject& pin, const ovObject& node);
    // The place the pin's expressions ask for, starting from the pin's own; true when it differs.
    bool _calculate_pin_expr(const ovPinPoint& pin, const ovObject& node, QPointF& point);

    // The messages of failed evaluations since the last clear, each ending in a line feed.
    QStringList errors;

private:
    bool validateExpression(const ovPinPoint& pin, bool isX, double current, const ovObject& node);
    bool evaluate(const ovObject& node, const QString& text, bool isX, double& value);
    bool lookup(const ovObject& node, const QString& name, bool isX, double& value) const;
    static bool findValue(const ovObject& obj, const QString& name, double& value, int depth);
    static bool findCoordinate(const ovObject& obj, const QString& name, bool isX, double& value, int depth);

    std::unique_ptr<mu::Parser> m_parser;
};
