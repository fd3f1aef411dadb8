// Forwarding of every event of the pass-through filter.
#include "tessaron/core/Filter.h"

namespace ts {

// Relays a stream of drawing, glyph and font events to the receiver behind next. Each method makes
// one call, to the same event of next with the arguments in the same order, and the bool events
// return what that call answers. The filter keeps no state of its own between events, so order and
// nesting are exactly those the sender produces. The call finishes before the method returns, so
// an exception from a later receiver also reaches the sender.
void Filter::matrix(const Matrix& a0)
{
    next->matrix(a0);
}

void Filter::picture(const Bitmap& a0)
{
    next->picture(a0);
}

void Filter::color(const Color& a0)
{
    next->color(a0);
}

void Filter::opacity(double a0)
{
    next->opacity(a0);
}

void Filter::location(int a0, const Point* a1)
{
    // The pointer is handed on as received: the points are neither read, counted nor copied here,
    // so they must stay valid for the whole call.
    next->location(a0, a1);
}

bool Filter::brush_begin(int a0)
{
    // The answer must travel back to the sender. With two filters in a row, a false from the final
    // receiver returns through the second, then the first, and arrives as false.
    return next->brush_begin(a0);
}

void Filter::brush_thickness(double a0)
{
    next->brush_thickness(a0);
}

void Filter::brush_end()
{
    // Sent on whatever brush_begin answered, since no record of it is kept. A derived filter that
    // holds back a begin event has to hold back the matching end as well.
    next->brush_end();
}

bool Filter::contour_begin(bool a0, int a1)
{
    return next->contour_begin(a0, a1);
}

void Filter::move(const Point& a0, bool a1)
{
    // Coordinates arrive as const references, so a derived filter that shifts points builds a
    // changed copy and sends that. It needs the same change in line, off and curve, or the outline
    // would mix shifted and unshifted points.
    next->move(a0, a1);
}

void Filter::line(const Point& a0, bool a1)
{
    next->line(a0, a1);
}

void Filter::off(const Point& a0, bool a1)
{
    next->off(a0, a1);
}

void Filter::curve(const Point& a0, const Point& a1, const Point& a2, bool a3)
{
    next->curve(a0, a1, a2, a3);
}

void Filter::node_name(const std::string& a0)
{
    next->node_name(a0);
}

void Filter::node_width(float a0, float a1)
{
    next->node_width(a0, a1);
}

void Filter::closepath()
{
    next->closepath();
}

void Filter::contour_end(bool a0)
{
    next->contour_end(a0);
}

bool Filter::shape_begin(const std::string& a0, int a1, bool a2)
{
    return next->shape_begin(a0, a1, a2);
}

void Filter::shape_pen(const Brush& a0)
{
    next->shape_pen(a0);
}

void Filter::shape_body(const Brush& a0)
{
    next->shape_body(a0);
}

void Filter::shape_end()
{
    next->shape_end();
}

bool Filter::layer_begin(double a0, double a1, const std::string& a2, bool a3, bool a4, int a5)
{
    return next->layer_begin(a0, a1, a2, a3, a4, a5);
}

void Filter::layer_tth(const std::vector<char>& a0)
{
    next->layer_tth(a0);
}

void Filter::layer_end()
{
    next->layer_end();
}

bool Filter::glyph_begin(const std::string& a0, int a1)
{
    return next->glyph_begin(a0, a1);
}

bool Filter::glyph_object(const Glyph& a0)
{
    // The glyph goes on as one object. Overriding single events such as line does not change what
    // the next receiver reads from it; a filter that alters outlines has to handle this event too.
    return next->glyph_object(a0);
}

void Filter::glyph_index(int a0)
{
    next->glyph_index(a0);
}

void Filter::glyph_metrics(const Point& a0)
{
    next->glyph_metrics(a0);
}

void Filter::glyph_tag(const std::string& a0, const std::string& a1)
{
    next->glyph_tag(a0, a1);
}

void Filter::unicode(unsigned a0)
{
    next->unicode(a0);
}

void Filter::guide(const Point& a0, const Point& a1, const std::string& a2, const Color& a3)
{
    next->guide(a0, a1, a2, a3);
}

void Filter::hguide(double a0, const std::string& a1, const Color& a2)
{
    next->hguide(a0, a1, a2);
}

void Filter::vguide(double a0, const std::string& a1, const Color& a2)
{
    next->vguide(a0, a1, a2);
}

void Filter::hint(double a0, double a1, bool a2)
{
    next->hint(a0, a1, a2);
}

void Filter::component(const std::string& a0, const Matrix& a1)
{
    next->component(a0, a1);
}

void Filter::bitmap(const Bitmap& a0, int a1, const Point& a2, const Point& a3)
{
    next->bitmap(a0, a1, a2, a3);
}

void Filter::glyph_end()
{
    next->glyph_end();
}

bool Filter::font_begin(const std::string& a0, int a1)
{
    return next->font_begin(a0, a1);
}

bool Filter::font_object(const Font& a0)
{
    return next->font_object(a0);
}

void Filter::font_name(int a0, const std::string& a1)
{
    next->font_name(a0, a1);
}

void Filter::font_name(const std::string& a0, const std::string& a1)
{
    next->font_name(a0, a1);
}

void Filter::font_name(const std::string& a0, const std::string& a1, int a2)
{
    // Dropping a2 would still compile, because the overload with two strings would be chosen, and
    // the number would be lost without notice.
    next->font_name(a0, a1, a2);
}

void Filter::font_value(int a0, double a1)
{
    next->font_value(a0, a1);
}

void Filter::font_value(const std::string& a0, double a1)
{
    next->font_value(a0, a1);
}

void Filter::font_flag(int a0, bool a1)
{
    next->font_flag(a0, a1);
}

void Filter::font_flag(const std::string& a0, bool a1)
{
    next->font_flag(a0, a1);
}

void Filter::feature(const std::string& a0, const std::string& a1)
{
    next->feature(a0, a1);
}

void Filter::encoding_type(int a0)
{
    next->encoding_type(a0);
}

void Filter::encoding_entry(int a0, const std::string& a1)
{
    next->encoding_entry(a0, a1);
}

void Filter::font_end()
{
    next->font_end();
}

void Filter::pair(const std::string& a0, const std::string& a1, double a2)
{
    next->pair(a0, a1, a2);
}

void Filter::stem(double a0, bool a1, bool a2, const std::string& a3, const std::map<unsigned short, short>& a4)
{
    next->stem(a0, a1, a2, a3, a4);
}

void Filter::zone(double a0, double a1, bool a2, bool a3, bool a4, const std::string& a5,
                  const std::map<unsigned short, short>& a6)
{
    // Neighbouring arguments share a type, so a swap would compile unnoticed: zone(-12, 0, true,
    // false, false, ...) must reach next with -12 first and true as the first flag.
    next->zone(a0, a1, a2, a3, a4, a5, a6);
}

void Filter::reference_point(const Point& a0)
{
    next->reference_point(a0);
}

void Filter::glyph_data(const std::vector<char>& a0)
{
    next->glyph_data(a0);
}

void Filter::glyph_mark(unsigned a0)
{
    next->glyph_mark(a0);
}

void Filter::binary_table(const std::string& a0, const std::string& a1)
{
    next->binary_table(a0, a1);
}

void Filter::font_data(const std::vector<char>& a0)
{
    next->font_data(a0);
}

void Filter::font_class(const std::string& a0, const std::string& a1)
{
    next->font_class(a0, a1);
}

void Filter::font_embedding(int a0, bool a1, bool a2)
{
    next->font_embedding(a0, a1, a2);
}

void Filter::head_flags(int a0, bool a1)
{
    next->head_flags(a0, a1);
}

void Filter::unicode_range(int a0, bool a1)
{
    next->unicode_range(a0, a1);
}

void Filter::codepage_range(int a0, bool a1)
{
    next->codepage_range(a0, a1);
}

void Filter::caret(const OtValue& a0, const std::string& a1)
{
    next->caret(a0, a1);
}

void Filter::anchor(const OtValue& a0, const OtValue& a1, const std::string& a2, const Color& a3)
{
    next->anchor(a0, a1, a2, a3);
}

void Filter::glyph_ot_type(int a0)
{
    next->glyph_ot_type(a0);
}

} // namespace ts
