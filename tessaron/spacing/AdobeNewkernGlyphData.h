// Side profiles of a glyph in font units for the correlation kerning method, and the integer and
// 16.16 fixed-point arithmetic that method is defined in.
#pragma once

#include "tessaron/raster/Raster.h"
#include "tessaron/raster/SPNormStruct.h"

#include <cstdint>
#include <vector>

namespace ts {

class Glyph;
class Layer;
class StatBitmap;

struct CharClass {
    bool upper = false;
    bool lowerOrSmall = false;
    bool spare1 = false;
    bool spare2 = false;
};

// One side of a pair over the pair's common rows; a row without profile holds INT_MAX on the
// left and INT_MIN on the right.
struct kfCharacter {
    std::vector<int> left;
    std::vector<int> right;
    CharClass charClass;
};

// Rows counted from the lowest common row of the pair.
struct kfRasterStruct {
    int rows = 0;
    int baseline = 0;
    int xHeightRow = 0;
    int capRow = 0;
    int capTop = 0;
};

class AdobeNewkernGlyphData {
public:
    enum GlyphKerningSide { leftSide = 0, rightSide = 1, bothSides = 2 };

    std::vector<int> leftProfile;
    std::vector<int> rightProfile;
    BBox box;
    bool upper = false;
    bool lowerOrSmall = false;

    AdobeNewkernGlyphData() = default;
    AdobeNewkernGlyphData(const Glyph* glyph, const StatBitmap& profile, double scale);

    bool set(const Glyph* glyph, const StatBitmap& profile, double scale);
    void getData(int lo, int hi, kfCharacter& character, GlyphKerningSide side) const;
};

int32_t CHKOVF(int64_t v);
int32_t fixmul(int32_t a, int32_t b);
int32_t fixdiv(int32_t a, int32_t b);
int64_t CompDiv(int64_t d, int64_t n);
int32_t fixsqrt(int64_t x);

void initSPnorm(SPNormStruct& norm, int size);
// The space measure over rows first..last: the signed square of the mean signed root of the
// white between the two sides.
int kfspace(const std::vector<int>& p, const std::vector<int>& q, int first, int last);
int minDistance(int aFirst, int aLast, int bFirst, int bLast, const std::vector<int>& p, const std::vector<int>& q,
                int target, int current);
int CorDistance(int aFirst, int aLast, int bFirst, int bLast, const CharClass& classLeft, const CharClass& classRight,
                const kfRasterStruct& rows, const std::vector<int>& p, const std::vector<int>& q, int start, int end,
                int minGap, int zoneGap, int base);
// p: the right profile of the left glyph, q: the left profile of the right glyph.
int hzkern1(int aFirst, int aLast, int bFirst, int bLast, int prior, const std::vector<int>& p,
            const std::vector<int>& q, const kfRasterStruct& rows, const CharClass& classLeft,
            const CharClass& classRight, const SPNormStruct& norm);
// The left plus the right side bearing of the layer's own outlines; fallback for a layer
// without ink, 0 for none. The two-argument form takes the layer's own width, or 0.
double _sidebearings(const Layer* layer, double fallback);
double _sidebearings(const Layer* layer, double fallback, double advance);

} // namespace ts
