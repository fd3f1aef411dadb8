// The PostScript autohinter of AFDKO (psautohint) as an autohinter of the library: the export
// writers stream the font's metrics, stems and zones into it once and then each glyph's outline,
// and receive the glyph's hints and hint-replacement commands through the output receiver.
#pragma once

#include "tessaron/hinting/AutohintGlyph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts {

class AutohintGlyphAdobe;

// The adapter's state. The library keeps global state: one adapter at a time, on one thread.
struct AutohintAdobePrivate {
    bool capsSent = false;
    bool baselineSent = false;
    const Options::T1Autohint* options = nullptr;
    AutohintGlyphAdobe* owner = nullptr;
    std::string glyphName;
    int32_t unitsPerEm = 1000;
    int32_t capHeight = 700;
    int32_t ascender = 750;
    int32_t descender = -200;
    int32_t xHeight = 500;
    double lcDistance = -1;
    double capDistance = -1;
    double ascenderDistance = -1;
    double descenderDistance = -1;
    double baselineDistance = -1;
    std::vector<int32_t> hStems;
    std::vector<int32_t> vStems;
    int32_t otherZones = 0;

    static const char* const key_heights[3];
    static const char* const key_overshoots[3];

    AutohintAdobePrivate(const Options::T1Autohint* options, AutohintGlyphAdobe* owner);
    // Matches a Type 1 zone to one of the library's named heights.
    void zone(double position, double width, bool top);
};

class AutohintGlyphAdobe : public AutohintGlyph {
public:
    AutohintGlyphAdobe(const Options::T1Autohint& options, Transfer* output);
    ~AutohintGlyphAdobe() override;
    AutohintGlyphAdobe(const AutohintGlyphAdobe&) = delete;
    AutohintGlyphAdobe& operator=(const AutohintGlyphAdobe&) = delete;

    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& end, bool smooth) override;
    void contour_end(bool closingCurve) override;
    bool layer_begin(double width, double height, const std::string& name, bool visible, bool locked,
                     int count) override;
    void font_value(int number, double value) override;
    using Transfer::font_value;
    void stem(double width, bool horizontal, bool type1, const std::string& name,
              const std::map<unsigned short, short>& program) override;
    void zone(double position, double width, bool top, bool type1, bool family, const std::string& name,
              const std::map<unsigned short, short>& program) override;

    void hinting_end() override;
    void run(bool horizontal, bool vertical) override;
    void setGlyphName(const std::string& name) override;

    void sendHint(double position, double width, bool horizontal);
    void sendHintCommand(int code, int index);

    AutohintAdobePrivate* impl = nullptr;
};

} // namespace ts
