// A multiple-master SFD set into the design space of a style: axes, masters, instances, and the
// glyphs of every master merged as one layer per master.
#include "tessaron/sfd/MMSet.h"
#include "tessaron/sfd/SfdParser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <algorithm>
#include <cctype>

namespace fontforge_sfd {

// Maps the five known axis names, in any letter case, to their registered tags. Any other name is
// cut to its first four lower-case letters, so "Contrast" gives "cont", and a shorter name gives a
// shorter tag.
std::string makeAxisTag(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "width")
        return "wdth";
    if (lower == "weight")
        return "wght";
    if (lower == "italic")
        return "ital";
    if (lower == "optical")
        return "opsz";
    if (lower == "slant")
        return "slnt";
    return lower.substr(0, 4);
}

namespace {

// Adds one master's glyphs to target, matched by nameID. The first master that has a glyph
// supplies the whole glyph, and its active layer becomes that master's layer; later masters only
// append a layer.
void mergeGlyphs(ts::Font* target, ts::Font* source, const std::string& masterName) {
    for (ts::Glyph* g : source->glyphs) {
        ts::TessaronData* data = g->tsData();
        const ts::Layer* active = data ? data->activeLayer() : nullptr;
        ts::Layer* layer = nullptr;
        if (ts::Glyph* have = target->findNameID(g->nameID)) {
            ts::TessaronData* own = have->tsDataCreate();
            // A glyph without an active layer still gets an empty one, so the master is
            // represented and can take the width and components below.
            own->layers.push_back(active ? *active : ts::Layer());
            layer = &own->layers.back();
        } else {
            ts::Glyph* copy = nullptr;
            {
                // The lock covers only the construction of the glyph, not the copying that
                // follows.
                std::lock_guard<std::mutex> guard(glyphIdentityLock());
                copy = new ts::Glyph;
            }
            copy->copyFrom(*g, true);
            target->addGlyph(copy);
            ts::TessaronData* own = copy->tsData();
            layer = own ? own->activeLayer() : nullptr;
            if (!layer)
                continue;
        }
        // The layer name equals the name given to the master in loadMM, which is what ties the two
        // together.
        layer->name = masterName;
        layer->visible = false;
        if (!layer->hasAdvanceWidth) {
            layer->advanceWidth = std::max(0.0, g->layerAdvanceWidth(""));
            layer->hasAdvanceWidth = true;
        }
        // Components of the active layer take priority; the glyph's own list is the fallback,
        // except for service layers.
        if (active && !active->components.empty())
            layer->components = active->components;
        else if (!layer->service)
            layer->components = g->components;
    }
}

} // namespace

// Loads the instances and then the normal font as masters, so the normal font has index n in every
// per-master array. Each is converted into a temporary font and style, copied into its slots and
// merged into font.
void SfdParserImpl::loadMM(MMSet* mm, ts::Font* font, ts::Style* style) {
    if (!mm || !font || !style)
        return;
    const int32_t n = mm->instance_count;
    const int32_t a = mm->axis_count;
    // The reader sizes the set's vectors from its counts; a set that disagrees is not trusted.
    if (n < 0 || a < 0 || int32_t(mm->instances.size()) != n || int32_t(mm->axismaps.size()) != a ||
        mm->positions.size() != size_t(n) * size_t(a))
        return;
    const size_t m = size_t(n) + 1;
    font->masterKernings.resize(m);
    font->masterHintings.resize(m);
    style->masterNames.resize(m);
    style->masterMetrics.resize(m);
    style->masterFlags.resize(m);
    style->masterDicts.resize(m);

    ts::Axes& axes = style->axes;
    for (int32_t k = 0; k < a; ++k) {
        const std::string name = size_t(k) < mm->axes.size() ? mm->axes[size_t(k)] : std::string();
        const axismap& map = mm->axismaps[size_t(k)];
        ts::Axis axis(name, axes.makeShortName(name, ""), makeAxisTag(name), map.min, map.max);
        axis.defaultValue = map.def;
        axes.axes.push_back(axis);
    }
    std::vector<std::pair<SplineFont*, ts::DesignPosition>> masters;
    for (int32_t d = 0; d < n; ++d) {
        ts::DesignPosition p;
        for (int32_t k = 0; k < a; ++k) {
            const axismap& map = mm->axismaps[size_t(k)];
            // Positions are fractions of the axis range, stored as one row of axis values per
            // instance. On an axis from 200 to 900, 0.5 becomes 550.
            p.push_back(map.min + (map.max - map.min) * mm->positions[size_t(d) * size_t(a) + size_t(k)]);
        }
        masters.emplace_back(mm->instances[size_t(d)].get(), p);
    }
    ts::DesignPosition normal;
    for (int32_t k = 0; k < a; ++k)
        normal.push_back(mm->axismaps[size_t(k)].def);
    // These are borrowed pointers; mm keeps the fonts and must outlive the loop below.
    masters.emplace_back(&mm->normal, normal);
    axes.masters.resize(m, ts::Master("", 0, ts::DesignPosition()));
    const std::string defaultName = mm->normal.font_name;

    bool named = false;
    if (mm->named_instance_count > 0) {
        for (const named_instance& ni : mm->named_instances) {
            if (ni.names.empty())
                continue;
            std::string name;
            // The name in language 0 is preferred, with the first one listed as the fallback.
            for (const MacNameElem& e : ni.names)
                if (e.lang == 0) {
                    name = e.name;
                    break;
                }
            if (name.empty())
                name = ni.names.front().name;
            axes.instances.emplace_back(name, ts::DesignPosition(ni.coords));
            named = true;
        }
    }

    std::string defaultMaster = defaultName;
    for (size_t l = 0; l < masters.size(); ++l) {
        SplineFont* f = masters[l].first;
        const ts::DesignPosition& p = masters[l].second;
        auto* tf = new ts::Font;
        // This variable hides the namespace name only in plain use: before "::" the lookup ignores
        // variables, so ts::Instance below still names the type.
        auto* ts = new ts::Style;
        SFD_2_TS(f, tf, ts);
        // The default master is recognised by font name, not by index, and its data also becomes
        // that of the style and font themselves.
        const bool isDefault = f->font_name == defaultName;
        // Without usable named instances, each master, the normal font included, is offered as an
        // instance at its own position.
        if (!named) {
            ts::Instance inst(f->font_name, p);
            inst.text = ts->names.sln;
            axes.instances.push_back(inst);
        }
        // Master ids start at 1, so a set with two instances gives ids 1 and 2 to them and 3 to
        // the normal font.
        axes.masters[l] = ts::Master(f->font_name, uint64_t(l + 1), p);
        font->masterKernings[l] = tf->kerning;
        font->masterHintings[l] = tf->hinting;
        style->masterMetrics[l] = ts->metrics;
        style->masterNames[l] = ts->names;
        style->masterFlags[l] = ts->flags;
        style->masterDicts[l] = ts->customStrings;
        if (isDefault) {
            style->names = ts->names;
            style->metrics = ts->metrics;
            style->flags = ts->flags;
            style->customStrings = ts->customStrings;
            font->kerning = tf->kerning;
            if (const otl::LayoutFea* fea = tf->getLayoutFeaConst())
                font->setLayoutFea(fea);
            defaultMaster = f->font_name;
        }
        mergeGlyphs(font, tf, f->font_name);
        // The temporaries are released only after the merge, which still reads the glyphs of tf.
        ts->remove();
        tf->remove();
    }
    axes.defaultLayerName = defaultMaster;
}

} // namespace fontforge_sfd
