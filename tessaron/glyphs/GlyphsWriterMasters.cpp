// Masters of a written Glyphs source: the metric and stem tables, the master dictionaries with
// their custom parameters, the dimension user data, and the instances.
#include "tessaron/glyphs/GlyphsWriter.h"

#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/Strings.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace glyphs {

namespace {

// Half away from zero; values beyond the integer range are held at its ends.
long long rounded(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return 9200000000000000000LL;
    if (v <= -9.2e18)
        return -9200000000000000000LL;
    return std::llround(v);
}

// Toward zero: 12.7 gives 12 and -12.7 gives -12. The ends are tested first because casting a
// double outside the long long range is undefined behaviour.
long long truncated(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return 9200000000000000000LL;
    if (v <= -9.2e18)
        return -9200000000000000000LL;
    return static_cast<long long>(v);
}

std::string r(double v) { return std::to_string(rounded(v)); }
std::string f3(double v) { return ts::__vv(v, 3); }

// A bottom zone reaches down from its position, so a width of 12 gives -12 there and 12 for a top
// zone.
double overshoot(const ts::Zone& z) { return z.top ? z.width : -z.width; }

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && ts::iequals(text.substr(0, prefix.size()), prefix);
}

} // namespace

// Fills metricTable and stemTable, which hold one slot per master under each metric or stem name;
// writeFontMasters reads slot i for master i. A master's plain metrics go in before its zones,
// because setMetricZone adds a zone's overshoot to a height it finds already there.
void GlyphsWriter::prepareMetricTables()
{
    const ts::Style& style = *package->style;
    const ts::Font& font = *package->font;
    const size_t n = style.axes.masters.size();
    auto entry = [&](const std::string& name) -> std::vector<std::pair<ts::Value, ts::Value>>& {
        auto& v = metricTable[name];
        // A new row gets all n slots at once, so a master has one even if it never sets this
        // metric.
        if (v.size() < n)
            v.resize(n);
        return v;
    };
    for (size_t i = 0; i < n; ++i) {
        if (i < style.masterMetrics.size()) {
            const ts::Style::Metrics& m = style.masterMetrics[i];
            entry("ascender")[i].first = static_cast<double>(rounded(m.ascender));
            entry("cap height")[i].first = static_cast<double>(rounded(m.capsHeight));
            entry("descender")[i].first = static_cast<double>(rounded(m.descender));
            entry("x-height")[i].first = static_cast<double>(rounded(m.xHeight));
            // The sign is turned round, -9.5 becoming 9.5, and the angle keeps its fraction while
            // the heights are rounded to whole units.
            entry("italic angle")[i].first = -m.italicAngle;
        }
        if (i >= font.masterHintings.size())
            continue;
        const ts::Font::Hinting& h = font.masterHintings[i];
        for (const ts::Zone& z : h.t1zones)
            setMetricZone(i, z);
        for (const ts::Stem& s : h.t1stemsH) {
            // Stems are keyed by name alone, so a horizontal and a vertical stem need different
            // names to stay apart. The flag is true for horizontal, and a master without the stem
            // keeps 0.
            auto& e = stemTable[s.name];
            e.first = true;
            e.second.resize(n, 0.0);
            e.second[i] = s.value;
        }
        for (const ts::Stem& s : h.t1stemsV) {
            auto& e = stemTable[s.name];
            e.first = false;
            e.second.resize(n, 0.0);
            e.second[i] = s.value;
        }
    }
}

// A zone fills an empty metric, adds its overshoot to a metric at the same height, or gets a row
// of its own. With a cap height of 700, a top zone "caps" at 700 with width 12 sets the overshoot
// to 12; at 710 it goes to "z.caps" instead.
void GlyphsWriter::setMetricZone(size_t master, const ts::Zone& zone)
{
    if (zone.name.empty())
        return;
    const size_t n = package->style->axes.masters.size();
    if (master >= n)
        return;
    std::string name = zone.name;
    static const std::pair<const char*, const char*> aliases[] = {
        {"asc", "ascender"}, {"dsc", "descender"}, {"base", "baseline"}, {"caps", "cap height"}, {"xhgt", "x-height"}};
    for (const auto& a : aliases)
        if (ts::iequals(name, a.first))
            name = a.second;
    auto found = metricTable.find(name);
    // The tests run left to right, so the slot is read only once the row is known to exist and to
    // reach this master. A first "base" zone lands here, as prepareMetricTables sets no baseline.
    if (found == metricTable.end() || found->second.size() <= master || found->second[master].first.undefined) {
        auto& v = metricTable[name];
        v.resize(n);
        v[master].first = zone.position;
        v[master].second = overshoot(zone);
        return;
    }
    auto& slot = found->second[master];
    // An overshoot already set is not replaced: a second zone at the same height falls through to
    // the "z." row.
    if (std::fabs(slot.first.value - zone.position) <= 0.00001 && slot.second.undefined) {
        slot.second = overshoot(zone);
        return;
    }
    auto& v = metricTable["z." + zone.name];
    v.resize(n);
    v[master].first = zone.position;
    v[master].second = overshoot(zone);
}

// Adds one dictionary to the list the caller has open. An empty value writes nothing, but the text
// "0" is written.
void GlyphsWriter::writeParameter(const std::string& name, const std::string& value, bool quoteValue)
{
    if (value.empty())
        return;
    dictInName(std::string());
    writeArg("name", name, false, true);
    writeArg("value", value, false, quoteValue);
    dictOut(false, true);
}

void GlyphsWriter::writeParameterDict(const ts::Style::Metrics& metrics, const std::string& name,
                                      const std::string& key)
{
    // A key missing from the dictionary leaves the parameter out instead of writing 0.
    const auto it = metrics.dict.find(key);
    if (it != metrics.dict.end())
        writeParameter(name, r(it->second), false);
}

void GlyphsWriter::writeCustomZones(const std::string& name, const std::vector<ts::Zone>& zones)
{
    dictInName(std::string());
    writeArg("name", name, false, true);
    listIn("value", true);
    for (const ts::Zone& z : zones) {
        dictInName(std::string());
        writeArg("name", z.name, false, true);
        writeArg("position", r(z.position), false, false);
        writeArg("size", r(overshoot(z)), false, false);
        dictOut(false, true);
    }
    listOut(true);
    dictOut(false, true);
}

// Writes one dictionary per master from lists that run in parallel by master index: names,
// metrics, hintings, dictionaries and guide layers. prepareMetricTables has to run first, since
// metricValues and stemValues come from its tables. legacyKeys and versionThree choose which keys
// appear.
void GlyphsWriter::writeFontMasters()
{
    ts::Style& style = *package->style;
    ts::Font& font = *package->font;
    const ts::Axes& ax = style.axes;
    listIn("fontMaster", true);
    std::list<ts::Layer>::iterator guideLayer = font.layers.begin();
    for (size_t i = 0; i < style.masterNames.size() && i < ax.masters.size(); ++i) {
        // The font's layers are taken in step with the masters, so their order matters. guides is
        // null once they run out.
        ts::Layer* guides = guideLayer != font.layers.end() ? &*guideLayer : nullptr;
        if (guideLayer != font.layers.end())
            ++guideLayer;
        const ts::Master& master = ax.masters[i];
        const ts::Style::Names& names = style.masterNames[i];
        // The default-built none and noHinting stand in when a master has no entry, so the code
        // below needs no index checks for them.
        static const ts::Style::Metrics none;
        const ts::Style::Metrics& m = i < style.masterMetrics.size() ? style.masterMetrics[i] : none;
        static const ts::Font::Hinting noHinting;
        const ts::Font::Hinting& h = i < font.masterHintings.size() ? font.masterHintings[i] : noHinting;

        // The weight and width words, and what is left of the name for the custom word.
        std::string weightWord = names.weight;
        std::string widthWord = ts::iequals(names.width, "normal") ? std::string() : names.width;
        std::string rest = master.name;
        unsigned long length = 0;
        int weightValue = 400, widthValue = 5, value = 0;
        // The weight word is cut out before the width is searched for. If a weight is found in
        // "Bold Condensed" at 0 with length 4, rest becomes " Condensed"; a width at 1 with length
        // 9 then leaves " " for the older form's custom key.
        long at = ts::Font::knownWeight(rest, length, value);
        if (at >= 0) {
            weightWord = rest.substr(static_cast<size_t>(at), length);
            weightValue = value;
            rest.erase(static_cast<size_t>(at), length);
        }
        at = ts::Font::knownWidth(rest, length, value);
        if (at >= 0) {
            widthWord = rest.substr(static_cast<size_t>(at), length);
            widthValue = value;
            rest.erase(static_cast<size_t>(at), length);
        }
        if (weightWord.empty())
            weightWord = "Regular";
        // The values come only from words found in the master name; without any, 400 and 5 stand
        // and give no icon text. Weight 700 with width 3 gives "Bold_Condensed", 400 with 3 just
        // "Condensed".
        const char* weightIcon = weightValue <= 325   ? "Light"
                                 : weightValue <= 350 ? "SemiLight"
                                 : weightValue <= 500 ? ""
                                 : weightValue <= 600 ? "SemiBold"
                                                      : "Bold";
        const char* widthIcon = widthValue <= 3   ? "Condensed"
                                : widthValue == 4 ? "SemiCondensed"
                                : widthValue == 5 ? ""
                                : widthValue == 6 ? "SemiExtended"
                                                  : "Extended";
        std::string icon = weightIcon;
        if (*widthIcon)
            icon = icon.empty() ? std::string(widthIcon) : icon + "_" + widthIcon;

        dictInName(std::string());
        if (legacyKeys && !h.t1zones.empty()) {
            listIn("alignmentZones", true);
            for (const ts::Zone& z : h.t1zones) {
                char buf[64];
                // Fractions are cut here, not rounded: a bottom zone at 0 with width 12.6 gives
                // {0, -12}.
                std::snprintf(buf, sizeof buf, "{%lld, %lld}", truncated(z.position), truncated(overshoot(z)));
                checkComma(true);
                writeString(buf, true);
            }
            listOut(true);
        }
        if (versionThree && !ax.axes.empty()) {
            listIn("axesValues", true);
            for (size_t k = 0; k < ax.axes.size(); ++k) {
                checkComma(true);
                // A master with fewer coordinates than axes gets 0 for the missing ones, so the
                // list keeps one value per axis.
                writeString(f3(k < master.position.size() ? master.position[k] : 0), false);
            }
            listOut(true);
        }
        if (legacyKeys) {
            writeArg("ascender", r(m.ascender), false, false);
            writeArg("capHeight", r(m.capsHeight), false, false);
            writeArg("custom", rest, false, true);
        }

        listIn("customParameters", true);
        // r never returns an empty string, so these seven parameters are written even at 0, unlike
        // the ones taken from metrics.dict below.
        writeParameter("typoAscender", r(m.ascender), false);
        writeParameter("typoDescender", r(m.descender), false);
        writeParameter("typoLineGap", r(m.lineGap), false);
        writeParameter("winAscent", r(m.safeTop), false);
        writeParameter("winDescent", r(m.safeBottom), false);
        writeParameter("underlineThickness", r(m.underlineThickness), false);
        writeParameter("underlinePosition", r(m.underlinePosition), false);
        static const std::pair<const char*, const char*> dictParams[] = {
            {"strikeoutPosition", "strikeout_position"}, {"strikeoutSize", "strikeout_size"},
            {"subscriptXOffset", "subscript_x_offset"},  {"subscriptXSize", "subscript_x_size"},
            {"subscriptYOffset", "subscript_y_offset"},  {"subscriptYSize", "subscript_y_size"},
            {"superscriptXOffset", "superscript_x_offset"}, {"superscriptXSize", "superscript_x_size"},
            {"superscriptYOffset", "superscript_y_offset"}, {"superscriptYSize", "superscript_y_size"},
            {"hheaAscender", "hhea_ascender"},           {"hheaDescender", "hhea_descender"},
            {"hheaLineGap", "hhea_line_gap"}};
        for (const auto& p : dictParams)
            writeParameterDict(m, p.first, p.second);
        if (legacyKeys && writeAxesParameter) {
            dictInName(std::string());
            writeArg("name", "Axis Location", false, true);
            listIn("value", true);
            // When the coordinate and axis counts differ, the parameter is still written, with an
            // empty list.
            if (!ax.axes.empty() && master.position.size() == ax.axes.size())
                for (size_t k = 0; k < ax.axes.size(); ++k) {
                    dictInName(std::string());
                    writeArg("Axis", ax.axes[k].name, false, true);
                    writeArg("Location", f3(master.position[k]), false, false);
                    dictOut(false, true);
                }
            listOut(true);
            dictOut(false, true);
        }
        if (guides) {
            std::vector<ts::Guide>::iterator g;
            // The "smcp" guide becomes a parameter and is erased, so that writeGuides further down
            // does not write it as a guide as well. The erase changes the package's own layer, and
            // g must not be used after it.
            if (guides->findGuide(g, "smcp")) {
                writeParameter("smallCapHeight", r(g->p0.y), false);
                guides->guides.erase(g);
            }
        }
        if (versionThree) {
            if (!h.t1zones.empty())
                writeCustomZones("Alignment Zones", h.t1zones);
            if (!h.familyZones.empty())
                writeCustomZones("Family Zones", h.familyZones);
        }
        if (!h.zones.empty())
            writeCustomZones("TTFZones", h.zones);
        if (!h.stemsH.empty() || !h.stemsV.empty()) {
            dictInName(std::string());
            writeArg("name", "TTFStems", false, false);
            listIn("value", true);
            for (int pass = 0; pass < 2; ++pass)
                for (const ts::Stem& s : pass == 0 ? h.stemsH : h.stemsV) {
                    dictInName(std::string());
                    writeArg("horizontal", pass == 0 ? "1" : "0", false, false);
                    writeArg("name", s.name, false, true);
                    writeArg("width", r(s.value), false, false);
                    dictOut(false, true);
                }
            listOut(true);
            dictOut(false, true);
        }
        if (i < style.masterDicts.size())
            for (const auto& e : style.masterDicts[i]) {
                std::string name = e.first;
                // The longer prefix is tested first, because the shorter one matches too and would
                // leave "fontMaster." on the name. 33 and 22 are the prefix lengths and must
                // change with them.
                if (startsWithNoCase(name, "com.schriftgestaltung.fontMaster."))
                    name = name.substr(33);
                else if (startsWithNoCase(name, "com.schriftgestaltung."))
                    name = name.substr(22);
                dictInName(std::string());
                writeArg("name", name, false, true);
                writeQVariant("value", lib_value(e.second));
                dictOut(false, true);
            }
        listOut(true);

        if (legacyKeys)
            writeArg("descender", r(m.descender), false, false);
        // The set sorts the widths and drops duplicates after rounding: 80.4, 79.6 and a standard
        // of 95 give 80 and 95. A standard of 0 adds nothing, and without stems the key is left
        // out whatever the standard is.
        auto stemList = [&](const char* key, const std::vector<ts::Stem>& stems, double standard) {
            if (stems.empty())
                return;
            std::set<long long> widths;
            for (const ts::Stem& s : stems)
                widths.insert(rounded(s.value));
            if (standard != 0)
                widths.insert(rounded(standard));
            listIn(key, true);
            for (long long w : widths) {
                checkComma(true);
                writeString(std::to_string(w), false);
            }
            listOut(true);
        };
        if (legacyKeys)
            stemList("horizontalStems", h.t1stemsH, h.stemH);
        if (guides)
            writeGuides(*guides);
        // The same layerIds entry serves as layerId in writeLayer and as the dictionary key in
        // writeKerning, so all of them must look it up by the master's name.
        writeArg("id", layerIds[master.name], false, true);
        // The newer form carries the angle in metricValues, through the "italic angle" row.
        if (legacyKeys && m.italicAngle != 0)
            writeArg("italicAngle", f3(-m.italicAngle), false, false);
        if (versionThree && !metricTable.empty()) {
            listIn("metricValues", true);
            // Each master writes every row in map order, with position 0 where it has none.
            // Skipping a row would shift the ones after it, as the format matches these values to
            // the font's metrics by place.
            for (const auto& e : metricTable) {
                dictInName(std::string());
                const bool has = i < e.second.size();
                if (has && !e.second[i].second.undefined && std::fabs(e.second[i].second.value) > 0.00001)
                    writeArg("over", f3(e.second[i].second.value), false, false);
                writeArg("pos", f3(has && !e.second[i].first.undefined ? e.second[i].first.value : 0), false, false);
                dictOut(false, true);
            }
            listOut(true);
        }
        if (versionThree && !stemTable.empty()) {
            listIn("stemValues", true);
            for (const auto& e : stemTable) {
                checkComma(true);
                // As with the metrics, a stem this master lacks still takes its place, as 0.
                // Fractions are cut, so 80.9 gives 80.
                writeString(std::to_string(truncated(i < e.second.second.size() ? e.second.second[i] : 0)), false);
            }
            listOut(true);
        }
        if (legacyKeys)
            stemList("verticalStems", h.t1stemsV, h.stemV);
        writeArg("iconName", icon, false, true);
        if (versionThree && master.name != "Regular")
            writeArg("name", master.name, false, true);
        if (legacyKeys) {
            writeArg("weight", weightWord, false, true);
            writeArg("width", widthWord, false, true);
            // The keys run parallel to the coordinates; an empty key leaves that axis out.
            for (size_t k = 0; k < master.position.size() && k < customValueKeys.size(); ++k)
                if (!customValueKeys[k].empty())
                    writeArg(customValueKeys[k], f3(master.position[k]), true, false);
            const int widthAxis = ax.findAxisName("width");
            const double widthLocation =
                widthAxis >= 0 && static_cast<size_t>(widthAxis) < master.position.size()
                    ? master.position[static_cast<size_t>(widthAxis)]
                    : ts::Axis::unMapWidth(m.width);
            writeArg("widthValue", ts::__vv(widthLocation, 2), false, false);
            const int weightAxis = ax.findAxisName("weight");
            // A weight axis gives its coordinate with the fraction cut; otherwise the metric
            // weight is divided by 4, so 700 gives 175.
            const long long weightLocation =
                weightAxis >= 0 && static_cast<size_t>(weightAxis) < master.position.size()
                    ? truncated(master.position[static_cast<size_t>(weightAxis)])
                    : rounded(m.weight / 4);
            writeArg("weightValue", std::to_string(weightLocation), false, false);
            writeArg("xHeight", r(m.xHeight), false, false);
        }
        dictOut(false, true);
    }
    listOut(true);
}

void GlyphsWriter::writeMeasure(const std::map<std::string, double>& values, const std::string& name,
                                const std::string& key)
{
    const auto it = values.find("MEASURE_" + name);
    if (it != values.end())
        writeArg(key, r(it->second), false, true);
}

// Writes measures for masters with at least one "MEASURE_" metric, keyed by master id. They are
// collected first, so that with none no empty dictionary is opened. writeMeasure turns
// "MEASURE_STEM_H_X" at 92.4 into HV with value 92.
void GlyphsWriter::writeDimensions()
{
    const ts::Style& style = *package->style;
    std::vector<size_t> taking;
    for (size_t i = 0; i < style.masterMetrics.size() && i < style.axes.masters.size(); ++i)
        for (const auto& e : style.masterMetrics[i].dict)
            if (e.first.compare(0, 8, "MEASURE_") == 0) {
                taking.push_back(i);
                break;
            }
    if (taking.empty())
        return;
    dictInName("userData");
    dictInName("GSDimensionPlugin.Dimensions");
    static const std::pair<const char*, const char*> measures[] = {
        {"HV", "STEM_H_X"}, {"HH", "STEM_H_Y"}, {"OV", "STEM_O_X"}, {"OH", "STEM_O_Y"},
        {"oV", "stem_o_X"}, {"oH", "stem_o_Y"}, {"nV", "stem_h_X"}, {"tH", "stem_h_Y"}};
    for (size_t i : taking) {
        dictInName(layerIds[style.axes.masters[i].name]);
        for (const auto& mm : measures)
            writeMeasure(style.masterMetrics[i].dict, mm.second, mm.first);
        dictOut(false, true);
    }
    dictOut(false, true);
    dictOut(false, true);
}

void GlyphsWriter::writeInstance(const ts::Instance& instance)
{
    const ts::Axes& ax = package->style->axes;
    // An instance without a name, or with a coordinate count that differs from the axes, is left
    // out whole. The equal counts keep position[k] in range below.
    if (instance.name.empty() || instance.position.size() != ax.axes.size())
        return;
    dictInName(std::string());
    if (versionThree && !ax.axes.empty()) {
        listIn("axesValues", true);
        for (size_t k = 0; k < ax.axes.size(); ++k) {
            checkComma(true);
            writeString(f3(instance.position[k]), false);
        }
        listOut(true);
    }
    bool firstCustom = true;
    for (size_t k = 0; k < ax.axes.size(); ++k) {
        const double v = instance.position[k];
        const std::string& name = ax.axes[k].name;
        if (ts::iequals(name, "weight")) {
            writeArg("interpolationWeight", f3(v), false, false);
        } else if (ts::iequals(name, "width")) {
            // A width that is 100 to two decimals is left out: 100.004 is dropped, 100.01 is
            // written.
            if (std::round(v * 100) / 100 != 100)
                writeArg("interpolationWidth", f3(v), false, false);
        } else {
            // The first axis that is neither weight nor width takes interpolationCustom, later
            // ones their own names: Weight, Optical and Slant give interpolationWeight,
            // interpolationCustom and Slant.
            writeArg(firstCustom ? std::string("interpolationCustom") : name, f3(v), true, false);
            firstCustom = false;
        }
    }
    writeArg("name", instance.name, false, true);
    if (!ts::iequals(instance.texts[0], "regular"))
        writeArg("weightClass", instance.texts[0], false, true);
    if (!ts::iequals(instance.texts[1], "normal"))
        writeArg("widthClass", instance.texts[1], false, true);
    dictOut(false, true);
}

} // namespace glyphs
