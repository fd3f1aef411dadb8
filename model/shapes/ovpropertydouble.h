// A numeric parameter object: a value that other objects hold by reference and depend on, so
// that a change of the value reaches them (a node's corner radius, for one), with the formula
// that may drive it.
#pragma once

#include "model/shapes/ovexpression.h"
#include "model/object/ovobject.h"

class PropertyDoubleImpl : public ObjectImpl {
public:
    explicit PropertyDoubleImpl(double v = 0) : value(v) {}
    int type() const override { return 210; }
    QString tag() const override { return QStringLiteral("ParameterDouble"); }
    // The owner goes with the release: an owner that holds its property would otherwise never go.
    void release() override;
    ovObject clone() const override;
    bool isEqual(const ovObject& other) const override;
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r) override;

    // Makes e the formula, which follows the property's changes.
    void setExpression(const ovExpression& e);

    // The object whose value the property names; empty for a free property.
    ovObject owner;
    // The attribute of the owner the value stands for; a variable read back takes its name.
    QString objectAttr;
    QString varPrefix;
    // Null for a property made from a value alone or by the factory.
    ovExpression expression;
    double value = 0;
};

class ovPropertyDouble : public ovObject {
public:
    ovPropertyDouble() = default;
    explicit ovPropertyDouble(const ovObject& o) : ovObject(o) {}
    // A named property with an empty formula; the value is applied as setValue would.
    ovPropertyDouble(const QString& name, double value, const QString& objectAttr, const ovObject& owner);
    explicit ovPropertyDouble(double value);
    // The factory's empty property, filled by a block reader.
    static ovObject createInstance();

    PropertyDoubleImpl* d() const
    {
        return static_cast<PropertyDoubleImpl*>(isLive() && type() == 210 ? impl() : nullptr);
    }
    QString objectAttr() const;
    ovObject owner() const;
    void setOwner(const ovObject& owner) const;
    QString varPrefix() const;
    void setVarPrefix(const QString& prefix) const;
    // prefix.name, or the name alone without a prefix.
    QString varName() const;
    // 0 for a null property.
    double value() const;
    double storedValue() const { return value(); }
    // Reports a change only when the value changes (a NaN always does); frozen while the
    // developer switch for parameters is on.
    void setValue(double v) const;
    // Null for a null property.
    ovExpression expression() const;
};
