// Pins: position, marks, expressions, name kinds, unique names and records.
#include "model/shapes/ovpinpoint.h"

#include "model/storage/blockvalueskip.h"
#include "model/storage/datablock.h"

namespace {

// The tags identify the values inside stored blocks, and the writer and the reader share them.
// With a changed number, blocks already stored would no longer be recognised.
constexpr int kTagName = -7;
constexpr int kTagFlags = -13;
constexpr int kTagPoint = -33;
constexpr int kTagAppearance = -326;
constexpr int kTagExprX = -42;
constexpr int kTagExprY = -43;


} // namespace

void PinPointImpl::release()
{
    ObjectImpl::release();
    owner = ovObject();
}

ovObject PinPointImpl::clone() const
{
    // The owner is not copied: the clone belongs to no content until setOwner() is called on it.
    auto* p = new PinPointImpl;
    p->point = point;
    p->style = style;
    p->anchor = anchor;
    p->cloudEnabled = cloudEnabled;
    p->appearance = appearance;
    p->expressionX = expressionX;
    p->expressionY = expressionY;
    p->setName(name());
    return ovObject(p);
}

bool PinPointImpl::isEqual(const ovObject& other) const
{
    // An object of another type gives a null pointer here and so compares as unequal. The owner is
    // left out, so equal pins may sit in different contents.
    const PinPointImpl* p = ovPinPoint(other).d();
    return p && p->point == point && p->style == style && p->anchor == anchor && p->cloudEnabled == cloudEnabled &&
           p->appearance == appearance && p->expressionX == expressionX && p->expressionY == expressionY &&
           p->name() == name();
}

void PinPointImpl::writeDataBlock(BlockWriter& w)
{
    if (!name().isEmpty())
        w.appendValueNoDefault(kTagName, name().toUtf8());
    // Packs three fields into one number: the style in the low two bits, the anchor as 16 and the
    // cloud flag as 32. A ShapeBound anchor without the cloud flag gives 2 + 16 = 18. The last
    // argument is the value that readDataBlock() starts from, and the two must agree.
    w.appendValue(kTagFlags, style | (int(anchor) << 4) | (int(cloudEnabled) << 5), int(FreePosition));
    w.appendValue(kTagPoint, point, QPointF());
    w.appendValue(kTagAppearance, appearance, 0);
    if (!expressionX.isEmpty())
        w.appendValueNoDefault(kTagExprX, expressionX.toUtf8());
    if (!expressionY.isEmpty())
        w.appendValueNoDefault(kTagExprY, expressionY.toUtf8());
}

bool PinPointImpl::readDataBlock(BlockReader& r)
{
    // Everything stored is reset first, so that a value the block lacks falls back to its default
    // instead of surviving from an earlier state. The owner is not part of the block and stays.
    setName(QString());
    point = QPointF();
    style = FreePosition;
    anchor = cloudEnabled = false;
    appearance = 0;
    expressionX.clear();
    expressionY.clear();
    int tag = 0;
    bool stop = false;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagName: {
            QString s;
            r.readValueUTF8(s);
            setName(s);
            break;
        }
        case kTagFlags: {
            int m = 0;
            r.readValue(m);
            // Only the value 2 in the low bits means ShapeBound; 0, 1 and 3 all read as
            // FreePosition. A stored 18 gives 18 & 3 = 2, with the anchor bit set.
            style = (m & 3) == ShapeBound ? ShapeBound : FreePosition;
            anchor = m & 0x10;
            cloudEnabled = m & 0x20;
            break;
        }
        case kTagPoint: r.readValue(point); break;
        case kTagAppearance: r.readValue(appearance); break;
        case kTagExprX: r.readValueUTF8(expressionX); break;
        case kTagExprY: r.readValueUTF8(expressionY); break;
        default:
            // An unknown tag is stepped over. If its value cannot be skipped, the next tag cannot
            // be found, so reading ends and what was read so far is kept. The flag is needed
            // because a break in here leaves only the switch.
            if (!skipBlockValue(r))
                stop = true;
            break;
        }
        if (stop)
            break;
    }
    return true;
}

ovPinPoint::ovPinPoint(const QPointF& p, PinPointStyle s) : ovObject(new PinPointImpl)
{
    d()->point = p;
    d()->style = s;
}

QPointF ovPinPoint::point() const { return d() ? d()->point : QPointF(); }
void ovPinPoint::setPoint(const QPointF& p) const
{
    // Only a real move is stored and announced. QPointF compares with a small tolerance, so
    // differences at rounding level do not count as one.
    if (PinPointImpl* i = d())
        if (i->point != p) {
            i->point = p;
            i->changed();
        }
}
PinPointStyle ovPinPoint::style() const { return d() ? PinPointStyle(d()->style) : FreePosition; }
ovObject ovPinPoint::owner() const { return d() ? d()->owner : ovObject(); }
void ovPinPoint::setOwner(const ovObject& o) const
{
    if (PinPointImpl* i = d()) {
        i->owner = o;
        // The content holds the pin, so a strong reference back would keep both alive. The weak
        // mark is set after the assignment, on the pin's own handle.
        i->owner.setWeakRef(true);
    }
}
bool ovPinPoint::isAnchor() const { return d() && d()->anchor; }
void ovPinPoint::setAnchor(bool on) const
{
    if (PinPointImpl* i = d())
        i->anchor = on;
}
int ovPinPoint::appearance() const { return d() ? d()->appearance : 0; }
void ovPinPoint::setAppearance(int a) const
{
    if (PinPointImpl* i = d())
        i->appearance = a;
}
bool ovPinPoint::isCloudEnabled() const { return d() && d()->cloudEnabled; }
void ovPinPoint::setCloudEnabled(bool on) const
{
    if (PinPointImpl* i = d())
        i->cloudEnabled = on;
}
QString ovPinPoint::expressionX() const { return d() ? d()->expressionX : QString(); }
QString ovPinPoint::expressionY() const { return d() ? d()->expressionY : QString(); }
void ovPinPoint::setExpressionX(const QString& e) const
{
    if (PinPointImpl* i = d())
        i->expressionX = e;
}
void ovPinPoint::setExpressionY(const QString& e) const
{
    if (PinPointImpl* i = d())
        i->expressionY = e;
}
bool ovPinPoint::hasExpression() const { return d() && (!d()->expressionX.isEmpty() || !d()->expressionY.isEmpty()); }

bool ovPinPoint::isClass(const QString& n, bool)
{
    // Together with isAccent() this splits the names: a name that is not empty is exactly one of
    // the two, and an empty one is neither.
    return !n.isEmpty() && !n.startsWith(QLatin1Char('_')) && n != QLatin1String("#entry");
}

bool ovPinPoint::isAccent(const QString& n, bool)
{
    return n == QLatin1String("#entry") || (!n.isEmpty() && n.startsWith(QLatin1Char('_')));
}

QString ovPinPoint::matchingClass(const QString& n, bool)
{
    if (n == QLatin1String("#entry"))
        return QStringLiteral("#exit");
    // Drops the first character without testing it, so it is meant for accents only: "_top" gives
    // "top", but "top" would give "op".
    return n.mid(1);
}

// Narrower than isAccent(): "#entry" is an accent but not a latch.
bool ovPinPoint::isLatch(const QString& n, bool) { return n.startsWith(QLatin1Char('_')); }

QString ovPinPoint::checkPinpointName(const ovPinPoint& pin, const QString& name, const QList<ovObject>& others)
{
    const QString base = name.trimmed();
    // The pin itself is skipped, so it can keep the name it already has while it stands in the
    // list.
    auto taken = [&](const QString& candidate) {
        for (const ovObject& o : others)
            if (o != pin && o.isLive() && o.name() == candidate)
                return true;
        return false;
    };
    if (!taken(base))
        return base;
    // With "top" and "top.1" taken the result is "top.2"; a taken "top.1" asked for by itself
    // becomes "top.1.1". The loop ends because the list can block only a finite number of
    // candidates.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1.%2").arg(base).arg(n);
        if (!taken(candidate))
            return candidate;
    }
}
