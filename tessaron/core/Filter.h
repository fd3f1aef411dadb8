// The pass-through receiver: every event goes on unchanged to the next receiver. Filters derive
// from it and change single events.
#pragma once

#include "tessaron/geometry/Transfer.h"

namespace ts {

// Serves as the base for receivers placed between a sender and a final receiver. The sender calls
// the events through Transfer, virtual dispatch picks the override of a derived filter where there
// is one, and the remaining events listed here run the plain relay to next. Filters can be chained
// by giving one as the next receiver of another; events then pass through them from the outermost
// inwards, and bool answers come back in reverse.
class Filter : public Transfer {
public:
    // The next receiver is not owned and must outlive the events sent through this filter.
    explicit Filter(Transfer* nextReceiver) : next(nextReceiver) {}

    // hintCommand and the style events are not forwarded: they keep the defaults of Transfer.
    void matrix(const Matrix&) override;
    void picture(const Bitmap&) override;
    void color(const Color&) override;
    void opacity(double) override;
    void location(int, const Point*) override;
    // A derived override of a bool event must return an answer itself, normally the one from next,
    // because the sender sees only the outermost result.
    bool brush_begin(int) override;
    void brush_thickness(double) override;
    void brush_end() override;
    bool contour_begin(bool, int) override;
    void move(const Point&, bool) override;
    void line(const Point&, bool) override;
    void off(const Point&, bool) override;
    void curve(const Point&, const Point&, const Point&, bool) override;
    void node_name(const std::string&) override;
    void node_width(float, float) override;
    void closepath() override;
    void contour_end(bool) override;
    bool shape_begin(const std::string&, int, bool) override;
    void shape_pen(const Brush&) override;
    void shape_body(const Brush&) override;
    void shape_end() override;
    bool layer_begin(double, double, const std::string&, bool, bool, int) override;
    void layer_tth(const std::vector<char>&) override;
    void layer_end() override;
    bool glyph_begin(const std::string&, int) override;
    bool glyph_object(const Glyph&) override;
    void glyph_index(int) override;
    void glyph_metrics(const Point&) override;
    void glyph_tag(const std::string&, const std::string&) override;
    void unicode(unsigned) override;
    void guide(const Point&, const Point&, const std::string&, const Color&) override;
    void hguide(double, const std::string&, const Color&) override;
    void vguide(double, const std::string&, const Color&) override;
    void hint(double, double, bool) override;
    void component(const std::string&, const Matrix&) override;
    void bitmap(const Bitmap&, int, const Point&, const Point&) override;
    void glyph_end() override;
    bool font_begin(const std::string&, int) override;
    bool font_object(const Font&) override;
    // A derived class that declares one font_name hides the other two for calls made on its own
    // type; a using declaration brings them back. Calls through Transfer still reach all three.
    void font_name(int, const std::string&) override;
    void font_name(const std::string&, const std::string&) override;
    void font_name(const std::string&, const std::string&, int) override;
    void font_value(int, double) override;
    void font_value(const std::string&, double) override;
    void font_flag(int, bool) override;
    void font_flag(const std::string&, bool) override;
    void feature(const std::string&, const std::string&) override;
    void encoding_type(int) override;
    void encoding_entry(int, const std::string&) override;
    void font_end() override;
    void pair(const std::string&, const std::string&, double) override;
    void stem(double, bool, bool, const std::string&, const std::map<unsigned short, short>&) override;
    void zone(double, double, bool, bool, bool, const std::string&, const std::map<unsigned short, short>&) override;
    void reference_point(const Point&) override;
    void glyph_data(const std::vector<char>&) override;
    void glyph_mark(unsigned) override;
    void binary_table(const std::string&, const std::string&) override;
    void font_data(const std::vector<char>&) override;
    void font_class(const std::string&, const std::string&) override;
    void font_embedding(int, bool, bool) override;
    void head_flags(int, bool) override;
    void unicode_range(int, bool) override;
    void codepage_range(int, bool) override;
    void caret(const OtValue&, const std::string&) override;
    void anchor(const OtValue&, const OtValue&, const std::string&, const Color&) override;
    // The override keyword makes a changed signature in Transfer a compile error here. A new
    // non-pure event in Transfer gives no such error and stays unforwarded until it is added to
    // this list.
    void glyph_ot_type(int) override;

protected:
    // Dereferenced without a null check, so the constructor needs a valid receiver. Derived
    // filters send a changed event through this pointer or the Filter version of the method;
    // calling their own override again would recurse.
    Transfer* next;
};

} // namespace ts
