// The streaming interface of the font-data library: producers describe objects as events, receivers
// override the events they need. The order of the declarations below is the table every receiver
// shares; keep it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ts {

struct Point;
struct Matrix;
class Bitmap;
struct Color;
struct Brush;
struct OtValue;
class Glyph;
class Font;
class Style;

class Transfer {
public:
    virtual ~Transfer();

    // A `_begin` that returns false makes the producer skip the object, its `_end` included.
    virtual void matrix(const Matrix&) {}
    virtual void picture(const Bitmap&) {}
    virtual void color(const Color&) {}
    virtual void opacity(double) {}
    virtual void location(int /*count*/, const Point* /*points*/) {}
    virtual bool brush_begin(int /*kind*/) { return false; }
    virtual void brush_thickness(double) {}
    virtual void brush_end() {}
    // The count is -1 where the producer does not know it.
    virtual bool contour_begin(bool /*open*/, int /*count*/) { return false; }
    virtual void move(const Point&, bool /*smooth*/) {}
    virtual void line(const Point&, bool /*smooth*/) {}
    virtual void off(const Point&, bool /*smooth*/) {}
    virtual void curve(const Point& /*c1*/, const Point& /*c2*/, const Point& /*end*/, bool /*smooth*/) {}
    // Names the node sent just before.
    virtual void node_name(const std::string&) {}
    // Width pair (thickness, proportion) of the node sent next.
    virtual void node_width(float, float) {}
    virtual void closepath() {}
    // True when the closing segment was sent as a curve back to the start point.
    virtual void contour_end(bool) {}
    virtual bool shape_begin(const std::string& /*name*/, int /*contourCount*/, bool /*hasPicture*/) { return false; }
    virtual void shape_pen(const Brush&) {}
    virtual void shape_body(const Brush&) {}
    virtual void shape_end() {}
    virtual bool layer_begin(double /*width*/, double /*height*/, const std::string& /*name*/, bool /*visible*/,
                             bool /*locked*/, int /*shapeCount*/)
    {
        return false;
    }
    virtual void layer_tth(const std::vector<char>&) {}
    virtual void layer_end() {}
    virtual bool glyph_begin(const std::string& /*name*/, int) { return false; }
    // True: the receiver took the whole glyph; the producer skips its contents but sends glyph_end.
    virtual bool glyph_object(const Glyph&) { return false; }
    virtual void glyph_index(int) {}
    virtual void glyph_metrics(const Point&) {}
    virtual void glyph_tag(const std::string& /*key*/, const std::string& /*value*/) {}
    virtual void unicode(unsigned) {}
    virtual void guide(const Point&, const Point&, const std::string& /*name*/, const Color&) {}
    virtual void hguide(double /*y*/, const std::string& /*name*/, const Color&) {}
    virtual void vguide(double /*x*/, const std::string& /*name*/, const Color&) {}
    virtual void hint(double /*position*/, double /*width*/, bool /*horizontal*/) {}
    virtual void hintCommand(int /*code*/, int /*index*/) {}
    virtual void component(const std::string& /*baseGlyph*/, const Matrix&) {}
    virtual void bitmap(const Bitmap&, int, const Point&, const Point&) {}
    virtual void glyph_end() {}
    virtual bool font_begin(const std::string& /*name*/, int /*glyphCount*/) { return false; }
    virtual bool font_object(const Font&) { return false; }
    virtual bool style_begin(const std::string& /*name*/) { return false; }
    virtual bool style_object(const Style&) { return false; }
    virtual void font_name(int /*number*/, const std::string&) {}
    virtual void font_name(const std::string& /*key*/, const std::string&) {}
    virtual void font_name(const std::string& /*key*/, const std::string&, int /*number*/) {}
    virtual void font_value(int /*number*/, double) {}
    virtual void font_value(const std::string& /*key*/, double) {}
    virtual void font_flag(int /*number*/, bool) {}
    virtual void font_flag(const std::string& /*key*/, bool) {}
    virtual void feature(const std::string&, const std::string&) {}
    virtual void encoding_type(int) {}
    virtual void encoding_entry(int /*code*/, const std::string& /*glyphName*/) {}
    virtual void font_end() {}
    virtual void style_end() {}
    virtual void pair(const std::string& /*left*/, const std::string& /*right*/, double /*value*/) {}
    virtual void stem(double /*width*/, bool /*horizontal*/, bool /*type1*/, const std::string& /*name*/,
                      const std::map<unsigned short, short>& /*program*/)
    {
    }
    virtual void zone(double /*position*/, double /*width*/, bool /*top*/, bool /*type1*/, bool /*family*/,
                      const std::string& /*name*/, const std::map<unsigned short, short>& /*program*/)
    {
    }
    virtual void reference_point(const Point&) {}
    virtual void glyph_data(const std::vector<char>&) {}
    virtual void glyph_mark(unsigned) {}
    virtual void binary_table(const std::string& /*tag*/, const std::string& /*data*/) {}
    virtual void font_data(const std::vector<char>&) {}
    virtual void font_class(const std::string&, const std::string&) {}
    // Embedding permissions as OS/2 fsType bits.
    virtual void font_embedding(int /*typeBits*/, bool /*noSubsetting*/, bool /*bitmapOnly*/) {}
    virtual void head_flags(int, bool) {}
    virtual void unicode_range(int, bool) {}
    virtual void codepage_range(int, bool) {}
    virtual void caret(const OtValue&, const std::string& /*name*/) {}
    virtual void anchor(const OtValue& /*x*/, const OtValue& /*y*/, const std::string& /*name*/, const Color&) {}
    virtual void glyph_ot_type(int) {}
};

} // namespace ts
