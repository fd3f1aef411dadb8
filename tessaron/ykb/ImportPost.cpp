// What the reader does once every record is read: copies from the first master, unique glyph
// names, layer names, hint replacement in the model's numbering, component names, repaired
// vertical metrics, and then classes, kerning and feature text.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <cctype>
#include <cmath>
#include <set>
#include <unordered_set>

namespace ykb {

namespace {

// An empty string passes too, so uniqueName also strips a bare trailing dot.
bool allDigits(std::string const& s)
{
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Returns the name itself if it is free. Otherwise a numeric suffix after the last dot is dropped
// and a counter from 2 is appended: a second "a.1" becomes "a2", or "a3" if "a2" is taken as well,
// while a second "a.alt" becomes "a.alt2".
std::string uniqueName(std::string const& name, std::unordered_set<std::string> const& taken)
{
    if (!taken.count(name)) return name;
    size_t const dot = name.rfind('.');
    std::string base = name;
    if (dot != std::string::npos && allDigits(name.substr(dot + 1))) base = name.substr(0, dot);
    for (unsigned n = 2;; ++n) {
        std::string const candidate = base + std::to_string(n);
        if (!taken.count(candidate)) return candidate;
    }
}

// Replacement commands name hints by their order among the hints of one direction and nodes by
// their order among move and line nodes; the model names both by position.
void renumberHintCommands(ts::Layer& layer)
{
    // With no hints there is nothing for a command to refer to, so the whole program goes.
    if (layer.hints.empty()) {
        layer.hintsProgram.clear();
        return;
    }
    std::vector<int> horizontal, vertical, nodes;
    // Each list maps an order number to a position. For hints H, V, H the horizontal list is 0, 2
    // and the vertical list is 1, so horizontal command 1 becomes hint 2.
    for (size_t i = 0; i < layer.hints.size(); ++i) (layer.hints[i].horizontal ? horizontal : vertical).push_back(int(i));
    int position = 0;
    for (ts::Shape const& s : layer.shapes)
        for (ts::Contour const& c : s.contours)
            for (ts::Node const& n : c.nodes) {
                // Only move and on nodes get an order number, but position advances for each node
                // across all shapes and contours. With the kinds move, other, on, the list is 0,
                // 2.
                if (n.kind == ts::Node::Move || n.kind == ts::Node::On) nodes.push_back(position);
                ++position;
            }
    ts::HintCommands out;
    for (ts::HintCommand const& cmd : layer.hintsProgram) {
        int const i = cmd.index;
        // Negative indexes, indexes past the end of their list and other codes are left out of the
        // rebuilt program.
        if (i < 0) continue;
        if (cmd.code == 1 && size_t(i) < horizontal.size())
            out.emplace_back(1, horizontal[size_t(i)]);
        else if (cmd.code == 2 && size_t(i) < vertical.size())
            out.emplace_back(2, vertical[size_t(i)]);
        else if (cmd.code == 255 && size_t(i) < nodes.size())
            out.emplace_back(ts::HintCommand::replace, nodes[size_t(i)]);
    }
    layer.hintsProgram = out;
}

// Picks a usable vertical metric. A value near zero first gives way to a nonzero one stored under
// key; after that, a magnitude within threshold is replaced by a fraction of the em. A descender
// of 0 with nothing stored becomes -250 at 1000 units, whereas the line gap's threshold of -1
// can't be met, so its 0 stays.
double fixMetric(double value, double threshold, double fraction, ts::Style::Metrics const& metrics, char const* key)
{
    double stored = 0;
    if (key && std::fabs(value) < 0.001 && metrics.findValue(key, stored) && stored != 0) return stored;
    if (threshold >= std::fabs(value)) return fraction * metrics.upm;
    return value;
}

// Reads the leading digits and ignores what follows, so "12abc" gives 12. A name that doesn't
// start with a digit is refused, which leaves ordinary component names alone in fixGlyphs.
bool numberPrefix(std::string const& name, unsigned long& n)
{
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    n = 0;
    for (char c : name) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = n * 10 + unsigned(c - '0');
        if (n > 0xFFFFFFFFul) return false;
    }
    return true;
}

} // namespace

// Works in two passes over the glyphs. The first may rename them, and the second turns component
// numbers into names, so it has to wait until the names are final.
void ImportYkb::fixGlyphs(int index)
{
    std::unordered_set<std::string> taken;
    ts::Matrix const slant = style_->metrics.matrix;
    for (ts::Glyph* g : font_->glyphs) {
        if (!g) continue;
        if (!slant.isIdentity()) g->transform(slant, true);
        std::string const name = uniqueName(g->name, taken);
        if (name != g->name) g->setName(name);
        // The name is added after its own check, so the first glyph with a given name keeps it and
        // later ones are changed.
        taken.insert(g->name);
        ts::TessaronData* data = g->tsData();
        if (!data) continue;
        size_t k = 0;
        std::vector<std::pair<ts::Layer*, std::string>> masks;
        // The index k also advances over layers that already have a name, so an unnamed layer is
        // named after its place in the whole list.
        for (ts::Layer& l : data->layers) {
            if (l.name.empty()) {
                std::string const maskName = index < 0 ? "mask." + masterLayerName(k) : "mask";
                l.name = index < 0 ? masterLayerName(k) : "Body";
                masks.emplace_back(&l, maskName);
            }
            ++k;
        }
        // Masks are looked up only after the naming loop has collected the layer that goes with
        // each mask name. A mask without a width takes that layer's, or the glyph's if the layer
        // has none either.
        for (auto const& m : masks)
            if (ts::Layer* mask = data->findLayer(m.second, true))
                if (!mask->hasAdvanceWidth) {
                    mask->advanceWidth = std::max(0.0, m.first->hasAdvanceWidth ? m.first->advanceWidth : g->advanceWidth);
                    mask->hasAdvanceWidth = true;
                }
        for (ts::Layer& l : data->layers) {
            if (index < 0) {
                l.visible = false;
                l.active = false;
            }
            // This must run once per layer: the commands hold positions afterwards, and a second
            // run would read those as order numbers.
            renumberHintCommands(l);
            l.prepareNodeNames();
        }
        g->sortMaskLayers(false, nullptr);
    }
    // The slant is now part of the outlines, so the matrix goes back to identity to keep it from
    // being applied twice.
    style_->metrics.matrix = ts::Matrix();

    auto resolve = [&](std::list<ts::Component>& components) {
        for (ts::Component& c : components) {
            unsigned long n = 0;
            // A component named by number points into slots_, which counts empty and undecodable
            // glyphs too. If the slot is null or out of range, the component keeps its name.
            if (numberPrefix(c.name, n) && n < slots_.size() && slots_[n]) c.name = slots_[n]->name;
        }
    };
    for (ts::Glyph* g : font_->glyphs) {
        if (!g) continue;
        resolve(g->components);
        ts::TessaronData* data = g->tsData();
        if (!data) continue;
        ts::Layer* firstLayer = nullptr;
        for (ts::Layer& l : data->layers) {
            if (l.service) continue;
            resolve(l.components);
            if (!firstLayer) firstLayer = &l;
        }
        // Glyph-level components are filled from the first non-service layer only when the glyph
        // has none of its own.
        if (g->components.empty() && firstLayer && !firstLayer->components.empty())
            g->components = firstLayer->components;
    }
}

// Runs once the record loop is done. The first master's metrics are copied before fixGlyphs
// because that is where it takes the slant matrix from.
void ImportYkb::postProcess(int index)
{
    if (!font_->layers.empty()) font_->master = font_->layers.front();
    if (!style_->masterMetrics.empty()) style_->metrics = style_->masterMetrics.front();
    if (!font_->masterHintings.empty()) font_->hinting = font_->masterHintings.front();

    fixGlyphs(index);

    convertHeldMasters();

    ts::Style::Metrics& m = style_->metrics;
    ts::Style::Names& names = style_->names;
    unsigned long len = 0;
    int value = 0;
    // A parenthesis marks a name that needs normalising: one containing "All" becomes Regular 400,
    // and one that knownWeight recognises is replaced by its value and standard name. Widths are
    // treated the same way below, with Normal and 5.
    if (names.weight.find('(') != std::string::npos) {
        if (names.weight.find("All") != std::string::npos) {
            names.weight = "Regular";
            m.weight = 400;
        } else if (ts::Font::knownWeight(names.weight, len, value) >= 0) {
            m.weight = value;
            names.weight = ts::Font::weightName(unsigned(value));
        }
    }
    if (names.width.find('(') != std::string::npos) {
        if (names.width.find("All") != std::string::npos) {
            names.width = "Normal";
            m.width = 5;
        } else if (ts::Font::knownWidth(names.width, len, value) >= 0) {
            m.width = value;
            names.width = ts::Font::widthName(unsigned(value), false);
        }
    }
    // A weight of 400 under some other name is taken as unset, so the name decides if knownWeight
    // recognises it. Any other number wins over the name.
    if (m.weight == 400 && !names.weight.empty() && names.weight != "Regular" &&
        ts::Font::knownWeight(names.weight, len, value) >= 0)
        m.weight = value;
    if (m.width == 5 && !names.width.empty() && names.width != "Normal" &&
        ts::Font::knownWidth(names.width, len, value) >= 0)
        m.width = value;

    otl::_names.update(font_->glyphs);

    // This comes before the repairs below, which take fractions of upm and would all yield 0.
    if (m.upm == 0) m.upm = 1000;
    m.ascender = fixMetric(m.ascender, 10, 0.75, m, "hhea_ascender");
    m.descender = fixMetric(m.descender, 0, -0.25, m, "hhea_descender");
    m.lineGap = fixMetric(m.lineGap, -1, 0.1, m, "hhea_line_gap");
    // A height of 10 units or less counts as missing; at 1000 units per em the defaults come to
    // 700 and 500.
    if (std::fabs(m.capsHeight) <= 10) m.capsHeight = 0.7 * m.upm;
    if (std::fabs(m.xHeight) <= 10) m.xHeight = 0.5 * m.upm;

    font_->layout.setParentStyle(style_);

    // A lone entry in stemsH next to two or more in t1stemsH is moved into the single stemH value
    // and the list is emptied; vertical stems follow the same rule. Other combinations are left as
    // they are.
    auto fixStems = [](ts::Font::Hinting& h) {
        if (h.stemsH.size() == 1 && h.t1stemsH.size() >= 2) {
            h.stemH = unsigned(h.stemsH.front().value);
            h.stemsH.clear();
        }
        if (h.stemsV.size() == 1 && h.t1stemsV.size() >= 2) {
            h.stemV = unsigned(h.stemsV.front().value);
            h.stemsV.clear();
        }
    };
    fixStems(font_->hinting);
    for (ts::Font::Hinting& h : font_->masterHintings) fixStems(h);

    if (index < 0) {
        nameMasters();
        style_->axes = axes_;
    }

    makeClasses(index);
    makeFeatures();
}

} // namespace ykb
