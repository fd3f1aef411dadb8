// The numeric parameter object.
#include "model/ovpropertydouble.h"

ovObject PropertyDoubleImpl::clone() const
{
    auto* p = new PropertyDoubleImpl(value);
    ovObject out(p);
    if (!name().isEmpty())
        p->setName(name());
    return out;
}

bool PropertyDoubleImpl::isEqual(const ovObject& other) const
{
    const ovPropertyDouble o(other);
    return o.d() && o.d()->value == value;
}

ovPropertyDouble::ovPropertyDouble(double v) : ovObject(new PropertyDoubleImpl(v)) {}

double ovPropertyDouble::value() const { return d() ? d()->value : 0; }

void ovPropertyDouble::setValue(double v) const
{
    PropertyDoubleImpl* p = d();
    if (!p || p->value == v)
        return;
    p->value = v;
    p->changed();
}
