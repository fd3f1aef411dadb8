// An object type for the storage tests that stores one entry of every value kind, children in an
// array and one shared object by reference.
#pragma once

#include "model/object/ovobject.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVariant>

namespace modeltest {

class TreeImpl : public ObjectImpl {
public:
    int type() const override { return 60; }
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r) override;
    void accept(Visitor* v) override;

    QString label;
    int index = 0;
    double value = 0;
    QPointF position;
    QRectF bound;
    QColor color = Qt::black;
    bool locked = false;
    QByteArray bytes;
    unsigned long long big = 0;
    unsigned int flagsValue = 0;
    QPen pen;
    QBrush brush = QBrush(Qt::black);
    QTransform transform;
    QVariant props;
    QList<ovObject> children;
    ovObject shared;
};

ovObject makeTree();
// The table of trees the round-trip tests write: defaults, every value kind, pens and brushes
// with gradients, variant maps, children and a shared object.
ovObject sampleTree(int variant);
TreeImpl* tree(const ovObject& o);
// A text form of the tree for comparing what two readers built.
QString dump(const ovObject& o);

} // namespace modeltest
