// The conversion state behind ps::Outline; shared by the outline, its hint code and the engine.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/t1/Charstring.h"
#include "tessaron/t1/Outline.h"
#include "tessaron/t1/PsHint.h"
#include "tessaron/t1/Rounding.h"

namespace ts {
// Gathers the settings and working data for turning a glyph's contours and hints into PostScript
// path items and operators. The glyph, the glyph collection and a matrix are handed down from
// whole glyph to shape to contour, while the current point, the item list, the stems and the
// replacement groups are members that the steps share. Type 1 and Type 2 have separate methods for
// paths and for stems. Because the data lives in one object, what one glyph leaves behind stays
// until it is cleared or overwritten.
struct Component;
class Contour;
class Shape;
}  // namespace ts

namespace ps {

class PsOutline {
public:
    bool cffMode = false;
    bool flex = true;
    bool cid = false;
    bool decomposeAll = false;
    bool bwLayer = false;
    std::map<uint32_t, ts::Rect> boxCache;
    ts::AutohintGlyph* autohint = nullptr;
    bool hints = true;
    uint16_t bias = 0;
    ts::Rect glyphBox;
    Charstring::NumberRounding roundingMode = Charstring::roundAll;
    bool reverse = false;
    ts::Matrix matrix;
    double defaultWidth = 0, nominalWidth = 0;
    double curX = 0, curY = 0;
    std::vector<Item> items;
    std::vector<int32_t> nodeStarts;
    std::map<int, int> replacementCalls;
    double sbX = 0, sbY = 0;
    std::vector<ts::Replacement> groups;
    std::vector<Operator> operators;
    // PsHint compares by its lower edge, so a stem at position 100 with width -20 sorts as 80,
    // ahead of one at 90 with width 10.
    std::vector<ts::PsHint> hstems, vstems;

    // The accent composite found by canSeac.
    std::string baseName;
    // The three pointers start null and both codes start at -1, a value no character code takes,
    // so a fresh object names no composite.
    ts::Component const* accent = nullptr;
    ts::Glyph const* baseGlyph = nullptr;
    ts::Glyph const* accentGlyph = nullptr;
    int baseCode = -1, accentCode = -1;

    void reset();
    void go(ts::Glyph* glyph, ts::GlyphsR const& glyphs);
    bool canSeac(ts::Glyph const* glyph, ts::GlyphsR const& glyphs);
    void decompose(ts::Glyph const* glyph, ts::GlyphsR const& glyphs, ts::Matrix const& m, bool shapes, bool withHints,
                   int depth = 0);
    void appendGlyph(ts::Glyph const* glyph, ts::GlyphsR const& glyphs, ts::Matrix const& m, bool shapes,
                     bool withHints);
    void appendShape(ts::Shape const& shape, ts::Matrix const& m);
    void addItem(Item const& item);
    ts::Rect getBoundingBox(ts::Glyph const* glyph, ts::GlyphsR const& glyphs);

    // Hints.
    void addHint(ts::Hint const& hint, ts::Matrix const& m);
    void addPsHint(ts::PsHint const& h, bool horizontal);
    void sortHints();
    void type1Stems(double sb, bool stem3);
    void type2Stems(bool widthPending);
    void collectHints(ts::Layer const& layer, ts::Matrix const& m);
    void runAutohinter();

    double rounded(double v) const;

private:
    void type1Path();
    void type2Path();
    void walkContour(ts::Contour const& contour, ts::Matrix const& m);
};

// The layer of a glyph that carries its outline, as the conversion chooses it.
ts::Layer const* outlineLayer(ts::Glyph const* glyph, bool bwLayer);

}  // namespace ps
