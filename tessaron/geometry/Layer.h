// One named drawing layer of a glyph: shapes under a layer transform, with hints, guides,
// anchors, component references and metrics.
#pragma once

#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tessaron/geometry/Guide.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/geometry/Anchor.h"
#include "tessaron/geometry/Caret.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/HintCommand.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/geometry/Sticker.h"

namespace ts {

class GlyphsR;
class Transfer;

// A sharp on-curve corner of a layer's outline with the hints next to it (indexes into the hint
// vector, -1 for none): the nearest below (hlink0) and above (hlink1), left (vlink0) and right (vlink1).
struct CuspPoint {
    Point p;
    int index = -1; // layer-wide node index
    int hlink0 = -1;
    int hlink1 = -1;
    int vlink0 = -1;
    int vlink1 = -1;

    bool middleH() const { return hlink0 >= 0 && hlink0 == hlink1; }
    bool middleV() const { return vlink0 >= 0 && vlink0 == vlink1; }
};

class Layer {
public:
    using NodeIterator = Contour::Nodes::iterator;

    std::string name;
    Matrix matrix;
    double opacity = 1.0;
    bool visible = true;
    bool locked = false;
    bool service = false;
    bool wireframe = false;
    bool active = false;
    std::string note;
    int mark = 0;
    Point reference;
    std::list<Shape> shapes;
    std::vector<Guide> guides;
    std::vector<Hint> hints;
    HintCommands hintsProgram;
    std::vector<char> tthData;
    std::map<std::string, std::string> lib;
    std::map<std::string, double> location;
    std::vector<Anchor> anchors;
    std::list<Component> components;
    std::vector<Caret> carets;
    std::list<Sticker> stickers;
    std::string metricsLeft;
    std::string metricsRight;
    std::string metricsWidth;
    bool hasAdvanceWidth = false;
    bool hasAdvanceHeight = false;
    bool hasVsb = false;
    double advanceWidth = 0;
    double advanceHeight = 0;
    double vsb = 0;
    double leftGuideOffset = 0;
    double rightGuideOffset = 0;
    bool hasLeftGuideOffset = false;
    bool hasRightGuideOffset = false;
    // Optical side bounds taken from a font's "lfbd" and "rtbd" features.
    double opticalLeft = 0;
    bool opticalLeftSet = false;
    double opticalRight = 0;
    bool opticalRightSet = false;

    // Recursion budget of one bounding-box computation; process-wide, one computation at a time.
    static int _loopControl;

    Layer() { init(); }
    explicit Layer(const std::string& layerName) : name(layerName) { init(); }

    // Resets the flags, opacity, mark and metrics; names, lists and maps stay.
    void init();
    void xml(std::ostream& out) const;
    bool compare(const Layer& other, bool ignoreOpen) const;
    // 0 not compatible, 1 after changes, 2 as they are.
    int isCompatible(const Layer& other, bool deep) const;

    void applyTransform();
    void transform(const Matrix& m, bool apply);
    Layer transformed(const Matrix& m, bool apply) const;

    Rect boundingBox(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool includeNonSpacing) const;
    Rect boundingBox_process(const GlyphsR& glyphs, const Matrix& m, bool prepareExport,
                             bool includeNonSpacing) const;

    // Reads the "axis=value" items after the separator of a layer name into location.
    static bool parseLocation(std::string layerName, std::map<std::string, double>& location, char separator);
    void sortShapes();

    int countHints(bool horizontal) const;
    int findHint(const Hint& hint) const;
    void removeHints(bool horizontal);
    bool findGuide(std::vector<Guide>::iterator& it, const std::string& guideName);
    bool findGuide(std::vector<Guide>::const_iterator& it, const std::string& guideName) const;

    int countContours() const;
    int countShapes() const;
    int countPictures() const;
    int countNodes() const;
    bool hasPictures(bool withSvg) const;
    bool hasSvg() const;
    bool hasColors() const;
    void checkContours();
    // Removes a closing node that repeats the start from every closed contour of every shape.
    bool checkClosepaths();
    Contour& addContour(const Contour& c);

    void send(Transfer& t) const;
    // Bit mask starting at 63; a cleared bit reports fractional values of its kind.
    int hasFloatingPoint() const;

    // Nodes addressed by layer-wide index (the node count and one more stand for "lsb" and "rsb").
    bool findNode(NodeIterator& it, int index);
    bool findNode(NodeIterator& it, const Node& node, double tolerance);
    int findNode(NodeIterator& it, const std::string& nodeName);
    int findNodeIndex(const std::string& nodeName) const;

    // Layers as vectors for interpolation: total area, curve matching, directions, style copy,
    // per-node stroke side widths by layer-wide node index, node positions, sums and differences.
    double area() const;
    void fixCurves(Layer& other, bool matchStart, bool convert);
    bool setDirection(bool positive, bool nested);
    void assignStyle(const Layer& other);
    void getThickness(std::map<int, std::pair<double, double>>& out) const;
    bool setThickness(const std::map<int, std::pair<double, double>>& in);
    int getPoints(std::vector<Point>& points, std::vector<int>& ends, std::vector<Matrix>& matrices) const;
    bool setPoints(const std::vector<Point>& points);
    Layer operator+(const Layer& other) const;
    Layer operator-(const Layer& other) const;
    Layer& operator+=(const Layer& other);
    Layer& operator-=(const Layer& other);
    // All shapes merged into one overlap-free shape with integer coordinates; false when the layer
    // has no shapes or the overlap removal failed.
    bool flatten(bool toCubic);
    std::string indexToName(int index);
    int nameToIndex(const std::string& nodeName);
    void createMaps(std::map<std::string, int>& indexes, std::map<int, std::string>& names) const;
    void prepareNodeNames();
    void storeNodeNames(std::list<Node>& out) const;
    void restoreNodeNames(const std::list<Node>& stored, double tolerance);
    void clearNames();

    // Ties each hint to the nodes on its edges (names, layer-wide indexes and the stem's extent),
    // within the hint-replacement program's ranges; with `cusps`, also appends the outline's cusp
    // points and links them to the hints next to them.
    void hints2links(double tolerance, std::list<CuspPoint>* cusps);
    void hints2links(std::vector<Hint>& hints, double tolerance, std::list<CuspPoint>* cusps);
};

} // namespace ts
