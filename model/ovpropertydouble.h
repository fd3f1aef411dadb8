// A numeric parameter object: a value that other objects hold by reference and depend on, so
// that a change of the value reaches them (a node's corner radius, for one).
#pragma once

#include "model/ovobject.h"

class PropertyDoubleImpl : public ObjectImpl {
public:
    explicit PropertyDoubleImpl(double v = 0) : value(v) {}
    int type() const override { return 210; }
    QString tag() const override { return QStringLiteral("ParameterDouble"); }
    ovObject clone() const override;
    bool isEqual(const ovObject& other) const override;
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;

    // The attribute of the owner the value stands for; a variable read back takes its name.
    QString objectAttr;
    double value = 0;
};

class ovPropertyDouble : public ovObject {
public:
    ovPropertyDouble() = default;
    explicit ovPropertyDouble(const ovObject& o) : ovObject(o) {}
    explicit ovPropertyDouble(double value);
    // The factory's empty property, filled by a block reader.
    static ovObject createInstance();

    PropertyDoubleImpl* d() const
    {
        return static_cast<PropertyDoubleImpl*>(isLive() && type() == 210 ? impl() : nullptr);
    }
    // 0 for a null property.
    double value() const;
    // Reports a change only when the value changes.
    void setValue(double v) const;
};
