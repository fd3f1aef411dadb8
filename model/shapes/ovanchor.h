// Anchors that bind nodes of shape content to guidelines, so a node follows a guideline that
// moves; the content keeps them by their code, one anchor per code.
#pragma once

#include "model/shapes/ovguideline.h"
#include "model/shapes/ovnode.h"
#include "model/object/ovobject.h"
#include "model/shapes/ovpinpoint.h"

#include <QLineF>
#include <QList>

class AnchorImpl : public ObjectImpl {
public:
    enum AnchorFlags : unsigned int { GlobalAnchor = 1, BoundVertically = 2, BoundHorizontally = 4 };

    void release() override;
    // The key under which the owner keeps the anchor.
    virtual unsigned long long anchorCode() const { return identity(); }
    virtual void added() {}
    virtual void removed() {}
    // Puts the bound object back where the anchor says.
    virtual void updateAnchor() {}
    virtual bool hasObject(const ovObject&) const { return false; }

    bool isGlobal() const { return anchorFlags & GlobalAnchor; }
    bool isBoundVertically() const { return anchorFlags & BoundVertically; }
    bool isBoundHorizontally() const { return anchorFlags & BoundHorizontally; }
    void setAnchorFlag(unsigned int bit, bool on) { anchorFlags = on ? (anchorFlags | bit) : (anchorFlags & ~bit); }

    unsigned int anchorFlags = 0;
    // Weak: the content that holds the anchor.
    ovObject owner;
};

class ovAnchor : public ovObject {
public:
    ovAnchor() = default;
    explicit ovAnchor(const ovObject& o) : ovObject(o) {}

    AnchorImpl* d() const { return isLive() ? dynamic_cast<AnchorImpl*>(impl()) : nullptr; }
    bool isValid() const { return d() && d()->isValid(); }
    unsigned long long anchorCode() const { return d() ? d()->anchorCode() : 0; }
    ovObject owner() const { return d() ? d()->owner : ovObject(); }
    void setOwner(const ovObject& owner) const;
    void added() const;
    void removed() const;
    void updateAnchor() const;
    bool hasObject(const ovObject& o) const { return d() && d()->hasObject(o); }
    bool isGlobal() const { return d() && d()->isGlobal(); }
    bool isBoundVertically() const { return d() && d()->isBoundVertically(); }
    bool isBoundHorizontally() const { return d() && d()->isBoundHorizontally(); }
};

// A node kept on a vertical guideline (its x), a horizontal one (its y) or on both (their
// crossing). Its code is the node's identity, so content holds one such anchor per node.
class NodeToGuidelineCoordsAnchorImpl : public AnchorImpl {
public:
    int type() const override { return 187; }
    QString tag() const override { return QStringLiteral("nodeLink"); }
    void release() override;
    unsigned long long anchorCode() const override { return node.identity(); }
    void updateAnchor() override;
    bool hasObject(const ovObject& o) const override;
    bool isValid() const override;
    bool isEqual(const ovObject& other) const override;
    // Indexes into the owning content's contours and guidelines; -1 for none.
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;
    // Binds the indexes read to the content's contours and guidelines; false when the node
    // is not there.
    bool resolve(const QList<ovContour>& contours, const QList<ovObject>& guidelines);

    ovNode node;
    ovObject vertGuideline;
    ovObject horzGuideline;
    // A pin the node follows instead of guidelines, and the element whose transformation maps
    // the pin into the node's space.
    ovObject pin;
    ovObject shape;
    double horzMultiplier = 1;
    double vertMultiplier = 1;
    int readContourIx = -1;
    int readNodeIx = -1;
    int readVertIx = -1;
    int readHorzIx = -1;
};

class ovNodeToGuidelineCoordsAnchor : public ovAnchor {
public:
    ovNodeToGuidelineCoordsAnchor() = default;
    explicit ovNodeToGuidelineCoordsAnchor(const ovNode& node);
    explicit ovNodeToGuidelineCoordsAnchor(const ovObject& o) : ovAnchor(o) {}

    NodeToGuidelineCoordsAnchorImpl* d() const
    {
        return static_cast<NodeToGuidelineCoordsAnchorImpl*>(isLive() && type() == 187 ? impl() : nullptr);
    }
    ovNode node() const { return d() ? d()->node : ovNode(); }
    ovContour contour() const;
    ovGuideLine vertGuideline() const { return d() ? ovGuideLine(d()->vertGuideline) : ovGuideLine(); }
    ovGuideLine horzGuideline() const { return d() ? ovGuideLine(d()->horzGuideline) : ovGuideLine(); }
    // Leaves the previous guideline, takes the new one (bound when it is live; global when it
    // is live and not a content guideline) and re-applies itself. The same guideline again does
    // nothing.
    void setVertGuideline(const ovObject& g) const;
    void setHorzGuideline(const ovObject& g) const;
    double horzMultiplier() const { return d() ? d()->horzMultiplier : 1; }
    double vertMultiplier() const { return d() ? d()->vertMultiplier : 1; }
    void setMultipliers(double horz, double vert) const;
    // The pin the node follows (a null pin when none) and the element that places it; setting
    // binds both and announces a change, nothing else.
    ovPinPoint pinPoint() const { return d() ? ovPinPoint(d()->pin) : ovPinPoint(); }
    ovObject shape() const { return d() ? d()->shape : ovObject(); }
    void setPinPoint(const ovObject& pin, const ovObject& shape) const;
    // The anchor's current lines: its guideline's in that direction, else the line through its
    // pin as its element places it; a null line when it has neither.
    QLineF virtualHorzLine() const;
    QLineF virtualVertLine() const;
    // A pin that is there and still has an owner to move it.
    bool hasLivePin() const;
};
