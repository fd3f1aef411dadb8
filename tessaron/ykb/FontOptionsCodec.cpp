// Font options as key and value pairs, in the order the writer puts them.
#include "tessaron/ykb/FontOptionsCodec.h"

#include "tessaron/ykb/PackedIn.h"

#include <cmath>
#include <cstdint>

namespace ykb {

namespace {

using F = ts::Options::Font;

// Turns font options into byte keys with integer values and back. Each table row joins a key with
// its getter and setter, so the writer walks the rows in order, while the reader looks up
// whichever key comes next. An option whose key does not arrive keeps the value the caller passed
// in. Flag sets and ratios are folded into one integer by the helpers.
struct Key {
    int key;
    int (*get)(F const&);
    void (*set)(F&, int);
};

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. A plain cast would cut a ratio
// product that lands just below a whole number down by one.
int roundHalfAway(double v) { return int(v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)); }

// Bit 8 + i stands for entry i, so the order of this array must match the one in setTtFlags.
unsigned ttFlags(ts::Options::TTAutohint const& t)
{
    bool const bits[] = {t.allow3Stems, t.allowDeltas, t.hintToCenter, t.interpolateCusps, t.interpolateDoubleLinks,
                         t.hintSidebearing};
    unsigned v = 0;
    for (unsigned i = 0; i < 6; ++i)
        if (bits[i]) v |= 1u << (8 + i);
    return v;
}

void setTtFlags(ts::Options::TTAutohint& t, unsigned v)
{
    bool* bits[] = {&t.allow3Stems, &t.allowDeltas, &t.hintToCenter, &t.interpolateCusps, &t.interpolateDoubleLinks,
                    &t.hintSidebearing};
    // Bits outside 8 to 13 are ignored. A value of 0x500 sets allow3Stems and hintToCenter and
    // clears the other four.
    for (unsigned i = 0; i < 6; ++i) *bits[i] = (v >> (8 + i)) & 1;
}

// The masks must agree with setKerningFlags: limitCmap10 and keep alone give 4 + 32 = 36.
unsigned kerningFlags(ts::Options::ExpandKerning const& e)
{
    return (e.limitAction ? 1u : 0) | (e.limitCodepage ? 2u : 0) | (e.limitCmap10 ? 4u : 0) |
           (e.limitFontWindow ? 8u : 0) | (e.limitCount ? 16u : 0) | (e.keep ? 32u : 0) |
           (e.applyToAssistance ? 0x1000u : 0);
}

void setKerningFlags(ts::Options::ExpandKerning& e, unsigned v)
{
    e.limitAction = v & 1;
    e.limitCodepage = v & 2;
    e.limitCmap10 = v & 4;
    e.limitFontWindow = v & 8;
    e.limitCount = v & 16;
    e.keep = v & 32;
    e.applyToAssistance = v & 0x1000;
}

#define YKB_INT(k, field) {k, [](F const& o) { return int(o.field); }, [](F& o, int v) { o.field = v; }}
#define YKB_FLAG(k, field) {k, [](F const& o) { return o.field ? 1 : 0; }, [](F& o, int v) { o.field = v != 0; }}
// The low 16 bits are read as a signed number, so a stored 65534 comes back as -2.
#define YKB_POINT(k, field)                                                                                        \
    {k, [](F const& o) { return int(o.field); }, [](F& o, int v) { o.field = double(int16_t(uint16_t(v))); }}

// Row order is the order of writing. A key must fit in a byte, be unique and differ from kEnd; 114
// and 115 carry the y of the points whose x is under 14 and 15.
Key const kKeys[] = {
    YKB_INT(1, fitAscender),
    YKB_INT(2, fitDescender),
    YKB_INT(3, autoMetrics.left),
    YKB_INT(4, autoMetrics.right),
    YKB_INT(5, autoMetrics.close),
    YKB_INT(6, t1Autohint.minHLen),
    YKB_INT(7, t1Autohint.minVLen),
    YKB_INT(8, t1Autohint.minHWidth),
    YKB_INT(9, t1Autohint.minVWidth),
    YKB_INT(10, t1Autohint.maxHWidth),
    YKB_INT(11, t1Autohint.maxVWidth),
    {12, [](F const& o) { return roundHalfAway(o.t1Autohint.ratioH * 10000); },
     [](F& o, int v) { o.t1Autohint.ratioH = v / 10000.0; }},
    {13, [](F const& o) { return roundHalfAway(o.t1Autohint.ratioV * 10000); },
     [](F& o, int v) { o.t1Autohint.ratioV = v / 10000.0; }},
    YKB_POINT(14, placeDuplicate.x),
    YKB_POINT(114, placeDuplicate.y),
    YKB_POINT(15, placePaste.x),
    YKB_POINT(115, placePaste.y),
    YKB_INT(16, otExport.fontNames),
    YKB_INT(17, otExport.cmap10),
    YKB_INT(19, otExport.headBBoxSavings),
    {20, [](F const& o) { return int(ttFlags(o.ttAutohint)); }, [](F& o, int v) { setTtFlags(o.ttAutohint, unsigned(v)); }},
    YKB_FLAG(21, otExport.writeHintedFont),
    YKB_INT(22, otExport.autohintGlyphs),
    YKB_FLAG(23, otExport.writeOriginalHinting),
    {24, [](F const& o) { return o.otExport.autohinterMode == 1 ? 1 : 0; },
     [](F& o, int v) { o.otExport.autohinterMode = v != 0 ? 1 : 0; }},
    YKB_FLAG(25, otExport.applyBBoxSavings),
    YKB_FLAG(26, otExport.autoWinAscDesc),
    YKB_FLAG(27, otExport.addCharacters),
    YKB_FLAG(28, otExport.writeBitmaps),
    YKB_FLAG(29, otExport.copyHDMXData),
    YKB_FLAG(30, otExport.noReorder),
    YKB_FLAG(44, otExport.subrize),
    YKB_FLAG(51, otExport.decompose),
    YKB_FLAG(32, otExport.exportVOLT),
    YKB_FLAG(33, otExport.writeKernFeature),
    YKB_FLAG(46, otExport.writeKernTable),
    YKB_FLAG(42, otExport.writeGDEF),
    YKB_FLAG(35, t1Export.PFM),
    YKB_FLAG(36, t1Export.AFM),
    YKB_FLAG(47, t1Export.fsType),
    YKB_FLAG(37, t1Export.autohint),
    YKB_FLAG(38, t1Export.unicode),
    YKB_INT(39, optimize.align),
    YKB_INT(40, optimize.reduce),
    YKB_INT(41, t1Export.encoding),
    YKB_FLAG(43, t1Export.useOS2),
    YKB_FLAG(45, t1Export.sort),
    {48, [](F const& o) { return int(kerningFlags(o.expandKerning)); },
     [](F& o, int v) { setKerningFlags(o.expandKerning, unsigned(v)); }},
    YKB_INT(50, expandKerning.count),
    YKB_INT(49, expandKerning.codepage),
};

#undef YKB_INT
#undef YKB_FLAG
#undef YKB_POINT

int const kEnd = 100;

} // namespace

bool readFontOptions(PackedIn& pa, ts::Options::Font& options)
{
    while (!pa.atEnd()) {
        int const key = pa.byte();
        // The end key has no value after it, so it is tested before an integer is read.
        if (key == kEnd) return true;
        int const value = pa.integer();
        // Tested before the setter runs, so a pair cut short changes no option.
        if (pa.past()) return false;
        // These keys have no row; their value is read and dropped, as otherwise the lookup would
        // fail and end the record early.
        if (key == 18 || key == 31 || key == 34) continue;
        Key const* found = nullptr;
        for (Key const& k : kKeys)
            if (k.key == key) found = &k;
        if (!found) return true;
        found->set(options, value);
    }
    return true;
}

bool writeFontOptions(ts::Packed& pa, ts::Options::Font const& options)
{
    // Every row is written, whatever its value.
    for (Key const& k : kKeys) {
        pa.addByte(static_cast<unsigned char>(k.key));
        pa.addInteger(k.get(options));
    }
    pa.addByte(kEnd);
    return true;
}

} // namespace ykb
