// A one-bit scan converter for outlines of lines and conic arcs in 26.6 fixed point, used to
// measure glyphs at small sizes. Contours are cut into runs of edges going up or down, each run
// records where it crosses every scanline, and a sweep fills between paired crossings, with
// TrueType-style drop-out control for features thinner than a pixel.
//
// All working state lives in the instance, so two rasterisers may render on two threads at once;
// one instance renders one glyph at a time.
#pragma once

#include <cstdint>

namespace ts {

// The outline handed in: the first point of every contour is taken as on-curve; tags bit 0 marks
// on-curve points, consecutive conic controls imply the on-curve point between them.
struct _TGlyphRecord {
    int32_t contourCount = 0;
    const int16_t* contourEnds = nullptr;
    int32_t pointCount = 0;
    const int64_t* x = nullptr;
    const int64_t* y = nullptr;
    const uint8_t* tags = nullptr;
};

// Row r of the buffer is scanline r (pixel centres at y = r), rows upward; the leftmost pixel is
// the most significant bit. The rasteriser only sets bits.
struct _TRasterBlock {
    int64_t rows = 0;
    int64_t bytesPerRow = 0;
    int64_t width = 0;
    int32_t flow = 0;
    uint8_t* buffer = nullptr;
    int64_t size = 0;
};

struct _TProfile;

class OvRasterizer {
public:
    enum Error { NoError = 0, NotInitialised = 1, Overflow = 2, NegativeHeight = 3, Invalid = 4 };

    int32_t Raster_Error = NoError;

    // The pool must hold size / 4 cells of 8 bytes; it stays the caller's.
    int OV_InitRasterizer(int64_t* pool, long size, uint8_t* greyLines, long greyLength);
    void OV_Set_High_Precision(int high);
    // 1 on success; on failure 0 with the reason in Raster_Error. A null target keeps the last one.
    int OV_Render_Glyph(const _TGlyphRecord* glyph, const _TRasterBlock* target, int dropOutMode);
    // One byte per pixel from 2 x 2 subpixels: the outline comes at twice the target's resolution.
    int OV_Render_Gray_Glyph(const _TGlyphRecord* glyph, const _TRasterBlock* target, int dropOutMode,
                             const uint8_t* palette);

private:
    enum State { Unknown = 0, Ascending = 1, Descending = 2 };
    struct Arc {
        int64_t x, y;
    };
    struct Band {
        int32_t low, high;
    };

    // Pool and precision.
    int64_t* pool_ = nullptr;
    int64_t capacity_ = 0; // usable cells
    int precisionBits_ = 6;
    int64_t precision_ = 64;
    int64_t step_ = 32;
    int shift_ = 0;
    int64_t mask_ = -64;
    bool secondPass_ = false;
    int dropOut_ = 2;
    _TRasterBlock target_;
    const _TGlyphRecord* glyph_ = nullptr;

    // Grey output.
    uint8_t* greyLines_ = nullptr;
    long greyLength_ = 0;
    uint8_t palette_[5] = {0, 0, 0, 0, 0};
    uint16_t pairCounts_[256] = {};
    bool grey_ = false;
    int64_t greyWidth_ = 0; // subpixels per work line
    int64_t greyMinByte_ = 0, greyMaxByte_ = -1;

    // Conversion.
    int64_t top_ = 0; // next free cell
    _TProfile* current_ = nullptr;
    _TProfile* first_ = nullptr;
    _TProfile* contourFirst_ = nullptr;
    int profileCount_ = 0;
    State state_ = Unknown;
    bool fresh_ = false;
    bool joint_ = false;
    int64_t lastX_ = 0, lastY_ = 0;
    int64_t minY_ = 0, maxY_ = 0;
    Arc arcs_[65];
    Arc* arc_ = nullptr;
    Band bands_[16];
    int bandTop_ = 0;

    // Sweep target.
    bool horizontal_ = false;
    int64_t row_ = 0;

    int64_t floorP(int64_t v) const { return v & mask_; }
    int64_t ceilingP(int64_t v) const { return (v + precision_ - 1) & mask_; }
    int64_t truncP(int64_t v) const { return v >> precisionBits_; }
    int64_t fracP(int64_t v) const { return v & (precision_ - 1); }
    _TProfile* profileAt(int64_t cell);

    bool newProfile(State s);
    bool endProfile();
    bool lineUp(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t miny, int64_t maxy);
    bool lineDown(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t miny, int64_t maxy);
    bool lineTo(int64_t x, int64_t y);
    bool conicTo(int64_t cx, int64_t cy, int64_t x, int64_t y);
    bool bezierUp(int64_t miny, int64_t maxy);
    bool bezierDown(int64_t miny, int64_t maxy);
    static void splitConic(Arc* base);
    bool decomposeContour(int first, int last, bool flipped);
    bool convertGlyph(bool flipped);
    bool drawSweep();
    bool renderSinglePass(bool flipped, int32_t low, int32_t high);

    void span(int64_t y, int64_t x1, int64_t x2);
    void dropOut(int64_t y, int64_t x1, int64_t x2, const _TProfile* left, const _TProfile* right);
    bool pixelSet(int64_t scan, int64_t e) const;
    void setPixel(int64_t scan, int64_t e);
    void stepRow(int64_t y);
    void flushGrey(int64_t subRow);
};

} // namespace ts
