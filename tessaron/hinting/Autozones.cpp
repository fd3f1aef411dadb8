/*
 * Measures reference glyphs and turns their extremes into alignment zones. run() takes a flat edge
 * from straight glyphs, then an overshoot from round ones, and stores the pair as position and
 * width. Each zone passes through append_zone, which drops it if it overlaps one already stored,
 * so the order in run() decides which zone wins. Missing glyphs are skipped, and a zone without
 * usable references is left out, except the baseline zone.
 */
#include "tessaron/hinting/Autozones.h"

#include <algorithm>
#include <cmath>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Matrix.h"

namespace ts {

namespace {
Zone makeZone(const char* name, double position, double width, bool top)
{
    Zone z;
    z.name = name;
    z.position = position;
    z.width = width;
    z.top = top;
    return z;
}
} // namespace

Autozones::Autozones(Font* font, double upm, const std::string& layerName)
    : font(font), upm(upm), layerName(layerName)
{
}

// Failure is reported as a rectangle with its empty flag set, which box() turns into false.
Rect Autozones::get_bbox(const Glyph* glyph) const
{
    Rect none(0, 0, 0, 0);
    none.empty = true;
    if (!glyph || !glyph->tsData() || !font)
        return none;
    const TessaronData* data = glyph->tsData();
    const Layer* layer = layerName.empty() ? data->activeLayer() : data->findLayer(layerName, true);
    if (!layer)
        return none;
    return layer->boundingBox(GlyphsR(&font->glyphs), Matrix(), false, true);
}

bool Autozones::zone_dont_overlap(const Zone& zone) const
{
    for (const Zone& z : zones) {
        bool near = false, overlap = false;
        if (z.check_zone_overlap(zone, 1, near, overlap))
            return false;
    }
    return true;
}

void Autozones::append_zone(const Zone& zone)
{
    if (zone_dont_overlap(zone))
        zones.push_back(zone);
}

// The result in r counts only when this returns true; an inverted rectangle is refused like an
// empty one.
bool Autozones::box(const char* name, Rect& r) const
{
    if (!font)
        return false;
    r = get_bbox(Glyph::findGlyph(GlyphsR(&font->glyphs), name));
    return !r.empty && r.left <= r.right && r.bottom <= r.top;
}

// The flat height is the tallest top among flatGlyphs and must be above 0, which also keeps the
// division below from having a zero divisor. Flat tops at 500 with round tops at 508 and 512 give
// a zone at 500 of width 12.
void Autozones::topZone(const char* name, const std::vector<const char*>& flatGlyphs,
                        const std::vector<const char*>& overGlyphs, bool needOvershoot)
{
    double flat = 0;
    bool reached = false;
    Rect r;
    for (const char* g : flatGlyphs)
        if (box(g, r) && r.top > flat) {
            flat = r.top;
            reached = true;
        }
    if (!reached)
        return;
    double over = flat;
    bool any = false;
    for (const char* g : overGlyphs) {
        if (!box(g, r))
            continue;
        any = true;
        // An overshoot more than 30 % above the flat height belongs to some other shape.
        if (r.top < flat || (r.top - flat) / flat > 0.3)
            over = flat;
        else
            over = std::max(over, r.top);
    }
    // At least one round glyph must have been measured. With needOvershoot set, a zone of zero
    // width is not added either.
    if (any && (!needOvershoot || over > flat))
        append_zone(makeZone(name, flat, over - flat, true));
}

void Autozones::run()
{
    zones.clear();
    zones.reserve(20);
    Rect r;
    // The limit is negative: -30 for 1000 units per em, -61.44 for 2048. A glyph reaching lower is
    // taken to descend rather than overshoot and is ignored.
    const double limit = upm * 30 / -1000;
    double overshoot = 0;
    for (const char* g : {"U", "V", "afii10032", "C", "G", "O", "Theta"})
        if (box(g, r) && r.bottom >= limit)
            overshoot = std::min(overshoot, r.bottom);
    // This zone is added even when no glyph was found, with width 0. As the list was just cleared,
    // nothing can overlap it, so zones.front() below is the baseline zone.
    append_zone(makeZone("base", 0, std::fabs(overshoot), false));

    topZone("xhgt", {"afii10087", "y", "v", "w", "x", "u"}, {"rho", "afii10065", "afii10080", "a", "c", "e", "o"},
            false);
    topZone("sc", {"y.sc", "v.small", "w.sc", "x.small", "u.sc"},
            {"rho.sc", "rho.small", "afii10065.sc", "afii10065.small", "afii10080.sc", "a.small", "c.sc", "e.small",
             "o.sc", "A.small", "C.sc", "E.small", "O.sc"},
            true);
    topZone("caps", {"Epsilon", "E", "F", "afii10031", "K", "L", "H", "I"},
            {"A", "Theta", "afii10032", "C", "G", "O"}, false);

    double flat = 0;
    for (const char* g : {"afii10082", "p", "q"})
        if (box(g, r))
            flat = std::min(flat, r.bottom);
    // The descender must reach below the baseline zone: with an overshoot of 12, a flat bottom of
    // -10 ends here and -200 goes on.
    if (!(flat < 0 && flat < -zones.front().width))
        return;
    double over = flat;
    bool any = false;
    for (const char* g : {"eta", "afii10085", "g"}) {
        if (!box(g, r))
            continue;
        any = true;
        // Both values are negative, so the quotient is positive for deeper glyphs. With flat at
        // -200, a bottom of -212 gives 0.06 and a zone width of 12, while -270 gives 0.35 and is
        // refused.
        if (r.bottom > flat || (r.bottom - flat) / flat > 0.3)
            over = flat;
        else
            over = std::min(over, r.bottom);
    }
    if (any)
        append_zone(makeZone("dsc", flat, flat - over, false));
}

} // namespace ts
