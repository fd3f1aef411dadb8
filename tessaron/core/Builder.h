// The transfer receiver that turns events back into font-data objects: contours, shapes, layers,
// glyphs into a font, and names, values and flags into a style.
#pragma once

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

#include <map>
#include <string>
#include <vector>

namespace ts {

struct Brush;
class Contour;
class Font;
class Glyph;
struct Node;
class Layer;
class Shape;
class Style;

// Keeps contours, shapes, layers, pictures, colours, hints, components, unicodes, glyph tags,
// names, values and flags, kerning pairs (as glyph pairs), stems and zones, the encoding type and
// entries, and binary tables. Not kept yet, because the font-data model has no place for them:
// features and feature files, glyph bitmaps, glyph and font data blobs, reference points, glyph
// marks, glyph indexes and metrics, and font classes. Glyph bitmaps in particular: the model keeps
// them as "ppm.N" layers, and a layer built from events is discarded at layer_end unless a derived
// receiver attaches it, so a `bitmap` event has nowhere to go. A caller that needs these must not
// rely on a build from events to keep them (whole-object copies keep everything).
class Builder : public Transfer {
public:
    Font* currentFont = nullptr;
    Style* currentStyle = nullptr;
    Glyph* currentGlyph = nullptr;
    Layer* currentLayer = nullptr;
    Shape* currentShape = nullptr;
    Contour* currentContour = nullptr;
    Brush* currentBrush = nullptr;
    std::vector<Point>* currentLocation = nullptr;
    Matrix currentMatrix;
    Color currentColor;
    double currentOpacity = 1.0;
    bool ownsFontAndStyle = false;
    std::map<std::string, int> nameNumbers;
    std::map<std::string, int> valueNumbers;
    std::map<std::string, int> flagNumbers;
    bool skipDegenerate = false;
    Point pendingWidth{-1, -1};

    Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder() override;

    void init();
    // A caller's font or style, not owned; a font or style the builder owned is destroyed first.
    void setFont(Font* font);
    void setStyle(Style* style);
    void processCurrentWidth();
    void feature_file_name(const std::string&) {}
    void feature_file(const std::string&) {}

    void matrix(const Matrix& m) override;
    void picture(const Bitmap& b) override;
    void color(const Color& c) override;
    void opacity(double o) override;
    void location(int count, const Point* points) override;
    bool brush_begin(int kind) override;
    void brush_thickness(double t) override;
    void brush_end() override {}
    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& end, bool smooth) override;
    void node_name(const std::string& n) override;
    void node_width(float x, float y) override;
    void contour_end(bool closingCurve) override;
    bool shape_begin(const std::string& name, int count, bool hasPicture) override;
    void shape_pen(const Brush& b) override;
    void shape_body(const Brush& b) override;
    void shape_end() override;
    bool layer_begin(double width, double height, const std::string& name, bool visible, bool locked,
                     int count) override;
    void layer_end() override;
    void guide(const Point& p0, const Point& p1, const std::string& name, const Color& c) override;
    void hguide(double y, const std::string& name, const Color& c) override;
    void vguide(double x, const std::string& name, const Color& c) override;
    void hint(double v, double dv, bool horizontal) override;
    void hintCommand(int code, int index) override;
    bool glyph_begin(const std::string& name, int n) override;
    bool glyph_object(const Glyph& g) override;
    void glyph_index(int) override {}
    void glyph_metrics(const Point&) override {}
    void glyph_tag(const std::string& key, const std::string& value) override;
    void unicode(unsigned u) override;
    void component(const std::string& base, const Matrix& m) override;
    void bitmap(const Bitmap&, int, const Point&, const Point&) override {}
    void glyph_end() override;
    bool font_begin(const std::string& name, int count) override;
    bool font_object(const Font& f) override;
    void font_name(int number, const std::string& text) override;
    void font_name(const std::string& key, const std::string& text) override;
    void font_name(const std::string& key, const std::string& text, int number) override;
    void font_value(int number, double v) override;
    void font_value(const std::string& key, double v) override;
    void font_flag(int number, bool v) override;
    void font_flag(const std::string& key, bool v) override;
    void feature(const std::string&, const std::string&) override {}
    void encoding_type(int type) override;
    void encoding_entry(int code, const std::string& glyphName) override;
    void font_end() override;
    void pair(const std::string& left, const std::string& right, double value) override;
    void stem(double value, bool horizontal, bool type1, const std::string& name,
              const std::map<unsigned short, short>& program) override;
    void zone(double position, double width, bool top, bool type1, bool family, const std::string& name,
              const std::map<unsigned short, short>& program) override;
    void reference_point(const Point&) override {}
    void glyph_data(const std::vector<char>&) override {}
    void glyph_mark(unsigned) override {}
    void binary_table(const std::string& tag, const std::string& bytes) override;
    void font_data(const std::vector<char>&) override {}
    void font_class(const std::string&, const std::string&) override {}

private:
    void applyWidth(Node& n);
};

} // namespace ts
