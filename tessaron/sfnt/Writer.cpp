// The writer driver: entry points, the order of the build stages, progress, cancel and reports.
#include "tessaron/sfnt/Writer.h"

#include "tessaron/bitmap/Ebdt.h"
#include "tessaron/bitmap/Eblc.h"
#include "tessaron/bitmap/Sbix.h"
#include "tessaron/svg/SvgTable.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AutohintGlyph.h"
#include "tessaron/hinting/Autostems.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/Cmap.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Hhea.h"
#include "tessaron/sfnt/Hmtx.h"
#include "tessaron/sfnt/Loca.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/NumericLocale.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Post.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace ot {

// Drives a font build from a package to an output stream. go checks the writer, builds the tables
// into a FontFile and then writes the table directory; makeTables and writeTables serve callers
// that bring their own FontFile. All three reach makeTablesImpl, whose stages depend on their
// order, since later ones read tables, glyph lists and member values left by earlier ones.
// Failures travel as exceptions, which go turns into a log message and false. Two further steps
// here add picture tables and fit the metrics to them.
std::string Writer::product_version = "OV842";

namespace {

// Rounds first, then limits to 0 to 65535: -3.2 gives 0 and 70000 gives 65535 instead of wrapping
// round.
uint16_t uint16(double v)
{
    double r = ts::roundHalfAway(v);
    return static_cast<uint16_t>(std::max(0.0, std::min(65535.0, r)));
}

} // namespace

// The writer borrows the font, style and stream by pointer, so they must outlive it.
Writer::Writer(ts::Package& package, std::iostream* out) : font(package.font), style(package.style), output(out) {}

// Defined here rather than in the header, where the types held by the unique_ptr members are only
// declared; deleting them needs the full classes.
Writer::~Writer() = default;

bool Writer::validate()
{
    // A missing style is no obstacle: the code that reads it tests the pointer first.
    return font && output && output->good();
}

bool Writer::go(Settings const& options, bool signedLater)
{
    options_ = options;
    if (!validate()) return false;
    try {
        // The device-metrics step (hdmx, LTSH, VDMX from hinted rasters) is not built: the option
        // is refused aloud rather than taken as done.
        if (!options_.cff && options_.deviceMetrics)
            ts::eLog << "Device metrics (hdmx, LTSH, VDMX) cannot be made yet: the font is written without them."
                     << std::endl;
        FontFile file(output);
        // With this flag set, makeTablesImpl adds no empty DSIG table.
        file.writerFlag = signedLater;
        makeTables(options_, file);
        file.writeTableDirectory(true);
        return true;
    } catch (Exception const& e) {
        // Code 34 is what tick throws when the progress callback asks to stop, so it is reported
        // as a cancel and not as an error.
        if (e.code == 34)
            ts::eLog << "Operation was cancelled by user" << std::endl;
        else
            e.say();
    } catch (...) {
        ts::eLog << "OT file write error: something is wrong." << std::endl;
    }
    return false;
}

// Gives true or throws: errors pass through to the caller, as they do from writeTables. The
// NumericLocale object lives until the build has ended.
bool Writer::makeTables(Settings const& options, FontFile& file)
{
    options_ = options;
    NumericLocale c;
    makeTablesImpl(file);
    return true;
}

bool Writer::writeTables(Settings const& options, FontFile& file)
{
    makeTables(options, file);
    file.writeTableDirectory(true);
    return true;
}

void Writer::tick(size_t index, size_t count)
{
    // The callback is asked at each hundredth index only: index 300 of 1200 reports 25 percent. A
    // result other than zero cancels the build.
    if (!progress || index % 100 != 0 || count == 0) return;
    int percent = static_cast<int>(index * 100 / count);
    if (progress(0, percent)) throw Exception(34);
}

// Tells whether a glyph in the list has something to draw. A composite counts unless it was
// decomposed and came out without contours; a simple glyph needs a state other than sEmpty and at
// least one contour end.
bool Writer::carriesOutlines(std::vector<ts::Glyph*> const& list)
{
    for (ts::Glyph const* g : list) {
        ts::TrueTypeData const* tt = g ? g->ttData() : nullptr;
        if (!tt) continue;
        if (!g->components.empty() ? (tt->state != ts::TrueTypeData::sDecomposed || !tt->endpoint.empty())
                                   : (tt->state != ts::TrueTypeData::sEmpty && !tt->endpoint.empty()))
            return true;
    }
    return false;
}

void Writer::colourBitmaps(FontFile& file)
{
    // colorFormats is indexed as sbix, COLR, CBDT with CBLC, SVG; COLR is handled by colourTable.
    if (!options_.cff && options_.colorFormats[0]) {
        auto* sbix = dynamic_cast<tSbix*>(file.createTable(Tag("sbix")));
        sbix->recalc();
        bool const any = std::any_of(sbix->records.begin(), sbix->records.end(),
                                     [](SbixRecord const& r) { return !r.bitmap.empty(); });
        // A table from createTable belongs to this function until addTable takes it, so one
        // without pictures is deleted here.
        if (any)
            file.addTable(sbix);
        else
            delete sbix;
    }
    if (options_.colorFormats[3]) {
        auto* svg = dynamic_cast<tSvg*>(file.createTable(Tag("SVG ")));
        svg->recalc();
        if (!svg->documents.empty())
            file.addTable(svg);
        else
            delete svg;
    }
    if (!options_.colorFormats[2]) return;
    auto* cbdt = dynamic_cast<tEbdt*>(file.addTable(Tag("CBDT")));
    auto* cblc = dynamic_cast<tEblc*>(file.addTable(Tag("CBLC")));
    if (!cbdt || !cblc) return;
    // The bitmaps are prepared first, then CBLC is calculated, then CBDT. If no size table
    // results, both go, as neither is of use without the other.
    cbdt->prepareBitmaps(style);
    cblc->recalc();
    cbdt->recalc();
    if (cblc->sizeTables.empty()) {
        file.killTable(Tag("CBLC"));
        file.killTable(Tag("CBDT"));
    }
}

namespace {

// The layout stage sees the export glyphs as the font's glyphs and edits the stored tables; the
// font gets its own list and tables back however the build ends.
class FontState {
public:
    // Copies the stored tables at once, so edits made at any later stage can be undone.
    explicit FontState(ts::Font* font) : font_(font), tables_(font->tables) {}
    ~FontState() { restore(); }
    void useGlyphs(std::vector<ts::Glyph*> const& list)
    {
        // A second call must not run, or the export list would be saved over the font's own.
        if (swapped_) return;
        saved_.swap(font_->glyphs);
        font_->glyphs.assign(list.begin(), list.end());
        font_->clearMaps();
        swapped_ = true;
    }
    // May run more than once: makeTablesImpl calls it when the layout stages are done and the
    // destructor calls it again. The glyph list is swapped back only once; the tables are assigned
    // each time.
    void restore()
    {
        if (swapped_) {
            font_->glyphs.swap(saved_);
            saved_.clear();
            font_->clearMaps();
            swapped_ = false;
        }
        font_->tables = tables_;
    }

private:
    ts::Font* font_;
    std::map<std::string, std::string> const tables_;
    ts::Font::GlyphList saved_;
    bool swapped_ = false;
};

} // namespace

void Writer::makeTablesImpl(FontFile& file)
{
    file.progress = progress;
    file.binaryHinting = options_.writeBinaryHinting;
    file.exportGlyphNames = options_.glyphNames;
    // The layout results of an earlier build must not reach the names and OS/2 of this one.
    layoutMaxContext_ = 0;
    layoutNameIDs_.clear();
    // Stands ahead of the stages that can throw, so that its destructor restores the font on a
    // cancel or an error too.
    FontState state(font);
    for (char const* tag : {"name", "head", "maxp", "post", "cmap", "hhea", "OS/2"}) file.addTable(Tag(tag));
    if (!file.writerFlag) {
        // An empty signature table: version 1, no signatures, no flags.
        auto* dsig = new tBinary(Tag("DSIG"), std::string("\0\0\0\1\0\0\0\0", 8));
        dsig->file = &file;
        file.addTable(dsig);
    }
    file.addTable(Tag("hmtx"));
    auto* head = dynamic_cast<tHead*>(file.getTable(Tag("head"), false));
    if (style) head->unitsPerEm = uint16(style->metrics.upm > 0 ? style->metrics.upm : 1000);
    if (progress && font->glyphs.size() > 5000) progress(1, 1);
    std::vector<ts::Glyph*>& list = setupOutlineTable(file);
    exportGlyphList(list);
    // The hinter is attached before the outlines are made and released once the glyph programs are
    // compiled.
    attachAutohinter(file);
    if (options_.cff)
        setupCff(file);
    else
        prepareTrueType(list);
    // Called for CFF as well, where it clears the results of an earlier build and returns.
    compileTrueTypeHinting(file, list);
    releaseAutohinter(file);
    fillOutlineValues(file);
    fillCommonValues(file);
    legacyKernTable(file, list);
    state.useGlyphs(list);
    layoutTables(file, list);
    fillNamesAndMetrics(file);
    colourBitmaps(file);
    colourTable(file);
    hintingTables(file);
    statTable(file);
    sbixFixups(file, list);
    state.restore();
    customTables(file);
    // Comes after the custom tables so that stored tables with variation data are covered as well.
    withoutVariations(file);
    if (!file.getTable(Tag("head"), false)) throw Exception(10);
    if (!options_.cff && options_.colorFormats[2] && !carriesOutlines(list)) {
        // A font of pictures only: an outline table of empty glyphs is no valid table.
        for (char const* tag : {"glyf", "loca", "cvt ", "fpgm", "prep", "gasp"}) file.killTable(Tag(tag));
    }
}

void Writer::sbixFixups(FontFile& file, std::vector<ts::Glyph*>& list)
{
    // Glyphs drawn only as sbix pictures still need an outline record: two single points at the
    // picture's corners give rasterisers and the metric tables the picture's extent.
    if (options_.cff || !options_.colorFormats[0] || list.empty()) return;
    auto* sbix = dynamic_cast<tSbix*>(file.getTable(Tag("sbix"), false));
    auto* head = dynamic_cast<tHead*>(file.getTable(Tag("head"), false));
    auto* hhea = dynamic_cast<tHhea*>(file.getTable(Tag("hhea"), false));
    auto* hmtx = dynamic_cast<tHmtx*>(file.getTable(Tag("hmtx"), false));
    auto* glyf = dynamic_cast<tGlyf*>(file.getTable(Tag("glyf"), false));
    if (!sbix || !head || !hhea || !hmtx || !glyf) return;
    double box[4] = {double(std::min(head->xMin, head->xMax)), double(std::min(head->yMin, head->yMax)),
                     double(std::max(head->xMin, head->xMax)), double(std::max(head->yMin, head->yMax))};
    double minLsb = hhea->minLeftSideBearing;
    double minRsb = hhea->minRightSideBearing;
    double maxExtent = hhea->xMaxExtent;
    // Drops the fraction towards zero, then limits to the int16_t range: -12.7 becomes -12 and
    // 40000 becomes 32767.
    auto clamp16 = [](double v) { return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, std::trunc(v)))); };
    // Glyphs and sbix records are matched by index.
    for (size_t i = 0; i < list.size() && i < sbix->records.size(); ++i) {
        SbixRecord const& r = sbix->records[i];
        ts::Glyph* g = list[i];
        if (!g || r.bitmap.empty() || r.ppem == 0) continue;
        // An empty or inverted picture box is taken as four zeros.
        bool const valid = !r.boxEmpty && r.box[0] <= r.box[2] && r.box[1] <= r.box[3];
        double const b[4] = {valid ? r.box[0] : 0, valid ? r.box[1] : 0, valid ? r.box[2] : 0, valid ? r.box[3] : 0};
        double const advance = std::trunc(g->layerAdvanceWidth(std::string()));
        ts::TrueTypeData* tt = g->ttDataCreate();
        // A glyph that has an outline keeps it; its picture still widens the font's extremes
        // below.
        if (tt->state == ts::TrueTypeData::sEmpty) {
            tt->advanceWidth = uint16(advance);
            tt->xMin = clamp16(b[0]);
            tt->yMin = clamp16(b[1]);
            tt->xMax = clamp16(b[2]);
            tt->yMax = clamp16(b[3]);
            tt->points.clear();
            tt->endpoint.clear();
            // Each point is a contour of its own, so the contour ends are 0 and 1.
            for (int c = 0; c < 2; ++c) {
                ts::TrueTypePoint p;
                p.x = c ? tt->xMax : tt->xMin;
                p.y = c ? tt->yMax : tt->yMin;
                p.flags = ts::TrueTypePoint::onCurve;
                tt->points.push_back(p);
                tt->endpoint.push_back(static_cast<uint16_t>(c));
            }
            tt->state = ts::TrueTypeData::sValid;
        }
        if (box[2] < box[0] || box[3] < box[1]) {
            std::copy(b, b + 4, box);
        } else {
            box[0] = std::min(box[0], b[0]);
            box[1] = std::min(box[1], b[1]);
            box[2] = std::max(box[2], b[2]);
            box[3] = std::max(box[3], b[3]);
        }
        minLsb = std::min(minLsb, b[0]);
        // The extremes start from the hhea values, so pictures can only widen them. With advance
        // 1000 and a box from 50 to 900, the candidates are 50 on the left, 100 on the right and
        // an extent of 900.
        minRsb = std::min(minRsb, advance - b[2]);
        maxExtent = std::max(maxExtent, b[2]);
        // Keeps the left side bearing equal to xMin of the outline record.
        if (i < hmtx->metrics.size()) hmtx->metrics[i].lsb = tt->xMin;
    }
    // Recalculated after the loop has changed the outline records; the widened head and hhea
    // values are stored last.
    glyf->recalc();
    bool const inverted = box[2] < box[0] || box[3] < box[1];
    head->xMin = inverted ? 0 : clamp16(box[0]);
    head->yMin = inverted ? 0 : clamp16(box[1]);
    head->xMax = inverted ? 0 : clamp16(box[2]);
    head->yMax = inverted ? 0 : clamp16(box[3]);
    hhea->minLeftSideBearing = clamp16(minLsb);
    hhea->minRightSideBearing = clamp16(minRsb);
    hhea->xMaxExtent = clamp16(maxExtent);
}

} // namespace ot
