// TrueType records converted to layer contours (implied points, short curves, cubic points) and streamed.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Point.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ts;

namespace {

// Points given as (x, y, on-curve) with 'c' marking a cubic control.
TrueTypeData record(const std::string& kinds, std::vector<uint16_t> ends)
{
    TrueTypeData r;
    r.state = TrueTypeData::sValid;
    int x = 0;
    for (char k : kinds) {
        // Point i gets x = 10 * i, and y is x modulo 40, so y runs 0, 10, 20, 30 and starts over.
        // The x of a node therefore tells which point it came from. Any letter other than 'n' and
        // 'c' makes a quadratic control.
        TrueTypePoint p;
        p.x = int16_t(x);
        p.y = int16_t(x % 40);
        x += 10;
        p.flags = k == 'n' ? TrueTypePoint::onCurve : k == 'c' ? TrueTypePoint::cubic : 0;
        r.points.push_back(p);
    }
    // Each entry is the index of the last point of a contour, itself included.
    r.endpoint = ends;
    // The bytes are there so that a test can see whether the import kept or cleared them.
    r.instructions = {1, 2, 3};
    return r;
}

// Writes one digit for each node: 0 a move, 1 an on-curve point, 2 a quadratic control, 3 a cubic
// control.
std::string kinds(const Contour& c)
{
    std::string s;
    for (const Node& n : c.nodes)
        s += char('0' + n.kind);
    return s;
}

// Gives one string per contour, with the shapes flattened. The record is not const because the
// import may clear its instructions.
std::vector<std::string> import(TrueTypeData& r, bool shortCurves, bool cubic)
{
    Layer l("Body");
    TessaronData::importTrueTypeLayer(l, &r, shortCurves, cubic);
    std::vector<std::string> out;
    for (const Shape& s : l.shapes)
        for (const Contour& c : s.contours)
            out.push_back(kinds(c));
    return out;
}

// Each begin callback returns true, so the sender goes on into the content. A line and the end of
// a layer both log "l", but a line is followed by its x.
struct Recorder : Transfer {
    std::ostringstream log;
    bool glyph_begin(const std::string& n, int) override
    {
        log << "G(" << n << ")";
        return true;
    }
    void glyph_metrics(const Point& p) override { log << "W" << p.x; }
    bool layer_begin(double, double, const std::string& n, bool, bool, int) override
    {
        log << "L(" << n << ")";
        return true;
    }
    bool shape_begin(const std::string&, int n, bool) override
    {
        log << "S" << n;
        return true;
    }
    bool contour_begin(bool, int) override
    {
        log << "[";
        return true;
    }
    void move(const Point& p, bool) override { log << "m" << p.x; }
    void line(const Point& p, bool) override { log << "l" << p.x; }
    void off(const Point& p, bool) override { log << "o" << p.x; }
    void contour_end(bool) override { log << "]"; }
    void shape_end() override { log << "s"; }
    void hint(double pos, double w, bool) override { log << "H" << pos << "," << w; }
    void layer_end() override { log << "l"; }
    void glyph_end() override { log << "g"; }
};

} // namespace

TEST(TrueTypeLayers, ImpliedPointsAndStartFix)
{
    // "nqqqn" with short curves gets an on-curve point between its second and third control,
    // giving 022121. "qnn" starts on a control, so its last point, being on-curve, moves to the
    // front: 021. In "qnnq" the last point is a control too, and the contour is turned to start at
    // the first on-curve point: 1122. Where cubic and quadratic controls meet, as in "ncqn", a
    // point is put between them.
    struct Case {
        const char* points;
        bool shortCurves, cubic;
        const char* nodes;
        bool instructionsKept;
    } cases[] = {
        {"nqqqn", false, false, "02221", true},
        {"nqqqn", true, false, "022121", false},
        {"qqqq", false, false, "02222", false},
        {"qnnq", false, false, "1122", false},
        {"qnn", false, false, "021", false},
        {"nqqn", false, true, "0331", true}, // the cubic flag treats every control as cubic
        {"nccn", false, false, "0331", true},
        {"ncccn", false, false, "033131", false},
        {"ncqn", false, false, "03121", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        TrueTypeData r = record(c.points, {uint16_t(std::string(c.points).size() - 1)});
        const auto out = import(r, c.shortCurves, c.cubic);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], c.nodes);
        // Instructions address points by number, so they survive only when no point was added and
        // the order is unchanged.
        EXPECT_EQ(r.instructions.empty(), !c.instructionsKept);
    }
}

TEST(TrueTypeLayers, ImpliedPointAtMidpoint)
{
    TrueTypeData r = record("nqqqn", {4});
    Layer l;
    TessaronData::importTrueTypeLayer(l, &r, true, false);
    const Contour& c = l.shapes.front().contours.front();
    // Index 3 is the made point in 022121.
    auto it = std::next(c.nodes.begin(), 3);
    EXPECT_EQ(it->kind, Node::On);
    EXPECT_DOUBLE_EQ(it->point.x, 25); // between the points at x 20 and 30
    TrueTypeData q = record("qqqq", {3});
    // The same layer is used again: an import replaces its shapes, so front() is the new contour
    // and not the one from before.
    TessaronData::importTrueTypeLayer(l, &q, false, false);
    const Node& first = l.shapes.front().contours.front().nodes.front();
    EXPECT_TRUE(first.smooth);
    EXPECT_DOUBLE_EQ(first.point.x, 15); // first at 0, last at 30
    // Marked as made here, so that writers leave it out and the file's points come back.
    EXPECT_TRUE(first.flags & Node::implied);
    // This contour is turned to start at a real point and nothing is made up, so no node may carry
    // the flag; a writer would otherwise drop a point of the file.
    TrueTypeData mixed = record("qnnq", {3});
    TessaronData::importTrueTypeLayer(l, &mixed, false, false);
    for (const Node& n : l.shapes.front().contours.front().nodes)
        EXPECT_FALSE(n.flags & Node::implied);
}

TEST(TrueTypeLayers, EndPointsOddities)
{
    // A contour of one point stays a contour (fonts keep such points for hinting and attachment).
    TrueTypeData single = record("nnnnn", {3, 4});
    EXPECT_EQ(import(single, false, false), std::vector<std::string>({"0111", "0"}));
    // The second contour holds points 1 to 3, "qqn". Its last point is on-curve and moves to the
    // front, which gives 022.
    TrueTypeData lone = record("nqqn", {0, 3});
    EXPECT_EQ(import(lone, false, false), std::vector<std::string>({"0", "022"}));
    // The first contour takes all six points. The second ends before it would start and is kept as
    // an empty contour, so the number of contours still equals the number of end points.
    TrueTypeData backwards = record("nnnnnn", {5, 2});
    EXPECT_EQ(import(backwards, false, false), std::vector<std::string>({"011111", ""}));
    TrueTypeData past = record("nnn", {9}); // damaged: end point past the points
    EXPECT_EQ(import(past, false, false), std::vector<std::string>({"011"}));
    TrueTypeData none = record("nnn", {});
    Layer l;
    // The layer is filled first to show that a record without end points clears what was there.
    l.addContour(Contour());
    TessaronData::importTrueTypeLayer(l, &none, false, false);
    EXPECT_TRUE(l.shapes.empty());
}

TEST(TrueTypeLayers, RecordConstructorAndBodyLayer)
{
    TrueTypeData r = record("nnnn", {3});
    // The returned record is the caller's to release, which the remove() below does.
    TessaronData* d = r.getTessaronData();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->layers.size(), 1u);
    EXPECT_EQ(d->layers.front().name, "Body");
    EXPECT_EQ(d->layers.front().countNodes(), 4);
    d->remove();
}

TEST(TrueTypeLayers, SendContourAsPoints)
{
    TrueTypeData r = record("nqnnnn", {2, 5});
    r.advanceWidth = 600;
    Recorder rec;
    // Points go out as stored: the control arrives as "o10", with no conversion to layer contours.
    // S2 is the number of contours, and without a glyph no hint is sent.
    r.send_contour(rec, nullptr);
    EXPECT_EQ(rec.log.str(), "G(ttdata)W600L(Body)S2[m0o10l20][m30l40l50]slg");

    // Points ending before the last end point, hints from the glyph's active layer.
    TrueTypeData shortRec = record("nnnn", {1, 9});
    Glyph g("a");
    Hint h;
    h.v = 100;
    h.dv = 20;
    // The hint arrives as H100,20, position then width, after the shape has ended and before the
    // layer does.
    g.tsDataCreate()->bodyLayerStrict()->hints.push_back(h);
    Recorder rec2;
    shortRec.send_contour(rec2, &g);
    EXPECT_EQ(rec2.log.str(), "G(ttdata)W0L(Body)S2[m0l10][m20l30]sH100,20lg");
}
