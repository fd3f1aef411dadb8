// The default receiver and the pass-through filter.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/core/Filter.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/OtValue.h"
#include "tessaron/geometry/Point.h"

using namespace ts;

namespace {

// Each event becomes one text line, so a whole sequence can be compared in order. Only
// contour_begin follows accept; style_begin returns true, so a false seen through a filter can't
// have come from here.
struct Recorder : Transfer {
    std::vector<std::string> events;
    bool accept = true;
    bool contour_begin(bool open, int count) override
    {
        events.push_back("begin " + std::to_string(open) + " " + std::to_string(count));
        return accept;
    }
    void move(const Point& p, bool) override { events.push_back("move " + std::to_string(p.rx())); }
    // Only the x offset is kept, cut to an int: Matrix(1, 0, 0, 1, 3, 0) is logged as "matrix 3".
    void matrix(const Matrix& m) override { events.push_back("matrix " + std::to_string(int(m.xOffset))); }
    void contour_end(bool c) override { events.push_back("end " + std::to_string(c)); }
    void hintCommand(int, int) override { events.push_back("hintCommand"); }
    bool style_begin(const std::string&) override { events.push_back("style"); return true; }
};

} // namespace

// A receiver that overrides nothing answers false to each begin call tried here, so a subclass has
// to override a begin method to accept that element.
TEST(Transfer, DefaultsRefuseEveryBegin)
{
    Transfer t;
    EXPECT_FALSE(t.contour_begin(false, 3));
    EXPECT_FALSE(t.shape_begin("", 1, false));
    EXPECT_FALSE(t.layer_begin(0, 0, "", true, false, 0));
    EXPECT_FALSE(t.brush_begin(1));
    EXPECT_FALSE(t.glyph_begin("a", -1));
    EXPECT_FALSE(t.font_begin("f", 0));
    EXPECT_FALSE(t.style_begin("s"));
    t.move(Point(1, 1), false); // does nothing, must not crash
}

TEST(Filter, ForwardsEventsAndResults)
{
    Recorder r;
    Filter f(&r);
    EXPECT_TRUE(f.contour_begin(true, 4));
    // Changing the answer between two calls shows that the filter asks its receiver each time and
    // passes the result back, rather than returning a fixed value.
    r.accept = false;
    EXPECT_FALSE(f.contour_begin(false, -1));
    f.move(Point(7, 0), false);
    f.matrix(Matrix(1, 0, 0, 1, 3, 0));
    f.contour_end(true);
    // Hinting programs and styles are not forwarded by the base filter.
    f.hintCommand(1, 2);
    // The recorder would have returned true and logged "style", so the false here and the missing
    // entry in the list below both show that the call stopped at the filter.
    EXPECT_FALSE(f.style_begin("s"));
    const std::vector<std::string> expected = {"begin 1 4", "begin 0 -1", "move 7", "matrix 3", "end 1"};
    EXPECT_EQ(r.events, expected);
}

namespace {
// The overloads differ only in their parameters, so each logs its own word. A "#" marks those that
// take a number as the key, and a call sent to the wrong overload changes the text.
struct OverloadRecorder : Transfer {
    std::vector<std::string> events;
    void font_name(int n, const std::string& t) override { events.push_back("name# " + std::to_string(n) + t); }
    void font_name(const std::string& k, const std::string& t) override { events.push_back("name " + k + t); }
    void font_name(const std::string& k, const std::string& t, int n) override
    {
        events.push_back("record " + k + t + std::to_string(n));
    }
    void font_value(const std::string& k, double) override { events.push_back("value " + k); }
    void font_flag(int n, bool) override { events.push_back("flag# " + std::to_string(n)); }
    void zone(double, double w, bool, bool, bool f, const std::string& n, const std::map<unsigned short, short>& p) override
    {
        events.push_back("zone " + n + std::to_string(int(w)) + (f ? "f" : "") + std::to_string(p.size()));
    }
    void anchor(const OtValue&, const OtValue&, const std::string& n, const Color&) override
    {
        events.push_back("anchor " + n);
    }
};
} // namespace

TEST(Filter, ForwardsEachOverloadToItsOwnSlot)
{
    OverloadRecorder r;
    Filter f(&r);
    f.font_name(3, "a");
    f.font_name(std::string("k"), "b");
    f.font_name("k", "c", 7);
    f.font_value("v", 1.0);
    f.font_flag(2, true);
    // Width 20, the third flag set and one map entry give "zone z20f1"; the position and the first
    // two flags are not logged.
    f.zone(1, 20, true, false, true, "z", {{1, 2}});
    // Calling through the base type makes the event depend on virtual dispatch: it gets to the
    // recorder only if the filter overrides this exact signature.
    Transfer& t = f;
    t.anchor(OtValue(), OtValue(), "top", Color());
    const std::vector<std::string> expected = {"name# 3a", "name kb", "record kc7", "value v", "flag# 2", "zone z20f1",
                                               "anchor top"};
    EXPECT_EQ(r.events, expected);
}
