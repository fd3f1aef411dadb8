// A glyph of the font-data model as a list of PostScript operators, for Type 1 or Type 2 charstrings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/t1/Charstring.h"

namespace ts {
class AutohintGlyph;
}

namespace ts {
class Glyph;
class GlyphsR;
class Layer;
struct Hint;
}  // namespace ts

namespace ps {

// One relative path element.
struct Item {
    bool move = false;
    bool curve = false;
    double d1x = 0, d1y = 0; // move, line: delta from the current point; curve: first control point
    double d2x = 0, d2y = 0; // curve: second control point minus the first
    double d3x = 0, d3y = 0; // curve: end point minus the second control point
    int32_t kind = 0;

    // One of fifteen kinds by which axes the element starts and ends on (zero is exactly 0.0).
    int getType();
};

class PsOutline;

class Outline {
public:
    Outline();
    ~Outline();
    Outline(Outline const&) = delete;
    Outline& operator=(Outline const&) = delete;

    void setAutohint(ts::AutohintGlyph* a);
    void setCID(bool b);
    void setReverse(bool b);
    void setOptions(bool cff, bool flex, bool decompose, bool hints, bool bwLayer);
    void setMatrix(ts::Matrix const& m);
    void setWidths(double defaultWidth, double nominalWidth);
    void setBias(uint16_t bias);
    Charstring::NumberRounding rounding() const;
    void setRounding(Charstring::NumberRounding r);
    bool cff() const;

    void assign(ts::Glyph* glyph, ts::GlyphsR const& glyphs);
    void render(Charstring& cs) const;
    ts::Rect boundingBox() const;
    ts::Rect getBoundingBox(ts::Glyph* glyph, ts::GlyphsR const& glyphs);

    // The operators of one hint set of the layer, ending in return: the body of a Type 1
    // hint-replacement subroutine.
    void assignHints(uint32_t glyphId, ts::Layer* layer, std::vector<int> const& horizontal,
                     std::vector<int> const& vertical, bool sideBearing);
    void assignHints(uint32_t glyphId, ts::Layer* layer, bool sideBearing);
    std::string renderHintsXML(std::string const& pointTag) const;

    // The operator list as a flat image that never leaves the process.
    void getOperators(std::vector<char>& image) const;
    void setOperators(std::vector<char> const& image);

    std::vector<Operator> const& operators() const;

private:
    PsOutline* impl;
};

// Receives the stems an autohinter finds and adds them to its outline.
class appendHints : public ts::Transfer {
public:
    explicit appendHints(PsOutline* o) : outline(o) {}
    void hint(double position, double width, bool horizontal) override;

private:
    PsOutline* outline;
};

}  // namespace ps
