// Generators of shape content: the base every builder shares, its handle, the feature bits, and
// the two builders content needs on its own (the component of another glyph and the group).
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapedata.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <functional>

class ovLayer;
class ovShape;

enum BuilderFeatures : unsigned int { bfSmartAngle = 1, bfEditableIncludes = 4, bfVaricolored = 64, bfUngroupDisabled = 128 };

class ShapeBuilderImpl : public HistObjectImpl {
public:
    ShapeBuilderImpl() = default;
    int type() const override { return 0; }
    QString tag() const override { return QStringLiteral("shape_builder"); }
    void release() override;
    // Each builder stores its own state; the base has none.
    void writeDataBlock(BlockWriter&) override {}
    bool readDataBlock(BlockReader&) override { return true; }
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015&) override { return true; }

    virtual void setDestShape(const ovShape&) {}
    virtual void setDestShapeData(const ovShapeData& data);
    virtual QString title() const { return QStringLiteral("Composite"); }
    virtual void setPackage(const ovPackage&) {}
    virtual ovPackage package() const { return ovPackage(); }
    virtual void init() {}
    virtual bool canUngroup() const { return true; }
    virtual bool haveResult() const { return true; }
    virtual void setOwnerShapeData(const ovObject&) {}
    virtual void setOwnerLayer(const ovObject&) {}
    virtual void applyTransform(const QTransform&) {}
    virtual void prepareTransformationData() {}
    virtual void resetTransformationData() {}
    virtual void deactivate() { independentAll(); }
    virtual bool isBuilderValid() { return true; }
    virtual bool alwaysLocked() const { return false; }
    virtual bool getSmartNodes(QVector<ovObject>&) { return false; }
    virtual ovObject cloneCustom(QMap<objId, ovObject>&) const { return clone(); }

    // Weak: the data holds its builder, never the other way round.
    ovShapeData destShapeData{ovObject()};
    unsigned int features = 0;

protected:
    // The owners of the destination's included shapes are cleared when the builder lets go of it.
    void clearDestIncludes(bool skipReleased);
};

class ovShapeBuilder : public ovObject {
public:
    ovShapeBuilder() = default;
    explicit ovShapeBuilder(ShapeBuilderImpl* impl) : ovObject(impl) {}
    explicit ovShapeBuilder(const ovObject& o) : ovObject(dynamic_cast<ShapeBuilderImpl*>(o.impl()) ? o : ovObject()) {}
    ShapeBuilderImpl* d() const { return static_cast<ShapeBuilderImpl*>(impl()); }
    ovPackage package() const { return d() ? d()->package() : ovPackage(); }
    void setPackage(const ovPackage& p) const
    {
        if (d())
            d()->setPackage(p);
    }
};

// A component: content made from a layer of another glyph, placed by the shape's transformation.
class CompositeShapesBuilderImpl : public ShapeBuilderImpl {
public:
    CompositeShapesBuilderImpl() { features = bfVaricolored; }
    int type() const override { return 85; }
    QString tag() const override { return QStringLiteral("composite_builder"); }
    bool alwaysLocked() const override { return true; }
    ovObject clone() const override;
    // The reference alone: the included shapes are built again from it after reading.
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;
    void setPackage(const ovPackage& p) override { m_package = p; }
    ovPackage package() const override { return m_package; }

    QString glyphName;
    QString layerName;
    // Placed by the automatic alignment rather than by hand.
    bool automatic = false;
    // An anchor to attach by; kept for the caller, not used by the builder.
    QString attachAnchor;

private:
    ovPackage m_package;
};

class ovCompositeShapesBuilder : public ovShapeBuilder {
public:
    ovCompositeShapesBuilder() : ovShapeBuilder(new CompositeShapesBuilderImpl) {}
    explicit ovCompositeShapesBuilder(const ovObject& o) : ovShapeBuilder(o.type() == 85 ? o : ovObject()) {}
    CompositeShapesBuilderImpl* c() const { return static_cast<CompositeShapesBuilderImpl*>(impl()); }
    QString glyphName() const { return c() ? c()->glyphName : QString(); }
    void setGlyphName(const QString& n) const;
    QString layerName() const { return c() ? c()->layerName : QString(); }
    void setLayerName(const QString& n) const;
    // The layer reference without its "@" node part.
    QString onlyLayerName() const;
    bool isAuto() const { return c() && c()->automatic; }
    void setAuto(bool on) const;
    // The referenced layer of the base glyph (its active layer for an empty name), the glyph
    // opened in the application on the way; a null layer when the reference does not resolve.
    ovLayer getLayer() const;
    ovLayer layer() const;
    // Whether the reference resolves: the font has the glyph (error 1 otherwise) and the glyph the
    // layer (error 2); an empty layer name stands for the glyph's active layer.
    bool validate(int* error = nullptr) const;
    // Accents and marks: by name ("circumflex…", "caron…", "breve…"), by the standard name's
    // character, or by the font's glyph (mark class or the "nonspacing" tag).
    static bool checkNonSpacingGlyph(const QString& name, const ovPackage& package);
    // Sets an automatic component of the layer on the class anchors of the components before it
    // (its base's "_top" onto the latest "top"), keeping its scale; whether it moved
    // (ovcompositeauto.cpp).
    bool doAuto(const ovLayer& layer, const ovShape& shape) const;
};

// Calls visit with the base layer of a component element, for what the element shows but does
// not hold (a component draws its base on demand). False, without a call, when the shape is no
// component, its reference does not resolve, or components already nest deeper than real fonts
// do, which is a reference cycle.
bool visitComponentBase(const ovShape& component, const std::function<void(const ovLayer&)>& visit);

// Groups the shape's included shapes; each keeps its own appearance.
class GroupShapesBuilderImpl : public ShapeBuilderImpl {
public:
    GroupShapesBuilderImpl() { features = 2 | bfEditableIncludes | 8 | bfVaricolored; }
    int type() const override { return 80; }
    QString tag() const override { return QStringLiteral("group_builder"); }
    ovObject clone() const override { return ovObject(new GroupShapesBuilderImpl); }
};

class ovGroupShapesBuilder : public ovShapeBuilder {
public:
    ovGroupShapesBuilder() : ovShapeBuilder(new GroupShapesBuilderImpl) {}
};
