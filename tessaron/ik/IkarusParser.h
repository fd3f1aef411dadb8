// Ikarus outline fonts (".ik"): the header and character records read into digitised point lists,
// and the reconstruction of each character's curves from the point types.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Point.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace ts {
class Contour;
class Font;
class Shape;
class Style;
} // namespace ts

namespace ik {

// One digitised point and the working values of the curve reconstruction (file units).
struct IkPoint {
    enum Type : int16_t { Curve = 1, Start = 2, Corner = 4, Tangent = 8 };

    double x = 0;
    double y = 0;
    int16_t type = Curve;
    double chord = 0;   // length to the next point of the contour
    ts::Point dir;      // unit direction to the next point
    ts::Point tangent;
    ts::Point endTangent; // the tangent as the end of the run before, kept when the next run overwrites it
    double coefficient = 0;
    int32_t prev = 0;
    int32_t next = 0;

    ts::Point position() const { return ts::Point(x, y); }
};

struct CharacterIndexRecord {
    uint16_t number = 0;
    int16_t block = 0;
    int16_t word = 0;
};

struct ContourIndexRecord {
    int16_t block = 0;
    int16_t word = 0;
    int16_t reserved[3] = {0, 0, 0};
    int16_t count = 0;
};

// One row of a character table.
struct IkarusCharacter {
    uint16_t number = 0;
    uint16_t unicode = 0; // 0: none
    std::string name;
};

class IkarusParser {
public:
    ts::Font* font = nullptr;
    ts::Style* style = nullptr;
    std::istream* stream = nullptr;
    std::vector<IkarusCharacter>* characterTable = nullptr;
    double scale = 1.0;
    bool swap = false;
    std::vector<IkPoint> points;
    std::vector<ts::Point> rendered;
    std::vector<int16_t> markers;
    std::vector<CharacterIndexRecord> characterIndex;

    IkarusParser(ts::Font* f, ts::Style* s, std::istream* in) : font(f), style(s), stream(in) {}

    // Reads the whole file into the font and style. Throws ik::Exception without a font or on a
    // damaged date; false when a count in the file is negative.
    bool go(ts::Options::IkarusImport& options);
    bool validate() const { return true; }

    // The next 16-bit word, 0 when it cannot be read.
    uint16_t r();
    // The next word as a signed number, scaled and rounded away from zero at .5.
    int16_t rs();
    // The font name of the header read from the current position; empty without a stream.
    std::string getFontName();

    // The contours of the current point list into the shape; the shape's contour count.
    int convert(ts::Shape& shape);
    void calculateVectors();
    void interpolate();
    void interpolateCurve(int first, int last);
    void convertCurve(int first, int last, ts::Contour& contour);
    void renderCurve(int first, int last);
    void renderArc(const ts::Point& start, const ts::Point& junction, const ts::Point& end, const ts::Point& c1,
                   const ts::Point& c2, double r1, double r2);
    void addPoint(const ts::Point& from, const ts::Point& to, const ts::Point& centre, double radius);
    // Whether addPoint would insert the arc's extreme before `to`; without one, marker is the one
    // addPoint gives `to` itself.
    static bool isExtremum(const ts::Point& from, const ts::Point& to, const ts::Point& centre, double radius,
                           ts::Point& point, int16_t& marker);

private:
    // Word reads left before the file counts as damaged (see go).
    int64_t budget_ = int64_t(1) << 20;
    bool exhausted_ = false;

    int16_t signedWord() { return static_cast<int16_t>(r()); }
    int16_t scaled(int16_t v) const;
    bool seek(int64_t offset);
    // The tangent the run ending at `last` arrives with at point i.
    ts::Point arrivingTangent(int i, int last) const;
    int pieceSense(int i, int last) const;
};

// The biarc test of a chord direction u against tangents v and w: 0 when no arc pair fits,
// otherwise the turning sense (-1 or 1). a and b get the absolute crosses (y) and the dots (x).
int Draik(const ts::Point& u, const ts::Point& v, const ts::Point& w, ts::Point& a, ts::Point& b);
// An adjustment step without effect: returns 0 and leaves out alone.
int Ausgl(int, double, double, double, double, ts::Point& out);

} // namespace ik
