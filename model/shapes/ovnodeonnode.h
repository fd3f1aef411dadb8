// A node that sits on a node of a shape: guidelines and snapping hold one where they follow a
// contour node, so that the guideline end moves with the node it was dropped on.
#pragma once

#include "model/shapes/ovnode.h"
#include "model/shapes/ovshape.h"

class NodeOnNodeImpl : public NodeImpl {
public:
    int type() const override { return 24; }
    QString tag() const override { return QStringLiteral("nodeOnNode"); }
    bool update() override;
    void release() override;
    bool isValid() const override;
    ovObject clone() const override;
    // The followed node's place, through the shape's transformation when asked; the node keeps
    // its last place when what it follows is gone.
    void follow();

    // Weak both: a guideline end never keeps the outline it sits on alive.
    objId followed = 0;
    objId shape = 0;
    bool useShapeTx = false;
};

class ovNodeOnNode : public ovNode {
public:
    ovNodeOnNode() = default;
    explicit ovNodeOnNode(const ovObject& o) : ovNode(o.type() == 24 ? o : ovObject()) {}
    ovNodeOnNode(const ovNode& node, const ovShape& shape, bool useShapeTx);

    NodeOnNodeImpl* d() const { return static_cast<NodeOnNodeImpl*>(isLive() && type() == 24 ? impl() : nullptr); }
    bool isValid() const { return d() && d()->isValid(); }
    ovNode node() const;
    ovContour contour() const;
    ovShape shape() const;
    bool useShapeTx() const { return d() && d()->useShapeTx; }
    void setUseShapeTx(bool on) const;
};
