// Layout on export: the legacy kern table, the feature code gathered with generated kern, mark
// and optical-bounds features, compiled, and GSUB, GPOS, GDEF, BASE and JSTF written, stored
// binary tables first. No layout failure stops the export: it is logged and the font goes out
// without what failed.
#include "tessaron/sfnt/Writer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Kern.h"
#include "tessaron/sfnt/LayoutGlyphOrder.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace ot {

namespace {

// Returns null for a table type other than these three, and writeLayoutTable then stops before it
// looks up or writes anything.
char const* tableTag(otl::TableType type)
{
    switch (type) {
    case otl::GSUB: return "GSUB";
    case otl::GPOS: return "GPOS";
    case otl::GDEF: return "GDEF";
    default: return nullptr;
    }
}

void addBinary(FontFile& file, std::string const& tag, std::string const& bytes)
{
    auto* t = new tBinary(Tag(tag), bytes);
    t->file = &file;
    file.addTable(t);
}

bool hasFeature(otl::LayoutFea const& fea, char const* tag)
{
    return fea.hasFeature(Tag(tag));
}

// The result is a separate string, so it outlives later edits of the feature code. layoutTables
// relies on this: a failed compile removes kern from its working copy, while the kern text dumped
// earlier can still be compiled alone.
std::string dump(otl::LayoutFea const& fea, char const* tag)
{
    std::ostringstream out;
    fea.dumpFeature(tag, out, false);
    return out.str();
}

} // namespace

// A table stored in the font under this tag wins over the compiled one and goes out byte for byte.
// A caller that wants the compiled table must therefore erase the stored entry first, as forget()
// in layoutTables does.
void writeLayoutTable(ts::Font* font, otl::LayoutFea* fea, FontFile& file, otl::TableType type)
{
    char const* tag = tableTag(type);
    if (!tag) return;
    if (font) {
        auto stored = font->tables.find(tag);
        if (stored != font->tables.end()) {
            addBinary(file, tag, stored->second);
            return;
        }
    }
    // Compiled data refers to glyphs through the export order, so without file.glyphOrder nothing
    // can be written.
    if (!fea || fea->empty() || !file.glyphOrder) return;
    otl::GlyphOrder const& order = file.glyphOrder->order;
    std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
    Stream out(&bytes);
    // The table is built in memory first, so the file gets an entry only when the writer reports
    // success.
    if (fea->writeBinaryTable(&out, type, order, true)) addBinary(file, tag, bytes.str());
}

// Tries the glyph's own code points first, then its name. The suffix from the first dot is cut,
// and if the rest is unknown, the part before the first underscore is tried: "f_i.alt" is looked
// up as "f_i", then as "f". A leading dot or underscore cuts nothing, so ".notdef" is looked up
// whole. The result is 0xFFFFFFFF when every attempt fails.
uint32_t glyph_unicode(ts::Glyph const* glyph)
{
    uint32_t const none = 0xFFFFFFFFu;
    if (!glyph) return none;
    for (uint32_t u : glyph->unicodes)
        if (u != none) return u;
    std::string const& name = glyph->name;
    size_t const dot = name.find('.');
    std::string const base = dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
    uint32_t u = ts::Nametable::T.unc(base);
    if (u != none) return u;
    size_t const underscore = base.find('_');
    if (underscore != std::string::npos && underscore > 0) u = ts::Nametable::T.unc(base.substr(0, underscore));
    return u;
}

// Returns -1 when no usable code point is found, which includes 0 and values above the Unicode
// limit 0x10FFFF. The -1 stays distinct from USCRIPT_COMMON, which is 0, so check_script rejects
// such glyphs.
int glyph_script(ts::Glyph const* glyph)
{
    uint32_t const u = glyph_unicode(glyph);
    if (u == 0 || u == 0xFFFFFFFFu || u > 0x10FFFF) return -1;
    return u_getIntPropertyValue(static_cast<UChar32>(u), UCHAR_SCRIPT);
}

// Decides which glyphs join the default class of the optical-bounds features. Common is accepted
// beside the three alphabets because digits and most punctuation belong to it.
bool check_script(int script)
{
    return script == USCRIPT_COMMON || script == USCRIPT_CYRILLIC || script == USCRIPT_GREEK ||
           script == USCRIPT_LATIN;
}

void Writer::legacyKernTable(FontFile& file, std::vector<ts::Glyph*>& list)
{
    if (options_.cff || !options_.legacyKernTable || font->kerning.empty()) return;
    try {
        // The glyph order is created once per file and shared: layoutTables reuses this one if it
        // exists, so both number glyphs by the same export list.
        if (!file.glyphOrder) file.glyphOrder = new LayoutGlyphOrder(list, font);
        kernOptions_.ttKernTableMax = options_.ttKernTableMax;
        kernOptions_.ttKernTableEncodedOnly = options_.ttKernTableEncodedOnly;
        kernOptions_.kerningOptions.saveTheOnlySubtableInKernTable = options_.saveTheOnlySubtableInKernTable;
        kernOptions_.kerningOptions.useScriptInfoForOneSubtableCutting = options_.useScriptInfoForOneSubtableCutting;
        auto* kern = dynamic_cast<tKern*>(file.addTable(Tag("kern")));
        if (!kern) return;
        // The table keeps a pointer to a member of the writer, not to a local, and the options
        // above must be filled in before init and recalc run.
        kern->exportOptions = &kernOptions_;
        kern->init(font, file.glyphOrder);
        kern->recalc();
    } catch (...) {
        ts::eLog << "Kerning processing error: something is wrong." << std::endl;
    }
}

// Builds the lfbd block, then the rtbd block, either of which may be missing; layoutTables splits
// the text at the start of rtbd, so this order matters. Values are truncated toward zero, and a
// side with neither a style default nor a glyph value of its own yields no block.
std::string Writer::opticalBoundsText(std::vector<ts::Glyph*> const& list) const
{
    double v = 0;
    int const defaultLeft = style && style->metrics.findValue("OpticalLeft", v) ? static_cast<int>(std::trunc(v)) : 0;
    v = 0;
    int const defaultRight =
        style && style->metrics.findValue("OpticalRight", v) ? static_cast<int>(std::trunc(v)) : 0;

    std::map<std::string, int> left, right;
    std::map<std::string, ts::Glyph const*> byName; // name order, one glyph per name
    for (ts::Glyph const* g : list) {
        if (!g) continue;
        byName.emplace(g->name, g);
        ts::TessaronData const* d = g->tsData();
        ts::Layer const* body = d ? d->bodyLayer() : nullptr;
        if (!body) continue;
        int const l = static_cast<int>(std::trunc(body->opticalLeft));
        int const r = static_cast<int>(std::trunc(body->opticalRight));
        // A value of zero or equal to the style default is not recorded, so the glyph can fall
        // into the default class. With a default of 20, a glyph value of 20.7 truncates to 20 and
        // gets no rule of its own.
        if (l != 0 && l != defaultLeft) left[g->name] = l;
        if (r != 0 && r != defaultRight) right[g->name] = r;
    }

    std::map<std::string, int> scripts;
    // Lists the glyphs that take the default: accepted script, a body, and no value of their own,
    // since a glyph in both places would be positioned by two rules. The scripts map is shared by
    // the left and right calls, so each name's script is looked up once.
    auto members = [&](std::map<std::string, int> const& own) {
        std::string names;
        for (auto const& [name, g] : byName) {
            auto s = scripts.find(name);
            if (s == scripts.end()) s = scripts.emplace(name, glyph_script(g)).first;
            if (!check_script(s->second) || !g->hasBody(true) || own.count(name)) continue;
            names += (names.empty() ? "" : " ") + name;
        }
        return names;
    };

    std::string text;
    if (defaultLeft != 0 || !left.empty()) {
        // Without a default there is no class rule, so the member search is skipped and just the
        // single-glyph rules follow.
        std::string const cls = defaultLeft != 0 ? members(left) : std::string();
        std::string const d = std::to_string(-defaultLeft);
        text += "feature lfbd {\n# GPOS feature : Optical Left Bounds\n";
        if (!cls.empty()) text += "  pos [" + cls + "] <" + d + " 0 " + d + " 0>;\n";
        for (auto const& [name, value] : left) {
            std::string const n = std::to_string(value);
            // The four numbers are x placement, y placement, x advance and y advance, so the left
            // bound moves the glyph and changes its advance by the same amount. The right bound
            // below uses the one-number form, which in horizontal text changes the advance alone.
            text += "  pos " + name + " <" + n + " 0 " + n + " 0>;\n";
        }
        text += "} lfbd;\n";
    }
    if (defaultRight != 0 || !right.empty()) {
        std::string const cls = defaultRight != 0 ? members(right) : std::string();
        text += "feature rtbd {\n# GPOS feature : Optical Right Bounds\n";
        if (!cls.empty()) text += "  pos [" + cls + "] " + std::to_string(-defaultRight) + ";\n";
        for (auto const& [name, value] : right) text += "  pos " + name + " " + std::to_string(value) + ";\n";
        text += "} rtbd;\n";
    }
    return text;
}

void Writer::layoutTables(FontFile& file, std::vector<ts::Glyph*>& list)
{
    Settings const& o = options_;
    bool const full = o.fullLayout;
    // Features are added and removed in this local object, so the font's own feature code is not
    // edited. The stored binary tables are different: dropCompiled and forget erase them from the
    // font itself.
    otl::LayoutFea work(font, nullptr, style, style);
    std::string kernText, markText, boundsText;

    // Generated code replaces the compiled layout only where feature text can compile it again:
    // a font whose layout is compiled data alone keeps it.
    bool textBefore = false;
    // Captures textBefore by reference, so it sees the value set further down, once the starting
    // feature code is known.
    auto dropCompiled = [&] {
        if (!textBefore) return;
        font->dropLayoutTables();
        work.binData.clear();
    };

    try {
        // Source 3 ignores the font's feature code and starts from an empty set, which the extra
        // features below can still fill.
        if (o.featureSource != 3)
            if (otl::LayoutFea const* own = font->getLayoutFeaConst()) work = *own;
        // Extra features fill gaps only: a tag that the code already has keeps its existing text.
        for (auto const& [tag, code] : extraFeatures)
            if (!hasFeature(work, tag.c_str())) work.setFeatureText(tag, code);
        // Must be read after the extra features and before any generated text, or generated code
        // alone would count as a source from which the old layout could be rebuilt.
        textBefore = work.hasFeaText();

        // In a partial export an existing kern feature counts as absent, so mode 1 generates kern
        // from the kerning data instead of taking the feature's text.
        bool const hasKern = hasFeature(work, "kern") && full;
        // The existing kern feature is taken as it is: the feature code does not change, so the
        // stored tables it came with stay the ones to write.
        if (hasKern && o.kernFeatureMode == 1) kernText = dump(work, "kern");
        // Each generator has its own try block, so a failure in one is logged and the others and
        // the compilation still run. Mode 2 generates even over an existing feature, mode 3 never
        // does, and empty kerning generates nothing.
        try {
            if (!font->kerning.empty() && (o.kernFeatureMode == 2 || (o.kernFeatureMode != 3 && !hasKern))) {
                work.makeKernFeatureFromKerningZEMB(&work, font->kerning, &o.kernFeature, font);
                kernText = dump(work, "kern");
                dropCompiled();
            }
        } catch (...) {
            ts::eLog << "'kern' feature generation error: something is wrong." << std::endl;
        }

        try {
            bool const hasMark = hasFeature(work, "mark") || hasFeature(work, "mkmk");
            // Mode 2 generates regardless, while mode 1 does so only if neither feature exists:
            // having one of the two is enough to keep the existing code.
            if (o.markFeatureMode == 2 || (o.markFeatureMode == 1 && !hasMark)) {
                if (work.makeMarkMkmkFeatureZEMB(&o.kernFeature)) {
                    markText = dump(work, "mark") + dump(work, "mkmk");
                    dropCompiled();
                }
            }
        } catch (...) {
            ts::eLog << "''mark' and 'mkmk' features generation error: something is wrong." << std::endl;
        }

        try {
            if (o.opticalBoundsMode == 2 ||
                (o.opticalBoundsMode == 1 && !hasFeature(work, "lfbd") && !hasFeature(work, "rtbd"))) {
                boundsText = opticalBoundsText(list);
                size_t const split = boundsText.find("feature rtbd {");
                // With no rtbd block, split is npos and the whole text becomes lfbd. With rtbd
                // alone, split is 0 and lfbd stays empty, so no empty feature is set.
                std::string const lfbd = boundsText.substr(0, split);
                std::string const rtbd = split == std::string::npos ? std::string() : boundsText.substr(split);
                if (!lfbd.empty()) work.setFeatureText("lfbd", lfbd);
                if (!rtbd.empty()) work.setFeatureText("rtbd", rtbd);
                if (!boundsText.empty()) dropCompiled();
            }
        } catch (...) {
            ts::eLog << "''lfbd' and 'rtbd' features generation error: something is wrong." << std::endl;
        }

        // Runs before the empty check below, so a font with stored tables but no feature code
        // still exports them. A partial export leaves GSUB out.
        if (o.featureSource == 1) {
            for (char const* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF"}) {
                if (!full && std::string(tag) == "GSUB") continue;
                auto stored = font->tables.find(tag);
                if (stored != font->tables.end()) addBinary(file, tag, stored->second);
            }
        }

        if (work.empty()) return;
        if (!file.glyphOrder) file.glyphOrder = new LayoutGlyphOrder(list, font);

        auto forget = [&](std::initializer_list<char const*> tags) {
            for (char const* t : tags) font->tables.erase(t);
        };
        // Stored tables would otherwise win in writeLayoutTable, and old binary data could pass
        // for the result of the new compilation.
        if (o.featureSource != 1) {
            forget({"GSUB", "GPOS", "GDEF"});
            work.binData.clear();
        }

        otl::FeaErrorDescription description;
        auto failure = [&] {
            ts::eLog << "Feature compilation fails: " << description.blockName << ": " << std::endl
                     << description.message << std::endl;
        };
        try {
            // Having no text counts as success, so binary data that came with the layout is kept
            // and can be written.
            bool ok = !work.hasFeaText() || work.compileFeaText(font->name, &description, false, false);
            if (!ok) {
                ts::eLog << "Features compilation failed. Trying without the [kern] feature" << std::endl;
                // The second attempt gives up kern to save the other features. The description is
                // reset so that a report covers this attempt alone.
                work.removeFeatureText("kern");
                description = otl::FeaErrorDescription();
                ok = !work.hasFeaText() || work.compileFeaText(font->name, &description, false, false);
                if (!ok) failure();
            }
            if (ok && !description.warnings.empty()) ts::eLog << "WARNING: " << description.warnings << std::flush;
        } catch (...) {
            ts::eLog << "Feature compilation: " << "Unknown error" << std::endl;
            failure();
        }

        auto& bin = work.binData;
        auto write = [&](otl::TableType t) { writeLayoutTable(font, &work, file, t); };
        // Fallback that compiles just the collected kern, mark and bounds text. The stored GSUB
        // and GPOS are erased first, or they would be written in place of the result.
        auto generated = [&] {
            if (kernText.empty() && markText.empty() && boundsText.empty()) return;
            forget({"GSUB", "GPOS"});
            std::string prefix = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n";
            if (work.hasFeaText()) {
                std::ostringstream own;
                work.dumpFeaPrefix(own, false);
                // The default language systems give way to the font's own prefix only when that
                // prefix declares some, so the generated features are always compiled under at
                // least one declaration.
                if (own.str().find("languagesystem") != std::string::npos) prefix = own.str();
            }
            bin.clear();
            otl::FeaErrorDescription d;
            std::list<std::string> missing;
            work.compileCustomFeaText(style ? style->names.tfn : std::string(), prefix + kernText + markText + boundsText,
                                      d, missing, false, false);
            if (bin.hasTable(otl::GSUB) || bin.hasTable(otl::GPOS)) {
                if (full) write(otl::GSUB);
                write(otl::GPOS);
            }
        };
        // Used for partial exports, where GSUB is not written. A compiled GPOS without any feature
        // leads to the generated text instead.
        auto gposOnly = [&] {
            std::set<Tag> tags;
            bin.gpos.getFeatures(tags);
            auto has = [&](char const* t) { return tags.count(Tag(t)) != 0; };
            bool const worth = !tags.empty() && ((has("kern") || kernText.empty()) ||
                                                 (has("mark") || has("mkmk") || markText.empty()) ||
                                                 (has("lfbd") || has("rtbd")) || boundsText.empty());
            if (worth) {
                forget({"GSUB", "GPOS"});
                write(otl::GPOS);
            } else {
                generated();
            }
        };

        if (bin.hasTable(otl::GSUB)) {
            // In a full export, either compiled table is enough to try both; generated() is the
            // way out when neither exists.
            if (full) {
                write(otl::GSUB);
                write(otl::GPOS);
            } else {
                gposOnly();
            }
        } else if (bin.hasTable(otl::GPOS) && full) {
            write(otl::GSUB);
            write(otl::GPOS);
        } else if (full) {
            generated();
        } else {
            gposOnly();
        }
        if (full) write(otl::GDEF);
        // The clamp matters because a negative maximum would wrap to a huge unsigned number: -1
        // would become 4294967295 with 32-bit integers.
        layoutMaxContext_ = static_cast<unsigned>(std::max(0, bin.maxContext));
        bin.getUsedNameIDs(layoutNameIDs_);
    } catch (...) {
        // Tables already added to the file before the exception stay there, and the export goes
        // on.
        ts::eLog << "Error while compiling layout tables: something is wrong." << std::endl;
    }
}

} // namespace ot
