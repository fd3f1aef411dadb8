// Reader step of variable fonts: the design space with its masters into the style, and the master
// layers every glyph lacks. CFF2 outlines come with their master layers already; their masters
// count no gvar glyphs, so only the design space is taken here.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Gvar.h"
#include "tessaron/variation/Mvar.h"
#include "tessaron/variation/Stat.h"
#include "tessaron/core/Font.h"

#include <ostream>

namespace ot {

// Brings a variable font's design space into the style, adds the master layers that glyphs lack
// and derives a set of style records for each master. glyphVariations copies the axes and masters
// out of fvar, then builds layers from gvar tuples or from the default layer. statValues lends
// those axes to the STAT reader, and masterRecords reads the masters from them. All three share
// style->axes, which glyphVariations assigns as a whole, so it has to run before the other two.
// Exception code 34 goes on to the caller in each step; other codes caught here do not stop the
// reading.
void Parser::glyphVariations(FontFile& file)
{
    if (!file.hasTable(Tag("fvar"))) return;
    tGvar* gvar = nullptr;
    if (file.hasTable(Tag("gvar"))) {
        try {
            // If this throws, gvar stays null: the design space is still taken below, but no
            // layers are added.
            gvar = dynamic_cast<tGvar*>(file.getTable(Tag("gvar"), true));
        } catch (Exception const& e) {
            // The font opens as its default master; layers made before the failure stay.
            if (e.code == 34) throw;
            e.say();
        }
    }
    // The CFF2 reader has loaded fvar with the masters of its regions; a TrueType font's gvar
    // reader loads it too. Only a font with neither loads it here.
    auto* fvar = dynamic_cast<tFvar*>(file.getTable(Tag("fvar"), false));
    if (fvar && fvar->state != Table::StateLoaded) {
        try {
            fvar = dynamic_cast<tFvar*>(file.loadTheTable(fvar, true));
        } catch (Exception const& e) {
            if (e.code == 34) throw;
            e.say();
            return;
        }
    }
    if (!fvar || fvar->state != Table::StateLoaded) return;
    ts::Axes& axes = style->axes;
    axes = fvar->axes;
    // The axes are in the style by now. Layers further need gvar, a second master and the default
    // layer's name to compare with.
    if (!gvar || axes.masters.size() < 2 || axes.defaultLayerName.empty()) return;

    size_t glyphCount = 0;
    for (ts::Glyph* g : glyphs_)
        if (g) ++glyphCount;
    // Null slots were not counted. A font with nothing else leaves here, because glyphCount is the
    // divisor of the share test below.
    if (glyphCount == 0) return;
    const int axisCount = static_cast<int>(axes.axes.size());
    for (ts::Master const& m : axes.masters) {
        if (m.name == axes.defaultLayerName) continue;
        // Masters of a few glyphs only (an intermediate region of one letter, say) are not
        // given to the whole font.
        if (uint64_t(m.glyphCount) * 100 / glyphCount <= 10) {
            // The share is a whole percentage, rounded down: 109 of 1000 glyphs gives 10 and the
            // master is skipped, 110 gives 11 and it is taken. The product is formed in 64 bits so
            // that a large count cannot wrap.
            ts::eLog << "Master '" << m.name << "' is found in " << m.glyphCount << " of " << glyphCount
                     << " glyphs; the other glyphs get no layer for it" << std::endl;
            continue;
        }
        for (size_t i = 0; i < glyphs_.size(); ++i) {
            ts::Glyph* g = glyphs_[i];
            if (!g || !g->components.empty()) continue;
            ts::TessaronData* d = g->tsData();
            // A glyph that already has this master's layer is left alone, so nothing is added
            // twice.
            if (!d || d->layers.empty() || d->findLayer(m.name, true)) continue;
            // A glyph that does not vary keeps its one layer.
            if (d->layers.size() == 1 && d->layers.front().name == axes.defaultLayerName) continue;
            // Looked up anew for each glyph and master, since a push_back below may move the
            // layers an older pointer refers to.
            ts::Layer const* base = d->findLayer(axes.defaultLayerName, true);
            // The tuples are keyed by glyph index, which is the slot in glyphs_. Null slots
            // therefore have to keep counting in i.
            auto tuples = gvar->tuples.find(static_cast<uint32_t>(i));
            ts::Layer layer(m.name);
            if (tuples != gvar->tuples.end() && g->ttData() &&
                tGvar::interpolate_tuples(layer, g, g->ttData(), axisCount, tuples->second,
                                          ts::DesignPosition(m.normalizedPosition))) {
                d->layers.push_back(layer);
            } else if (base) {
                // Without usable tuples the master gets the default layer's content under its own
                // name. The copy also takes over the default's active flag, which is why that is
                // switched off afterwards.
                d->layers.push_back(*base);
                d->layers.back().name = m.name;
                d->layers.back().active = false;
            }
        }
    }
}

} // namespace ot

namespace ot {

// Changes value in place and also returns the new value.
double _apply_delta(double& value, double delta)
{
    value += delta;
    return value;
}

// Adds the delta only to an entry that exists. A missing name is not created, because a bare delta
// would then pass for a full value.
void _adjust_dict_value(std::map<std::string, double>& dict, std::string const& name, double delta)
{
    auto it = dict.find(name);
    if (it != dict.end()) it->second += delta;
}

// Lends the style's axes to the STAT reader for the length of one load. A table that is already
// loaded is not read again.
void Parser::statValues(FontFile& file)
{
    if (!file.hasTable(Tag("STAT"))) return;
    auto* stat = dynamic_cast<tStat*>(file.getTable(Tag("STAT"), false));
    if (!stat || stat->state == Table::StateLoaded) return;
    stat->setDataForGet(&style->axes);
    // Takes the pointer back on every way out, also when code 34 leaves the function, so the table
    // does not hold the address of the style's axes after this load.
    struct Detach {
        tStat* t;
        ~Detach() { t->setDataForGet(nullptr); }
    } detach{stat};
    try {
        file.loadTheTable(stat, true);
    } catch (Exception const& e) {
        // Axis value names are an extra of the design space: the font opens without them.
        if (e.code == 34) throw;
    }
}

// Builds a record per master by copying the style's own and laying the master's differences on
// top. Once masterNames is filled, a further call does nothing.
void Parser::masterRecords(FontFile& file)
{
    ts::Axes const& axes = style->axes;
    size_t const count = axes.masters.size();
    if (!style->masterNames.empty() || count == 0) return;
    style->masterNames.reserve(count);
    style->masterMetrics.reserve(count);
    style->masterFlags.reserve(count);
    // Kerning records the kerning step made per master are kept.
    bool const newKernings = font->masterKernings.size() != count;
    // A list whose length differs from the master count cannot be matched to masters by index.
    // With three entries for four masters it is dropped, and the loop below stores four copies of
    // the font's own kerning.
    if (newKernings) {
        font->masterKernings.clear();
        font->masterKernings.reserve(count);
    }
    bool const newHintings = font->masterHintings.size() != count;
    if (newHintings) {
        font->masterHintings.clear();
        font->masterHintings.reserve(count);
    }
    // While this is null, the metrics listed in the two tables below stay as the style has them
    // for every master.
    tMvar* mvar = nullptr;
    if (file.hasTable(Tag("MVAR"))) {
        try {
            mvar = dynamic_cast<tMvar*>(file.getTable(Tag("MVAR"), true));
        } catch (Exception const& e) {
            if (e.code == 34) throw;
            mvar = nullptr;
        }
        if (mvar) mvar->prepareDeltaValues(axes);
    }
    for (size_t i = 0; i < count; ++i) {
        ts::Master const& master = axes.masters[i];
        ts::StyleNames names = style->names;
        ts::StyleMetrics metrics = style->metrics;
        ts::StyleFlags flags = style->flags;
        // An empty word means the master says nothing of its own, so the style's word stays.
        if (!master.weightWord.empty()) names.weight = master.weightWord;
        if (!master.widthWord.empty()) names.width = master.widthWord;
        if (!master.slopeWord.empty()) names.slope = master.slopeWord;
        if (!master.extraWords.empty()) names.other = master.extraWords;
        names.tsn = master.spacedName.empty() ? master.name : master.spacedName;
        // Both were copied from the style and would otherwise be identical in all masters.
        names.ffn.clear();
        names.psn.clear();
        // Zero means no class is given and keeps the style's value.
        if (master.weightClass > 0) metrics.weight = master.weightClass;
        if (master.widthClass > 0) metrics.width = master.widthClass;
        // A master past the end of the list, or one with a null entry, has no deltas.
        if (mvar && i < mvar->masterDeltas.size() && mvar->masterDeltas[i]) {
            // The pointers lead into this pass's metrics copy, so the table has to be built again
            // for each master. Values in the second table are no plain members and are found by
            // name in metrics.dict.
            struct Field {
                char const* tag;
                double* value;
            } const fields[] = {
                {"hasc", &metrics.ascender},           {"hdsc", &metrics.descender},
                {"hlgp", &metrics.lineGap},            {"hcla", &metrics.safeTop},
                {"hcld", &metrics.safeBottom},         {"undo", &metrics.underlinePosition},
                {"unds", &metrics.underlineThickness}, {"xhgt", &metrics.xHeight},
                {"cpht", &metrics.capsHeight},
            };
            struct Named {
                char const* tag;
                char const* name;
            } const named[] = {
                {"hcrs", "hhea_caret_slope_rise"}, {"hcrn", "hhea_caret_slope_run"},
                {"hcof", "hhea_caret_offset"},     {"stro", "strikeout_position"},
                {"strs", "strikeout_size"},        {"sbxs", "subscript_x_size"},
                {"sbys", "subscript_y_size"},      {"sbxo", "subscript_x_offset"},
                {"sbyo", "subscript_y_offset"},    {"spxs", "superscript_x_size"},
                {"spys", "superscript_y_size"},    {"spxo", "superscript_x_offset"},
                {"spyo", "superscript_y_offset"},
            };
            for (auto const& d : *mvar->masterDeltas[i]) {
                for (Field const& f : fields)
                    if (d.first.compare(f.tag)) _apply_delta(*f.value, d.second);
                for (Named const& n : named)
                    if (d.first.compare(n.tag)) _adjust_dict_value(metrics.dict, n.name, d.second);
            }
        }
        // Nothing in the loop skips a master, so index i stands for the same master in
        // axes.masters and in each of these lists.
        style->masterNames.push_back(names);
        style->masterMetrics.push_back(metrics);
        style->masterFlags.push_back(flags);
        if (newKernings) font->masterKernings.push_back(font->kerning);
        if (newHintings) font->masterHintings.push_back(font->hinting);
    }
}

} // namespace ot
