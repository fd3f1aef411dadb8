// The writer driver: entry points, the order of the build stages, progress, cancel and reports.
#include "tessaron/sfnt/Writer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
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

std::string Writer::product_version = "OV842";

namespace {

int16_t int16(double v)
{
    double r = ts::roundHalfAway(v);
    return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, r)));
}

uint16_t uint16(double v)
{
    double r = ts::roundHalfAway(v);
    return static_cast<uint16_t>(std::max(0.0, std::min(65535.0, r)));
}

} // namespace

Writer::Writer(ts::Package& package, std::iostream* out) : font(package.font), style(package.style), output(out) {}

Writer::~Writer() = default;

bool Writer::validate()
{
    return font && output && output->good();
}

bool Writer::go(Settings const& options, bool signedLater)
{
    options_ = options;
    if (!validate()) return false;
    try {
        if (options_.cff || !options_.deviceMetrics) {
            FontFile file(output);
            file.writerFlag = signedLater;
            makeTables(options_, file);
            file.writeTableDirectory(true);
        } else {
            // TrueType with device metrics goes through memory first, then to the real output.
            std::stringstream memory;
            FontFile file(&memory);
            file.writerFlag = signedLater;
            makeTables(options_, file);
            file.writeTableDirectory(true);
            file.setOutStream(output);
            file.writeTableDirectory(true);
        }
        return true;
    } catch (Exception const& e) {
        if (e.code == 34)
            ts::eLog << "Operation was cancelled by user" << std::endl;
        else
            e.say();
    } catch (...) {
        ts::eLog << "OT file write error: something is wrong." << std::endl;
    }
    return false;
}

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
    if (!progress || index % 100 != 0 || count == 0) return;
    int percent = static_cast<int>(index * 100 / count);
    if (progress(0, percent)) throw Exception(34);
}

void Writer::makeTablesImpl(FontFile& file)
{
    file.progress = progress;
    file.binaryHinting = options_.writeBinaryHinting;
    file.exportGlyphNames = options_.glyphNames;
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
    if (options_.cff)
        setupCff(file);
    else
        prepareTrueType(list);
    fillTables(file);
    if (!file.getTable(Tag("head"), false)) throw Exception(10);
}

void Writer::fillTables(FontFile& file)
{
    auto* head = dynamic_cast<tHead*>(file.getTable(Tag("head"), false));
    auto* maxp = dynamic_cast<tMaxp*>(file.getTable(Tag("maxp"), false));
    auto* hhea = dynamic_cast<tHhea*>(file.getTable(Tag("hhea"), false));
    auto* os2 = dynamic_cast<tOS2*>(file.getTable(Tag("OS/2"), false));
    auto* post = dynamic_cast<tPost*>(file.getTable(Tag("post"), false));
    auto* name = dynamic_cast<tName*>(file.getTable(Tag("name"), false));
    auto* cmap = dynamic_cast<tCmap*>(file.getTable(Tag("cmap"), false));
    auto* hmtx = dynamic_cast<tHmtx*>(file.getTable(Tag("hmtx"), false));
    auto* glyf = dynamic_cast<tGlyf*>(file.getTable(Tag("glyf"), false));

    ts::StyleMetrics const& m = style->metrics;
    ts::StyleNames const& n = style->names;
    head->flags = static_cast<uint16_t>(static_cast<unsigned short>(style->flags.head));
    head->macStyle = static_cast<uint16_t>((style->flags.bold ? 1 : 0) | (style->flags.italic ? 2 : 0));
    head->created = font->created;
    head->fontRevision = TTFixed(style->names.versionMajor + style->names.versionMinor / 1000.0).value;
    head->xMin = head->yMin = head->xMax = head->yMax = 0;
    head->state = Table::StateRecalculated;

    maxp->version = options_.cff ? 0x00005000 : 0x00010000;
    ts::MaxpHinting const& limits = font->hinting.maxp;
    maxp->maxZones = std::max<uint16_t>(1, std::min<uint16_t>(2, limits.maxZones ? limits.maxZones : 2));
    maxp->maxTwilightPoints = limits.maxTwilightPoints;
    maxp->maxStorage = limits.maxStorage;
    maxp->maxFunctionDefs = limits.maxFunctionDefs;
    maxp->maxInstructionDefs = limits.maxInstructionDefs;
    maxp->maxStackElements = limits.maxStackElements;
    if (glyf) glyf->recalc();
    maxp->state = Table::StateRecalculated;

    if (hmtx && glyf) hmtx->recalc();
    hhea->ascender = int16(m.ascender);
    hhea->descender = int16(m.descender);
    hhea->lineGap = int16(m.lineGap);
    hhea->caretOffset = int16(m.caretOffset);
    if (m.italicAngle != 0) {
        hhea->caretSlopeRise = int16(1000);
        hhea->caretSlopeRun = int16(1000 * std::tan(-m.italicAngle * M_PI / 180.0));
    }
    if (hmtx && glyf) hhea->recalc();

    post->version = (options_.glyphNames == 3 || options_.cff) ? 0x00030000 : 0x00020000;
    post->italicAngle = TTFixed(m.italicAngle).value;
    post->underlinePosition = int16(m.underlinePosition);
    post->underlineThickness = int16(m.underlineThickness);
    post->isFixedPitch = style->flags.monospaced;
    post->recalc();

    if (cmap) cmap->recalc();
    os2->usWeightClass = uint16(m.weight);
    os2->usWidthClass = uint16(m.width);
    os2->sTypoAscender = int16(m.ascender);
    os2->sTypoDescender = int16(m.descender);
    os2->sTypoLineGap = int16(m.lineGap);
    os2->usWinAscent = uint16(std::max<double>(head->yMax, m.ascender));
    os2->usWinDescent = uint16(std::max<double>(-head->yMin, -m.descender));
    os2->sxHeight = int16(m.xHeight);
    os2->sCapHeight = int16(m.capsHeight);
    os2->fsSelection.bold = style->flags.bold;
    os2->fsSelection.italic = style->flags.italic;
    os2->fsSelection.regular = !style->flags.bold && !style->flags.italic;
    os2->recalc();

    // The names in their least form: the style's own names and its English dictionary.
    name->names.clear();
    auto add = [&](uint16_t id, std::string const& text) {
        if (!text.empty()) name->addName(id, text, false, false, true);
    };
    for (auto const& e : n.dict) {
        int id = ts::Font::nameID(e.first);
        if (id >= 0 && id != 1 && id != 2 && id != 4 && id != 6 && id != 16 && id != 17) add(uint16_t(id), e.second);
    }
    std::string const family = !n.sgn.empty() ? n.sgn : n.tfn;
    std::string const sub = !n.sln.empty() ? n.sln : (!n.tsn.empty() ? n.tsn : "Regular");
    add(1, family);
    add(2, sub);
    add(4, !n.ffn.empty() ? n.ffn : family + " " + sub);
    add(5, n.version);
    add(6, n.psn);
    if (!n.tfn.empty() && n.tfn != family) add(16, n.tfn);
    if (!n.tsn.empty() && n.tsn != sub) add(17, n.tsn);
    for (auto const& r : n.records) name->addName(r.second);
    std::stable_sort(name->names.begin(), name->names.end());
    name->recalc();
}

} // namespace ot
