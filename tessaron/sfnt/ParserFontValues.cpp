// Reader steps of the font-wide values: the TrueType hinting record, the style's names, metrics,
// weight, width, slope and flags, and the values of OS/2, hhea and head.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/Target.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/Gasp.h"
#include "tessaron/sfnt/Hdmx.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Hhea.h"
#include "tessaron/sfnt/Ltsh.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Post.h"
#include "tessaron/sfnt/Vdmx.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cmath>

namespace ot {

namespace {

// A null result or a table of another type gives an empty vector, so the caller can store the
// result without a test.
std::vector<char> rawOf(FontFile& file, char const* tag)
{
    auto* t = dynamic_cast<tBinary*>(file.getTable(Tag(tag), true));
    return t ? t->bytes : std::vector<char>();
}

// Device tables are extras of the hinting: one that does not fit the font is left out, the font
// still opens.
template <class Load> void optional(Load&& load)
{
    // Exceptions of the font reader are swallowed, except code 34, which must reach the caller.
    // Other exception types aren't caught and pass through as well.
    try {
        load();
    } catch (Exception const& e) {
        if (e.code == 34) throw;
    }
}

} // namespace

// Copies hinting data into the font, and per-glyph device widths into the glyphs, so glyphs_ must
// be filled first. With storeOriginalHinting off, nothing is touched.
void Parser::trueTypeHinting(FontFile& file)
{
    if (!settings_.storeOriginalHinting) return;
    ts::FontHinting& h = font->hinting;
    if (file.hasTable(Tag("VDMX")))
        optional([&] {
            if (auto* vdmx = dynamic_cast<tVdmx*>(file.getTable(Tag("VDMX"), true))) {
                // Cleared only once the table has been read, so a failing table leaves the former
                // records in place.
                h.vdmx.clear();
                for (auto const& r : vdmx->records) h.vdmx.push_back({r.yPelHeight, r.yMax, r.yMin});
            }
        });
    if (file.hasTable(Tag("hdmx")))
        optional([&] {
            if (auto* hdmx = dynamic_cast<tHdmx*>(file.getTable(Tag("hdmx"), true))) {
                h.hdmx.clear();
                for (auto const& r : hdmx->records) {
                    // The font keeps the list of sizes, while the widths go to the glyphs, keyed
                    // by the same size.
                    h.hdmx.push_back(r.pixelSize);
                    // Stops at the shorter of the two lists, so a record with too few or too many
                    // widths does no harm; glyphs without TrueType data are skipped.
                    for (size_t i = 0; i < glyphs_.size() && i < r.widths.size(); ++i)
                        if (glyphs_[i] && glyphs_[i]->ttData()) glyphs_[i]->ttData()->hdmx[r.pixelSize] = r.widths[i];
                }
            }
        });
    // Read for the sake of loading it; the result isn't used here.
    if (file.hasTable(Tag("LTSH"))) optional([&] { file.getTable(Tag("LTSH"), true); });
    // These three are read outside optional, so an exception from them stops the step. Tags have
    // four characters, hence the space in "cvt ".
    h.cvt = rawOf(file, "cvt ");
    h.prep = rawOf(file, "prep");
    h.fpgm = rawOf(file, "fpgm");
    if (maxp_) {
        h.maxp.maxZones = maxp_->maxZones;
        h.maxp.maxTwilightPoints = maxp_->maxTwilightPoints;
        h.maxp.maxStorage = maxp_->maxStorage;
        h.maxp.maxFunctionDefs = maxp_->maxFunctionDefs;
        h.maxp.maxInstructionDefs = maxp_->maxInstructionDefs;
        h.maxp.maxStackElements = maxp_->maxStackElements;
    }
}

// Derives names, slope, weight and width from several tables that may disagree or be missing;
// head_ must be there. The name table is parsed first, because detectItalic and detectOther work
// on the name it leaves in n.
void Parser::styleValues(FontFile& file)
{
    auto* os2 = dynamic_cast<tOS2*>(file.getTable(Tag("OS/2"), true));
    auto* hhea = dynamic_cast<tHhea*>(file.getTable(Tag("hhea"), true));
    auto* post = dynamic_cast<tPost*>(file.getTable(Tag("post"), true));
    auto* name = dynamic_cast<tName*>(file.getTable(Tag("name"), true));
    ts::StyleMetrics& m = style->metrics;
    ts::StyleNames& n = style->names;
    ts::StyleFlags& f = style->flags;
    m.init(head_->unitsPerEm);
    bool const cff = file.cff == FontFile::Cff;
    parseNameTable(cff, settings_.namesGrouping, settings_.readMacSpecificNaming, head_, name, os2, n, f);

    // Fewer than two metrics means that all glyphs share one advance. The post table below can
    // switch the flag on but not off.
    if (hhea) f.monospaced = hhea->numberOfHMetrics < 2;
    if (post) {
        if (post->isFixedPitch) f.monospaced = true;
        m.underlinePosition = post->underlinePosition;
        m.underlineThickness = post->underlineThickness;
        // A 16.16 number held between -45 and 45 degrees: -12.5 stays, -60 becomes -45.
        m.italicAngle = std::max(-45.0, std::min(45.0, TTFixed::toDouble(post->italicAngle)));
    }
    bool const macItalic = head_->macStyle & 0x02;
    double widthClass = 5, weightClass = 400;
    if (os2) {
        // The oblique bit wins over italic. After that any one hint is enough: the italic bit, the
        // macStyle bit or the name.
        f.fsSelection.useTypoMetrics = os2->fsSelection.useTypoMetrics;
        if (os2->fsSelection.oblique)
            n.slope = "Oblique";
        else if (os2->fsSelection.italic || macItalic || Target::detectItalic(n.tsn))
            n.slope = "Italic";
        else
            n.slope = "Plain";
        // Zero counts as not set, and the middle values 5 and 400 take its place, here and for the
        // weight.
        widthClass = os2->usWidthClass ? os2->usWidthClass : 5;
        weightClass = os2->usWeightClass ? os2->usWeightClass : 400;
        // Old CFF fonts gave Thin and ExtraLight weights of 250 and 275 or so.
        if (os2->version <= 2 && cff && weightClass >= 250 && weightClass <= 399) {
            // 250 to 274 become 100 and 275 to 299 become 200, while 300 to 399 stay as they are.
            if (weightClass <= 274)
                weightClass = 100;
            else if (weightClass <= 299)
                weightClass = 200;
        }
    } else {
        // Without OS/2 only macStyle and the name are left: bit 0 is bold, bit 1 italic, bit 5
        // condensed and bit 6 extended. If both width bits are set, condensed wins.
        n.slope = macItalic || Target::detectItalic(n.tsn) ? "Italic" : "Plain";
        widthClass = (head_->macStyle & 0x20) ? 3 : (head_->macStyle & 0x40) ? 7 : 5;
        weightClass = (head_->macStyle & 0x01) ? 700 : 400;
    }
    n.width = ts::Font::widthName(unsigned(widthClass), false);
    n.weight = ts::Font::weightName(unsigned(weightClass));
    n.detectOther(n.tsn);
    // The defaults come last, so they fill only what the class lookups and detectOther left empty.
    if (n.weight.empty()) n.weight = "Regular";
    if (n.width.empty()) n.width = "Normal";
    if (n.slope.empty()) n.slope = "Plain";
    if (hhea) {
        m.dict["hhea_line_gap"] = hhea->lineGap;
        m.dict["hhea_ascender"] = hhea->ascender;
        m.dict["hhea_descender"] = hhea->descender;
        m.dict["hhea_caret_slope_rise"] = hhea->caretSlopeRise;
        m.dict["hhea_caret_slope_run"] = hhea->caretSlopeRun;
        m.dict["hhea_caret_offset"] = hhea->caretOffset;
        m.caretOffset = hhea->caretOffset;
    }
    m.width = widthClass;
    m.weight = weightClass;
}

// Sets the vertical metrics and the other OS/2, hhea and head values. It needs head_, and works on
// the same style that styleValues fills.
void Parser::fontValues(FontFile& file)
{
    auto* os2 = dynamic_cast<tOS2*>(file.getTable(Tag("OS/2"), true));
    auto* hhea = dynamic_cast<tHhea*>(file.getTable(Tag("hhea"), true));
    ts::StyleMetrics& m = style->metrics;
    if (os2) {
        style->names.dict["vendor_code"] = ts::trimmed(os2->achVendID);
        m.ascender = os2->sTypoAscender;
        m.descender = os2->sTypoDescender;
        m.lineGap = os2->sTypoLineGap;
        if (hhea) {
            // Each zero field is replaced on its own: a typographic ascender of 0 takes an hhea
            // ascender of 950, while a descender of -250 stays.
            if (os2->sTypoAscender == 0) m.ascender = hhea->ascender;
            if (os2->sTypoDescender == 0) m.descender = hhea->descender;
            if (os2->sTypoLineGap == 0) m.lineGap = hhea->lineGap;
        }
        m.safeTop = os2->usWinAscent;
        m.safeBottom = os2->usWinDescent;
        // The two heights exist in the table from version 2 on; for older ones the style's values
        // are left alone.
        if (os2->version > 1) {
            m.capsHeight = os2->sCapHeight;
            m.xHeight = os2->sxHeight;
        }
        // The OS/2 fields are unsigned here; offsets and positions are signed in the file.
        auto s16 = [](uint16_t v) { return double(int16_t(v)); };
        // Read as signed 16-bit: a stored 65461 becomes -75.
        m.dict["subscript_x_size"] = s16(os2->ySubscriptXSize);
        m.dict["subscript_y_size"] = s16(os2->ySubscriptYSize);
        m.dict["subscript_x_offset"] = s16(os2->ySubscriptXOffset);
        m.dict["subscript_y_offset"] = s16(os2->ySubscriptYOffset);
        m.dict["superscript_x_size"] = s16(os2->ySuperscriptXSize);
        m.dict["superscript_y_size"] = s16(os2->ySuperscriptYSize);
        m.dict["superscript_x_offset"] = s16(os2->ySuperscriptXOffset);
        m.dict["superscript_y_offset"] = s16(os2->ySuperscriptYOffset);
        m.dict["strikeout_size"] = s16(os2->yStrikeoutSize);
        m.dict["strikeout_position"] = s16(os2->yStrikeoutPosition);
        m.dict["average_width"] = os2->xAvgCharWidth;
        font->setFeaMaxContextValue(os2->usMaxContext);
        style->values["ibm_family_class"] = int16_t(os2->sFamilyClass);
        style->names.dict["panose"] = std::string(os2->panose);
        ts::StyleCoding& c = style->coding;
        c.unicodeRanges.assign(128, false);
        for (size_t i = 0; i < 128; ++i) c.unicodeRanges[i] = os2->ulUnicodeRange[i];
        // Version 0 of the table has no code page bits, so the style's list is not touched then.
        if (os2->version != 0) {
            c.codepageRanges.assign(64, false);
            for (size_t i = 0; i < 64; ++i) c.codepageRanges[i] = os2->ulCodePageRange[i];
        }
        style->flags.embedding = os2->fsType;
    } else {
        if (hhea) {
            // Without OS/2 the safe zone comes from hhea too. The bottom is a distance, so the
            // sign changes: a descender of -250 gives 250.
            m.ascender = m.safeTop = hhea->ascender;
            m.descender = hhea->descender;
            m.safeBottom = -hhea->descender;
            m.lineGap = hhea->lineGap;
        }
        font->calculateSafeZones();
    }
    style->values["ftagHEAD_LOWESTRECPPEM"] = head_->lowestRecPPEM;
    style->values["head_font_direction_hint"] = head_->fontDirectionHint;
    double const revision = TTFixed::toDouble(head_->fontRevision);
    double const whole = std::floor(revision);
    // Thousandths, rounded because 16.16 can't hold most decimals exactly: 1.005 is stored as
    // 65864/65536, about 1.005005, so the fraction is 5.005 and the minor version 5.
    double const fraction = (revision - whole) * 1000;
    style->names.versionMajor = int(whole);
    style->names.versionMinor = int(fraction > 0 ? std::floor(fraction + 0.5) : std::ceil(fraction - 0.5));
    m.curveTension = font->calculateCurvature(std::string());
    // Runs before the hhea comparison below, which therefore sees the metrics as the style finally
    // holds them.
    style->autoCorrection();
    // The writer gives hhea the typographic values unless told otherwise: a file whose hhea says
    // something else keeps its own line spacing on platforms that read hhea.
    if (hhea && (hhea->ascender != int(std::trunc(m.ascender)) || hhea->descender != int(std::trunc(m.descender)) ||
                 hhea->lineGap != int(std::trunc(m.lineGap))))
        style->flags.named["hhea_use_custom"] = true;
}

// Stores the table's ranges as they were read. A font without the table keeps whatever ranges the
// hinting record already had.
void Parser::gaspRecords(FontFile& file)
{
    if (!file.hasTable(Tag("gasp"))) return;
    if (auto* gasp = dynamic_cast<tGasp*>(file.getTable(Tag("gasp"), true))) font->hinting.gasp = gasp->ranges;
}

} // namespace ot
