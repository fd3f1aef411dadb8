/*
 * Keeps a node at the place of another node that it knows only by object id. follow() looks the id
 * up again on each call, reads the point, maps it through the shape's transformation if asked and
 * stores the result; update(), the constructor that takes a node and setUseShapeTx() all go
 * through it. When the followed object is gone the lookup gives a null node, so the last place
 * stays and isValid() turns false.
 */
#include "model/shapes/ovnodeonnode.h"

#include "model/contour/ovcontour.h"

namespace {

ovNode liveNode(objId id)
{
    if (!id || !ovObject::haveObject(id))
        return ovNode();
    // An id in use may belong to an object of another type, so the handle made from it is tested
    // as well.
    const ovNode n{ovObject(id)};
    return n.isNull() ? ovNode() : n;
}

ovShape liveShape(objId id)
{
    if (!id || !ovObject::haveObject(id))
        return ovShape();
    const ovShape s{ovObject(id)};
    return s.isValid() ? s : ovShape();
}

} // namespace

void NodeOnNodeImpl::follow()
{
    const ovNode n = liveNode(followed);
    if (n.isNull())
        return;
    QPointF p = n.point();
    if (useShapeTx) {
        // If the shape is gone or invalid, the followed point is used unmapped rather than
        // dropped.
        const ovShape s = liveShape(shape);
        if (s.isValid())
            p = s.transform().map(p);
    }
    setPoint(p);
}

bool NodeOnNodeImpl::update()
{
    follow();
    return true;
}

void NodeOnNodeImpl::release()
{
    ObjectImpl::release();
    followed = 0;
    shape = 0;
}

bool NodeOnNodeImpl::isValid() const { return !isReleased() && !liveNode(followed).isNull(); }

ovObject NodeOnNodeImpl::clone() const
{
    auto* n = new NodeOnNodeImpl;
    n->x = x;
    n->y = y;
    n->state = state;
    n->followed = followed;
    n->shape = shape;
    n->useShapeTx = useShapeTx;
    ovObject out(n);
    // The ids are copied as plain numbers, so the copy has to set up its own dependency on the
    // followed node. Its place is copied too, not computed again.
    if (const ovNode f = liveNode(followed); !f.isNull())
        n->dependent(f);
    return out;
}

ovNodeOnNode::ovNodeOnNode(const ovNode& node, const ovShape& shape, bool useShapeTx)
    : ovNode(ovObject(new NodeOnNodeImpl))
{
    NodeOnNodeImpl* n = d();
    // Without a node to follow, the type falls back to a plain on-curve node at its default place,
    // and followed stays 0.
    n->state = static_cast<unsigned short>(node.isNull() ? ovNode::On : node.nodeType());
    if (!node.isNull()) {
        n->followed = node.identity();
        n->dependent(node);
    }
    if (shape.isValid())
        n->shape = shape.identity();
    n->useShapeTx = useShapeTx;
    n->follow();
}

ovNode ovNodeOnNode::node() const { return d() ? liveNode(d()->followed) : ovNode(); }

ovContour ovNodeOnNode::contour() const
{
    const ovNode n = node();
    return n.isNull() ? ovContour() : n.contour();
}

ovShape ovNodeOnNode::shape() const { return d() ? liveShape(d()->shape) : ovShape(); }

void ovNodeOnNode::setUseShapeTx(bool on) const
{
    if (NodeOnNodeImpl* n = d()) {
        n->useShapeTx = on;
        n->follow();
    }
}
