// Header, metrics and naming tables on export: what the writer puts into head, hhea, maxp, post,
// OS/2, name and cmap from the style and the font, and in which order against their recalculation.
#include "tessaron/sfnt/Writer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/Target.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/Cmap.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Hhea.h"
#include "tessaron/sfnt/Hmtx.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Post.h"

#include <algorithm>
#include <cmath>

namespace ot {

namespace {

// Clamps to the int range before the cast, which would be undefined for a larger double.
int rounded(double v)
{
    double r = ts::roundHalfAway(v);
    return static_cast<int>(std::max(-2147483648.0, std::min(2147483647.0, r)));
}

// Rounds and then clamps: 12.5 becomes 13, and 40000 becomes 32767.
int16_t short16(double v)
{
    return static_cast<int16_t>(std::max(-32768, std::min(32767, rounded(v))));
}

uint16_t ushort16(double v)
{
    return static_cast<uint16_t>(std::max(0, std::min(65535, rounded(v))));
}

// Cuts towards zero where short16 rounds: -250.7 gives -250 here and -251 there. Swapping the two
// helpers can shift a metric by one unit.
int16_t truncated16(double v)
{
    double t = std::trunc(v);
    return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, t)));
}

uint16_t utruncated16(double v)
{
    double t = std::trunc(v);
    return static_cast<uint16_t>(std::max(0.0, std::min(65535.0, t)));
}

template <class T> T* table(FontFile& file, char const* tag)
{
    // The cast gives null when the entry is not a T, so a table that may be absent, such as glyf,
    // has to be tested before use.
    return dynamic_cast<T*>(file.getTable(Tag(tag), false));
}

// The characters a PostScript name may hold on export.
char const kPostScriptAllowed[] =
    "!#$&*+,-.0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\^_abcdefghijklmnopqrstuvwxyz|~";

// The model keeps the symbol-font mark among the style's named flags.
bool symbolFont(ts::Style const& style)
{
    // A style without the flag counts as an ordinary, non-symbol font.
    auto it = style.flags.named.find("symbol");
    return it != style.flags.named.end() && it->second;
}

bool hasNameID(tName const* name, uint16_t id)
{
    for (auto const& r : name->names)
        if (r.nameID == id) return true;
    return false;
}

} // namespace

// Finds a small whole-number fraction rise/run close to ratio. A ratio within 0.01 of a whole
// number gets run 1; otherwise runs from 1 to 19 are tried against the ratio rounded to two
// decimals.
void _slope(double ratio, int& rise, int& run)
{
    double const d = ts::roundHalfAway(ratio);
    if (std::fabs(d - ratio) < 0.01) {
        rise = rounded(d);
        run = 1;
        return;
    }
    double const target = ts::roundHalfAway(ratio * 100) / 100;
    // Stands when no run up to 19 beats the error of the plain whole number. A ratio of 0.98
    // rounds to i/i each time, so the result is 98 over 100.
    int best = 100;
    double error = std::fabs(d - ratio);
    for (int i = 1; i < 20; ++i) {
        double const m = std::fabs(ts::roundHalfAway(ratio * i) / i - target);
        // The strict test keeps the smallest run among equal fractions, so 14/3 is not replaced by
        // 28/6.
        if (error > m) {
            best = i;
            error = m;
        }
    }
    run = best;
    rise = rounded(ratio * best);
}

void Writer::process_caret_italic(double angle, int& rise, int& run)
{
    // An upright caret is 1 over 0. Returning here also keeps the tangent away from 90 degrees,
    // where it grows without bound.
    if (std::fabs(angle) < 0.01) {
        rise = 1;
        run = 0;
        return;
    }
    // The slope is measured from the baseline, hence 90 minus the angle. For 12 degrees the
    // tangent of 78 is about 4.705, and _slope settles on 47 over 10.
    _slope(std::tan((90 - std::fabs(angle)) * M_PI / 180), rise, run);
    if (angle < 0) run = -run;
}

int Writer::get_int_value(std::string const& key, int fallback) const
{
    int v = fallback;
    if (style && style->findValue(key, v)) return v;
    return fallback;
}

void Writer::fill_value(std::string const& key, short& value) const
{
    double v = 0;
    // A key the style lacks leaves value as it was, so the caller's earlier setting serves as the
    // default.
    if (style && style->metrics.findValue(key, v)) value = short16(v);
}

void Writer::fill_value(std::string const& key, unsigned short& value) const
{
    double v = 0;
    // A negative number is ignored rather than clamped to 0, so the field keeps its earlier value.
    if (style && style->metrics.findValue(key, v) && v >= 0) value = ushort16(v);
}

void Writer::fillOutlineValues(FontFile& file)
{
    auto* head = table<tHead>(file, "head");
    auto* maxp = table<tMaxp>(file, "maxp");
    // CFF fonts use the short maxp version, and the return skips the style's head flags and the
    // autohinting bits below.
    if (options_.cff) {
        maxp->version = 0x00005000;
        head->lowestRecPPEM = 3;
        return;
    }
    maxp->version = 0x00010000;
    int ppem = 0;
    if (style && style->findValue("ftagHEAD_LOWESTRECPPEM", ppem)) head->lowestRecPPEM = uint16_t(ppem);
    // This assigns the whole field, so it must come before the bits added below and before
    // fillCommonValues, which only adds bits to it.
    if (style) head->flags = static_cast<uint16_t>(static_cast<unsigned short>(style->flags.head));
    // Autohinted instructions depend on the size: the advances scale non-linearly.
    if (doAutohinting_) head->flags |= 0x0018;
}

void Writer::fillCommonValues(FontFile& file)
{
    auto* head = table<tHead>(file, "head");
    auto* maxp = table<tMaxp>(file, "maxp");
    auto* os2 = table<tOS2>(file, "OS/2");
    auto* cmap = table<tCmap>(file, "cmap");
    auto* name = table<tName>(file, "name");
    auto* hmtx = table<tHmtx>(file, "hmtx");
    auto* post = table<tPost>(file, "post");
    auto* glyf = table<tGlyf>(file, "glyf");

    // The TrueType limits of the hinting record; the glyph counts come from the outline table.
    if (!options_.cff) {
        ts::MaxpHinting const& limits = font->hinting.maxp;
        // Zero counts as not set and becomes 2; other values are held to 1 or 2, so 5 also gives
        // 2.
        maxp->maxZones = std::max<uint16_t>(1, std::min<uint16_t>(2, limits.maxZones ? limits.maxZones : 2));
        maxp->maxTwilightPoints = limits.maxTwilightPoints;
        maxp->maxStorage = limits.maxStorage;
        maxp->maxFunctionDefs = limits.maxFunctionDefs;
        maxp->maxInstructionDefs = limits.maxInstructionDefs;
        maxp->maxStackElements = limits.maxStackElements;
    }
    if (glyf) glyf->recalc();
    maxp->state = Table::StateRecalculated;

    head->flags |= 0x0003;
    ts::StyleCoding const& coding = style->coding;
    // Both sizes bound the loop, so surplus entries on either side are left alone.
    for (size_t i = 0; i < coding.unicodeRanges.size() && i < os2->ulUnicodeRange.size(); ++i)
        os2->ulUnicodeRange[i] = coding.unicodeRanges[i];
    for (size_t i = 0; i < coding.codepageRanges.size() && i < os2->ulCodePageRange.size(); ++i)
        os2->ulCodePageRange[i] = coding.codepageRanges[i];
    bool const symbol = symbolFont(*style);
    // At most one of these two is true: a symbol font gets a symbol cmap with TrueType outlines
    // and remapped codes with CFF. Both are set before cmap is recalculated.
    cmap->symbol = symbol && !options_.cff;
    cmap->remapSymbolCodes = symbol && options_.cff;

    name->recalc();
    cmap->recalc();
    hmtx->recalc();
    // Version 3 of post carries no glyph names. It is chosen before recalc so that the table is
    // worked out for the right version.
    post->version = (options_.glyphNames == 3 || options_.cff) ? 0x00030000 : 0x00020000;
    post->recalc();
    os2->recalc();

    // Italic and bold are marked in both head and OS/2 so the two tables agree. The macStyle bits
    // are added, which keeps bits already set.
    if (style->flags.italic) {
        head->macStyle |= 0x02;
        os2->fsSelection.italic = true;
    }
    if (style->flags.bold) {
        head->macStyle |= 0x01;
        os2->fsSelection.bold = true;
    }
}

void Writer::fillNamesAndMetrics(FontFile& file)
{
    auto* head = table<tHead>(file, "head");
    auto* hhea = table<tHhea>(file, "hhea");
    auto* os2 = table<tOS2>(file, "OS/2");
    auto* post = table<tPost>(file, "post");
    auto* name = table<tName>(file, "name");

    ts::StyleMetrics const& m = style->metrics;
    ts::StyleNames const& n = style->names;
    ts::StyleFlags const& f = style->flags;

    // 1. Selection and embedding.
    if (!f.italic && !f.bold) os2->fsSelection.regular = true;
    os2->version = 4;
    os2->fsType = f.embedding;

    // 2. Name records.
    bool const symbol = symbolFont(*style) && !options_.cff;
    auto add = [&](uint16_t id, std::string const& text, bool mac, bool windows, bool sym) {
        name->addName(id, text, sym, mac, windows);
    };
    std::string const family = !n.sgn.empty() ? n.sgn : n.tfn;
    std::string const sub = !n.sln.empty() ? n.sln : (!n.tsn.empty() ? n.tsn : "Regular");
    add(1, family, true, true, symbol);
    add(2, sub, true, true, symbol);
    // IDs 16 and 17 are added only where they differ from 1 and 2. With sgn "Alpha Light" and tfn
    // "Alpha", ID 1 is "Alpha Light" and ID 16 is "Alpha"; with sgn empty, ID 1 is "Alpha" and ID
    // 16 is left out.
    if (n.tfn != family) add(16, n.tfn, false, true, symbol);
    if (n.tsn != sub) add(17, n.tsn, false, true, symbol);
    add(4, n.ffn, true, true, symbol);
    std::string const psn = ::Target::filterAllowed(n.psn, kPostScriptAllowed);
    add(6, psn, true, true, symbol);
    add(5, n.version, true, true, symbol);
    if (!n.msn.empty() && n.msn != n.ffn) add(18, n.msn, true, false, false);
    for (uint16_t id : {0, 7, 8, 9, 10, 11, 12, 13, 14, 19}) add(id, n.getName(id), false, true, symbol);
    // The test looks at the records now in the table, so the calculated version is used only if ID
    // 5 is still absent.
    if (!hasNameID(name, 5)) add(5, n.calculateVersion(), true, true, symbol);
    if (options_.keepDirection && !hasNameID(name, 25)) add(25, ::Target::filterPSN(n.tfn), true, true, symbol);
    if (!hasNameID(name, 3)) {
        std::tm const& tm = font->created;
        // tm_year counts from 1900, so 124 is written as 2024. This text is built only when no
        // record with ID 3 exists yet.
        std::string const id = n.version + ";" + n.getName("vendor_code") + ";" + n.psn + ";" +
                               std::to_string(tm.tm_year + 1900) + ";" + product_version;
        add(3, id, false, true, symbol);
    }

    // 3. Localized names with a name ID.
    for (auto const& e : n.localized) {
        int const id = ts::Font::nameID(e.first);
        if (id < 0) continue;
        // Platform 3 is Windows, where encoding 0 means symbol and 1 means Unicode.
        name->addName(uint16_t(id), 3, symbol ? 0 : 1, uint16_t(e.second.languageID), e.second.name);
    }

    // 4. Records of the names that the compiled layout refers to (feature and size names).
    for (auto const& [id, record] : n.records)
        if (layoutNameIDs_.count(id)) name->addName(record);

    // 5. hhea.
    hhea->recalc();
    // Set after recalc, so the style's values are the ones that stand.
    hhea->ascender = truncated16(m.ascender);
    hhea->descender = truncated16(m.descender);
    hhea->lineGap = truncated16(m.lineGap);
    auto custom = f.named.find("hhea_use_custom");
    // Custom values replace the ones just set, and a missing key keeps the style's metric. These
    // are rounded, not cut: 750.6 gives 751 here and 750 above.
    if (custom != f.named.end() && custom->second) {
        fill_value("hhea_line_gap", hhea->lineGap);
        fill_value("hhea_ascender", hhea->ascender);
        fill_value("hhea_descender", hhea->descender);
    }

    // 6, 7. Width and weight classes.
    unsigned long length = 0;
    int value = 0;
    if (ts::Font::knownWidth(n.width, length, value) >= 0)
        os2->usWidthClass = uint16_t(value);
    else
        os2->usWidthClass = ushort16(m.width);
    // Classes 1 to 3 add the condensed bit and classes above 6 the extended bit; 4 to 6 add
    // neither.
    if (os2->usWidthClass < 4) head->macStyle |= 0x20;
    if (os2->usWidthClass > 6) head->macStyle |= 0x40;
    int weight = rounded(m.weight);
    // A weight that rounds to 0 counts as not set: the weight name is looked up, and an unknown
    // name gives 400.
    if (weight == 0) weight = ts::Font::knownWeight(n.weight, length, value) >= 0 ? value : 400;
    os2->usWeightClass = static_cast<uint16_t>(std::max(0, std::min(65535, weight)));

    // 8. Vendor and typographic metrics flag.
    os2->achVendID = n.getName("vendor_code");
    os2->fsSelection.useTypoMetrics = f.fsSelection.useTypoMetrics;
    os2->usMaxContext = static_cast<uint16_t>(std::min(65535u, std::max(font->getFeaMaxContextValue(), layoutMaxContext_)));

    // 9, 10. Vertical metrics.
    os2->sTypoAscender = truncated16(m.ascender);
    os2->sTypoDescender = truncated16(m.descender);
    os2->sTypoLineGap = truncated16(m.lineGap);
    os2->usWinAscent = utruncated16(m.safeTop);
    os2->usWinDescent = utruncated16(std::max(m.safeBottom, 0.0));
    // Runs after the hhea block because it falls back on those values, custom ones included. Both
    // Win fields are replaced together, and the sign is turned: a descender of -250 gives 250.
    if (os2->usWinAscent == 0) {
        os2->usWinAscent = static_cast<uint16_t>(std::max<int>(0, hhea->ascender));
        os2->usWinDescent = static_cast<uint16_t>(std::max<int>(0, -hhea->descender));
    }
    os2->sxHeight = truncated16(m.xHeight);
    os2->sCapHeight = truncated16(m.capsHeight);

    // 11. Sub- and superscripts, strikeout.
    fill_value("subscript_x_size", os2->ySubscriptXSize);
    fill_value("subscript_y_size", os2->ySubscriptYSize);
    fill_value("subscript_x_offset", os2->ySubscriptXOffset);
    fill_value("subscript_y_offset", os2->ySubscriptYOffset);
    fill_value("superscript_x_size", os2->ySuperscriptXSize);
    fill_value("superscript_y_size", os2->ySuperscriptYSize);
    fill_value("superscript_x_offset", os2->ySuperscriptXOffset);
    fill_value("superscript_y_offset", os2->ySuperscriptYOffset);
    fill_value("strikeout_size", os2->yStrikeoutSize);
    fill_value("strikeout_position", os2->yStrikeoutPosition);

    // 12, 13. Family class and PANOSE.
    int familyClass = 0;
    if (style->findValue("ibm_family_class", familyClass)) os2->sFamilyClass = uint16_t(familyClass);
    os2->panose.load(n.getName("panose"));
    if (f.monospaced) {
        uint16_t* d = os2->panose.digits;
        // The monospaced value of d[3] depends on the family kind in d[0]. For a kind not listed
        // the digits are wiped, so ten zeros become 2 0 0 9 followed by six zeros.
        switch (d[0]) {
        case 2: d[3] = 9; break;
        case 3: d[3] = 3; break;
        case 4: d[3] = 9; break;
        case 5: d[3] = 3; break;
        default:
            std::fill(d, d + 10, uint16_t(0));
            d[0] = 2;
            d[3] = 9;
        }
    }

    // 14. Caret.
    int rise = 1, run = 0;
    // The sign is turned because a font leaning right has a negative italicAngle but needs a
    // positive run: -12 gives rise 47 and run 10. The post table below takes the angle unturned.
    process_caret_italic(-m.italicAngle, rise, run);
    hhea->caretSlopeRise = static_cast<int16_t>(rise);
    hhea->caretSlopeRun = static_cast<int16_t>(run);
    hhea->caretOffset = truncated16(m.caretOffset);

    // 15. post.
    post->underlinePosition = truncated16(m.underlinePosition);
    post->underlineThickness = truncated16(m.underlineThickness);
    post->italicAngle = TTFixed(m.italicAngle).value;
    post->isFixedPitch = f.monospaced;

    // 16. head.
    int direction = 0;
    if (style->findValue("head_font_direction_hint", direction)) head->fontDirectionHint = int16_t(direction);
    // The minor version counts thousandths: major 1 and minor 250 give 1.25.
    head->fontRevision = TTFixed(n.versionMajor + n.versionMinor / 1000.0).value;
    head->created = font->created;
}

} // namespace ot
