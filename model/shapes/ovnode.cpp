#include "model/shapes/ovnode.h"

#include "model/contour/ovcontour.h"
#include "model/contour/ovpointutils.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/datablock.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTagName = -7;
constexpr int kTagFlags = -32;
constexpr int kTagPosition = -33;
constexpr int kTagRadius = -34;
constexpr int kTagRadiusOld = -176;

constexpr int k2015Flags = -5;
constexpr int k2015X = -6;
constexpr int k2015Y = -7;
constexpr int k2015Radius = -69;

bool strongRound() { return ovPreferences::editorStrongRound(); }

} // namespace

// --- NodeData / NodeImpl -------------------------------------------------------------------------

void NodeData::rp()
{
    if (strongRound()) {
        x = roundHalfAway(x);
        y = roundHalfAway(y);
    }
}

void NodeImpl::move(const QPointF& offset, bool round)
{
    x += offset.x();
    y += offset.y();
    if (round)
        rp();
}

void NodeImpl::writeDataBlock(BlockWriter& w)
{
    if (!name().isEmpty())
        w.appendValueNoDefault(kTagName, name().toUtf8());
    w.appendValue(kTagFlags, int(state), 0);
    w.appendValueNoDefault(kTagPosition, point());
    if (isSmartAngle())
        w.appendValue(kTagRadius, smartAngleR(), 0.0);
}

bool NodeImpl::readDataBlock(BlockReader& r)
{
    removeProperty("validated_radius");
    removeProperty("ink_trap");
    removeProperty("corner_tension");
    state = 0;
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagName: {
            QString s;
            r.readValueUTF8(s);
            setName(s);
            break;
        }
        case kTagFlags: {
            int v = 0;
            r.readValue(v);
            state = static_cast<unsigned short>(v & 0xFFFF);
            break;
        }
        case kTagPosition: {
            QPointF p;
            r.readValue(p);
            setPoint(p);
            break;
        }
        case kTagRadius:
        case kTagRadiusOld: {
            double v = 0;
            r.readValue(v);
            setProperty("validated_radius", v);
            setSmartAngleR(v);
            break;
        }
        default: return false;
        }
        if (r.hasErrorMsg())
            return false;
    }
    return true;
}

bool NodeImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    state = 0;
    double nx = 0, ny = 0;
    int tag = 0;
    int length = 0;
    while (r.readTag(tag, &length) && !r.failed()) {
        switch (tag) {
        case k2015Flags: {
            int v = 0;
            r.readValue(v);
            state = static_cast<unsigned short>(v & 0xFFFF);
            break;
        }
        case k2015X: r.readValue(nx); break;
        case k2015Y: r.readValue(ny); break;
        case k2015Radius: {
            double v = 0;
            r.readValue(v);
            setProperty("validated_radius", v);
            setSmartAngleR(v);
            break;
        }
        default: break;
        }
    }
    x = nx;
    y = ny;
    rp();
    return true;
}

// --- ConcreteNodeImpl ----------------------------------------------------------------------------

ConcreteNodeImpl::~ConcreteNodeImpl() { contourLink = ovObject(); }

ContourImpl* ConcreteNodeImpl::liveContour() const
{
    ObjectImpl* c = contourLink.impl();
    if (!c || c->isReleased() || c->type() != 47)
        return nullptr;
    return static_cast<ContourImpl*>(c);
}

void ConcreteNodeImpl::setContourLink(const ovObject& contour)
{
    contourLink = contour;
    if (contour.isLive())
        contourLink.setWeakRef(true);
}

bool ConcreteNodeImpl::update()
{
    // A moved node or handle pulls the handles of its smooth neighbours back into line.
    _updateSmooth(ovNode(this), true);
    return true;
}

void ConcreteNodeImpl::changed() { ObjectImpl::changed(); }

void ConcreteNodeImpl::release()
{
    ObjectImpl::release();
    contourLink = ovObject();
}

void ConcreteNodeImpl::remove()
{
    if (ContourImpl* c = liveContour())
        ovContour(ovObject(c)).removeOne(ovNode(this));
}

ovObject ConcreteNodeImpl::clone() const
{
    auto* n = new ConcreteNodeImpl;
    n->x = x;
    n->y = y;
    n->state = state;
    n->index = 0;
    ovObject out(n);
    if (!name().isEmpty())
        n->setName(name());
    if (isSmartAngle())
        n->setSmartAngleR(smartAngleR());
    double v = 0;
    if (getProperty("thickness", v, 0))
        n->setProperty("thickness", v);
    if (getProperty("proportion", v, 0))
        n->setProperty("proportion", v);
    return out;
}

bool ConcreteNodeImpl::isEqual(const ovObject& other) const
{
    if (other.isNull() || other.type() != 21)
        return false;
    auto* o = static_cast<NodeImpl*>(other.impl());
    return ovFuzzyEqual(x, o->x) && ovFuzzyEqual(y, o->y) && state == o->state;
}

ovPropertyDouble ConcreteNodeImpl::getSmartAngleProp() const
{
    ovObject o;
    if (!getProperty("radius", o))
        return ovPropertyDouble();
    return ovPropertyDouble(o);
}

// The radius is a parameter object of its own, so that an expression can drive it and its
// changes reach the node.
double ConcreteNodeImpl::smartAngleR() const
{
    if (!isSmartAngle())
        return 0;
    const double r = getSmartAngleProp().value();
    return std::isnan(r) ? 0 : r;
}

ovPropertyDouble ConcreteNodeImpl::newSmartAngleProp(double r)
{
    ovObject old;
    if (getProperty("radius", old) && old.isLive())
        independent(old);
    const ovPropertyDouble p(r);
    p.impl()->changed();
    dependent(p);
    setProperty("radius", static_cast<const ovObject&>(p));
    return p;
}

void ConcreteNodeImpl::setSmartAngleR(double r)
{
    const ovPropertyDouble p = getSmartAngleProp();
    if (!p.d())
        newSmartAngleProp(r);
    else
        p.setValue(r);
    setSmartAngleEnbl(true, false);
}

bool ConcreteNodeImpl::setSmartAngleEnbl(bool on, bool force)
{
    const bool bit = state & ovNode::SmartAngle;
    if (bit == on && !force)
        return false;
    state = on ? (state | ovNode::SmartAngle) : (state & ~ovNode::SmartAngle);
    ovPropertyDouble p = getSmartAngleProp();
    if (on && !p.d())
        p = newSmartAngleProp(0);
    if (p.d()) {
        p.setProperty("__attr_is_smart_enbl", on);
        p.impl()->changed();
    }
    return true;
}

ovObject ConcreteNodeImpl::propSmartAngleR() const
{
    ovObject o;
    getProperty("radius", o);
    return o;
}

void ConcreteNodeImpl::setPropSmartAngleR(const ovObject& o)
{
    ovObject old;
    if (getProperty("radius", old) && old.isLive() && old != o)
        independent(old);
    setProperty("radius", o);
    setSmartAngleEnbl(true, false);
    dependent(o);
}

bool ConcreteNodeImpl::isSmartAngle() const { return (state & 7) == ovNode::On && (state & ovNode::SmartAngle); }

// --- ovNode --------------------------------------------------------------------------------------

ovNode::ovNode(const QPointF& p, NodeType type, unsigned int state) : ovNode(p.x(), p.y(), type, state) {}

ovNode::ovNode(double x, double y, NodeType type, unsigned int state) : ovObject(new ConcreteNodeImpl)
{
    NodeImpl* n = node_impl();
    n->x = x;
    n->y = y;
    n->state = static_cast<unsigned short>(type | state);
}

ovNode ovNode::createInstance() { return ovNode(0.0, 0.0, On); }

QString ovNode::typeToStr(int type)
{
    switch (type) {
    case On: return QStringLiteral("on");
    case Off: return QStringLiteral("off");
    case Curve: return QStringLiteral("curve");
    default: return QString();
    }
}

ovNode::NodeType ovNode::strToType(const QString& text)
{
    if (text == QLatin1String("off"))
        return Off;
    if (text == QLatin1String("curve"))
        return Curve;
    return On;
}

bool ovNode::isNull() const
{
    ObjectImpl* i = impl();
    return !i || i->isReleased();
}

NodeImpl* ovNode::node_impl() const
{
    ObjectImpl* i = impl();
    if (!i)
        return nullptr;
    // Nodes that follow something else (24 sits on a node) keep a place of their own too.
    const int t = i->type();
    return t == 21 || t == 24 ? static_cast<NodeImpl*>(i) : nullptr;
}

ConcreteNodeImpl* ovNode::concrete() const { return dynamic_cast<ConcreteNodeImpl*>(node_impl()); }

ovNode::NodeType ovNode::nodeType() const
{
    NodeImpl* n = node_impl();
    return n && !n->isReleased() ? NodeType(n->state & 7) : NoType;
}

void ovNode::setNodeType(NodeType type) const
{
    if (NodeImpl* n = node_impl())
        n->state = static_cast<unsigned short>((n->state & ~0x7F) | (type & 0x7F));
}

unsigned short ovNode::nodeState() const
{
    NodeImpl* n = node_impl();
    return n ? n->state : 0;
}

void ovNode::setNodeState(unsigned short state) const
{
    if (NodeImpl* n = node_impl())
        n->state = state;
}

void ovNode::setNodeState(unsigned short type, unsigned short kinds) const { setNodeState(type | kinds); }

int ovNode::index() const
{
    NodeImpl* n = node_impl();
    return n ? n->index : 0;
}

void ovNode::setIndex(int index) const
{
    if (NodeImpl* n = node_impl())
        n->index = static_cast<short>(index);
}

void ovNode::setContour(const ovObject& contour, int index) const
{
    ConcreteNodeImpl* n = concrete();
    if (!n)
        return;
    n->setContourLink(contour);
    if (index >= 0)
        n->index = static_cast<short>(index);
}

ovContour ovNode::contour() const
{
    ConcreteNodeImpl* n = concrete();
    if (!n)
        return ovContour(ovNull());
    ContourImpl* c = n->liveContour();
    return c ? ovContour(ovObject(c)) : ovContour();
}

ContourImpl* ovNode::contour_impl() const
{
    ConcreteNodeImpl* n = concrete();
    return n ? n->liveContour() : nullptr;
}

bool ovNode::isSmartAngle() const
{
    NodeImpl* n = node_impl();
    return n && n->isSmartAngle();
}

bool ovNode::setSelected(bool on) const
{
    NodeImpl* n = node_impl();
    if (!n)
        return false;
    if (on) {
        if (n->state & Selected)
            return false;
        n->state |= Selected;
    } else {
        setProperty("__smart_selected", false);
        if (!(n->state & Selected))
            return false;
        n->state &= ~Selected;
    }
    if (ContourImpl* c = contour_impl())
        ovContour(ovObject(c)).selectionChanged();
    return true;
}

void ovNode::setPreview(bool on) const
{
    if (NodeImpl* n = node_impl())
        n->state = on ? (n->state | Preview) : (n->state & ~Preview);
}

namespace {
bool setBit(NodeImpl* n, unsigned short bit, bool on)
{
    if (!n)
        return false;
    const unsigned short before = n->state;
    n->state = on ? (n->state | bit) : (n->state & ~bit);
    return before != n->state;
}
} // namespace

bool ovNode::setInterpolatedX(bool on) const { return setBit(node_impl(), InterpolatedX, on); }
bool ovNode::setInterpolatedY(bool on) const { return setBit(node_impl(), InterpolatedY, on); }

bool ovNode::setInterpolated(bool x, bool y) const
{
    const bool a = setInterpolatedX(x);
    const bool b = setInterpolatedY(y);
    return a || b;
}

bool ovNode::setSCV(bool on) const { return setBit(node_impl(), SCV, on); }
void ovNode::setExtraLast(bool on) const { setBit(node_impl(), ExtraLast, on); }

void ovNode::assign(const ovNode& other, bool withSelected) const
{
    NodeImpl* n = node_impl();
    NodeImpl* o = other.node_impl();
    if (!n || !o || other.isNull())
        return;
    unsigned short f = o->state;
    if (!withSelected)
        f = static_cast<unsigned short>((f & ~Selected) | (n->state & Selected));
    n->state = f;
    n->setSmartAngleEnbl(false, true);
    n->clearProperties();
    n->x = o->x;
    n->y = o->y;
    if (!o->name().isEmpty())
        n->setName(o->name());
}

double ovNode::smartAngleR() const
{
    NodeImpl* n = node_impl();
    return n ? n->smartAngleR() : 0;
}

void ovNode::setSmartAngleR(double r) const
{
    if (NodeImpl* n = node_impl())
        n->setSmartAngleR(r);
}

bool ovNode::setSmartAngleEnbl(bool on, bool force) const
{
    NodeImpl* n = node_impl();
    return n && n->setSmartAngleEnbl(on, force);
}

ovObject ovNode::propSmartAngleR() const
{
    auto* n = dynamic_cast<ConcreteNodeImpl*>(node_impl());
    return n ? n->propSmartAngleR() : ovObject();
}

void ovNode::setPropSmartAngleR(const ovObject& o) const
{
    if (auto* n = dynamic_cast<ConcreteNodeImpl*>(node_impl()))
        n->setPropSmartAngleR(o);
}

QPointF ovNode::point() const
{
    NodeImpl* n = node_impl();
    return n ? n->point() : QPointF();
}

void ovNode::setXY(const QPointF& p, bool round) const
{
    NodeImpl* n = node_impl();
    if (!n)
        return;
    QPointF q = p;
    if (round && strongRound())
        rPoint(q);
    correctPoint(q, 1e-5);
    n->setPoint(q);
}

void ovNode::setX(double x, bool round) const
{
    NodeImpl* n = node_impl();
    if (!n || ovFuzzyEqual(n->x, x))
        return;
    QPointF q(x, n->y);
    if (round && strongRound())
        q.setX(roundHalfAway(x));
    correctPoint(q, 1e-5);
    n->x = q.x();
}

void ovNode::setY(double y, bool round) const
{
    NodeImpl* n = node_impl();
    if (!n)
        return;
    QPointF q(n->x, y);
    if (round && strongRound())
        q.setY(roundHalfAway(y));
    correctPoint(q, 1e-5);
    n->y = q.y();
}

void ovNode::move(const QPointF& offset, bool round) const
{
    if (NodeImpl* n = node_impl())
        n->move(offset, round && strongRound());
}

void ovNode::beforeMove() const
{
    if (NodeImpl* n = node_impl())
        n->beforeMoveHook();
}

void ovNode::afterMove() const
{
    if (NodeImpl* n = node_impl())
        n->afterMoveHook();
}

void ovNode::rp() const
{
    if (NodeImpl* n = node_impl())
        n->rp();
}

double ovNode::distanceTo(const ovNode& other) const { return distanceTo(other.isNull() ? QPointF() : other.point()); }

double ovNode::distanceTo(const QPointF& p) const
{
    if (!node_impl())
        return 0;
    const QPointF d = p - point();
    return std::hypot(d.x(), d.y());
}

double ovNode::angleTo(const QPointF& p) const { return node_impl() ? angleAt(p - point()) : 0; }

// --- navigation ----------------------------------------------------------------------------------

int ovNode::prevStart(const ContourImpl* c) const
{
    const int i = index();
    if (i < 0 && hasKind(ExtraLast))
        return c->nodes.size();
    return i;
}

bool ovNode::getNext(ovNode& out, NodeType mask) const
{
    ContourImpl* c = contour_impl();
    return c && ovContour(ovObject(c)).getNext(index(), out, mask);
}

bool ovNode::getPrev(ovNode& out, NodeType mask) const
{
    ContourImpl* c = contour_impl();
    return c && ovContour(ovObject(c)).getPrev(prevStart(c), out, mask);
}

bool ovNode::getNext(QPointF& out, NodeType mask) const
{
    ovNode n;
    if (!getNext(n, mask))
        return false;
    out = n.point();
    return true;
}

bool ovNode::getPrev(QPointF& out, NodeType mask) const
{
    ovNode n;
    if (!getPrev(n, mask))
        return false;
    out = n.point();
    return true;
}

bool ovNode::findNext(ovNode& out, NodeType mask, int count) const
{
    ContourImpl* c = contour_impl();
    if (!c || count <= 0)
        return false;
    const ovContour k{ovObject(c)};
    const int start = index();
    for (int step = 1; step <= count; ++step) {
        int i = start + step - 1;
        ovNode n;
        const bool match = k.getNext(i, n, mask);
        if (n.isNull())
            return false;
        if (match) {
            out = n;
            return true;
        }
    }
    return false;
}

bool ovNode::findPrev(ovNode& out, NodeType mask, int count) const
{
    ContourImpl* c = contour_impl();
    if (!c)
        return false;
    const ovContour k{ovObject(c)};
    const int size = c->nodes.size();
    int i = prevStart(c);
    for (int looked = 0; looked < count; ++looked) {
        ovNode n;
        const bool match = k.getPrev(i, n, mask);
        if (n.isNull())
            return false;
        if (match) {
            out = n;
            return true;
        }
        if (n.isOff() && ++count > size)
            return false;
        i = n.index();
    }
    return false;
}

bool ovNode::findNext(QPointF& out, NodeType mask, int count) const
{
    ovNode n;
    if (!findNext(n, mask, count))
        return false;
    out = n.point();
    return true;
}

bool ovNode::findPrev(QPointF& out, NodeType mask, int count) const
{
    ovNode n;
    if (!findPrev(n, mask, count))
        return false;
    out = n.point();
    return true;
}

bool ovNode::getOn(ovNode& out) const
{
    if (nodeType() != Curve)
        return false;
    ovNode n;
    if (getPrev(n, On)) {
        out = n;
        return true;
    }
    if (getNext(n, On)) {
        out = n;
        return true;
    }
    return false;
}

bool ovNode::isFirst() const
{
    ContourImpl* c = contour_impl();
    return c && ovContour(ovObject(c)).isFirst(*this);
}

bool ovNode::isLast() const
{
    ContourImpl* c = contour_impl();
    return c && ovContour(ovObject(c)).isLast(*this);
}

bool ovNode::getLines(QLineF& in, QLineF& out) const
{
    ContourImpl* c = contour_impl();
    if (!c)
        return false;
    const ovContour k{ovObject(c)};
    if (!k.isClosed() && (k.isFirst(*this) || k.isLast(*this)))
        return false;
    const QPointF here = point();
    auto far = [&](const QPointF& p) { return std::fabs(p.x() - here.x()) + std::fabs(p.y() - here.y()) >= 1; };
    // Neighbours closer than one unit give no direction: walk on to the first one that does.
    auto walk = [&](bool forward) {
        ovNode n = *this;
        const int size = c->nodes.size();
        for (int steps = 0; steps <= size; ++steps) {
            ovNode next;
            if (forward)
                k.getNext(n.identity() == identity() ? index() : n.index(), next, AnyNodeMask);
            else
                k.getPrev(n.identity() == identity() ? prevStart(c) : n.index(), next, AnyNodeMask);
            if (next.isNull() || next.identity() == identity() || far(next.point()))
                return next;
            n = next;
        }
        return ovNode();
    };
    const ovNode prev = walk(false);
    const ovNode next = walk(true);
    if (prev.identity() == identity() || next.identity() == identity())
        return false;
    if (prev.isNull() || next.isNull())
        // Without segment measurement the direction at a run's end is unknown.
        return false;
    in = QLineF(prev.point(), here);
    out = QLineF(here, next.point());
    return true;
}

double ovNode::angle() const
{
    QLineF in, out;
    if (!getLines(in, out))
        return 0;
    const double a = in.angleTo(out);
    return a > 180 ? a - 360 : a;
}

bool ovNode::isInternal(bool clockwise) const
{
    QLineF in, out;
    if (!getLines(in, out))
        return false;
    const double cross = in.dx() * out.dy() - in.dy() * out.dx();
    return clockwise ? cross > 0 : cross <= 0;
}

bool ovNode::isExtreme(bool x, bool open, double limit) const
{
    if (!isOn())
        return false;
    ovNode prev, next;
    if (!contour_impl() || !getPrev(prev, AnyNodeMask) || !getNext(next, AnyNodeMask))
        return open;
    if (!open && !canBeSmooth(false, 0.25))
        return false;
    const bool round = ovPreferences::editorRoundCoordinates();
    auto coord = [x, round](const QPointF& p) {
        const double v = x ? p.x() : p.y();
        return round ? (v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)) : v;
    };
    const double c = coord(point()), pv = coord(prev.point()), nv = coord(next.point());
    const bool extreme = (c >= pv - 0.01 && c >= nv - 0.01) || (c <= pv + 0.01 && c <= nv + 0.01);
    if (!extreme)
        return false;
    if (limit == 0)
        return true;
    return limit < QLineF(point(), prev.point()).length() + QLineF(point(), next.point()).length();
}
