// The MATH constants of an SFD header and the MATH table written from them and the glyphs' math data.
#include "tessaron/sfd/SfdMath.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/sfd/SfdParser.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

namespace fontforge_sfd {

// Turns the constants of an SFD header and the math data of the glyphs into the bytes of an
// OpenType MATH table. otf_dump_math numbers the glyphs, then writes constants, glyph info and
// variants into one stream in that order. Offsets go out before the data they point at, computed
// from length functions such as DevTabLen and mkv_len, so a length function and the code writing
// that data must change together; offsets not known yet are written as zero and patched.
// SFDParseMathItem is the reading side, and the order of this table ties each keyword to its slot
// and to its place in the output.
const MathConstantDescriptor math_constants_descriptor[kMathConstantCount] = {
    {"ScriptPercentScaleDown", false},
    {"ScriptScriptPercentScaleDown", false},
    {"DelimitedSubFormulaMinHeight", false},
    {"DisplayOperatorMinHeight", false},
    {"MathLeading", true},
    {"AxisHeight", true},
    {"AccentBaseHeight", true},
    {"FlattenedAccentBaseHeight", true},
    {"SubscriptShiftDown", true},
    {"SubscriptTopMax", true},
    {"SubscriptBaselineDropMin", true},
    {"SuperscriptShiftUp", true},
    {"SuperscriptShiftUpCramped", true},
    {"SuperscriptBottomMin", true},
    {"SuperscriptBaselineDropMax", true},
    {"SubSuperscriptGapMin", true},
    {"SuperscriptBottomMaxWithSubscript", true},
    {"SpaceAfterScript", true},
    {"UpperLimitGapMin", true},
    {"UpperLimitBaselineRiseMin", true},
    {"LowerLimitGapMin", true},
    {"LowerLimitBaselineDropMin", true},
    {"StackTopShiftUp", true},
    {"StackTopDisplayStyleShiftUp", true},
    {"StackBottomShiftDown", true},
    {"StackBottomDisplayStyleShiftDown", true},
    {"StackGapMin", true},
    {"StackDisplayStyleGapMin", true},
    {"StretchStackTopShiftUp", true},
    {"StretchStackBottomShiftDown", true},
    {"StretchStackGapAboveMin", true},
    {"StretchStackGapBelowMin", true},
    {"FractionNumeratorShiftUp", true},
    {"FractionNumeratorDisplayStyleShiftUp", true},
    {"FractionDenominatorShiftDown", true},
    {"FractionDenominatorDisplayStyleShiftDown", true},
    {"FractionNumeratorGapMin", true},
    {"FractionNumeratorDisplayStyleGapMin", true},
    {"FractionRuleThickness", true},
    {"FractionDenominatorGapMin", true},
    {"FractionDenominatorDisplayStyleGapMin", true},
    {"SkewedFractionHorizontalGap", true},
    {"SkewedFractionVerticalGap", true},
    {"OverbarVerticalGap", true},
    {"OverbarRuleThickness", true},
    {"OverbarExtraAscender", true},
    {"UnderbarVerticalGap", true},
    {"UnderbarRuleThickness", true},
    {"UnderbarExtraDescender", true},
    {"RadicalVerticalGap", true},
    {"RadicalDisplayStyleVerticalGap", true},
    {"RadicalRuleThickness", true},
    {"RadicalExtraAscender", true},
    {"RadicalKernBeforeDegree", true},
    {"RadicalKernAfterDegree", true},
    {"RadicalDegreeBottomRaisePercent", false},
    {"MinConnectorOverlap", false},
};

namespace {

// The last constant is kept out of the constants loop because the format stores it at the head of
// the variants table, where glyphVariants writes it.
constexpr int kMinConnectorOverlap = kMathConstantCount - 1;
// Marks a glyph without an italic correction or top accent. Zero is a real value and still gets a
// record.
constexpr int16_t kUndefined = 0x7fff;

void warn(std::vector<std::string>* warnings, const char* format, ...)
{
    // A null list turns reporting off; the table is written the same either way.
    if (!warnings)
        return;
    // vsnprintf cuts a longer message to 255 characters and always ends it with a null.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    warnings->push_back(text);
}

int position(ot::Stream* s)
{
    // tellp gives -1 once the stream has failed. Throwing here takes control to the catch in
    // otf_dump_math, so a broken stream never yields a stored table.
    const std::streamoff p = s->tellp();
    if (p < 0)
        throw ot::Exception(6);
    return int(p);
}

// Writes a 16-bit value at an earlier position and comes back.
void patch(ot::Stream* s, int at, int value)
{
    const int here = position(s);
    s->seekp(uint32_t(at));
    s->us(uint16_t(value));
    s->seekp(uint32_t(here));
}

// The writer's view of the SFD font: the glyphs that reached the converted font, by identifier.
struct MathGlyphs {
    SplineFont* sf = nullptr;
    // Runs parallel to `converted`: the same index is the same output glyph. An entry stays null
    // when no SFD glyph claimed that position.
    std::vector<SplineChar*> byId;                 // output glyph identifier -> SFD glyph
    std::vector<const ts::Glyph*> converted;       // output glyph identifier -> converted glyph
    const ts::Font* font = nullptr;
    std::vector<std::string>* warnings = nullptr;

    // A glyph that did not reach the converted font counts as missing. The counting and the
    // writing of variants both go through here, so they skip the same names.
    SplineChar* lookup(const std::string& name) const
    {
        SplineChar* sc = SFGetChar(sf, -1, name.c_str());
        return sc && sc->output_glyph_id >= 0 ? sc : nullptr;
    }

    // The advance measurement of a variant: its box's extent plus one, truncated.
    int measure(const SplineChar* sc, bool vertical) const
    {
        // The identifier is used as an index unchecked, so the glyph must come from lookup, which
        // refuses negative identifiers.
        const ts::Glyph* g = converted[size_t(sc->output_glyph_id)];
        ts::Rect box = g ? g->boundingBox(ts::GlyphsR(&font->glyphs), ts::Matrix(), false, true, true) : ts::Rect();
        // An empty or missing box is reset to zeros, which makes the advance 1.
        if (box.isEmpty())
            box = ts::Rect(0, 0, 0, 0);
        // A box from 50 to 549.6 gives 549.6 - 50 + 1 = 500.6, stored as 500.
        return int(vertical ? box.top - box.bottom + 1 : box.right - box.left + 1);
    }
};

std::vector<std::string> splitNames(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string name;
    while (in >> name)
        out.push_back(name);
    return out;
}

// Counts the names construction will really write, repeated names included, so that the count
// field and gv_len agree with the records.
int variantCount(const MathGlyphs& g, const glyphvariants* gv)
{
    int n = 0;
    for (const std::string& name : splitNames(gv->variants))
        n += g.lookup(name) ? 1 : 0;
    return n;
}

// Four bytes hold the assembly offset and the variant count, then each variant takes four for
// glyph and advance. Three variants found make 16.
int gv_len(const MathGlyphs& g, const glyphvariants* gv) { return 4 + 4 * variantCount(g, gv); }

// The list is taken by value because the null that dumpcoveragetable stops at is appended to it;
// the caller's list stays as it was.
void writeCoverage(ot::Stream* s, std::vector<SplineChar*> list, std::vector<std::string>* warnings)
{
    list.push_back(nullptr);
    dumpcoveragetable(s, list.data(), warnings);
}

// Italic corrections and top accents share one layout: coverage offset, count, a value and device
// offset per glyph, the device tables, then the coverage table.
void italicTop(ot::Stream* s, const MathGlyphs& g, bool italic)
{
    std::vector<SplineChar*> list;
    // Walking byId yields the glyphs by rising identifier, the order a coverage table needs, and
    // the records below must follow the same order.
    for (SplineChar* sc : g.byId)
        if (sc && (italic ? sc->italic_correction : sc->top_accent_x) != kUndefined)
            list.push_back(sc);
    const int start = position(s);
    s->us(0);
    s->us(uint16_t(list.size()));
    // Offset of the first device table, counted from `start`: two glyphs put it at 4 + 4 * 2 = 12.
    // Each device table then moves it on by its length.
    int dev = 4 + 4 * int(list.size());
    for (SplineChar* sc : list) {
        s->s(italic ? sc->italic_correction : sc->top_accent_x);
        const DeviceTable* d = italic ? sc->italic_correction_device.get() : sc->top_accent_device.get();
        const int len = DevTabLen(d);
        // A zero offset says there is no device table, and dumpgposdevicetable writes nothing in
        // just that case.
        s->us(uint16_t(len ? dev : 0));
        dev += len;
    }
    for (SplineChar* sc : list)
        dumpgposdevicetable(s, italic ? sc->italic_correction_device.get() : sc->top_accent_device.get());
    // By now `dev` is the predicted end of the device tables. A difference means DevTabLen and
    // dumpgposdevicetable disagree, and the offsets already written are off.
    if (position(s) - start != dev)
        warn(g.warnings, "Actual end did not match expected end in %s table, expected=%d, actual=%d",
             italic ? "italic" : "top accent", dev, position(s) - start);
    // The coverage table starts here, so its distance from `start` goes into the slot left as
    // zero.
    patch(s, start, position(s) - start);
    writeCoverage(s, list, g.warnings);
}

// Writes one corner without its device tables. `devpos` is the place of the next device table
// counted from the start of the whole kern table, and is returned moved on so that the next corner
// continues from it.
int mathKernVertex(ot::Stream* s, const mathkernvertex* v, int devpos, int tableStart)
{
    const int n = int(v->entries.size());
    // The field holds the number of heights, one less than the kerns, so the corner needs at least
    // one entry; mathKern skips empty ones.
    s->us(uint16_t(n - 1));
    auto offset = [&](const DeviceTable* d) {
        const int len = DevTabLen(d);
        // The format counts this offset from the corner's own start. A device table at 100 for a
        // corner at 40 is stored as 60.
        s->us(uint16_t(len ? devpos - tableStart : 0));
        devpos += len;
    };
    // The last entry's height is left out: its kern holds for everything above the last height
    // written.
    for (int i = 0; i < n - 1; ++i) {
        s->s(v->entries[size_t(i)].height);
        offset(v->entries[size_t(i)].height_device.get());
    }
    for (int i = 0; i < n; ++i) {
        s->s(v->entries[size_t(i)].kern);
        offset(v->entries[size_t(i)].kern_device.get());
    }
    return devpos;
}

// The device tables must come out in the order mathKernVertex handed out their offsets: heights
// first, then kerns.
void mathKernDevices(ot::Stream* s, const mathkernvertex* v)
{
    const int n = int(v->entries.size());
    for (int i = 0; i < n - 1; ++i)
        dumpgposdevicetable(s, v->entries[size_t(i)].height_device.get());
    for (int i = 0; i < n; ++i)
        dumpgposdevicetable(s, v->entries[size_t(i)].kern_device.get());
}

// Works in three passes over the same glyphs and corners: offsets, corner tables, device tables.
// All passes must skip the same empty corners or the offsets drift.
void mathKern(ot::Stream* s, const MathGlyphs& g)
{
    std::vector<SplineChar*> list;
    for (SplineChar* sc : g.byId)
        if (sc && sc->math_kern)
            list.push_back(sc);
    const int start = position(s);
    s->us(0);
    s->us(uint16_t(list.size()));
    // Each glyph has four corner offsets of two bytes. One glyph whose filled corners have 3 and 1
    // entries starts at 12; the corners get offsets 12 and 34, and `pos` ends at 40, where the
    // device tables begin.
    int pos = 4 + 8 * int(list.size());
    for (SplineChar* sc : list)
        for (const mathkernvertex& v : sc->math_kern->corners) {
            if (v.entries.empty()) {
                s->us(0);
                continue;
            }
            s->us(uint16_t(pos));
            pos += mkv_len(&v);
        }
    const int mid1 = 4 + 8 * int(list.size());
    if (position(s) - start != mid1)
        warn(g.warnings, "Actual midpoint1 did not match expected midpoint1 in mathkern table, expected=%d, actual=%d",
             mid1, position(s) - start);
    int devpos = pos;
    for (SplineChar* sc : list)
        for (const mathkernvertex& v : sc->math_kern->corners)
            if (!v.entries.empty())
                devpos = mathKernVertex(s, &v, devpos, position(s) - start);
    if (position(s) - start != pos)
        warn(g.warnings, "Actual midpoint2 did not match expected midpoint2 in mathkern table, expected=%d, actual=%d",
             pos, position(s) - start);
    for (SplineChar* sc : list)
        for (const mathkernvertex& v : sc->math_kern->corners)
            if (!v.entries.empty())
                mathKernDevices(s, &v);
    if (position(s) - start != devpos)
        warn(g.warnings, "Actual end did not match expected end in mathkern table, expected=%d, actual=%d", devpos,
             position(s) - start);
    patch(s, start, position(s) - start);
    writeCoverage(s, list, g.warnings);
}

// Writes one glyph's variant list and returns where the next assembly table will start. `assembly`
// counts from the start of the variants table and `tableStart` is this record's own place there,
// so their difference is the offset the format wants.
int construction(ot::Stream* s, const MathGlyphs& g, const glyphvariants* gv, int assembly, int tableStart,
                 bool vertical)
{
    s->us(uint16_t(gv->parts.empty() ? 0 : assembly - tableStart));
    s->us(uint16_t(variantCount(g, gv)));
    for (const std::string& name : splitNames(gv->variants))
        if (SplineChar* sc = g.lookup(name)) {
            s->us(uint16_t(sc->output_glyph_id));
            s->us(uint16_t(g.measure(sc, vertical)));
        }
    return assembly + gvc_len(gv);
}

// Without parts nothing is written, which matches the zero offset from construction and the zero
// length from gvc_len.
int assemblyTable(ot::Stream* s, const MathGlyphs& g, const glyphvariants* gv, int devpos, int tableStart)
{
    if (gv->parts.empty())
        return devpos;
    s->s(gv->italic_correction);
    const int len = DevTabLen(gv->italic_correction_device.get());
    // The device tables come after all the assembly tables, so `devpos` is carried from call to
    // call as in mathKernVertex.
    s->us(uint16_t(len ? devpos - tableStart : 0));
    s->us(uint16_t(gv->parts.size()));
    for (const GlyphVariantPart& p : gv->parts) {
        SplineChar* sc = g.lookup(p.component);
        // An unknown component becomes glyph 0 instead of being dropped, because the part count is
        // already written and gvc_len has reserved its ten bytes.
        s->us(uint16_t(sc ? sc->output_glyph_id : 0));
        s->us(uint16_t(p.start_connector));
        s->us(uint16_t(p.end_connector));
        s->us(uint16_t(p.full_advance));
        s->us(p.is_extender ? 1 : 0);
    }
    return devpos + len;
}

void glyphVariants(ot::Stream* s, const MathGlyphs& g, int16_t minConnectorOverlap)
{
    std::vector<SplineChar*> V, H;
    for (SplineChar* sc : g.byId) {
        if (sc && sc->vertical_variants)
            V.push_back(sc);
        if (sc && sc->horizontal_variants)
            H.push_back(sc);
    }
    // Vertical entries come before horizontal ones, as the format lists their offsets, and
    // `vertical` records for each which side of the box to measure.
    std::vector<const glyphvariants*> all;
    std::vector<bool> vertical;
    for (SplineChar* sc : V) {
        all.push_back(sc->vertical_variants.get());
        vertical.push_back(true);
    }
    for (SplineChar* sc : H) {
        all.push_back(sc->horizontal_variants.get());
        vertical.push_back(false);
    }
    const int v = position(s);
    // Byte 8 of the MATH header holds the offset of this table. The position serves as it is
    // because the stream begins with that header.
    patch(s, 8, v);
    s->s(minConnectorOverlap);
    // These two coverage offsets stay zero for a direction that has no glyphs.
    s->us(0);
    s->us(0);
    s->us(uint16_t(V.size()));
    s->us(uint16_t(H.size()));
    // Ten bytes of header, then one offset per entry: two vertical and one horizontal put the
    // first construction at 16.
    int pos = 10 + 2 * int(all.size());
    for (const glyphvariants* gv : all) {
        s->us(uint16_t(pos));
        pos += gv_len(g, gv);
    }
    // Assembly tables are grouped after all the constructions, and the device tables after all the
    // assemblies; each group's start is the end predicted for the one before.
    int assembly = pos;
    for (size_t i = 0; i < all.size(); ++i)
        assembly = construction(s, g, all[i], assembly, position(s) - v, vertical[i]);
    if (position(s) - v != pos)
        warn(g.warnings, "assembly tables at wrong place");
    int devpos = assembly;
    for (const glyphvariants* gv : all)
        devpos = assemblyTable(s, g, gv, devpos, position(s) - v);
    // Entries without parts have no assembly and so no slot for a device offset; writing their
    // device table would shift those that follow.
    for (const glyphvariants* gv : all)
        if (!gv->parts.empty())
            dumpgposdevicetable(s, gv->italic_correction_device.get());
    if (!V.empty()) {
        patch(s, v + 2, position(s) - v);
        writeCoverage(s, V, g.warnings);
    }
    if (!H.empty()) {
        patch(s, v + 4, position(s) - v);
        writeCoverage(s, H, g.warnings);
    }
}

// Which parts of the table have data: bit 0 constants, 1 italic corrections, 2 top accents,
// 3 extended shapes, 4 math kerning, 5 vertical and 6 horizontal variants.
int MathBits(const MathGlyphs& g)
{
    int bits = g.sf->math_constants ? 1 : 0;
    for (SplineChar* sc : g.byId) {
        if (!sc)
            continue;
        if (sc->italic_correction != kUndefined) bits |= 2;
        if (sc->top_accent_x != kUndefined) bits |= 4;
        if (sc->is_extended_shape) bits |= 8;
        if (sc->math_kern) bits |= 16;
        if (sc->vertical_variants) bits |= 32;
        if (sc->horizontal_variants) bits |= 64;
        // 127 is all seven bits, so no further glyph can add anything.
        if (bits == 127)
            break;
    }
    return bits;
}

} // namespace

// The comparison is exact, case included. The position found indexes both the values and the
// devices of MathConstants.
int mathConstantIndex(const char* name)
{
    static_assert(sizeof(math_constants_descriptor) / sizeof(math_constants_descriptor[0]) == kMathConstantCount,
                  "one descriptor per constant");
    for (int i = 0; i < kMathConstantCount; ++i)
        if (std::strcmp(math_constants_descriptor[i].name, name) == 0)
            return i;
    return -1;
}

// Returns the device table's format, not a size: 1 packs corrections in two bits (-2 to 1), 2 in
// four bits (-8 to 7), 3 in a byte. The widest value decides, so {-1, 3} gives 2.
int devtaboffsetsize(const DeviceTable* table)
{
    int format = 1;
    if (!table)
        return format;
    for (int8_t c : table->corrections) {
        if (c < -8 || c > 7)
            return 3;
        if (c < -2 || c > 1)
            format = 2;
    }
    return format;
}

// Counts three header words and the packed corrections, rounded up to whole words. Nine
// corrections in format 1 need two words, so 10 bytes. Zero means no table, and callers then write
// a zero offset.
int DevTabLen(const DeviceTable* table)
{
    if (!table || table->corrections.empty())
        return 0;
    const int n = int(table->corrections.size());
    const int perWord = devtaboffsetsize(table) == 1 ? 8 : devtaboffsetsize(table) == 2 ? 4 : 2;
    return 6 + 2 * ((n + perWord - 1) / perWord);
}

// Must write exactly DevTabLen bytes, as the offsets of all following tables rest on that.
void dumpgposdevicetable(ot::Stream* s, const DeviceTable* table)
{
    if (!table || table->corrections.empty())
        return;
    const int format = devtaboffsetsize(table);
    s->us(table->first_ppem);
    s->us(table->last_ppem);
    s->us(uint16_t(format));
    if (format == 3) {
        for (int8_t c : table->corrections)
            s->b(uint8_t(c));
        // An odd number of corrections gets a padding byte, which keeps the table in whole words.
        if (table->corrections.size() & 1)
            s->b(0);
        return;
    }
    const int bits = format == 1 ? 2 : 4;
    const int perWord = 16 / bits;
    const unsigned mask = (1u << bits) - 1;
    const size_t n = table->corrections.size();
    for (size_t i = 0; i < n; i += size_t(perWord)) {
        unsigned word = 0;
        for (int k = 0; k < perWord; ++k) {
            // The mask keeps the low bits of the two's complement value, so -1 becomes 3 in two
            // bits. Slots past the last correction are zero.
            const unsigned v = i + size_t(k) < n ? unsigned(table->corrections[i + size_t(k)]) & mask : 0;
            // The first correction takes the highest bits: {1, -1} in format 1 gives 0x4000 |
            // 0x3000 = 0x7000.
            word |= v << (16 - bits * (k + 1));
        }
        s->us(uint16_t(word));
    }
}

// Writes coverage format 2, in which each range carries the coverage index of its first glyph.
// Identifiers 3, 4, 5, 9 become the ranges 3-5 from index 0 and 9-9 from index 3.
void dumpcoveragetable(ot::Stream* s, SplineChar** glyphs, std::vector<std::string>* warnings)
{
    struct Range {
        int first, last, index;
    };
    std::vector<Range> ranges;
    int index = 0, previous = -1;
    for (SplineChar** g = glyphs; *g; ++g, ++index) {
        const int id = (*g)->output_glyph_id;
        if (id < 0) {
            warn(warnings, "-1 glyph index in dumpcoveragetable.\n");
            continue;
        }
        // Wrong order, a repeated glyph included, is only reported; the glyph is still written.
        if (id <= previous)
            warn(warnings, "Glyphs must be ordered when creating coverage table");
        if (!ranges.empty() && id == ranges.back().last + 1)
            ranges.back().last = id;
        else
            ranges.push_back({id, id, index});
        previous = id;
    }
    s->us(2);
    s->us(uint16_t(ranges.size()));
    for (const Range& r : ranges) {
        s->us(uint16_t(r.first));
        s->us(uint16_t(r.last));
        s->us(uint16_t(r.index));
    }
}

// Two bytes of count, four for each of n - 1 heights and four for each of n kerns: three entries
// make 22. It holds only for a corner with entries, and device tables are not counted.
int mkv_len(const mathkernvertex* vertex) { return 8 * int(vertex->entries.size()) - 2; }

// Six bytes of header and ten per part, so two parts make 26. The device table is not counted.
int gvc_len(const glyphvariants* gv) { return gv->parts.empty() ? 0 : 6 + 10 * int(gv->parts.size()); }

void otf_dump_math(SplineFont* sf, ts::Font* font, std::vector<std::string>* warnings)
{
    if (!font || !sf || !sf->math_constants)
        return;
    // Glyph identifiers are positions in the converted font, which leaves out empty slots, so the
    // table points at the glyphs the font really has whatever the SFD's numbering.
    MathGlyphs g;
    g.sf = sf;
    g.font = font;
    g.warnings = warnings;
    std::map<std::string, int> positions;
    int n = 0;
    for (const ts::Glyph* glyph : font->glyphs) {
        // emplace keeps the first glyph of a repeated name, while `n` still advances so that
        // positions stay true to the font.
        positions.emplace(glyph->name, n++);
        g.converted.push_back(glyph);
    }
    g.byId.assign(size_t(n), nullptr);
    auto number = [&](SplineFont* f) {
        for (SplineChar* sc : f->glyphs) {
            if (!sc)
                continue;
            auto it = positions.find(sc->name);
            // Clears a number left from an earlier run, so a glyph that finds no place is seen as
            // absent by lookup.
            sc->output_glyph_id = -1;
            // The first SFD glyph to claim a position keeps it. The main font is numbered before
            // its subfonts and so wins over them.
            if (it != positions.end() && !g.byId[size_t(it->second)]) {
                sc->output_glyph_id = it->second;
                g.byId[size_t(it->second)] = sc;
            }
        }
    };
    number(sf);
    for (auto& sub : sf->subfonts)
        number(sub.get());

    if (!font->tables.count("maxp")) {
        // The length is given because the version, 0.5 in this form, contains zero bytes that
        // would end a plain C string.
        std::string maxp("\x00\x00\x50\x00", 4);
        const int count = std::min(n, 0xffff);
        // The count is stored high byte first: 300 glyphs become 0x01 0x2c.
        maxp += char(count >> 8);
        maxp += char(count & 0xff);
        font->tables["maxp"] = maxp;
    }

    const MathConstants& k = *sf->math_constants;
    std::stringstream bytes;
    ot::Stream s(&bytes);
    try {
        const int bits = MathBits(g);
        // The header is the version and three offsets, at bytes 4, 6 and 8. The constants follow
        // at once, hence 10; the other two are patched when their tables start.
        s.ul(0x00010000);
        s.us(10);
        s.us(0);
        s.us(0);
        std::vector<int> placeholders(kMathConstantCount, -1);
        for (int i = 0; i < kMinConnectorOverlap; ++i) {
            s.s(k.values[i]);
            if (math_constants_descriptor[i].hasDevice) {
                placeholders[size_t(i)] = position(&s);
                s.us(0);
            }
        }
        // Device tables can start only after the last constant, so their offsets are filled in
        // here. They count from the constants table, which begins at byte 10.
        for (int i = 0; i < kMinConnectorOverlap; ++i)
            if (placeholders[size_t(i)] >= 0 && DevTabLen(k.devices[i].get())) {
                patch(&s, placeholders[size_t(i)], position(&s) - 10);
                dumpgposdevicetable(&s, k.devices[i].get());
            }
        const int info = position(&s);
        patch(&s, 6, info);
        for (int i = 0; i < 4; ++i)
            s.us(0);
        for (int sub = 0; sub < 4; ++sub) {
            // Sub-table 0 tests bit 1 and sub-table 3 bit 4, since bit 0 stands for the constants.
            // An absent sub-table keeps its zero offset.
            if (!(bits & (2 << sub)))
                continue;
            patch(&s, info + 2 * sub, position(&s) - info);
            switch (sub) {
            case 0: italicTop(&s, g, true); break;
            case 1: italicTop(&s, g, false); break;
            case 2: {
                std::vector<SplineChar*> list;
                for (SplineChar* sc : g.byId)
                    if (sc && sc->is_extended_shape)
                        list.push_back(sc);
                writeCoverage(&s, list, warnings);
                break;
            }
            default: mathKern(&s, g); break;
            }
        }
        glyphVariants(&s, g, k.values[kMinConnectorOverlap]);
        // Pads to a multiple of four, and the byte must come first: at 4n + 1 it leads to 4n + 2,
        // and the word then to 4n + 4.
        if (position(&s) & 1)
            s.b(0);
        if (position(&s) & 2)
            s.us(0);
    } catch (const ot::Exception&) {
        // The table is not stored half-written; the maxp stub stays.
        return;
    }
    font->tables["MATH"] = bytes.str();
}

// Takes a keyword of the form "MATH:name:". On false nothing has been read past the keyword, so
// the caller can still treat it as something else.
bool SfdParserImpl::SFDParseMathItem(SplineFont* font)
{
    const char* t = token_buffer;
    if (std::strncmp(t, "MATH:", 5) != 0)
        return false;
    std::string name(t + 5);
    if (name.empty() || name.back() != ':')
        return false;
    name.pop_back();
    const int i = mathConstantIndex(name.c_str());
    if (i < 0)
        return false;
    // Created by the first constant recognised; its presence is what makes otf_dump_math write a
    // table at all.
    if (!font->math_constants)
        font->math_constants = std::make_unique<MathConstants>();
    int32_t v = 0;
    getint(v);
    // Keeps the low 16 bits, so 65535 is stored as -1.
    font->math_constants->values[i] = int16_t(uint16_t(uint32_t(v)));
    // The device table stands right after the value in the input and has to be read now, or the
    // next keyword would start in the middle of it.
    if (math_constants_descriptor[i].hasDevice)
        font->math_constants->devices[i] = SFDReadDeviceTable();
    return true;
}

} // namespace fontforge_sfd
