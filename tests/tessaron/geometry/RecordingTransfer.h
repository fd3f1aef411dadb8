// A receiver that writes every contour and shape event it gets as one line of text.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

namespace ts::test {

// Turns a stream of drawing callbacks into an ordered list of strings, so a test can compare what
// a sender emitted, and in which order, with plain text. Each callback appends one entry to
// events, which is not cleared between uses, so one recorder can gather several sends. The three
// accept flags are the answers given to the begin calls. They let a test play a receiver that
// declines a contour, shape or layer; the begin event is recorded either way.
class RecordingTransfer : public Transfer {
public:
    std::vector<std::string> events;
    bool acceptContours = true;
    bool acceptShapes = true;
    bool acceptLayers = true;

    static std::string pt(const Point& p)
    {
        // Stream formatting keeps six significant digits and drops trailing zeros, so 0.5 prints
        // as 0.5 and 33.33333333 as 33.3333.
        std::ostringstream s;
        s << p.x << "," << p.y;
        return s.str();
    }

    void matrix(const Matrix& m) override
    {
        std::ostringstream s;
        s << "matrix " << m.xScale << " " << m.xyScale << " " << m.yxScale << " " << m.yScale << " " << m.xOffset
          << " " << m.yOffset;
        events.push_back(s.str());
    }
    // Here std::to_string gives six decimals, so 0.5 reads 0.500000, unlike coordinates; component
    // offsets do the same.
    void opacity(double o) override { events.push_back("opacity " + std::to_string(o)); }
    bool contour_begin(bool open, int count) override
    {
        events.push_back(std::string("contour_begin ") + (open ? "open " : "closed ") + std::to_string(count));
        return acceptContours;
    }
    // The suffix s appears only when the flag is set, so expected text for a plain point has no
    // trailing space.
    void move(const Point& p, bool s) override { events.push_back("move " + pt(p) + (s ? " s" : "")); }
    void line(const Point& p, bool s) override { events.push_back("line " + pt(p) + (s ? " s" : "")); }
    void off(const Point& p, bool s) override { events.push_back("off " + pt(p) + (s ? " s" : "")); }
    void curve(const Point& a, const Point& b, const Point& c, bool s) override
    {
        events.push_back("curve " + pt(a) + " " + pt(b) + " " + pt(c) + (s ? " s" : ""));
    }
    void node_name(const std::string& n) override { events.push_back("name " + n); }
    void node_width(float a, float b) override
    {
        std::ostringstream s;
        s << "width " << a << " " << b;
        events.push_back(s.str());
    }
    void closepath() override { events.push_back("closepath"); }
    void contour_end(bool c) override { events.push_back(c ? "contour_end true" : "contour_end false"); }
    bool shape_begin(const std::string& name, int count, bool pic) override
    {
        events.push_back("shape_begin " + name + " " + std::to_string(count) + (pic ? " picture" : ""));
        return acceptShapes;
    }
    // Only the arrival of a brush is noted, not its contents.
    void shape_pen(const Brush&) override { events.push_back("shape_pen"); }
    void shape_body(const Brush&) override { events.push_back("shape_body"); }
    void shape_end() override { events.push_back("shape_end"); }
    bool layer_begin(double w, double h, const std::string& name, bool visible, bool locked, int count) override
    {
        std::ostringstream s;
        // The two flags print as adjacent digits: visible and unlocked gives 10.
        s << "layer_begin " << w << " " << h << " " << name << " " << visible << locked << " " << count;
        events.push_back(s.str());
        return acceptLayers;
    }
    void layer_end() override { events.push_back("layer_end"); }
    void component(const std::string& base, const Matrix& m) override
    {
        // Of the matrix only the x offset is recorded, so differences in its other values do not
        // show.
        events.push_back("component " + base + " " + std::to_string(m.xOffset));
    }
    void hint(double v, double dv, bool h) override
    {
        std::ostringstream s;
        s << "hint " << v << " " << dv << (h ? " h" : " v");
        events.push_back(s.str());
    }
};

} // namespace ts::test
