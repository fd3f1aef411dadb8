// The tables that follow export choices rather than outlines: TrueType hinting programs, colour
// tables, the style attributes of a design space and the font's own custom tables.
#include "tessaron/sfnt/Writer.h"

#include "tessaron/color/Colr.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/hinting/AutohintGlyph.h"
#include "tessaron/hinting/AutohintGlyphAdobe.h"
#include "tessaron/hinting/Autostems.h"
#include "tessaron/hinting/Autozones.h"
#include "tessaron/hinting/MakeHints.h"
#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/CurvesFilter.h"
#include "tessaron/sfnt/Gasp.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/Stat.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

namespace ot {

namespace {

// Adds the tables that depend on export settings, and runs the hinting that feeds some of them.
// attachAutohinter chooses hinter, zones and stems; stemStatistics may then measure the glyphs,
// and compileTrueTypeHinting turns these members into font programs and glyph instructions before
// releaseAutohinter lets the hinter go. hintingTables later writes the compiled programs, or the
// imported ones when nothing was compiled. Colour, STAT and custom tables follow, and
// withoutVariations finally removes data that needs axes.
void addBinary(FontFile& file, Tag const& tag, std::string const& bytes)
{
    auto* t = new tBinary(tag, bytes);
    t->file = &file;
    file.addTable(t);
}

} // namespace

// The tags customTables must not copy from the font: those tied to the outline format that is not
// being written. CFF2 is refused in both cases.
std::set<std::string> Writer::excludedTags() const
{
    if (options_.cff)
        return {"gasp", "loca", "glyf", "cvt ", "fpgm", "prep", "CFF2", "cvar", "gvar", "hdmx", "LTSH", "VDMX"};
    return {"CFF ", "CFF2", "VORG"};
}

// Prepares the hinting state of one build: the settings record, the hinter, the zones and the stem
// lists. It must run before stemStatistics and compileTrueTypeHinting, which work from these
// members.
void Writer::attachAutohinter(FontFile& file)
{
    autohintRecord_ = options_.t1Autohint;
    // The two direction modes come from the TrueType settings even though the rest of the record
    // is the Type 1 one.
    autohintRecord_.hHinting = options_.ttAutohint.hHinting;
    autohintRecord_.vHinting = options_.ttAutohint.vHinting;
    if (autohintRecord_.useAdobeAutohinter)
        autohinter_ = std::make_unique<ts::AutohintGlyphAdobe>(autohintRecord_, nullptr);
    else
        autohinter_ = std::make_unique<ts::AutohintGlyphOrvanta>(autohintRecord_, nullptr);
    ts::FontHinting const& h = font->hinting;
    zones_ = h.zones;
    auto detect = [&] {
        ts::Autozones finder(font, style && style->metrics.upm > 0 ? style->metrics.upm : 1000, std::string());
        finder.run();
        zones_ = finder.zones;
    };
    // chKeep tries the font's zones, then its t1zones, and detects only when both are empty;
    // chAuto detects regardless of stored zones; other modes keep the font's zones.
    switch (autohintRecord_.zones) {
    case ts::chNone: zones_.clear(); break;
    case ts::chKeep:
        if (zones_.empty()) zones_ = h.t1zones;
        if (zones_.empty()) detect();
        break;
    case ts::chAuto: detect(); break;
    default: break;
    }
    stemsH_ = h.stemsH;
    stemsV_ = h.stemsV;
    doAutohinting_ = !options_.cff && options_.hinting && options_.autohintMode != 0 && options_.ttHinter == 1;
    recomputeH_ = recomputeV_ = false;
    // Statistics of an earlier build are dropped, and a new collector is made only when this build
    // gathers them.
    autostems_.reset();
    if (doAutohinting_) {
        if (stemsH_.empty()) stemsH_ = h.t1stemsH;
        if (stemsV_.empty()) stemsV_ = h.t1stemsV;
        // Widths are measured anew for chAuto, or for chKeep when neither the font's list nor its
        // t1 list has a stem in that direction.
        recomputeH_ = autohintRecord_.hStems == ts::chAuto || (autohintRecord_.hStems == ts::chKeep && stemsH_.empty());
        recomputeV_ = autohintRecord_.vStems == ts::chAuto || (autohintRecord_.vStems == ts::chKeep && stemsV_.empty());
        autostems_ = std::make_unique<ts::Autostems>();
    }
    if (!options_.cff || !options_.hinting || options_.autohintMode == 0) return;
    // The CFF table gets a plain pointer while autohinter_ stays the owner, so releaseAutohinter
    // must clear it.
    if (auto* cff = dynamic_cast<tCff*>(file.getTable(Tag("CFF "), false))) cff->setAutohint(autohinter_.get());
}

// Adds one glyph to the stem statistics; does nothing unless attachAutohinter set up a collector.
// Glyphs flagged no_autohinting and those without a layer are passed over.
void Writer::stemStatistics(ts::Glyph* glyph)
{
    if (!doAutohinting_ || !autostems_ || !glyph) return;
    auto flag = glyph->flags.find("no_autohinting");
    if (flag != glyph->flags.end() && flag->second) return;
    ts::Layer* layer = getBlackLayer(glyph->tsData());
    if (!layer) return;
    // Layers of more than 1000 nodes are not sent to the collector.
    if ((recomputeH_ || recomputeV_) && layer->countNodes() <= 1000) layer->send(*autostems_);
    if (autohintRecord_.useAdobeAutohinter && layer->hints.empty() && !complex_) {
        // Hints found on the outline count in the statistics as drawn ones would.
        ts::AutohintGlyphOrvanta finder(autohintRecord_, autostems_.get());
        layer->send(finder);
        finder.run(true, true);
    }
}

void Writer::releaseAutohinter(FontFile& file)
{
    // The table's pointer is cleared before the hinter is destroyed, or it would be left dangling.
    if (auto* cff = dynamic_cast<tCff*>(file.getTable(Tag("CFF "), false))) cff->setAutohint(nullptr);
    autohinter_.reset();
}

void Writer::colourTable(FontFile& file)
{
    if (!options_.colorFormats[1]) return;
    auto* colr = new tColr;
    colr->tag = Tag("COLR");
    // The table is tied to its file before recalc runs. It belongs to this function until
    // addTable, so the branch without colour glyphs deletes it and also takes any COLR and CPAL
    // out of the file.
    colr->file = &file;
    colr->init();
    colr->recalc();
    if (!colr->glyphs.empty()) {
        file.addTable(colr);
    } else {
        delete colr;
        file.killTable(Tag("COLR"));
        file.killTable(Tag("CPAL"));
    }
}

// Makes the cvt, prep and fpgm programs, then the instructions of each glyph, all from one
// interpreter and compiler pair. The programs stay in members until hintingTables writes them;
// glyph instructions go straight into the TrueType records.
void Writer::compileTrueTypeHinting(FontFile& file, std::vector<ts::Glyph*>& list)
{
    // Cleared ahead of the early returns, so that hintingTables never takes programs from a
    // previous build for those of this one.
    ttCompiled_ = false;
    ttCvt_.clear();
    ttPrep_.clear();
    ttFpgm_.clear();
    ttLimits_ = ts::MaxpHinting{};
    if (options_.cff) return;
    bool const hinterOne = options_.ttHinter == 1 && options_.autohintMode != 0;
    bool const compile = options_.hinting && (options_.compileVisualHinting || hinterOne);
    if (!compile) return;
    ts::FontHinting const& h = font->hinting;
    bool const keepImported = options_.hinting && options_.writeImportedHinting;
    auto bytes = [](std::vector<char> const& v) { return std::vector<uint8_t>(v.begin(), v.end()); };
    auto chars = [](std::vector<uint8_t> const& v) { return std::vector<char>(v.begin(), v.end()); };
    // Imported programs need at least their imported limits, so these are the starting point.
    if (keepImported) ttLimits_ = h.maxp;
    auto* head = dynamic_cast<tHead*>(file.getTable(Tag("head"), false));
    unsigned const upm = head ? head->unitsPerEm : 1000;
    if (doAutohinting_) {
        if ((recomputeH_ || recomputeV_) && autostems_) autostems_->run(4, 4);
        // Settles one stem list: chNone empties it, chAuto adds the measured widths, and chKeep
        // adds them only when the list is empty.
        auto decide = [&](std::vector<ts::Stem>& list, int mode, std::vector<uint32_t> const& found) {
            if (mode == ts::chNone) {
                list.clear();
                return;
            }
            if (mode != ts::chAuto && !(mode == ts::chKeep && list.empty())) return;
            for (uint32_t width : found) {
                ts::Stem stem;
                stem.value = width;
                list.push_back(stem);
            }
        };
        std::vector<uint32_t> const none;
        decide(stemsH_, autohintRecord_.hStems, autostems_ ? autostems_->hStems : none);
        decide(stemsV_, autohintRecord_.vStems, autostems_ ? autostems_->vStems : none);
        ts::FontHinting::generateStemsProgram(stemsH_, stemsV_, upm, true);
    }

    // The hinter receives metrics, zones and stems first and hinting_end last; the glyph loop then
    // uses it through postScriptHints.
    if (autohinter_) {
        if (style) style->metrics.send(*autohinter_);
        for (ts::Zone const& zone : zones_) zone.send(*autohinter_, true, false);
        for (ts::Stem const& stem : stemsH_) autohinter_->stem(stem.value, true, false, stem.name, stem.program);
        for (ts::Stem const& stem : stemsV_) autohinter_->stem(stem.value, false, false, stem.name, stem.program);
        autohinter_->hinting_end();
    }

    ts::ttInterpreter in;
    in.font_begin("", -1);
    if (style) style->metrics.send(in);
    // The interpreter is given the same stems and zones as the hinter, so both work from one set
    // of alignments. The first flag is true for horizontal stems.
    for (ts::Stem const& stem : stemsH_) in.stem(stem.value, true, false, stem.name, stem.program);
    for (ts::Stem const& stem : stemsV_) in.stem(stem.value, false, false, stem.name, stem.program);
    for (ts::Zone const& zone : zones_) zone.send(in, false, false);

    ts::ttCompiler compiler;
    // Without imported hinting the compiler starts from empty programs. The zone limit is turned
    // from pixels per em into font units: 1000 units and a zonePPM of 50 give 1000 / (2 * 50) =
    // 10. A zonePPM of 0 stays 0 and avoids the division.
    compiler.initTables(keepImported ? bytes(h.prep) : std::vector<uint8_t>(),
                        keepImported ? bytes(h.fpgm) : std::vector<uint8_t>(),
                        keepImported ? bytes(h.cvt) : std::vector<uint8_t>(), keepImported, ttLimits_.maxFunctionDefs,
                        static_cast<uint16_t>(h.stemSnapLimit),
                        static_cast<uint16_t>(h.zonePPM ? upm / (2 * h.zonePPM) : 0), static_cast<uint16_t>(h.codePPM),
                        static_cast<uint16_t>(h.dropoutPPM));
    // The interpreter must be set before makeTables and filled with stems and zones by then.
    compiler.interpreter = &in;
    compiler.makeTables();
    std::vector<uint8_t> out;
    // The same buffer serves each result in turn, so it is copied out before the next call.
    compiler.prep.getProgram(out);
    ttPrep_ = chars(out);
    compiler.fpgm.getProgram(out);
    ttFpgm_ = chars(out);
    compiler.cvt.getData(out);
    ttCvt_ = chars(out);
    // The larger value wins, because kept glyph instructions and compiled ones share these limits.
    // maxFunctionDefs is simply taken over, as the compiler was started from the imported count.
    ttLimits_.maxZones = std::max(ttLimits_.maxZones, compiler.maxZones);
    ttLimits_.maxStorage = std::max(ttLimits_.maxStorage, compiler.maxStorage);
    ttLimits_.maxStackElements = std::max(ttLimits_.maxStackElements, compiler.maxStackElements);
    ttLimits_.maxFunctionDefs = compiler.maxFunctionDefs;
    ttCompiled_ = true;

    bool const console = !options_.silent && list.size() > 10000;
    if (console) std::cout << "Autohinting glyphs: " << std::flush;
    in.setFontPPM(12);
    size_t processed = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        tick(i, list.size());
        ts::Glyph* g = list[i];
        if (!g) continue;
        ts::TrueTypeData* tt = g->ttDataCreate();
        // Imported instructions of a glyph are left as they are when imported hinting is written.
        if (keepImported && !tt->instructions.empty()) continue;
        auto flag = g->flags.find("no_autohinting");
        if (flag != g->flags.end() && flag->second) continue;
        ts::Layer* layer = getBlackLayer(g->tsData());
        bool const hasCommands = layer && !layer->tthData.empty();
        // Hints are looked for only when the layer has no TrueType commands. The call may give
        // back another layer or null, and the command branch below, which reads the layer, is not
        // entered in that case.
        if (options_.autohintMode != 0 && layer && !layer->shapes.empty() && !hasCommands)
            layer = postScriptHints(g, layer);
        tt->instructions.clear();
        tt->send_contour(in, g);
        in.setPPM(12);
        // A record of 1000 points or more gets no generated hints, though a program is still made
        // for it.
        bool const small = tt->points.size() < 1000;
        if (!hasCommands || options_.autohintMode == 2) {
            if (options_.autohintMode != 0 && small) in.generate(options_.ttAutohint);
        } else {
            in.restoreProgram(layer->tthData, 0);
            std::map<int, int> indexes;
            // The stored commands number the points of the layer, while the program needs those of
            // the exported record; the map translates between them.
            _create_ttg_maps(nullptr, &indexes, tt, layer);
            in.remapProgram(indexes);
        }
        compiler.makeProgram(options_.xDirectionHints);
        compiler.program.getOptimizedProgram(out);
        tt->instructions = chars(out);
        if (console && processed % 1000 == 0) std::cout << "=" << std::flush;
        ++processed;
    }
    if (console) std::cout << std::endl;
}

// Gives the export glyph's layer hints as the two direction modes ask and returns the layer that
// holds them, which may be a fresh copy. Null comes back only when a copied record has no such
// layer.
ts::Layer* Writer::postScriptHints(ts::Glyph* glyph, ts::Layer* layer)
{
    int const modeH = autohintRecord_.hHinting, modeV = autohintRecord_.vHinting;
    // A direction is hinted for chAuto, or for chKeep when the layer has no hints in it.
    bool const h = modeH == ts::chAuto || (modeH == ts::chKeep && layer->countHints(true) == 0);
    bool const v = modeV == ts::chAuto || (modeV == ts::chKeep && layer->countHints(false) == 0);
    bool const hint = (h || v) && !complex_ && layer->countNodes() < 512 && autohinter_;
    bool const clear = modeH == ts::chNone || modeV == ts::chNone;
    // Leaves before any copy is made when there is nothing to find and nothing to clear.
    if (!hint && !(clear && !layer->hints.empty())) return layer;
    // The export glyph shares its outline record with the font's glyph: the hints written here
    // belong to the export alone, so the record is copied first.
    auto it = glyph->records.find(ts::dtTessaron);
    if (it == glyph->records.end() || !it->second) return layer;
    if (it->second->refCount() > 1) {
        ts::GlyphData* own = it->second->copy();
        if (!own) return layer;
        it->second->remove();
        it->second = own;
        own->setParent(glyph);
        // The old pointer belongs to the shared record, so the layer is fetched again from the
        // copy.
        layer = getBlackLayer(glyph->tsData());
        if (!layer) return nullptr;
    }
    if (hint) {
        // Hints found again replace those of their direction rather than doubling them; the
        // replacement program indexes the old list and would point at the wrong stems.
        if (h) layer->removeHints(true);
        if (v) layer->removeHints(false);
        layer->hintsProgram.clear();
        // New hints land in a scratch layer first, so that only those of a requested direction are
        // moved over.
        ts::Layer found;
        ts::MakeHints receiver(&found);
        autohinter_->setTransfer(&receiver);
        // Only the first shape is sent to the hinter, prepared with the layer's matrix.
        ts::Shape const shape = CurvesFilter::prepared(layer->shapes.front(), layer->matrix);
        autohinter_->positiveArea = true;
        if (autohinter_->layer_begin(0, 0, std::string(), true, false, 1)) {
            CurvesFilter filter(options_, autohinter_.get());
            shape.send(filter);
            autohinter_->layer_end();
            autohinter_->run(h, v);
        }
        // The receiver is a local object and the hinter outlives it, so the link is cut before
        // returning.
        autohinter_->setTransfer(nullptr);
        // The library hinter answers in both directions whatever it is asked.
        for (ts::Hint const& hint : found.hints)
            if (hint.horizontal ? h : v) layer->hints.push_back(hint);
    }
    if (!clear) return layer;
    // chNone removes the hints of its direction, drawn ones included. The replacement program goes
    // too, since its indexes would no longer fit the shortened list.
    if (modeH == ts::chNone) layer->removeHints(true);
    if (modeV == ts::chNone) layer->removeHints(false);
    layer->hintsProgram.clear();
    return layer;
}

// Writes the hinting limits into maxp and then gasp and the three program tables. The limits are
// set even when no hinting is written, so that maxp agrees with what the file holds.
void Writer::hintingTables(FontFile& file)
{
    if (options_.cff) return;
    auto* maxp = dynamic_cast<tMaxp*>(file.getTable(Tag("maxp"), false));
    ts::FontHinting const& h = font->hinting;
    bool const keepImported = options_.hinting && options_.writeImportedHinting;
    bool const write = options_.hinting && options_.writeBinaryHinting;
    if (maxp) {
        // Limits that the programs written do not need would only mislead a rasteriser; maxZones
        // is 1 at least, as the format asks.
        ts::MaxpHinting const none{};
        // The same choice as for the programs below: compiled results first, then imported ones,
        // else the defaults.
        ts::MaxpHinting const& limits = !write ? none : ttCompiled_ ? ttLimits_ : keepImported ? h.maxp : none;
        // A value of 0 counts as 2, and the result stays within 1 and 2: 0 and 5 both give 2,
        // while 1 stays 1.
        maxp->maxZones = std::max<uint16_t>(1, std::min<uint16_t>(2, limits.maxZones ? limits.maxZones : 2));
        maxp->maxTwilightPoints = limits.maxTwilightPoints;
        maxp->maxStorage = limits.maxStorage;
        maxp->maxFunctionDefs = limits.maxFunctionDefs;
        maxp->maxInstructionDefs = limits.maxInstructionDefs;
        maxp->maxStackElements = limits.maxStackElements;
    }
    if (!write) return;
    auto* gasp = dynamic_cast<tGasp*>(file.addTable(Tag("gasp")));
    if (gasp) {
        if (!h.gasp.empty()) {
            gasp->recalc();
            // Assigned after recalc so that the font's own ranges are the ones that stand.
            gasp->ranges = h.gasp;
        } else {
            gasp->setPPM(14);
        }
    }
    // An empty program makes no table.
    auto program = [&](char const* tag, std::vector<char> const& bytes) {
        if (!bytes.empty()) addBinary(file, Tag(tag), std::string(bytes.begin(), bytes.end()));
    };
    if (ttCompiled_) {
        program("cvt ", ttCvt_);
        program("prep", ttPrep_);
        program("fpgm", ttFpgm_);
        // The compiler was started from any imported programs that are kept, so writing those as
        // well would repeat them.
        return;
    }
    if (!keepImported) return;
    program("cvt ", h.cvt);
    program("prep", h.prep);
    program("fpgm", h.fpgm);
}

void Writer::statTable(FontFile& file)
{
    // A STAT table is made only for a style with axes; it also needs the name table, which is
    // handed over with them.
    if (!style || style->axes.axes.empty()) return;
    auto* name = dynamic_cast<tName*>(file.getTable(Tag("name"), false));
    auto* stat = dynamic_cast<tStat*>(file.addTable(Tag("STAT")));
    if (!stat || !name) return;
    stat->setDataForPut(&style->axes, name);
}

void Writer::customTables(FontFile& file)
{
    std::set<std::string> const excluded = excludedTags();
    for (auto const& [key, bytes] : font->tables2) {
        if (bytes.empty()) continue;
        // Only the first four characters of the key form the tag; a shorter one is filled with
        // spaces for the file.
        std::string const text = key.substr(0, 4);
        if (excluded.count(text)) continue;
        std::string padded = text;
        padded.resize(4, ' ');
        if (text == "head") {
            // Every head field takes the stored value, the box and dates included.
            auto* head = dynamic_cast<tHead*>(file.addTable(Tag("head")));
            std::istringstream in(bytes);
            Stream s(&in);
            // The stream holds this table alone, so it starts at 0 and its length is the number of
            // stored bytes.
            head->offset = 0;
            head->length = static_cast<uint32_t>(bytes.size());
            head->get(&s);
            head->state = Table::StateRecalculated;
            continue;
        }
        addBinary(file, Tag(padded), bytes);
    }
}

namespace {

// Reads four bytes as a big-endian number; the caller checks that they exist. The step through
// unsigned char matters where char is signed: a byte of 0x80 would otherwise fill the higher bits
// with ones.
uint32_t be32(std::vector<char> const& b, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Clears the 32-bit offset at `at` when the table's version is at least `version`; true when
// there was one to clear.
bool clearOffset(tBinary* table, uint32_t version, size_t at)
{
    std::vector<char>& b = table->bytes;
    // The size test comes first, as both reads rely on it. The version is compared as one number,
    // so a GDEF 1.2 table, 0x00010002, lies below 0x00010003 and is left alone.
    if (b.size() < at + 4 || be32(b, 0) < version || be32(b, at) == 0) return false;
    std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4, '\0');
    return true;
}

} // namespace

void Writer::withoutVariations(FontFile& file)
{
    // The font goes out at its default location: without fvar, an item variation store, feature
    // variations or delta tables refer to axes the file does not have, and readers refuse the font.
    // Device records indexing the store stay; with no store they add nothing.
    if (file.hasTable(Tag("fvar"))) return;
    std::vector<std::string> cleared;
    auto layout = [&](char const* tag, uint32_t version, size_t at) {
        // Only tables held as raw bytes can be patched this way; for other table classes the cast
        // gives null and they are passed over.
        auto* t = dynamic_cast<tBinary*>(file.getTable(Tag(tag), false));
        if (t && clearOffset(t, version, at)) cleared.push_back(tag);
    };
    // The position follows from the header: four version bytes and five 16-bit offsets make 14.
    // GSUB and GPOS have three such offsets, hence 4 + 6 = 10.
    layout("GDEF", 0x00010003u, 14); // item variation store
    layout("GSUB", 0x00010001u, 10); // feature variations
    layout("GPOS", 0x00010001u, 10);
    for (char const* tag : {"avar", "gvar", "cvar", "HVAR", "VVAR", "MVAR"})
        if (file.killTable(Tag(tag))) cleared.push_back(tag);
    // The message appears only when something was removed, and names each table once, for example
    // "GDEF, HVAR".
    if (cleared.empty()) return;
    std::string list;
    for (std::string const& t : cleared) list += (list.empty() ? "" : ", ") + t;
    ts::eLog << "No variation tables are written: the font goes out at its default location, without the variation data of "
             << list << "." << std::endl;
}

} // namespace ot
