// A bitmap font as a BDF file gives it, and the reader that fills one.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

struct SGlyph {
    std::string name;
    int encoding = -1;
    int16_t width = 0;
    int16_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    uint32_t bytesPerRow = 0;
    // The rows the file gave, at most `height` of `bytesPerRow` bytes, most significant bit leftmost;
    // rows the file did not give are zero and are not held, so a hostile box costs no memory.
    std::vector<unsigned char> bitmap;
    int advanceWidth = 0;
    int scalableWidth = 0;

    uint32_t rowsGiven() const { return bytesPerRow ? uint32_t(bitmap.size() / bytesPerRow) : 0; }
    // The whole zero-filled bitmap: height rows of bytesPerRow bytes; empty for an empty box.
    std::vector<unsigned char> pixels() const;
    // The Unicode value the glyph stands for; `name` gets the glyph-name table's name for it.
    int getUnicodeName(std::string& name) const;
};

struct SBmpFont {
    int16_t width = 0;
    int16_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    std::string fontName;
    std::string familyName;
    std::string addStyleName;
    std::string weightName;
    std::string widthName;
    std::string slant;
    std::string copyright;
    std::string fontVersion;
    std::string foundry;
    int ascent = 0;
    int descent = 0; // below the baseline is negative
    int underlinePosition = 0;
    int underlineThickness = 0;
    int capHeight = 0;
    int xHeight = 0;
    int xResolution = 0;
    int yResolution = 0;
    int pointSize = 0;
    int16_t bitsPerPixel = 1;
    std::vector<SGlyph> glyphs;
};

struct FRArgumentsList;

struct BDFParseState {
    enum : uint32_t {
        StartFont = 0x1,
        Font = 0x2,
        Size = 0x4,
        BoundingBox = 0x8,
        Properties = 0x10,
        Chars = 0x20,
        InGlyph = 0x40,
        Encoding = 0x80,
        SWidth = 0x100,
        DWidth = 0x200,
        Bbx = 0x400,
        Rows = 0x800,
        GlyphBits = 0xFC0,
    };
    std::unique_ptr<SBmpFont> font;
    uint32_t flags = 0;
    uint32_t count = 0;
    FRArgumentsList* tokens = nullptr;
};

// The font read so far (null when no STARTFONT line came) and 0 or a negative code in `result`.
std::unique_ptr<SBmpFont> loadBDFFont(std::istream& stream, int& result);
std::string GetBDFError(int code);

int ParseStart(char* line, size_t length, unsigned lineNumber, void* slot, void* user);
int ParseProperties(char* line, size_t length, unsigned lineNumber, void* slot, void* user);
int ParseGlyphs(char* line, size_t length, unsigned lineNumber, void* slot, void* user);
