// The default receiver and the pass-through filter.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/core/Filter.h"
#include "tessaron/core/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

using namespace ts;

namespace {

struct Recorder : Transfer {
    std::vector<std::string> events;
    bool accept = true;
    bool contour_begin(bool open, int count) override
    {
        events.push_back("begin " + std::to_string(open) + " " + std::to_string(count));
        return accept;
    }
    void move(const Point& p, bool) override { events.push_back("move " + std::to_string(p.rx())); }
    void matrix(const Matrix& m) override { events.push_back("matrix " + std::to_string(int(m.xOffset))); }
    void contour_end(bool c) override { events.push_back("end " + std::to_string(c)); }
    void hintCommand(int, int) override { events.push_back("hintCommand"); }
    bool style_begin(const std::string&) override { events.push_back("style"); return true; }
};

} // namespace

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
    r.accept = false;
    EXPECT_FALSE(f.contour_begin(false, -1));
    f.move(Point(7, 0), false);
    f.matrix(Matrix(1, 0, 0, 1, 3, 0));
    f.contour_end(true);
    // Hinting programs and styles are not forwarded by the base filter.
    f.hintCommand(1, 2);
    EXPECT_FALSE(f.style_begin("s"));
    const std::vector<std::string> expected = {"begin 1 4", "begin 0 -1", "move 7", "matrix 3", "end 1"};
    EXPECT_EQ(r.events, expected);
}
