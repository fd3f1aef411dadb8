// The COLR version 1 builder: layered colour glyphs become one shared, de-duplicated paint graph,
// the palette colours for CPAL and one new outline glyph per distinct shape.
#pragma once

#include "tessaron/color/ColrRecords.h"
#include "tessaron/geometry/Shape.h"

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace ts {
class Glyph;
struct Node;
class Contour;
} // namespace ts

namespace ot {

class PaintBase;
class Stream;

std::string key_node(ts::Node const& n);
std::string key_contour(ts::Contour const& c);

class Color1Processor {
public:
    struct ColorRecord1 {
        ts::Color color; // alpha always 1
        // Starts at -1, which is no valid list position, so a record without a place in a list can
        // be told from the one at position 0.
        int32_t index = -1;
    };
    struct Color1 {
        std::string colorKey;
        // Opacity is kept here because the colour record holds alpha 1. One colour used at 255 and
        // again at 128 can therefore name the same colorKey twice and still give two different
        // fills.
        int32_t alpha = 255;
        std::string key() const;
    };
    struct GradientStop1 {
        double offset = 0;
        // Each stop has its own alpha, so a fade from opaque to clear in one colour needs two
        // stops but only one colour record.
        Color1 color;
    };
    struct ColorLine1 {
        int32_t extend = 0;
        std::vector<GradientStop1> stops;
        int32_t index = -1;

        ColorLine1() = default;
        ColorLine1(ts::Gradient const& g, Color1Processor* owner, bool unique);
        std::string key() const;
    };
    struct Gradient1 {
        int32_t type = 0;
        std::string matrixKey;
        ts::Matrix matrix;
        std::string colorLineKey;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        double radius0 = 0, radius1 = 0;
        double angle = 0;
        std::string key() const;
    };
    struct Matrix1 {
        ts::Matrix matrix;
        int32_t index = -1;
    };
    struct Shape1 {
        ts::Shape shape;
        int32_t index = -1;
    };
    struct Element {
        int32_t kind = 0;
        bool isComponent = false;
        std::string paintKey;
        // The key alone cannot stand for the transform: "OK" is the same for each plain
        // translation or scale. The matrix is therefore kept beside it here, as in Gradient1.
        std::string matrixKey;
        ts::Matrix matrix;
        std::string name;
    };
    struct Master {
        int32_t glyphIndex = 0;
        int32_t rootPaint = -1;
        std::list<Element> elements;
    };

    // A tsl::ordered_map finds by hash but iterates in insertion order, so a run over these maps
    // is repeatable from one export to the next.
    tsl::ordered_map<std::string, ColorRecord1> colorRecordMap;
    tsl::ordered_map<std::string, ColorLine1> colorLineMap;
    tsl::ordered_map<std::string, Color1> solidMap;
    tsl::ordered_map<std::string, Gradient1> linearMap, radialMap, sweepMap;
    tsl::ordered_map<std::string, Matrix1> matrixMap;
    tsl::ordered_map<std::string, Shape1> shapeMap;
    tsl::ordered_map<std::string, int32_t> glyphIndexMap;
    tsl::ordered_set<int32_t> colorGlyphSet;
    int32_t glyphCount = 0;
    // Adding or removing other entries of a std::list leaves a Master where it is, so references
    // to one stay valid.
    std::list<Master> masters;
    std::vector<ts::Shape> outlineShapes;
    std::vector<ts::Color> paletteColors;
    std::vector<uint32_t> layerList;
    std::vector<PaintBase*> paintList; // owned
    // These are the binary records with palette indices and 2.14 offsets, unlike the string-keyed
    // ColorLine1 values in colorLineMap.
    std::vector<ColorLine> colorLineList;
    std::vector<Affine2x3> transformList;

    Color1Processor(std::list<ts::Glyph*>& glyphs, bool unique);
    ~Color1Processor();
    // A memberwise copy would leave two builders owning the same raw pointers in paintList.
    Color1Processor(Color1Processor const&) = delete;
    Color1Processor& operator=(Color1Processor const&) = delete;

    std::string append_color(ts::Color const& c, bool unique);
    std::string append_line(ts::Gradient const& g, bool unique);
    std::string append_shape(ts::Shape const& s, bool unique);
    // An empty key for the identity, "OK" for a plain translation or scale that the small
    // transform paints hold, else the key of a general transform.
    std::string append_matrix(ts::Matrix const& m, bool unique);
    void storeTransform(std::string const& matrixKey, ts::Matrix const& m);
    void recalc();
    void compressPaints();
    void put(Stream* s);

private:
    void buildMaster(Master& m);
    bool producesPaint(Element const& e) const;
    void appendPaint(PaintBase* p);
};

// The handle through which the export pipeline and the COLR table reach the builder.
class Colr1Processor {
public:
    Colr1Processor(std::list<ts::Glyph*>& glyphs, bool unique);
    ~Colr1Processor();

    void recalc();
    void put(Stream* s);
    std::vector<ts::Shape> const& shapes() const;
    std::vector<ts::Color> const& colors() const;

    // The reference is valid only as long as this handle lives.
    Color1Processor& builder() { return *impl_; }

private:
    std::unique_ptr<Color1Processor> impl_;
};

} // namespace ot
