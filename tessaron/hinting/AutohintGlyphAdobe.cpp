// The external PostScript autohinter behind the library's autohinter interface: metrics and zones
// become the hinter's font information, outlines its path elements, its hint sets ts::Hint
// records and hint-replacement commands.
#include "tessaron/hinting/AutohintGlyphAdobe.h"

#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AcLibrary.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

namespace ts {

namespace {

// Set by the library's error procedure while a glyph's outline is emptied.
bool sLibraryError = false;

void AutoHintErrorProc(short) { sLibraryError = true; }
void _autocolor_report(char*) {}

int64_t roundHalfAway(double v) { return static_cast<int64_t>(std::llround(v)); }

// Both bounds are exclusive: a height of 500 accepts positions 496 to 504.
bool inWindow(int32_t position, int32_t height) { return position > height - 5 && position < height + 5; }

} // namespace

// Indexed by otherZones together with key_overshoots, so the two arrays must keep the same order
// and length.
const char* const AutohintAdobePrivate::key_heights[3] = {"FigHeight", "Height5", "Height6"};
const char* const AutohintAdobePrivate::key_overshoots[3] = {"FigOvershoot", "Height5Overshoot", "Height6Overshoot"};

AutohintAdobePrivate::AutohintAdobePrivate(const Options::T1Autohint* options, AutohintGlyphAdobe* owner)
    : options(options), owner(owner)
{
    hStems.reserve(128);
    vStems.reserve(128);
    AC_initCallGlobals();
    AC_InitAll(0);
    AC_SetReportCB(_autocolor_report, 0);
    AC_SetFontInfoItem("FontName", "Anonymous");
    AC_SetFontInfoItem("FlexOK", "false");
}

// Top zones are tried against x-height, cap height and ascender in that order, and the first
// window that fits decides: a zone refused there as no closer than an earlier one is dropped, not
// passed on to the next name. The heights must therefore be set by font_value before zones arrive.
// Fractions are cut toward zero.
void AutohintAdobePrivate::zone(double positionValue, double widthValue, bool top)
{
    const int32_t position = static_cast<int32_t>(positionValue);
    const int32_t width = static_cast<int32_t>(widthValue);
    // Takes the zone for a name when none was taken for it, or when it lies closer to the height.
    auto take = [&](double& distance, int32_t height, const char* heightKey, const char* overshootKey,
                    int32_t overshoot) {
        const double d = std::fabs(double(position) - double(height));
        // A negative distance means nothing was taken yet. Ties keep the earlier zone: with a
        // height of 500, 503 is taken, 498 replaces it, and 502 is then refused.
        if (distance >= 0 && d >= distance)
            return false;
        distance = d;
        AC_SetFontInfoItemInt(heightKey, position);
        AC_SetFontInfoItemInt(overshootKey, overshoot);
        return true;
    };
    if (top) {
        if (inWindow(position, xHeight)) {
            take(lcDistance, xHeight, "LcHeight", "LcOvershoot", width);
        } else if (inWindow(position, capHeight)) {
            if (take(capDistance, capHeight, "CapHeight", "CapOvershoot", width))
                capsSent = true;
        } else if (inWindow(position, ascender)) {
            take(ascenderDistance, ascender, "AscenderHeight", "AscenderOvershoot", width);
        } else if (otherZones <= 2) {
            // Only three top zones outside the named windows fit the key arrays; later ones are
            // ignored.
            AC_SetFontInfoItemInt(key_heights[otherZones], position);
            AC_SetFontInfoItemInt(key_overshoots[otherZones], width);
            ++otherZones;
        }
        return;
    }
    // Integer division makes the band -99 to 99 for 1000 units per em. It is tested before the
    // descender, so a bottom zone inside it never becomes the descender. Bottom overshoots are
    // negated: a width of 15 is sent as -15.
    if (position > unitsPerEm / -10 && position < unitsPerEm / 10) {
        if (take(baselineDistance, 0, "BaselineYCoord", "BaselineOvershoot", -width))
            baselineSent = true;
    } else if (inWindow(position, descender)) {
        take(descenderDistance, descender, "DescenderHeight", "DescenderOvershoot", -width);
    }
}

AutohintGlyphAdobe::AutohintGlyphAdobe(const Options::T1Autohint& options, Transfer* output)
    : AutohintGlyph(options, output)
{
    positiveArea = false;
    // Keeps the address of the caller's options, as the base class does, so that object has to
    // outlive the hinter.
    impl = new AutohintAdobePrivate(&options, this);
}

AutohintGlyphAdobe::~AutohintGlyphAdobe()
{
    AC_TerminateAll();
    delete impl;
}

bool AutohintGlyphAdobe::contour_begin(bool open, int) { return !open; }

void AutohintGlyphAdobe::move(const Point& p, bool)
{
    const int64_t q[2] = {roundHalfAway(p.x), roundHalfAway(p.y)};
    AC_AddPathElement(AC_PathMove, q, nullptr, nullptr);
}

void AutohintGlyphAdobe::line(const Point& p, bool)
{
    const int64_t q[2] = {roundHalfAway(p.x), roundHalfAway(p.y)};
    AC_AddPathElement(AC_PathLine, q, nullptr, nullptr);
}

void AutohintGlyphAdobe::off(const Point& p, bool smooth) { line(p, smooth); }

void AutohintGlyphAdobe::curve(const Point& c1, const Point& c2, const Point& end, bool)
{
    const int64_t a[2] = {roundHalfAway(c1.x), roundHalfAway(c1.y)};
    const int64_t b[2] = {roundHalfAway(c2.x), roundHalfAway(c2.y)};
    const int64_t c[2] = {roundHalfAway(end.x), roundHalfAway(end.y)};
    AC_AddPathElement(AC_PathCurve, a, b, c);
}

void AutohintGlyphAdobe::contour_end(bool) { AC_AddPathElement(AC_PathClose, nullptr, nullptr, nullptr); }

bool AutohintGlyphAdobe::layer_begin(double, double, const std::string&, bool, bool, int)
{
    // The error procedure is installed and the flag cleared before the outline is emptied, so only
    // a failure of this reset makes the method return false.
    set_errorproc(AutoHintErrorProc);
    sLibraryError = false;
    AC_InitAll(1);
    return !sLibraryError;
}

void AutohintGlyphAdobe::font_value(int id, double value)
{
    if (id < 0 || id > 7)
        return;
    AutohintAdobePrivate& d = *impl;
    switch (id) {
    // Resets every height to a share of the em, so this value must come before ids 1, 2, 6 and 7
    // or it overwrites them. An em of 2000 gives cap height 1400, ascender 1500, descender -400
    // and x-height 1000.
    case 0:
        d.unitsPerEm = static_cast<int32_t>(value);
        d.capHeight = static_cast<int32_t>(0.7 * value);
        d.ascender = static_cast<int32_t>(0.75 * value);
        d.descender = static_cast<int32_t>(-0.2 * value);
        d.xHeight = static_cast<int32_t>(0.5 * value);
        AC_SetFontInfoItemInt("OrigEmSqUnits", d.unitsPerEm);
        break;
    case 1:
        d.ascender = static_cast<int32_t>(value);
        break;
    case 2:
        d.descender = static_cast<int32_t>(value);
        break;
    case 6:
        d.xHeight = static_cast<int32_t>(value);
        break;
    case 7:
        d.capHeight = static_cast<int32_t>(value);
        break;
    default:
        break;
    }
}

void AutohintGlyphAdobe::stem(double width, bool horizontal, bool type1, const std::string&,
                              const std::map<unsigned short, short>&)
{
    if (type1)
        (horizontal ? impl->hStems : impl->vStems).push_back(static_cast<int32_t>(width));
}

void AutohintGlyphAdobe::zone(double position, double width, bool top, bool type1, bool, const std::string&,
                              const std::map<unsigned short, short>&)
{
    if (type1)
        impl->zone(position, width, top);
}

// Has to follow the font's stems and zones, since it sends the collected widths and fills in cap
// height and baseline only where no zone supplied them.
void AutohintGlyphAdobe::hinting_end()
{
    AutohintAdobePrivate& d = *impl;
    auto list = [](const std::vector<int32_t>& stems) {
        std::string text = "[";
        char buf[24];
        for (int32_t w : stems) {
            std::snprintf(buf, sizeof buf, "%i ", w);
            text += buf;
        }
        return text + "]";
    };
    const std::string h = list(d.hStems), v = list(d.vStems);
    AC_SetFontInfoItem("DominantH", h.c_str());
    AC_SetFontInfoItem("StemSnapH", h.c_str());
    AC_SetFontInfoItem("DominantV", v.c_str());
    AC_SetFontInfoItem("StemSnapV", v.c_str());
    // The fallback overshoots are a fiftieth of the em, 20 and -20 for 1000 units. Setting the
    // flag keeps a second call from sending the fallback again.
    if (!d.capsSent) {
        AC_SetFontInfoItemInt("CapHeight", d.capHeight);
        AC_SetFontInfoItemInt("CapOvershoot", d.unitsPerEm / 50);
        d.capsSent = true;
    }
    if (!d.baselineSent) {
        AC_SetFontInfoItemInt("BaselineYCoord", 0);
        AC_SetFontInfoItemInt("BaselineOvershoot", d.unitsPerEm / -50);
        d.baselineSent = true;
    }
}

// The name stays in force until the next call, so it must be set before each run or the previous
// glyph's name is used.
void AutohintGlyphAdobe::setGlyphName(const std::string& name) { impl->glyphName = name; }

void AutohintGlyphAdobe::sendHint(double position, double width, bool horizontal)
{
    if (output)
        output->hint(position, width, horizontal);
}

void AutohintGlyphAdobe::sendHintCommand(int code, int index)
{
    if (output)
        output->hintCommand(code, index);
}

void AutohintGlyphAdobe::run(bool, bool)
{
    // Both direction flags are ignored. A nonzero result ends the run with nothing sent.
    if (AC_Run(1, 0, 1, impl->glyphName.c_str()) != 0)
        return;
    try {
        Layer collected;
        bool replacement = false;
        std::unique_ptr<AC_HintRecord[]> records(new AC_HintRecord[65536]);
        int count = 0, handled = 0, counter = 0, type = 0;
        int64_t p1[2], p2[2], p3[2];
        const void* it = nullptr;
        while ((it = AC_IterateNext(it, &type, p1, p2, p3, &count, records.get())) != nullptr) {
            // counter is the index of the element's first point. After a move at point 0, a curve
            // covers points 1 to 3, so its lastPoint is 3.
            const int lastPoint = type == AC_PathCurve ? counter + 2 : counter;
            if (count > handled) {
                const AC_HintRecord& head = records[handled];
                // count is used as a running total, so the records from handled up to count are
                // new with this element. The first of them alone decides whether a replacement
                // command precedes the batch.
                if (head.count > 0 && head.changed) {
                    collected.hintsProgram.emplace_back(HintCommand::replace, lastPoint);
                    replacement = true;
                }
                for (int i = handled; i < count; ++i) {
                    Hint h;
                    h.v = static_cast<double>(records[i].position);
                    h.dv = static_cast<double>(records[i].width);
                    h.horizontal = records[i].vertical == 0;
                    // A stem that returns in a later set reuses its first index instead of being
                    // added twice.
                    int index = collected.findHint(h);
                    if (index < 0) {
                        collected.hints.push_back(h);
                        index = static_cast<int>(collected.hints.size()) - 1;
                    }
                    collected.hintsProgram.emplace_back(h.horizontal ? HintCommand::hintH : HintCommand::hintV,
                                                        index);
                }
                handled = count;
            }
            counter += type == AC_PathCurve ? 3 : (type == AC_PathMove || type == AC_PathLine) ? 1 : 0;
            // The walk goes on only while at least 100 of the 65536 records are free, as a margin
            // for the next element's batch.
            if (count > 65436)
                break;
        }
        // Without a replacement there is a single set holding every hint, so the hints alone
        // suffice.
        if (!replacement || collected.hintsProgram.size() < 2)
            collected.hintsProgram.clear();
        // Hints go out before commands, in collected order, because each hint command names its
        // hint by that position.
        for (const Hint& h : collected.hints)
            sendHint(h.v, h.dv, h.horizontal);
        for (const HintCommand& c : collected.hintsProgram)
            sendHintCommand(c.code, c.index);
    } catch (...) {
        std::cout << "ac run error" << std::endl;
    }
}

} // namespace ts
