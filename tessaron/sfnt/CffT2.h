// Type 2 (CFF) and CFF2 charstring interpreter: one glyph's charstring into outlines, hints,
// hint replacement, accent components and the advance width.
#pragma once

#include <cstdint>
#include <vector>

#include "tessaron/geometry/Point.h"

namespace ts {
class Glyph;
class Layer;
class Contour;
}  // namespace ts

namespace ot {

class CffDict;
class CffIndex;

class CffT2 {
public:
    CffT2(CffDict* cursor, ts::Glyph* glyph, CffIndex* globalSubrs, CffIndex* localSubrs, bool noWidth);
    explicit CffT2(CffDict* cursor);
    ~CffT2();
    CffT2(CffT2 const&) = delete;
    CffT2& operator=(CffT2 const&) = delete;

    void init();
    bool go();
    void check();
    void closePath();
    void loadWidth();

    // The per-master layers built after the first blend; the caller takes them over.
    std::vector<ts::Layer*>& masterLayers() { return layers; }

    bool finished = false;
    CffDict* cursor = nullptr;
    CffIndex* globalSubrs = nullptr;
    CffIndex* localSubrs = nullptr;
    ts::Glyph* glyph = nullptr;
    ts::Layer* layer = nullptr;
    ts::Contour* contour = nullptr;
    bool blendStarted = false;
    std::vector<ts::Layer*> layers;
    std::vector<ts::Contour*> contours;
    double nominalWidthX = 0;
    int32_t closedNodes = 0;
    int32_t masters = 1;
    int32_t blendMasters = 0;
    bool noWidth = false;
    std::vector<ts::Point> current;
    int32_t hStemCount = 0;
    int32_t vStemCount = 0;
    int32_t nesting = 0;

    // Type 2 allows ten levels of subroutine nesting; deeper calls end the glyph.
    static constexpr int kMaxNesting = 10;
    // Operators one glyph may execute, subroutines included; bounds the work of hostile charstrings
    // whose subroutines call each other many times over.
    static constexpr long kMaxOperators = 1L << 18;

private:
    long operators = 0;
    ts::Layer* targetLayer(int m);
    ts::Contour* targetContour(int m);
    void addNode(int m, int type);
    void widthRule(int operandCount);
    void stems(bool horizontal);
    void mask(bool hintmask);
    bool callSubr(bool global);
    void endchar();
    void startBlend();
};

}  // namespace ot
