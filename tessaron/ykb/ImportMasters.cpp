// What the reader does with the masters of a file once it is read: design positions, classes and
// names found from the instances or the axes, and the master and mask layers renamed after them.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <cctype>
#include <map>
#include <string>

namespace ykb {

namespace {

// The cast keeps tolower defined for bytes above 127.
std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The part of a master name that one further axis gives.
std::string axisPart(ts::Axis const& axis, double design)
{
    // Both ends are compared as whole numbers, so fractions in the axis limits do not matter. The
    // minimum is tested first and wins when both ends are equal.
    int const v = int(design);
    std::string const name = lower(axis.name);
    bool const atMin = v == int(axis.minValue);
    bool const atMax = v == int(axis.maxValue);
    std::string const number = std::to_string(v);
    if (name == "contrast") return atMin ? "Low" : atMax ? "High" : "Crt" + number;
    if (name == "serif") return atMin ? "Sans" : atMax ? "Serif" : "Srf" + number;
    if (name == "optical") {
        if (atMin) return "Small";
        // The text range comes before the test for the maximum, so an axis that ends at 12 gives
        // "Text" there and not "Display".
        if (v >= 9 && v <= 14) return "Text";
        return atMax ? "Display" : "Opt" + number;
    }
    // Other axes use their first three letters, the first in upper case, and the number: "slant"
    // at 30 gives "Sla30".
    std::string part = axis.name.substr(0, 3);
    if (!part.empty()) part[0] = char(std::toupper(static_cast<unsigned char>(part[0])));
    return part + number;
}

} // namespace

// Maps the positions of the style's own masters through their axes, in place. A second call would
// map the mapped values again.
void ImportYkb::convertHeldMasters()
{
    ts::Axes& held = style_->axes;
    for (ts::Master& m : held.masters) {
        for (size_t a = 0; a < held.axes.size() && a < m.position.size(); ++a)
            m.position[a] = held.axes[a].value(m.position[a]);
        m.position.round2();
    }
}

// Works in two stages: each master gets its metrics and a candidate name, then masters and glyph
// layers are renamed together. The arrays for each master must match the master count, or nothing
// is done.
void ImportYkb::nameMasters()
{
    size_t const n = axes_.masters.size();
    if (n < 2 || style_->masterNames.size() != n || style_->masterMetrics.size() != n) return;
    ts::Style::Metrics const& sm = style_->metrics;
    std::vector<std::string> newNames(n);
    for (size_t k = 0; k < n; ++k) {
        ts::Master& master = axes_.masters[k];
        ts::Style::Names& names = style_->masterNames[k];
        ts::Style::Metrics& metrics = style_->masterMetrics[k];
        names = style_->names;
        metrics.weight = sm.weight;
        metrics.width = sm.width;
        // Weight and width are taken from the master before the loop below replaces its position
        // with the mapped one. Keep this order.
        double const w = axes_.weight(master, sm.weight);
        double const d = axes_.width(master, sm.width);
        for (size_t a = 0; a < axes_.axes.size() && a < master.position.size(); ++a)
            master.position[a] = axes_.axes[a].value(master.position[a]);

        std::string found;
        if (!axes_.instances.empty()) {
            // The first named instance at the master's position gives the name. If none matches,
            // the name stays empty and the master is not renamed.
            for (ts::Instance const& inst : axes_.instances)
                if (!inst.name.empty() && inst.position.equal(master.position, int(axes_.axes.size()))) {
                    found = inst.name;
                    break;
                }
        } else {
            std::string const weightWord = ts::Font::weightName(unsigned(w));
            std::string const widthWord = ts::Font::widthName(unsigned(d), false);
            // Default words are left out, so a regular master of normal width with no further axes
            // gets no new name.
            if (lower(weightWord) != "regular") found += weightWord;
            if (lower(widthWord) != "normal") found += widthWord;
            for (size_t a = 0; a < axes_.axes.size(); ++a) {
                std::string const axisName = lower(axes_.axes[a].name);
                if (axisName == "weight" || axisName == "width") continue;
                std::string const part =
                    axisPart(axes_.axes[a], a < master.position.size() ? master.position[a] : 0);
                // These two fields keep the last further axis only, while found collects the parts
                // of all of them.
                names.other = part;
                master.extraWords = part;
                found += part;
            }
        }
        newNames[k] = found;
        // These were copied from the style and would be the same for every master, so they are
        // emptied.
        names.tsn.clear();
        names.ffn.clear();
        names.psn.clear();
        if (w != metrics.weight) {
            names.weight = ts::Font::weightName(unsigned(w));
            metrics.weight = w;
        }
        if (d != metrics.width) {
            names.width = ts::Font::widthName(unsigned(d), false);
            metrics.width = d;
        }
        // Copied after the updates above, so the master carries its final words and classes.
        master.weightWord = names.weight;
        master.widthWord = names.width;
        master.slopeWord = names.slope;
        master.weightClass = metrics.weight;
        master.widthClass = metrics.width;
        master.spacedName.clear();
        // A metric of 0 counts as unset and is taken from the style.
        for (auto field : {&ts::Style::Metrics::ascender, &ts::Style::Metrics::descender,
                           &ts::Style::Metrics::capsHeight, &ts::Style::Metrics::xHeight,
                           &ts::Style::Metrics::lineGap, &ts::Style::Metrics::measurementLine})
            if (metrics.*field == 0) metrics.*field = sm.*field;
    }

    // Two masters that would take one name: the first keeps it, the other keeps its own.
    std::map<std::string, std::string> oldOf;
    // emplace does not replace an entry: if masters A and B both become Bold, only A is recorded
    // and B keeps its name.
    for (size_t k = 0; k < n; ++k)
        if (!newNames[k].empty()) oldOf.emplace(newNames[k], axes_.masters[k].name);
    std::map<std::string, std::string> renamed;
    for (auto const& e : oldOf) renamed.emplace(e.second, e.first);
    if (renamed.empty()) return;
    // Every lookup uses the old name and each master is renamed at most once, so two masters can
    // swap names.
    for (ts::Master& m : axes_.masters) {
        auto it = renamed.find(m.name);
        if (it != renamed.end()) m.name = it->second;
    }
    for (ts::Glyph* g : font_->glyphs) {
        ts::TessaronData* data = g ? g->tsData() : nullptr;
        if (!data) continue;
        for (ts::Layer& l : data->layers) {
            // The whole layer name is tried first, then the rest after a mask prefix, so "mask.A"
            // becomes "mask.Bold" when A becomes Bold. The break stops a new name from being
            // looked up again.
            for (char const* prefix : {"", "mask.", "mask"}) {
                std::string const p = prefix;
                if (l.name.compare(0, p.size(), p) != 0) continue;
                auto it = renamed.find(l.name.substr(p.size()));
                if (it == renamed.end()) continue;
                l.name = p + it->second;
                break;
            }
        }
    }
}

} // namespace ykb
