/*
 * Serves a contour's nodes to editing and painting code and packs them into a byte block for
 * storage. Handle methods other than setOwner() reach the data through d(), which is null for a
 * released object or another type, and then answer with an empty value or do nothing. The pending
 * transformation is kept apart from the nodes: path() and convertToTsContour() apply it on the way
 * out, applyTransform() moves the nodes by it, while area, bounds and the stored block take the
 * nodes as they stand.
 */
#include "model/ovcontour.h"

#include "model/storage/datablock.h"

#include "tessaron/geometry/Matrix.h"

#include <QDataStream>
#include <QIODevice>

#include <vector>

namespace {

// These numbers are part of the stored form; the reader ignores a tag it does not know.
constexpr int kTagClosed = -30;
constexpr int kTagNodes = -29;
constexpr int kTagName = -7;
// Selection is the editor's state, not content: a stored contour never carries it.
constexpr uint32_t kStoredFlags = ~uint32_t(ts::Node::selected);

ts::Point mapped(const QTransform& t, const ts::Point& p)
{
    const QPointF q = t.map(QPointF(p.x, p.y));
    return ts::Point(q.x(), q.y());
}

} // namespace

// The copy starts without an owner; setOwner() has to be called on it separately.
ovObject ContourImpl::clone() const
{
    auto* c = new ContourImpl(contour);
    c->pending = pending;
    return ovObject(c);
}

// Coordinates are compared exactly, without a tolerance. Node flags, thickness and proportion, the
// contour's name and the pending transformation do not count, so selecting a node leaves two
// contours equal.
bool ContourImpl::isEqual(const ovObject& other) const
{
    auto* o = dynamic_cast<ContourImpl*>(other.impl());
    if (!o || o->isReleased())
        return false;
    if (contour.open != o->contour.open || contour.nodes.size() != o->contour.nodes.size())
        return false;
    auto b = o->contour.nodes.begin();
    for (const ts::Node& n : contour.nodes) {
        if (n.kind != b->kind || n.point.x != b->point.x || n.point.y != b->point.y || n.smooth != b->smooth ||
            n.name.str() != b->name.str())
            return false;
        ++b;
    }
    return true;
}

// Layout: a 4-byte count, then per node 1 byte kind, 1 smooth, 4 flags, four 8-byte doubles and a
// name with a 4-byte length, so 42 bytes plus the name's text. decodeNodes() must read the same
// fields in the same order and precision.
QByteArray ContourImpl::encodeNodes(const ts::Contour& c)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    s << quint32(c.nodes.size());
    for (const ts::Node& n : c.nodes) {
        s << qint8(n.kind) << quint8(n.smooth ? 1 : 0) << quint32(n.flags & kStoredFlags) << n.point.x << n.point.y
          << double(n.thickness) << double(n.proportion);
        const std::string& name = n.name.str();
        s << QByteArray(name.data(), static_cast<int>(name.size()));
    }
    return out;
}

// The count check is only an upper bound: 88 bytes allow 88 / 42 = 2 nodes, which with the 4-byte
// count need exactly 88. Shorter data is caught by the stream status inside the loop.
bool ContourImpl::decodeNodes(const QByteArray& bytes, ts::Contour& out)
{
    QDataStream s(bytes);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    quint32 count = 0;
    s >> count;
    // Each node takes at least 42 bytes: a count beyond what the bytes hold is damage.
    if (s.status() != QDataStream::Ok || count > static_cast<quint32>(bytes.size() / 42))
        return false;
    out.nodes.clear();
    for (quint32 i = 0; i < count; ++i) {
        qint8 kind = 0;
        quint8 smooth = 0;
        quint32 flags = 0;
        double x = 0, y = 0, th = 0, pr = 0;
        QByteArray name;
        s >> kind >> smooth >> flags >> x >> y >> th >> pr >> name;
        // The range is tested before the cast, so a damaged byte never becomes a node kind outside
        // the enumeration.
        if (s.status() != QDataStream::Ok || kind < ts::Node::Move || kind > ts::Node::Curve)
            return false;
        ts::Node n(static_cast<ts::Node::NodeType>(kind), ts::Point(x, y), smooth != 0);
        n.flags = flags & kStoredFlags;
        n.thickness = static_cast<float>(th);
        n.proportion = static_cast<float>(pr);
        if (!name.isEmpty())
            n.name = std::string(name.constData(), static_cast<size_t>(name.size()));
        out.nodes.push_back(n);
    }
    return true;
}

void ContourImpl::writeDataBlock(BlockWriter& w)
{
    if (!contour.name.empty())
        w.appendValueNoDefault(kTagName, QByteArray::fromStdString(contour.name));
    w.appendValue(kTagClosed, !contour.open, true);
    const QByteArray nodes = encodeNodes(contour);
    w.appendRawData(kTagNodes, nodes.constData(), nodes.size());
}

bool ContourImpl::readDataBlock(BlockReader& r)
{
    // Reset first, so that a tag absent from the block leaves a default and not a value from
    // earlier content.
    contour = ts::Contour();
    pending = QTransform();
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagName: {
            QString s;
            r.readValueUTF8(s);
            contour.name = s.toStdString();
            break;
        }
        case kTagClosed: {
            bool closed = true;
            r.readValue(closed);
            contour.open = !closed;
            break;
        }
        case kTagNodes: {
            QByteArray bytes;
            r.readRawData(bytes);
            // Decoded into a scratch contour, because a failure midway leaves the nodes read so
            // far in it.
            ts::Contour c;
            if (!decodeNodes(bytes, c)) {
                r.errorMsg(QStringLiteral("contour: damaged node data"));
                contour.nodes.clear();
            } else {
                // Only the nodes are taken over; the name and closed state may already have been
                // read from their own tags.
                contour.nodes = std::move(c.nodes);
            }
            break;
        }
        default: break;
        }
    }
    return true;
}

const ts::Contour* ovContour::tsContour() const
{
    ContourImpl* c = d();
    return c ? &c->contour : nullptr;
}

// Edits made through the pointer are not announced: unlike reverse(), nothing here calls
// changed().
ts::Contour* ovContour::tsContourEdit() const
{
    ContourImpl* c = d();
    return c ? &c->contour : nullptr;
}

bool ovContour::isClosed() const
{
    ContourImpl* c = d();
    return c && !c->contour.open;
}

int ovContour::nodesCount() const
{
    ContourImpl* c = d();
    return c ? c->contour.count() : 0;
}

int ovContour::nodesCountNoCurve() const
{
    ContourImpl* c = d();
    if (!c)
        return 0;
    int n = 0;
    for (const ts::Node& node : c->contour.nodes)
        if (node.isOn())
            ++n;
    return n;
}

double ovContour::area() const
{
    ContourImpl* c = d();
    return c ? c->contour.area() : 0;
}

QRectF ovContour::boundingBox() const
{
    ContourImpl* c = d();
    if (!c || c->contour.empty())
        return QRectF();
    const ts::Rect r = c->contour.boundingBox(ts::Matrix(), false);
    if (r.isEmpty())
        return QRectF();
    // With y up, the rectangle starts at the lowest y: a box from -20 to 700 gives top() -20 and
    // height 720.
    return QRectF(r.left, r.bottom, r.right - r.left, r.top - r.bottom);
}

void ovContour::reverse() const
{
    if (ContourImpl* c = d()) {
        c->contour.reverse();
        changed();
    }
}

ObjectImpl* ovContour::owner() const
{
    ContourImpl* c = d();
    return c ? c->owner : nullptr;
}

void ovContour::setOwner(ObjectImpl* owner) const
{
    // Tests the type but not liveness, as d() would, so the owner can still be reset on a released
    // contour.
    if (ContourImpl* c = static_cast<ContourImpl*>(type() == 47 ? impl() : nullptr))
        c->owner = owner;
}

QTransform ovContour::transform() const
{
    ContourImpl* c = d();
    return c ? c->pending : QTransform();
}

void ovContour::setTransform(const QTransform& t, bool compose) const
{
    if (ContourImpl* c = d()) {
        // The left factor acts first: with a shift by 10 composed onto a pending scale by 2, x = 1
        // becomes 22, not 12.
        c->pending = compose ? t * c->pending : t;
        changed();
    }
}

void ovContour::applyTransform() const
{
    ContourImpl* c = d();
    if (!c || c->pending.isIdentity())
        return;
    for (ts::Node& n : c->contour.nodes)
        n.point = mapped(c->pending, n.point);
    // Without the reset, path() or a second call would move the points again.
    c->pending = QTransform();
    changed();
}

bool ovContour::hasSelected(int mode) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    int state = 0;
    // An empty contour starts at false, so it never counts as fully selected.
    bool all = !c->contour.nodes.empty();
    for (const ts::Node& n : c->contour.nodes) {
        if (n.flags & ts::Node::selected)
            state |= 1;
        else
            all = false;
    }
    if (all)
        state |= 2;
    // All bits asked for must be present: one selected node of three gives state 1, which
    // satisfies mode 1 but not 2 or 3.
    return (state & mode) == mode;
}

bool ovContour::hasAnyNodeSelected() const { return hasSelected(1); }

bool ovContour::setSelectedNodes(bool on) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    bool any = false;
    for (ts::Node& n : c->contour.nodes) {
        const bool was = n.flags & ts::Node::selected;
        if (was == on)
            continue;
        n.flags = on ? (n.flags | ts::Node::selected) : (n.flags & ~uint32_t(ts::Node::selected));
        any = true;
    }
    return any;
}

void ovContour::convertToTsContour(ts::Contour& out, const QTransform& t, const PenParameters* pen) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    out = c->contour;
    // The pending transformation acts first, then the caller's.
    const QTransform m = c->pending * t;
    if (!m.isIdentity())
        for (ts::Node& n : out.nodes)
            n.point = mapped(m, n.point);
    // A negative thickness marks a node without its own pen values. The node's proportion is
    // centred on 0, so a pen proportion of 0.75 becomes 0.25.
    if (pen)
        for (ts::Node& n : out.nodes)
            if (n.thickness < 0) {
                n.thickness = static_cast<float>(pen->thickness);
                n.proportion = static_cast<float>(pen->proportion - 0.5);
            }
}

QPainterPath ovContour::path() const
{
    QPainterPath p;
    if (ContourImpl* c = d())
        appendContourPath(p, c->contour, c->pending);
    return p;
}

void appendContourPath(QPainterPath& path, const ts::Contour& c, const QTransform& t)
{
    std::vector<const ts::Node*> nodes;
    nodes.reserve(c.nodes.size());
    for (const ts::Node& n : c.nodes)
        nodes.push_back(&n);
    const size_t count = nodes.size();
    if (count == 0)
        return;
    auto pt = [&](const ts::Node* n) { return t.map(QPointF(n->point.x, n->point.y)); };
    // A closed contour may start on an off-curve node: begin at its first on-curve one.
    size_t start = 0;
    if (!c.open) {
        while (start < count && !nodes[start]->isOn())
            ++start;
        if (start == count) {
            // Only quadratic off-curve points: the implied midpoints carry the outline.
            const QPointF a = pt(nodes[0]), b = pt(nodes[1 % count]);
            path.moveTo((a + b) / 2);
            // With four nodes the path starts midway between nodes 0 and 1, then curves around 1,
            // 2, 3 and 0, which ends at the starting midpoint.
            for (size_t i = 1; i <= count; ++i) {
                const QPointF cp = pt(nodes[i % count]);
                const QPointF next = pt(nodes[(i + 1) % count]);
                path.quadTo(cp, (cp + next) / 2);
            }
            path.closeSubpath();
            return;
        }
    }
    // A closed contour takes one more step to return to its start and draw the last segment: four
    // nodes from start 1 visit 2, 3, 0, 1.
    const size_t steps = c.open ? count : count + 1;
    path.moveTo(pt(nodes[start]));
    std::vector<QPointF> pending;
    bool cubic = false;
    for (size_t k = 1; k < steps; ++k) {
        const ts::Node* n = nodes[(start + k) % count];
        if (!n->isOn()) {
            pending.push_back(pt(n));
            cubic = cubic || n->isCubic();
            continue;
        }
        const QPointF p = pt(n);
        if (pending.empty()) {
            path.lineTo(p);
        } else if (cubic && pending.size() >= 2) {
            // One cubic node makes the whole run cubic; only its first two handles are used.
            path.cubicTo(pending[0], pending[1], p);
        } else if (cubic) {
            path.quadTo(pending[0], p);
        } else {
            // Controls a, b, c before p give three curves, ending at the middle of a-b, the middle
            // of b-c, and p.
            for (size_t i = 0; i + 1 < pending.size(); ++i)
                path.quadTo(pending[i], (pending[i] + pending[i + 1]) / 2);
            path.quadTo(pending.back(), p);
        }
        pending.clear();
        cubic = false;
    }
    if (!c.open)
        path.closeSubpath();
}
