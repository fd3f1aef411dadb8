// Shapes and shape content compared as drawings, tested for interpolation compatibility and
// matched across masters; node names carried over by position; outlines as compact text; node
// lookups of a shape.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/glyph/ovsticker.h"

#include <cmath>

namespace {

// The smaller magnitude at least 1e12 times the difference; two zeros are equal.
bool sameDouble(double a, double b)
{
    // Also settles equal infinities, whose difference below would be NaN.
    if (a == b)
        return true;
    // The limit scales with the values: 1000 matches 1000 + 1e-10 but not 1000 + 1e-8. Zero
    // matches nothing but zero, because the smaller magnitude is then 0.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// Equal thickness (both absent or negative count as equal), equal type, and b within the
// tolerance of a moved by the shift.
bool nodesMatch(const ovNode& a, const ovNode& b, double tolerance, const QPointF& shift)
{
    if (!a.isLive() || !b.isLive())
        return false;
    double ta = -1, tb = -1;
    a.getProperty("thickness", ta, -1);
    b.getProperty("thickness", tb, -1);
    // Two negative values stand for no thickness on either side. A node with thickness 0 and one
    // with none do not match, since 0 is compared with -1.
    if (!(ta < 0 && tb < 0) && !sameDouble(ta, tb))
        return false;
    if (a.nodeType() != b.nodeType())
        return false;
    const QPointF d = b.point() - (a.point() + shift);
    return std::hypot(d.x(), d.y()) <= tolerance;
}

// Hands out a reference to the list behind the shape's pointer, not a copy, so it must not be kept
// beyond the shape's content.
const QList<ovContour>& contentContours(const ovShape& s)
{
    return *s.contours();
}

// Position among the valid shapes that aren't stickers: in sticker, A, B the ordinal of B is 1.
// Returns -1 when s is not in the list.
int stackOrdinal(const QList<ovShape>& shapes, const ovShape& s)
{
    int i = 0;
    for (const ovShape& o : shapes) {
        if (!o.isValid() || o.shapeType() == ShapeSticker)
            continue;
        if (o == s)
            return i;
        ++i;
    }
    return -1;
}

// Counterpart of stackOrdinal; both must skip the same shapes or masters would be paired wrongly.
// An ordinal of -1 or past the end gives an invalid shape.
ovShape shapeOfOrdinal(const QList<ovShape>& shapes, int ordinal)
{
    int i = 0;
    for (const ovShape& o : shapes) {
        if (!o.isValid() || o.shapeType() == ShapeSticker)
            continue;
        if (i == ordinal)
            return o;
        ++i;
    }
    return ovShape();
}

// Doesn't stop at the first hit: node and distance are passed on by reference, so what one contour
// leaves in them is what the next starts from.
bool findNearestIn(const QList<ovContour>& contours, const QPointF& p, ovNode& node, ovNode::NodeType mask,
                   double& distance)
{
    bool found = false;
    for (const ovContour& c : contours)
        if (c.findNearestNode(p, node, mask, distance))
            found = true;
    return found;
}

} // namespace

// Goes from cheap checks to costly ones and ends with the nodes. Data that isn't live equals
// nothing, not even other data that isn't live. The other side may be missing; it then counts as
// having type 0 and no contents.
bool ovShapeData::compare(const ovShapeData& other, double tolerance, QPointF* shift) const
{
    ShapeDataImpl* a = live();
    if (!a)
        return false;
    ShapeDataImpl* b = other.live();
    if (a->sticker.isLive()) {
        const ovSticker mine(a->sticker);
        if (!mine.compare(b ? ovSticker(b->sticker) : ovSticker()))
            return false;
    }
    if (a->isComposite() != (b && b->isComposite()))
        return false;
    if (a->shapeType != (b ? b->shapeType : 0))
        return false;
    if (a->builder.isLive()) {
        const int otherType = b && b->builder.isLive() ? b->builder.type() : -1;
        if (a->builder.type() != otherType)
            return false;
    }
    const QList<ovShape>& ia = a->includesList();
    // A missing b counts as 0 parts. Once the sizes agree, the loop can only run when b exists, so
    // its b-> needs no test; the contour count below works the same way.
    const int nb = b ? b->includesList().size() : 0;
    if (ia.size() != nb)
        return false;
    for (int i = 0; i < ia.size(); ++i)
        if (!ia.at(i).compare(b->includesList().at(i), tolerance))
            return false;
    const int cb = b ? b->contours.size() : 0;
    if (a->contours.size() != cb)
        return false;
    const QRectF b1 = boundingBox();
    const QRectF b2 = other.boundingBox();
    if (std::fabs(b1.width() - b2.width()) > tolerance || std::fabs(b1.height() - b2.height()) > tolerance)
        return false;
    // Offset between the left edges and between the y + height edges. Boxes (0, 0, 100, 50) and
    // (10, 5, 100, 50) give (10, 5).
    const QPointF offset(b2.x() - b1.x(), (b2.y() + b2.height()) - (b1.y() + b1.height()));
    // Without a shift to report into, the drawings must lie in the same place exactly; the
    // tolerance does not soften this, so an offset of 0.001 already fails.
    if (!shift && (offset.x() != 0 || offset.y() != 0))
        return false;
    // Contours and nodes are paired by index, so the same outline started at another node does not
    // compare equal.
    for (int i = 0; i < a->contours.size(); ++i) {
        const QVector<ovNode>& na = a->contours.at(i).nodes();
        const QVector<ovNode>& nbs = b->contours.at(i).nodes();
        if (na.size() != nbs.size())
            return false;
        for (int k = 0; k < na.size(); ++k)
            if (!nodesMatch(na.at(k), nbs.at(k), tolerance, offset))
                return false;
    }
    // Written on success alone; after a false result the caller's value is unchanged.
    if (shift)
        *shift = offset;
    return true;
}

QString ovShapeData::toString(bool skipFirst, double scale) const
{
    ShapeDataImpl* d = live();
    // Data that isn't live gives an empty list and so an empty string.
    return ovShape::toString(d ? d->contours : QList<ovContour>(), skipFirst, scale);
}

bool ovShapeData::findNearestNode(const QPointF& p, ovNode& node, ovNode::NodeType mask, double& distance) const
{
    ShapeDataImpl* d = live();
    return d && findNearestIn(d->contours, p, node, mask, distance);
}

bool ovShape::hasImage(bool bitmapOnly) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return false;
    // Parts are searched first and at any depth, so a shape that isn't an image itself still
    // answers true when it includes one.
    for (const ovShape& part : data->includesList())
        if (part.isValid() && part.hasImage(bitmapOnly))
            return true;
    if (data->shapeType != ShapeImage)
        return false;
    // Vector image code counts only when the caller accepts more than bitmaps.
    if (!bitmapOnly && !data->svgCode.isEmpty())
        return true;
    return !data->image.isNull();
}

bool ovShape::compare(const ovShape& other, double tolerance) const
{
    // Image content isn't compared, so a shape holding an image is unequal to everything, itself
    // included. The attributes that follow must match exactly; the tolerance reaches only the
    // shape data.
    if (hasImage(false) || other.hasImage(false))
        return false;
    if (shapeData().name() != other.shapeData().name())
        return false;
    if (transform() != other.transform())
        return false;
    if (pen() != other.pen() || brush() != other.brush())
        return false;
    if (opacity() != other.opacity())
        return false;
    if (isContentLocked() != other.isContentLocked())
        return false;
    return shapeData().compare(other.shapeData(), tolerance);
}

// Looks at contours alone, paired by index, so pen, brush and transform play no part. Two shapes
// without contours are compatible.
bool ovShape::isCompatible(const ovShape& other, bool strict) const
{
    const QList<ovContour>& a = contentContours(*this);
    const QList<ovContour>& b = contentContours(other);
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!a.at(i).isCompatible(b.at(i), strict))
            return false;
    return true;
}

// Appends this shape and then its counterparts on the other master layers; the list is not cleared
// first. False means the shape isn't on a usable master layer and nothing was added, while true
// promises no more than this shape itself.
bool ovShape::prepareMatch(QList<ovShape>& list, bool visibleOnly) const
{
    if (!isValid())
        return false;
    const ovObject o = owner();
    if (!o.isLive() || o.type() != 61)
        return false;
    const ovLayer layer(o);
    if (!layer.isMasterLayer(true, true))
        return false;
    const ovGlyph glyph = layer.glyph();
    if (!glyph.isLive())
        return false;
    list.append(*this);
    QList<ovLayer>* layers = glyph.layers(true);
    if (!layers)
        return true;
    int masters = 0;
    for (const ovLayer& l : *layers)
        if (l.isValid() && l.isMasterLayer(true))
            ++masters;
    // With fewer than two masters there is nothing to pair up, which still counts as success.
    if (masters < 2)
        return true;
    const int ordinal = stackOrdinal(layer.shapes(), *this);
    for (const ovLayer& l : *layers) {
        // Locked layers are passed over, as is the shape's own layer, whose shape is already in
        // the list.
        if (!l.isLive() || l == layer || !l.isMasterLayer(true, true) || l.isLocked())
            continue;
        if (visibleOnly && !l.isVisible())
            continue;
        const ovShape match = shapeOfOrdinal(l.shapes(), ordinal);
        // A layer without a shape at that ordinal is skipped silently, so positions in the list
        // can't be mapped back to layers.
        if (match.isValid())
            list.append(match);
    }
    return true;
}

// Names go from this shape to the other one, whose nodes are changed although the method is const
// and the argument a const reference.
void ovShape::transferNames(const ovShape& other) const
{
    if (!other.isValid() || !isValid())
        return;
    const QTransform there = other.transform().inverted();
    const QTransform here = transform();
    const QList<ovContour>& theirs = contentContours(other);
    for (const ovContour& c : contentContours(*this)) {
        for (const ovNode& n : c.nodes()) {
            if (!n.hasName())
                continue;
            // Reset for every node because the search takes it by reference. It is the reach of
            // the search, measured in the other shape's own coordinates.
            double distance = 32;
            // Out through this shape's transform and back through the other's inverse. With shifts
            // of (100, 0) and (20, 0), a node at (5, 0) becomes (105, 0) and then (85, 0).
            const QPointF p = there.map(here.map(n.point()));
            ovNode found;
            // Only nodes of the same type are candidates. If two named nodes land on the same
            // target, the later one in contour order keeps its name there.
            if (findNearestIn(theirs, p, found, n.nodeType(), distance) && found.name() != n.name())
                found.setName(n.name());
        }
    }
}

void ovShape::getNamedNodes(QList<NamedNodeData>& list) const
{
    if (!isValid())
        return;
    const QTransform t = transform();
    for (const ovContour& c : contentContours(*this)) {
        for (const ovNode& n : c.nodes()) {
            const bool hasThickness = n.hasProperty("thickness");
            const bool hasProportion = n.hasProperty("proportion");
            // Nodes with a thickness or proportion of their own are recorded even without a name.
            if (!n.hasName() && !hasThickness && !hasProportion)
                continue;
            NamedNodeData r;
            // Stored after the transform, so setNamedNodes can place the record in a shape with a
            // different transform.
            r.position = t.map(n.point());
            r.flags = n.nodeState();
            r.name = n.name();
            if (hasThickness)
                n.getProperty("thickness", r.thickness, 0);
            if (hasProportion)
                n.getProperty("proportion", r.proportion, -1);
            list.append(r);
        }
    }
}

void ovShape::setNamedNodes(const QList<NamedNodeData>& list) const
{
    ShapeImpl* s = d();
    if (!s || !s->content())
        return;
    const QList<ovContour>& contours = contentContours(*this);
    // All names are cleared before any record is applied; done later, this would wipe the names
    // just set.
    for (const ovContour& c : contours)
        c.removeNodeNames();
    const QTransform back = transform().inverted();
    for (const NamedNodeData& r : list) {
        double distance = 32;
        ovNode found;
        // The low three bits of the flags select the node type to look for. A record with no such
        // node within reach is dropped without notice.
        if (!findNearestIn(contours, back.map(r.position), found, ovNode::NodeType(r.flags & 7), distance))
            continue;
        if (!r.name.isEmpty())
            found.setName(r.name);
        // Only positive thickness and proportions above -1 are written, so a record that carries
        // neither leaves the node's properties as they are.
        if (r.thickness > 0)
            found.setProperty("thickness", r.thickness);
        if (r.proportion > -1)
            found.setProperty("proportion", r.proportion);
    }
}

// Writes each node as a letter and its step from the previous node, so moving a whole outline does
// not change the text. Nodes (0, 0), (10, 0), (10, 20) at scale 10 give "l0,0l1,0l0,2". The scale
// divides and must not be 0.
QString ovShape::toString(const QList<ovContour>& contours, bool skipFirst, double scale)
{
    QString out;
    if (contours.isEmpty())
        return out;
    out.reserve(9193);
    const ovContour& first = contours.front();
    // Starting at the first node makes its own step 0,0. If the first contour is invalid or empty,
    // the origin is used and the first step is an absolute position.
    QPointF ref = first.isValid() && first.nodesCount() > 0 ? first.at(0).point() : QPointF();
    bool firstNode = true;
    for (const ovContour& c : contours) {
        if (!c.isValid())
            continue;
        for (const ovNode& n : c.nodes()) {
            const QPointF p = n.point();
            if (!(firstNode && skipFirst)) {
                const QPointF d = p - ref;
                const ovNode::NodeType t = n.nodeType();
                out += t == ovNode::Curve ? QLatin1Char('c') : t == ovNode::Off ? QLatin1Char('f') : QLatin1Char('l');
                out += QStringLiteral("%1,%2")
                           .arg(static_cast<qint64>(std::round(d.x() / scale)))
                           .arg(static_cast<qint64>(std::round(d.y() / scale)));
            }
            firstNode = false;
            // Moves on even for a skipped first node, and carries over from one contour to the
            // next, whose start is written as a step like any other.
            ref = p;
        }
    }
    return out;
}

// The first contour in order that knows the name wins; an empty node is returned when none does.
ovNode ovShape::findNode(const QString& name) const
{
    ovNode n;
    for (const ovContour& c : contentContours(*this))
        if (c.findNode(n, name))
            return n;
    return ovNode();
}

bool ovShape::findNearestNode(const QPointF& p, ovNode& node, ovNode::NodeType mask, double& distance) const
{
    return isValid() && shapeData().findNearestNode(p, node, mask, distance);
}

// The index runs on across contours. With contours of 4 and 3 nodes, index 5 is node 1 of the
// second one. The type goes to that contour, whose answer is final.
bool ovShape::getNodeAt(int index, ovNode& node, ovNode::NodeType type) const
{
    if (index < 0)
        return false;
    for (const ovContour& c : contentContours(*this)) {
        const int n = c.nodesCount();
        if (index < n)
            return c.getNodeAt(index, node, type);
        index -= n;
    }
    return false;
}

bool ovShape::hasNodeId(unsigned long long id) const
{
    for (const ovContour& c : contentContours(*this))
        if (c.hasNodeId(id))
            return true;
    return false;
}

// Decides by the node's owning contour alone, whereas containsNode asks each contour about the
// node and answers only for shapes of type ShapeContours.
bool ovShape::hasNode(const ovNode& node) const
{
    if (!node.isLive())
        return false;
    const ovContour owner = node.contour();
    for (const ovContour& c : contentContours(*this))
        if (c == owner)
            return true;
    return false;
}

bool ovShape::containsNode(const ovNode& node) const
{
    if (shapeType() != ShapeContours)
        return false;
    for (const ovContour& c : contentContours(*this))
        if (c.hasNode(node))
            return true;
    return false;
}
