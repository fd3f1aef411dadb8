// The numeric parameter object.
#include "model/ovpropertydouble.h"

#include "model/blockvalueskip.h"
#include "model/storage/datablock.h"

namespace {
constexpr int kTagName = -7, kTagObjectAttr = -39, kTagValue = -46;
}

ovObject PropertyDoubleImpl::clone() const
{
    auto* p = new PropertyDoubleImpl(value);
    ovObject out(p);
    if (!name().isEmpty())
        p->setName(name());
    p->objectAttr = name();
    return out;
}

void PropertyDoubleImpl::writeDataBlock(BlockWriter& w)
{
    if (!name().isEmpty())
        w.appendValueNoDefault(kTagName, name().toUtf8());
    // The reader copies the name into the attribute, so an attribute equal to the name need not be
    // stored. The name has to be written first, since reading it overwrites the attribute.
    if (!objectAttr.isEmpty() && objectAttr != name())
        w.appendValueNoDefault(kTagObjectAttr, objectAttr.toUtf8());
    // A zero is a value like any other: a variable read back without one would not be set to it.
    w.appendValueNoDefault(kTagValue, value);
}

bool PropertyDoubleImpl::readDataBlock(BlockReader& r)
{
    // Everything is reset first, so an entry absent from the block leaves its default and not the
    // value of an earlier read.
    value = 0;
    objectAttr.clear();
    setName(QString());
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagName: {
            QString s;
            r.readValueUTF8(s);
            setName(s);
            objectAttr = s;
            break;
        }
        case kTagObjectAttr: r.readValueUTF8(objectAttr); break;
        case kTagValue: r.readValue(value); break;
        default:
            // When the value of an unknown tag cannot be skipped, reading ends, and the result
            // depends on whether the reader holds an error.
            if (!skipBlockValue(r))
                return !r.hasErrorMsg();
            break;
        }
    }
    return true;
}

// Only the value counts, compared exactly; name and attribute may differ. An empty handle or
// another type is unequal.
bool PropertyDoubleImpl::isEqual(const ovObject& other) const
{
    const ovPropertyDouble o(other);
    return o.d() && o.d()->value == value;
}

ovPropertyDouble::ovPropertyDouble(double v) : ovObject(new PropertyDoubleImpl(v)) {}

ovObject ovPropertyDouble::createInstance() { return ovObject(new PropertyDoubleImpl); }

double ovPropertyDouble::value() const { return d() ? d()->value : 0; }

void ovPropertyDouble::setValue(double v) const
{
    PropertyDoubleImpl* p = d();
    if (!p || p->value == v)
        return;
    // The value is stored before the report, so whoever reacts to changed() already reads the new
    // one.
    p->value = v;
    p->changed();
}
