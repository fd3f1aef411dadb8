// The outline record of a glyph: its ordered, named layers and a cached bounding box.
#pragma once

#include "tessaron/core/GlyphData.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Rect.h"

#include <list>
#include <map>
#include <string>

namespace ts {

class Contour;
class Layer;
class Shape;
class Transfer;
class TrueTypeData;

class TessaronData : public GlyphData {
public:
    using Layers = std::list<Layer>;

    Layers layers;
    Rect cachedBox;          // empty flag set: nothing cached
    Matrix cachedMatrix;
    bool cachedPrepareExport = true;
    bool cachedNonSpacing = false;

    // With a TrueType source the outline is imported into a layer "Body"; with none the record starts invalid.
    explicit TessaronData(GlyphData* source = nullptr, void* = nullptr);
    TessaronData(const TessaronData&) = delete;
    TessaronData& operator=(const TessaronData&) = delete;
    ~TessaronData() override;

    void init() { status = gdsOK; }

    TessaronData* copy() const override;
    GlyphDataType getType() const override { return dtTessaron; }
    void updated() override { cachedBox.empty = true; }
    bool hasBody(bool) const override;
    bool hasPictures(bool withSvg) const override;
    bool hasSvg() const override;
    bool hasColors() const override;
    bool hasHints() const override;
    unsigned countPictures() const override;
    unsigned countShapes() const override;
    TessaronData* getTessaronData() override { return this; }
    // Cached with the matrix and both flags until updated(); an empty result is never reused.
    Rect boundingBox(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool withNonSpacing) override;
    void transform(const Matrix& m, bool apply) override;
    unsigned countNodesContours(unsigned int& contours) const;

    // Lookups: an empty name gives the first layer.
    Layer* findLayer(const std::string& name, bool exact);
    const Layer* findLayer(const std::string& name, bool exact) const;
    Layers::iterator findLayerIterator(const std::string& name, bool exact);
    Layers::const_iterator findLayerIterator(const std::string& name, bool exact) const;
    Layer* layerStrict(const std::string& name, bool atEnd);
    Layer* bodyLayer();
    const Layer* bodyLayer() const;
    Layer* bodyLayerStrict();
    Layer* activeLayer();
    const Layer* activeLayer() const;
    Layer* maskLayer(bool create);
    Layer* blackLayer(bool force);

    // Editing.
    Shape* addShape(const Shape& shape);
    Contour* addContour(const Contour& contour);
    void checkContours();
    bool checkClosepaths();
    // Repairs closing points without breaking the compatibility of the layers interpolated together.
    static bool checkClosepaths(Layers& layers);

    static void sortMaskLayers(TessaronData* record, bool activate, const std::map<std::string, int>* order);
    static Layers::const_iterator findRootLayer(const Layers& layers, const std::string& name);

    // Replaces the shapes of the layer "Body" (created when missing) by the record's contours.
    void importTrueTypeData(TrueTypeData* record, bool shortCurves, bool cubic);
    // The same into any layer; does nothing for a null record.
    static void importTrueTypeLayer(Layer& layer, TrueTypeData* record, bool shortCurves, bool cubic);

    void send(Transfer& t) const;
};

// The part of a layer name before its first ':' (or else '#') found after the first character.
std::string _short_layer_name(const std::string& name);

} // namespace ts
