// A contour of shape content: its nodes in font-data form, its owner and a pending transformation.
#pragma once

#include "model/ovobject.h"
#include "model/penparameters.h"

#include "tessaron/geometry/Contour.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

class ContourImpl : public ObjectImpl {
public:
    ContourImpl() = default;
    explicit ContourImpl(const ts::Contour& c) : contour(c) {}
    int type() const override { return 47; }
    QString tag() const override { return QStringLiteral("contour"); }
    ovObject clone() const override;
    bool isEqual(const ovObject& other) const override;
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;

    // The node list in the compact form the block stores; decode answers false on damaged bytes.
    static QByteArray encodeNodes(const ts::Contour& c);
    static bool decodeNodes(const QByteArray& bytes, ts::Contour& out);

    ts::Contour contour;
    // The shape data that holds the contour; not counted.
    ObjectImpl* owner = nullptr;
    QTransform pending;
};

class ovContour : public ovObject {
public:
    ovContour() = default;
    explicit ovContour(const ovObject& o) : ovObject(o) {}
    explicit ovContour(const ts::Contour& c) : ovObject(new ContourImpl(c)) {}

    ContourImpl* d() const { return static_cast<ContourImpl*>(isLive() && type() == 47 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    const ts::Contour* tsContour() const;
    ts::Contour* tsContourEdit() const;
    bool isClosed() const;
    bool isComplete() const { return nodesCount() > 1; }
    int nodesCount() const;
    int nodesCountNoCurve() const;
    // Signed area in glyph units: positive counter-clockwise (y up).
    double area() const;
    QRectF boundingBox() const;
    void reverse() const;
    ObjectImpl* owner() const;
    void setOwner(ObjectImpl* owner) const;
    QTransform transform() const;
    // Compose: the given matrix followed by the pending one; else it replaces it.
    void setTransform(const QTransform& t, bool compose) const;
    void applyTransform() const;
    // Mode bits: 1 some node selected, 2 every node selected.
    bool hasSelected(int mode) const;
    bool hasAnyNodeSelected() const;
    bool setSelectedNodes(bool on) const;
    void convertToTsContour(ts::Contour& out, const QTransform& t, const PenParameters* pen) const;
    QPainterPath path() const;
};

// The contour as a painter path: quadratic runs with implied on-curve midpoints, cubics, closing.
void appendContourPath(QPainterPath& path, const ts::Contour& c, const QTransform& t);
