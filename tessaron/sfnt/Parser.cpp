// The reader driver: entry points, the fixed order of the conversion steps and error reports.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/Cmap.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/NumericLocale.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <memory>
#include <ostream>

namespace ot {

namespace {

// Cancellation, code 34, is logged as a plain message, and any other exception describes itself.
// go and getNames return false in both cases, so their callers cannot tell the two apart by the
// result.
void report(Exception const& e)
{
    if (e.code == 34)
        ts::eLog << "Operation was cancelled by user" << std::endl;
    else
        e.say();
}

} // namespace

// This constructor leaves server null and the next one leaves stream null; the other methods
// choose their source by testing server first. The source is not owned and has to outlive the
// calls that read from it.
Parser::Parser(ts::Package& package, std::istream* in, uint32_t dirOffset, uint32_t base)
    : font(package.font), style(package.style), stream(in), directoryOffset(dirOffset), tableOffsetBase(base)
{
}

Parser::Parser(ts::Package& package, TableServer* s) : font(package.font), style(package.style), server(s) {}

// A table server is accepted without any check. A stream is tested through a temporary FontFile
// set to the same offsets as the real read, and an Exception thrown there counts as an invalid
// font instead of reaching the caller.
bool Parser::validate()
{
    if (server) return true;
    if (!stream || !stream->good()) return false;
    FontFile f(stream);
    f.sfntOffset = directoryOffset;
    f.tableBase = tableOffsetBase;
    try {
        return f.validate();
    } catch (Exception const&) {
        return false;
    }
}

// The whole import in one call: the FontFile lives only for this call and is freed on every way
// out. Only ot::Exception is turned into a report and false; anything else passes through to the
// caller.
bool Parser::go(Settings const& options)
{
    if (!font || !style || !validate()) return false;
    std::unique_ptr<FontFile> file;
    try {
        file.reset(server ? new FontFile(server) : new FontFile(stream));
        file->progress = progress;
        // Both offsets have to be in place before the directory is loaded, since a collection
        // member does not start at the beginning of its stream.
        file->sfntOffset = directoryOffset;
        file->tableBase = tableOffsetBase;
        settings_ = options;
        file->loadTableDirectory();
        return makeTables(*file);
    } catch (Exception const& e) {
        report(e);
        return false;
    }
}

// Works on a FontFile the caller owns. Unlike go it neither validates, nor installs the progress
// callback, nor catches, so exceptions reach the caller.
bool Parser::parseTables(Settings const& options, FontFile& file)
{
    settings_ = options;
    file.sfntOffset = directoryOffset;
    file.tableBase = tableOffsetBase;
    file.loadTableDirectory();
    return makeTables(file);
}

bool Parser::makeTables(FontFile& file)
{
    // Declared before the release guard, the locale object is destroyed after it, so the
    // conversion and its clean-up both run under the "C" numeric locale.
    NumericLocale c;
    // The destructor runs on success, on an early false and on an exception alike. It gives back
    // the one reference held per glyph and clears head_ and maxp_, which came from a file that go
    // destroys soon after this returns.
    struct Release {
        Parser* p;
        ~Release()
        {
            for (ts::Glyph* g : p->glyphs_)
                if (g) g->remove();
            p->glyphs_.clear();
            p->usedNames_.clear();
            p->featureVariations_.clear();
            p->head_ = nullptr;
            p->maxp_ = nullptr;
        }
    } release{this};
    return makeTablesImpl(file);
}

bool Parser::makeTablesImpl(FontFile& file)
{
    // head, cmap and name are required, and a font lacking one is refused before any step has
    // touched the package. maxp and OS/2 are only requested: maxp_ may be null in the steps below.
    head_ = dynamic_cast<tHead*>(file.getTable(Tag("head"), true));
    if (!head_) return false;
    maxp_ = dynamic_cast<tMaxp*>(file.getTable(Tag("maxp"), true));
    file.getTable(Tag("OS/2"), true);
    if (!file.getTable(Tag("cmap"), true)) return false;
    if (!file.getTable(Tag("name"), true)) return false;

    // The order of the steps matters. Glyphs come first because later steps work on glyphs_;
    // variations are read before moveComponents because their points count the components per
    // glyph; colour layers are made before addGlyphsToFont, which leaves out glyphs used only as
    // such layers.
    takeGlyphs(file);
    applyUnicodes(file);
    if (font) font->layout.setParentStyle(style);
    hintingRecord(file);
    font->init();
    nameGlyphs(file);
    outlineRecords(file);
    glyphVariations(file);
    convertCurves(file);
    statValues(file);
    moveComponents();
    opticalBounds(file);
    svgLayers(file);
    colourLayers(file);
    addGlyphsToFont(file);
    bitmapLayers(file);
    styleValues(file);
    layoutTables(file);
    gaspRecords(file);
    storedTables(file);
    fontValues(file);
    featureOpticalBounds();
    kerning(file);
    masterRecords(file);
    // Compiled layout that was only read for its kerning goes; the stored binary tables stay. The
    // lookups converted from an Apple morph table were asked for on their own and stay too.
    bool const morph = settings_.storeAAT && (file.hasTable(Tag("morx")) || file.hasTable(Tag("mort")));
    // This has to stay after kerning, which can take its pairs from the kern feature in the data
    // dropped here.
    if (!settings_.featuresDecompile && !morph) font->getLayoutFea()->clearFeaturesData(false);
    // head's flags into the style and its dates into the font.
    style->flags.head.init(head_->flags);
    font->created = head_->created;
    font->modified = head_->modified;
    return true;
}

// Fonts not marked as Cff go to the TrueType records and leave cff_ alone. For the others cff_ is
// set before the table is looked up, so cff() answers true even if neither table can be used.
void Parser::hintingRecord(FontFile& file)
{
    if (file.cff != FontFile::Cff) {
        trueTypeHinting(file);
        return;
    }
    cff_ = true;
    Table* t = file.getTable(Tag("CFF "), true);
    if (!t) t = file.getTable(Tag("CFF2"), true);
    auto* cff = dynamic_cast<tCff*>(t);
    if (!cff) return;
    // Shapes are replaced as a whole, whereas the name dictionary, values and encoding below are
    // merged: a key the CFF table lacks keeps its earlier entry.
    font->shapes.clear();
    for (auto const& s : cff->subrShapes) font->shapes[s.first] = s.second;
    font->hinting = cff->hinting;
    font->masterHintings = cff->masterHinting;

    // The PostScript names and values fill the style first; the name, OS/2, hhea and post tables
    // read later take precedence where they have their own.
    ts::StyleNames& n = style->names;
    for (auto const& e : cff->names.dict) n.dict[e.first] = e.second;
    // An empty name never overwrites one the style already has. The monospaced flag and the three
    // metrics further down are copied unconditionally, zero included.
    if (!cff->names.ffn.empty()) n.ffn = cff->names.ffn;
    if (!cff->names.tfn.empty()) n.tfn = cff->names.tfn;
    if (!cff->names.sgn.empty()) n.sgn = cff->names.sgn;
    if (!cff->names.weight.empty()) n.weight = cff->names.weight;
    for (auto const& v : cff->values) style->values[v.first] = v.second;
    style->flags.monospaced = cff->flags.monospaced;
    style->metrics.italicAngle = cff->metrics.italicAngle;
    style->metrics.underlinePosition = cff->metrics.underlinePosition;
    style->metrics.underlineThickness = cff->metrics.underlineThickness;
    for (auto const& e : cff->encoding) style->coding.encoding[static_cast<int>(e.first)] = e.second;
}

// Reads only the names, without converting the font: just head, name and OS/2 are requested, and
// font and style may be null. A missing head or name table gives false, while a missing OS/2 is
// passed on as null.
bool Parser::getNames(Settings const& options, ts::StyleNames& names)
{
    if (!validate()) return false;
    try {
        std::unique_ptr<FontFile> file(server ? new FontFile(server) : new FontFile(stream));
        file->sfntOffset = directoryOffset;
        file->tableBase = tableOffsetBase;
        file->loadTableDirectory();
        auto* head = dynamic_cast<tHead*>(file->getTable(Tag("head"), true));
        if (!head) return false;
        auto* name = dynamic_cast<tName*>(file->getTable(Tag("name"), true));
        auto* os2 = dynamic_cast<tOS2*>(file->getTable(Tag("OS/2"), true));
        if (!name) return false;
        // The parser also yields style flags; they land in this local object and are dropped, so
        // the package's style stays unchanged.
        ts::StyleFlags scratch;
        return parseNameTable(file->cff == FontFile::Cff, options.namesGrouping, options.readMacSpecificNaming,
                              head, name, os2, names, scratch);
    } catch (Exception const& e) {
        report(e);
        return false;
    }
}

} // namespace ot
