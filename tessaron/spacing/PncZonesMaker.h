// A glyph outline reduced to a column of horizontal bands holding the outline's leftmost and
// rightmost x in each, for kerning by the white between two glyphs band by band.
#pragma once

#include "tessaron/curves/ToCurve.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

#include <cstdint>
#include <vector>

namespace ts {
class Glyph;
class Package;
class Shape;
struct Node;
} // namespace ts

struct KernZoneRec {
    uint64_t isSet = 0;
    double minX = 0;
    double maxX = 0;
};

struct KZDistRec {
    double average = 0;
    int64_t row = 0;
    // The narrowest gap lies where one of the glyphs has no outline, or nothing was compared.
    bool unsupported = false;
};

class PncZonesMaker {
public:
    class RenderCurves : public ts::ToCurve {
    public:
        explicit RenderCurves(PncZonesMaker* owner);
        void yield(const ts::Curve& c) override;
        void yield(const ts::Point& p) override;
        void node(const ts::Node& node, const ts::Matrix& m, bool first);
        // Closes the contour back to its start point.
        void close();

        PncZonesMaker* owner;
        ts::Point current;
        ts::Point controls[2];
        int controlCount = 0;

    private:
        void flattenCubic(const ts::Point& end);
    };

    int64_t firstRow = 0;
    uint64_t hasExtents = 0;
    double rowHeight = 0;
    double minX = 0;
    double maxX = 0;
    double advance = 0;
    std::vector<KernZoneRec> zones;
    RenderCurves renderer;

    PncZonesMaker(const ts::Glyph* glyph, const ts::Package* package, double advance, double rowHeight);
    PncZonesMaker(const PncZonesMaker&) = delete;
    PncZonesMaker& operator=(const PncZonesMaker&) = delete;

    void addGlyph(const ts::Glyph* glyph, const ts::Package* package, const ts::Matrix& m);
    void addShape(const ts::Shape& shape, const ts::Matrix& m);
    long addPoint(const ts::Point& p, bool horizontal);
    void addLine(ts::Point p1, ts::Point p2, bool horizontal);

    void smooth();
    long findLargeZone(long& start, bool forward) const;
    long findSmallZone(long& start, bool forward) const;
    void smoothLargeRange(long a, long b);
    void smoothSmallRange(long a, long b);

    double width() const;
    // This profile is the left glyph; returns the narrowest gap.
    double distance(const PncZonesMaker* right, KZDistRec& rec) const;

private:
    void addGlyph(const ts::Glyph* glyph, const ts::Package* package, const ts::Matrix& m, int depth);
    int64_t bandOf(double y) const;
    void take(KernZoneRec& band, double x);
    void takeExtents(double x);
    long findZone(long& start, bool forward, bool large) const;
    void smoothRange(long a, long b, bool large);
    void walk(bool large, bool upward);
};
