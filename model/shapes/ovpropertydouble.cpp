// The numeric parameter object.
#include "model/shapes/ovpropertydouble.h"

#include "model/storage/blockvalueskip.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/datablock.h"

namespace {
// These numbers are stored in the blocks, so the writer and the reader must keep using the same
// ones.
constexpr int kTagName = -7, kTagObjectAttr = -39, kTagValue = -46, kTagExpression = 97;
// The older layout's own tags.
constexpr int k2015ObjectAttr = -49, k2015Prefix = -50, k2015Expression = -41;

// While parameters are frozen a new property keeps 0.
double startValue(double v) { return ovPreferences::_developerNoParameters ? 0 : v; }
} // namespace

void PropertyDoubleImpl::release()
{
    ObjectImpl::release();
    owner = ovObject();
}

void PropertyDoubleImpl::setExpression(const ovExpression& e)
{
    // Setting the same expression again must not touch the dependency.
    if (expression.impl() == e.impl())
        return;
    // The old expression is released from the dependency before the handle is overwritten, since
    // afterwards it could not be reached from here.
    if (expression.isLive())
        expression.impl()->independent(this);
    expression = e;
    if (expression.isLive())
        expression.impl()->dependent(this);
}

ovObject PropertyDoubleImpl::clone() const
{
    // The value goes straight into the new object without startValue(), so a copy keeps it even
    // while parameters are frozen.
    auto* p = new PropertyDoubleImpl(value);
    ovObject out(p);
    if (!name().isEmpty())
        p->setName(name());
    p->objectAttr = name();
    p->owner = owner;
    // The copy gets an expression object of its own, so a later change to one formula does not
    // reach the other property.
    p->setExpression(ovExpression::createInstance());
    return out;
}

void PropertyDoubleImpl::writeDataBlock(BlockWriter& w)
{
    if (!name().isEmpty())
        w.appendValueNoDefault(kTagName, name().toUtf8());
    // The attribute is stored only where it differs from the name, because the reader fills it
    // from the name. It must follow the name in the block: for name "width" and attribute "w",
    // reading the name sets both to "width", and the next entry then puts "w" in place.
    if (!objectAttr.isEmpty() && objectAttr != name())
        w.appendValueNoDefault(kTagObjectAttr, objectAttr.toUtf8());
    // A zero is a value like any other: a variable read back without one would not be set to it.
    w.appendValueNoDefault(kTagValue, value);
    if (expression.hasExpression())
        w.appendObject(kTagExpression, expression);
}

bool PropertyDoubleImpl::readDataBlock(BlockReader& r)
{
    // The expression is not reset with the other fields, because whether it must be emptied is
    // known only after the whole block has been read.
    value = 0;
    objectAttr.clear();
    setName(QString());
    bool haveExpression = false;
    bool stop = false;
    int tag = 0;
    while (!stop && !r.hasErrorMsg() && r.readTag(tag)) {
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
        case kTagExpression: {
            // Anything but an expression under the tag is a damaged entry, left out.
            const ovExpression e(r.readObject());
            if (e.d()) {
                // Going through setExpression() moves the dependency along with the handle; a
                // plain assignment would leave it on the old expression.
                setExpression(e);
                haveExpression = true;
            }
            break;
        }
        // A value that cannot be skipped leaves the reader at an unknown place, so the loop ends
        // and the values read so far stay.
        default: stop = !skipBlockValue(r); break;
        }
    }
    // The writer leaves an empty formula out: reading the block again over a property that has
    // one (an undo) must empty it, not keep the later text.
    if (!haveExpression && expression.d())
        expression.d()->assign(QString(), false);
    return true;
}

bool PropertyDoubleImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    // Takes only the attribute from the older layout; name and value stay as they were. The prefix
    // and the expression are still read and then discarded, so that the reader stands at the next
    // tag.
    int tag = 0;
    while (r.readTag(tag, nullptr) && !r.failed()) {
        switch (tag) {
        case k2015ObjectAttr: r.readValue(objectAttr); break;
        case k2015Prefix: {
            QString dropped;
            r.readValue(dropped);
            break;
        }
        case k2015Expression: r.readObject(); break;
        default: break;
        }
    }
    return !r.failed();
}

bool PropertyDoubleImpl::isEqual(const ovObject& other) const
{
    const ovPropertyDouble o(other);
    // Only the value counts: two properties with different names or formulas are equal if their
    // numbers are. A NaN is not equal even to itself.
    return o.d() && o.d()->value == value;
}

ovPropertyDouble::ovPropertyDouble(const QString& name, double value, const QString& objectAttr, const ovObject& owner)
    : ovObject(new PropertyDoubleImpl(startValue(value)))
{
    PropertyDoubleImpl* p = d();
    if (!name.isEmpty())
        p->setName(name);
    p->objectAttr = objectAttr;
    p->owner = owner;
    // Each property built this way starts with its own expression object, so that a formula can be
    // assigned to it later.
    p->setExpression(ovExpression::createInstance());
}

ovPropertyDouble::ovPropertyDouble(double v) : ovObject(new PropertyDoubleImpl(startValue(v))) {}

ovObject ovPropertyDouble::createInstance() { return ovObject(new PropertyDoubleImpl); }

QString ovPropertyDouble::objectAttr() const { return d() ? d()->objectAttr : QString(); }

ovObject ovPropertyDouble::owner() const { return d() ? d()->owner : ovObject(); }

void ovPropertyDouble::setOwner(const ovObject& owner) const
{
    if (PropertyDoubleImpl* p = d())
        p->owner = owner;
}

QString ovPropertyDouble::varPrefix() const { return d() ? d()->varPrefix : QString(); }

void ovPropertyDouble::setVarPrefix(const QString& prefix) const
{
    if (PropertyDoubleImpl* p = d())
        p->varPrefix = prefix;
}

QString ovPropertyDouble::varName() const
{
    const QString prefix = varPrefix();
    // With prefix "a" and name "width" this gives "a.width". Both texts go into one arg() call, so
    // a percent sign in the prefix is not taken for a placeholder.
    return prefix.isEmpty() ? name() : QStringLiteral("%1.%2").arg(prefix, name());
}

double ovPropertyDouble::value() const { return d() ? d()->value : 0; }

void ovPropertyDouble::setValue(double v) const
{
    PropertyDoubleImpl* p = d();
    // NaN differs from everything, itself included, so it is stored and announced again.
    if (!p || ovPreferences::_developerNoParameters || p->value == v)
        return;
    // Reached only for a real change while parameters are not frozen, so setting 5 over 5
    // announces nothing. Reading a block writes the field directly and passes by both conditions.
    p->value = v;
    p->changed();
}

ovExpression ovPropertyDouble::expression() const { return d() ? d()->expression : ovExpression(); }
