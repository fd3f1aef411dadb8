// PostScript outline engine: turns glyph outlines into Type 2 charstrings for the CFF writer.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tessaron/geometry/Matrix.h"

class AutohintGlyph;

namespace ts {
class Glyph;
class Layer;
}  // namespace ts

namespace ps {

struct BBox {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool empty = true;

    void add(double x, double y);
};

class Outline {
public:
    virtual ~Outline() = default;

    void setOptions(bool a, bool b, bool c, bool hinting, bool e);
    void setRounding(bool b) { rounding = b; }
    void setReverse(bool b) { reverse = b; }
    void setAutohint(AutohintGlyph* a) { autohint = a; }
    void setMatrix(ts::Matrix const& m) { matrix = m; }
    void setCID(bool b) { cid = b; }
    void setWidths(double defaultWidth, double nominalWidth)
    {
        defaultWidthX = defaultWidth;
        nominalWidthX = nominalWidth;
    }

    static std::ostream* debugOut;

protected:
    bool hinting = false;
    bool rounding = false;
    bool reverse = false;
    bool cid = false;
    AutohintGlyph* autohint = nullptr;
    ts::Matrix matrix;
    double defaultWidthX = 0;
    double nominalWidthX = 0;
};

// Glyphs by name, through which components resolve.
using GlyphSet = std::map<std::string, ts::Glyph*>;

class Engine : public Outline {
public:
    std::vector<std::vector<char>> charstrings;
    std::vector<std::vector<char>> subroutines;
    BBox bbox;

    void clear();
    void process(ts::Glyph* glyph, GlyphSet const& glyphs);
    // Charstrings are complete after process; no subroutines are made.
    void render() {}
    size_t sizeCharstrings() const;
    size_t sizeSubroutines() const;
};

}  // namespace ps
