// Guidelines: their points and marks, transformation, lengthening, comparison, copies and records.
#include "model/shapes/ovguideline.h"

#include "model/contour/ovcontour.h"
#include "model/storage/blockvalueskip.h"
#include "model/storage/datablock.h"

#include <QLineF>

#include <cmath>

namespace {

constexpr int kTagName = -7;
constexpr int kTagFlags = -13;
constexpr int kTagGuidelineFlags = -26;
constexpr int kTagPoint0 = -27;
constexpr int kTagPoint1 = -28;
constexpr int kTagCenter = -304;
constexpr int kTagVector = -305;
constexpr int kTagExpr = -41;
constexpr int kTagThickness = -25;
constexpr int kTagColor = -9;
constexpr int kTagLocked = -5;

ovNode freeNode(const QPointF& p) { return ovNode(p, ovNode::On); }

// Tells a contour's node from a free one. The point setters put a free node in place of a linked
// one instead of moving it, so dragging a guideline leaves the contour's outline alone.
bool linked(const ovNode& n) { return n.isLive() && n.contour().isLive(); }

QPointF pointOf(const ovNode& n) { return n.isLive() ? n.point() : QPointF(); }

// The unit normal of the line (left of the direction), or (0, 0) for a line without length.
QPointF normalOf(const QPointF& c, const QPointF& v)
{
    // For centre (0, 0) and vector (0, 10) the result is (-1, 0). The sign of extPosition()
    // depends on this direction, so swapping the two points flips it.
    const QPointF d = v - c;
    const double len = std::hypot(d.x(), d.y());
    return len > 0 ? QPointF(-d.y() / len, d.x() / len) : QPointF();
}


} // namespace

// The default vector is one unit above the centre, so a new line has a direction. readDataBlock()
// starts from (0, 0) for both points instead.
GuideLineImpl::GuideLineImpl() : centerNode(freeNode(QPointF())), vectorNode(freeNode(QPointF(0, 1))) {}

GuideLineImpl::~GuideLineImpl() = default;

void GuideLineImpl::release()
{
    HistObjectImpl::release();
    owner = ovObject();
}

// Projects the offset from centre to extension point on the unit normal. With centre (0, 0),
// vector (0, 10) and extension (-5, 3) the normal is (-1, 0) and the result 5; the 3 along the
// line does not count. A line without length has a zero normal and gives 0.
double GuideLineImpl::extPosition() const
{
    if (!extensionNode.isLive())
        return 0;
    const QPointF c = pointOf(centerNode);
    const QPointF n = normalOf(c, pointOf(vectorNode));
    const QPointF e = extensionNode.point() - c;
    return e.x() * n.x() + e.y() * n.y();
}

// The copy gets free nodes at the same places, even where the original is linked to a contour;
// cloneCustom() restores links afterwards. The owner is not copied, so the new host has to set it.
ovObject GuideLineImpl::clone() const
{
    auto* g = new GuideLineImpl;
    g->centerNode = freeNode(pointOf(centerNode));
    g->vectorNode = freeNode(pointOf(vectorNode));
    if (extensionNode.isLive())
        g->extensionNode = freeNode(extensionNode.point());
    g->snapFlags = snapFlags;
    g->style = style;
    g->color = color;
    g->locked = locked;
    g->hint = hint;
    g->zone = zone;
    g->ghost = ghost;
    g->expression = expression;
    g->setName(name());
    return ovObject(g);
}

// Nodes are compared by position, not identity: a linked node equals a free one at the same place.
// The owner is left out, so lines of different hosts can be equal. The liveness test keeps a
// missing extension apart from one at (0, 0), since pointOf() gives (0, 0) for both.
bool GuideLineImpl::isEqual(const ovObject& other) const
{
    const ovGuideLine o(other);
    const GuideLineImpl* g = o.d();
    if (!g)
        return false;
    return pointOf(centerNode) == pointOf(g->centerNode) && pointOf(vectorNode) == pointOf(g->vectorNode) &&
           extensionNode.isLive() == g->extensionNode.isLive() && pointOf(extensionNode) == pointOf(g->extensionNode) &&
           snapFlags == g->snapFlags && style == g->style && color == g->color && locked == g->locked &&
           hint == g->hint && zone == g->zone && ghost == g->ghost && expression == g->expression &&
           name() == g->name();
}

void GuideLineImpl::writeDataBlock(BlockWriter& w)
{
    if (!name().isEmpty())
        w.appendValueNoDefault(kTagName, name().toUtf8());
    // Bit 0 is zone, bit 1 hint, bit 2 ghost, and the style starts at bit 4. Style 258 with hint
    // gives 258 * 16 + 2 = 4130. The reader unpacks the same layout, so the two must change
    // together.
    w.appendValue(kTagFlags, (int(ghost) << 2) | int(zone) | (style << 4) | (int(hint) << 1), 0);
    w.appendValue(kTagGuidelineFlags, snapFlags, 0u);
    w.appendValue(kTagPoint0, pointOf(centerNode), QPointF());
    w.appendValue(kTagPoint1, pointOf(vectorNode), QPointF());
    if (!expression.isEmpty())
        w.appendValueNoDefault(kTagExpr, expression.toUtf8());
    // Only the signed distance is stored, not the point, so the place along the line is lost: an
    // extension at (-5, 3) beside a line from (0, 0) to (0, 10) is stored as 5 and reopens at (-5,
    // 0). It is written without a default because a distance of 0 still means that there is an
    // extension node.
    if (extensionNode.isLive())
        w.appendValueNoDefault(kTagThickness, extPosition());
    if (color.isValid() && color.alpha() != 0)
        w.appendValue(kTagColor, color, QColor::fromRgba(0));
    w.appendValue(kTagLocked, locked, false);
}

bool GuideLineImpl::readDataBlock(BlockReader& r)
{
    // Fields are reset first, so values held before the read do not survive where a tag is absent.
    // The owner is not part of the record and stays.
    setName(QString());
    style = gsGlyphGuideline;
    snapFlags = 0x1000;
    hint = zone = ghost = locked = false;
    color = QColor::fromRgba(0);
    expression.clear();
    // Both points start at (0, 0) because the writer leaves out a point with that value. Keeping
    // the constructor's (0, 1) would shift a vector point that was saved at the origin.
    centerNode = freeNode(QPointF());
    vectorNode = freeNode(QPointF());
    extensionNode = ovNode();
    bool haveThickness = false;
    double thickness = 0;
    int tag = 0;
    // A break inside the switch leaves only the switch, so this flag carries the wish to stop out
    // to the loop.
    bool stop = false;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagName: {
            QString s;
            r.readValueUTF8(s);
            // Line breaks and tabs are dropped, which keeps a name on a single line.
            s.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
            setName(s);
            break;
        }
        case kTagFlags: {
            int m = 0;
            r.readValue(m);
            // Undoes the packing of writeDataBlock(): 4130 gives style 258 and hint. Ghost is
            // taken only when the hint bit stands beside it, so 6 sets both marks.
            style = m >> 4;
            zone = m & 1;
            hint = m & 2;
            ghost = (m & 6) == 6;
            break;
        }
        case kTagGuidelineFlags: r.readValue(snapFlags); break;
        // Two tags lead to the same point, here and for the vector below; the writer uses the
        // first of each pair. If a record holds both, the later one wins.
        case kTagPoint0:
        case kTagCenter: {
            QPointF p;
            r.readValue(p);
            centerNode = freeNode(p);
            break;
        }
        case kTagPoint1:
        case kTagVector: {
            QPointF p;
            r.readValue(p);
            vectorNode = freeNode(p);
            break;
        }
        case kTagExpr: r.readValueUTF8(expression); break;
        case kTagThickness:
            r.readValue(thickness);
            haveThickness = true;
            break;
        case kTagColor: r.readValue(color); break;
        case kTagLocked: r.readValue(locked); break;
        default:
            // An unknown tag is stepped over. When its value cannot be skipped, the start of the
            // next tag is unknown, so reading ends and the values read so far are kept.
            if (!skipBlockValue(r))
                stop = true;
            break;
        }
        if (stop)
            break;
    }
    // Done after the loop because the distance needs the final centre and vector, whatever the
    // order of the tags. On a line without length the node lands on the centre.
    if (haveThickness) {
        const QPointF c = pointOf(centerNode);
        extensionNode = freeNode(c + normalOf(c, pointOf(vectorNode)) * thickness);
    }
    return true;
}

// --- handle ---------------------------------------------------------------------------------------

ovGuideLine::ovGuideLine(const QPointF& center, const QPointF& vector, unsigned int flags, SnapObjectsStyle style)
    : ovObject(new GuideLineImpl)
{
    // The fields are filled directly, so building a line announces no change.
    GuideLineImpl* g = d();
    g->centerNode = freeNode(center);
    g->vectorNode = freeNode(vector);
    g->snapFlags = flags;
    g->style = style;
}

ovGuideLine ovGuideLine::createInstance() { return ovGuideLine(ovObject(new GuideLineImpl)); }

QPointF ovGuideLine::centerPoint() const { return d() ? pointOf(d()->centerNode) : QPointF(); }
QPointF ovGuideLine::vectorPoint() const { return d() ? pointOf(d()->vectorNode) : QPointF(); }
QPointF ovGuideLine::extensionPoint() const { return d() ? pointOf(d()->extensionNode) : QPointF(); }
ovNode ovGuideLine::centerNode() const { return d() ? d()->centerNode : ovNode(); }
ovNode ovGuideLine::vectorNode() const { return d() ? d()->vectorNode : ovNode(); }
ovNode ovGuideLine::extensionNode() const { return d() ? d()->extensionNode : ovNode(); }

bool ovGuideLine::setCenterPoint(const QPointF& p, bool moveVector, bool announce) const
{
    GuideLineImpl* g = d();
    if (!g || g->locked)
        return false;
    // The shift has to be taken before the centre is overwritten. Moving the centre from (0, 0) to
    // (5, 0) with moveVector takes a vector at (0, 10) to (5, 10).
    const QPointF shift = p - pointOf(g->centerNode);
    if (linked(g->centerNode))
        g->centerNode = freeNode(p);
    else
        g->centerNode.setXY(p, false);
    // The inner call passes false twice: the first keeps the two setters from calling each other
    // without end, the second leaves a single announcement to the outer call.
    if (moveVector && g->vectorNode.isLive())
        setVectorPoint(pointOf(g->vectorNode) + shift, false, false);
    if (announce)
        g->changed();
    return true;
}

bool ovGuideLine::setVectorPoint(const QPointF& p, bool moveCenter, bool announce) const
{
    GuideLineImpl* g = d();
    if (!g || g->locked)
        return false;
    const QPointF shift = p - pointOf(g->vectorNode);
    // A vector node that is no longer live is replaced as well, so the line gets its second point
    // back.
    if (linked(g->vectorNode) || !g->vectorNode.isLive())
        g->vectorNode = freeNode(p);
    else
        g->vectorNode.setXY(p, false);
    if (moveCenter)
        setCenterPoint(pointOf(g->centerNode) + shift, false, false);
    if (announce)
        g->changed();
    return true;
}

bool ovGuideLine::setExtensionPoint(const QPointF& p, bool announce) const
{
    GuideLineImpl* g = d();
    if (!g || g->locked)
        return false;
    // The first call on a line without an extension creates the node here.
    if (linked(g->extensionNode) || !g->extensionNode.isLive())
        g->extensionNode = freeNode(p);
    else
        g->extensionNode.setXY(p, false);
    if (announce)
        g->changed();
    return true;
}

bool ovGuideLine::setCenterNode(const ovNode& node, bool announce) const
{
    GuideLineImpl* g = d();
    if (!g || g->locked || !node.isLive())
        return false;
    // The node itself is kept, not a copy of its point. Given a node of a contour, the line
    // becomes linked and follows it.
    g->centerNode = node;
    if (announce)
        g->changed();
    return true;
}

bool ovGuideLine::setVectorNode(const ovNode& node, bool announce) const
{
    GuideLineImpl* g = d();
    if (!g || g->locked || !node.isLive())
        return false;
    g->vectorNode = node;
    if (announce)
        g->changed();
    return true;
}

// Unlike the centre and vector versions it accepts a null node, which removes the extension, and
// it announces nothing.
bool ovGuideLine::setExtensionNode(const ovNode& node) const
{
    GuideLineImpl* g = d();
    if (!g || g->locked)
        return false;
    g->extensionNode = node;
    return true;
}

double ovGuideLine::extPosition() const { return d() ? d()->extPosition() : 0; }

SnapObjectsStyle ovGuideLine::style() const { return d() ? SnapObjectsStyle(d()->style) : gsUndefined; }
// Ignores the lock and announces nothing, as do the setters of snap flags, colour and marks below;
// a caller that needs the change noticed must see to that itself.
void ovGuideLine::setStyle(SnapObjectsStyle s) const
{
    if (GuideLineImpl* g = d())
        g->style = s;
}
unsigned int ovGuideLine::snapFlags() const { return d() ? d()->snapFlags : 0; }
void ovGuideLine::setSnapFlags(unsigned int f) const
{
    if (GuideLineImpl* g = d())
        g->snapFlags = f;
}
QColor ovGuideLine::color() const { return d() ? d()->color : QColor(); }
void ovGuideLine::setColor(const QColor& c) const
{
    if (GuideLineImpl* g = d())
        g->color = c;
}
bool ovGuideLine::isLocked() const { return d() && d()->locked; }
// Must not test the lock, or a locked line could never be unlocked.
void ovGuideLine::setLocked(bool on) const
{
    if (GuideLineImpl* g = d())
        g->locked = on;
}
bool ovGuideLine::isHint() const { return d() && d()->hint; }
bool ovGuideLine::isZone() const { return d() && d()->zone; }
bool ovGuideLine::isGhost() const { return d() && d()->ghost; }
void ovGuideLine::setIsHint(bool on) const
{
    if (GuideLineImpl* g = d())
        g->hint = on;
}
void ovGuideLine::setIsZone(bool on) const
{
    if (GuideLineImpl* g = d())
        g->zone = on;
}
void ovGuideLine::setIsGhost(bool on) const
{
    if (GuideLineImpl* g = d())
        g->ghost = on;
}
bool ovGuideLine::hasExpression() const { return d() && d()->hasExpression(); }
ovObject ovGuideLine::owner() const { return d() ? d()->owner : ovObject(); }
void ovGuideLine::setOwner(const ovObject& o) const
{
    if (GuideLineImpl* g = d()) {
        g->owner = o;
        g->owner.setWeakRef(true);
    }
}

// The whole direction field is compared, not a single bit: 0x4000 is vertical, while 0x6000 is
// neither vertical nor horizontal.
bool ovGuideLine::isVertical(double) const { return (snapFlags() & slDirectionMask) == slVertical; }
bool ovGuideLine::isHorizontal(double) const { return (snapFlags() & slDirectionMask) == slHorizontal; }

bool ovGuideLine::isVerticalQuarter() const
{
    if (!d())
        return false;
    const QPointF dir = vectorPoint() - centerPoint();
    const double len = std::hypot(dir.x(), dir.y());
    if (len == 0)
        return isVertical();
    return std::fabs(dir.x()) <= 1e-9 * len;
}

void ovGuideLine::applyTransform(const QTransform& t) const
{
    GuideLineImpl* g = d();
    if (!g || t.isIdentity())
        return;
    // Nodes are written directly, not through the setters, so a locked line is transformed too.
    // Linked nodes are passed over, as they would otherwise be moved a second time when their
    // contour is transformed.
    for (ovNode* n : {&g->centerNode, &g->vectorNode, &g->extensionNode})
        if (n->isLive() && !linked(*n))
            n->setXY(t.map(n->point()), false);
    g->changed();
}

void ovGuideLine::expandShort(const QPointF& p) const
{
    GuideLineImpl* g = d();
    if (!g)
        return;
    const QPointF c = centerPoint(), v = vectorPoint();
    const QPointF dir = v - c;
    const double len2 = dir.x() * dir.x() + dir.y() * dir.y();
    if (len2 == 0)
        return;
    // Place of the projection along the line, 0 at the centre and 1 at the vector. For a line from
    // (0, 0) to (10, 0) the point (15, 4) gives 1.5 and the vector moves to (15, 0); (-5, 4) gives
    // -0.5 and the centre moves to (-5, 0). Between 0 and 1 nothing changes, so the line never
    // gets shorter.
    const double t = ((p.x() - c.x()) * dir.x() + (p.y() - c.y()) * dir.y()) / len2;
    // A linked end is left alone, since the setter would cut its link. On a locked line the
    // setters refuse.
    if (t > 1 && !linked(g->vectorNode))
        setVectorPoint(c + dir * t, false, true);
    else if (t < 0 && !linked(g->centerNode))
        setCenterPoint(c + dir * t, false, true);
}

void ovGuideLine::disconnectFromContour() const
{
    GuideLineImpl* g = d();
    if (!g)
        return;
    for (ovNode* n : {&g->centerNode, &g->vectorNode, &g->extensionNode})
        if (linked(*n))
            *n = freeNode(n->point());
}

// False when either side is null, even when both are.
bool ovGuideLine::compare(const ovGuideLine& other) const { return d() && d()->isEqual(other); }

// Contours must be copied and entered in the map, under the identity of their originals, before
// this call. A node whose contour is not found there stays the free node that clone() made.
ovGuideLine ovGuideLine::cloneCustom(QMap<objId, ovObject>& map) const
{
    GuideLineImpl* g = d();
    if (!g)
        return ovGuideLine();
    ovGuideLine copy(g->clone());
    GuideLineImpl* c = copy.d();
    // A node of a copied contour is followed by the node at the same index of the copy.
    auto follow = [&map](const ovNode& n, ovNode& out) {
        if (!linked(n))
            return;
        const ovContour src = n.contour();
        const ovContour dst(map.value(src.identity()));
        const int ix = src.nodes().indexOf(n);
        // The index is checked against the copy, which may have fewer nodes than the source.
        if (dst.isLive() && ix >= 0 && ix < dst.nodesCount())
            out = dst.at(ix);
    };
    follow(g->centerNode, c->centerNode);
    follow(g->vectorNode, c->vectorNode);
    follow(g->extensionNode, c->extensionNode);
    // Entered under the original's identity, so that later copying steps can find the new line.
    map.insert(g->identity(), copy);
    return copy;
}
