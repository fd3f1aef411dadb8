// The package built from what the readers gathered: names, axes, masters with their records,
// instances, feature code, classes and kerning.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <set>

namespace glyphs {

namespace {

// The match is exact and case-sensitive, and singular and plural spellings share one id, so
// "license" and "licenses" both give 13. An unlisted key gives -1, which storeFontName tests
// before it casts the id to unsigned.
int nameId(const std::string& key)
{
    static const std::pair<const char*, int> ids[] = {
        {"copyright", 0},       {"copyrights", 0},     {"designer", 9},        {"designers", 9},
        {"designerURL", 12},    {"manufacturer", 8},   {"manufacturers", 8},   {"manufacturerURL", 11},
        {"license", 13},        {"licenses", 13},      {"licenseURL", 14},     {"trademark", 7},
        {"trademarks", 7},      {"sampleText", 19},    {"sampleTexts", 19},    {"WWSFamilyName", 21}};
    for (const auto& i : ids)
        if (key == i.first)
            return i.second;
    return -1;
}

// Reduces a list of axis stops to one per value. The loop compares a stop with the last one kept,
// so equal values have to be neighbours, which is what the sort is for: 400, 700, 400 becomes 400,
// 400, 700 and then 400, 700.
void filterAxisInstances(std::vector<ts::AxisInstance>& v)
{
    // An empty list has no front() to start kept with, and a single stop has nothing to be
    // compared to.
    if (v.size() < 2)
        return;
    std::stable_sort(v.begin(), v.end());
    std::vector<ts::AxisInstance> kept{v.front()};
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i].value != kept.back().value)
            kept.push_back(v[i]);
    v = kept;
}

} // namespace

// A key that nameId does not know is dropped without notice. Two keys with the same id share one
// entry, so "designers" read after "designer" overwrites it.
void GlyphsParser::storeFontName(const std::string& key, const std::string& value)
{
    const int id = nameId(key);
    if (id >= 0)
        names_.dict[ts::Font::nameKey(static_cast<unsigned>(id))] = value;
}

// Reads the font's property list into names_. Key and text are gathered from the whole dictionary
// before anything is stored, so "key" may also come after "value". Keys without a field of their
// own go on to storeFontName.
void GlyphsParser::parseProperties(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return;
    for (const ufo::PListObj* p = node->firstChild; p; p = p->nextSibling) {
        if (p->type != ufo::Dict)
            continue;
        std::string key, value;
        for (const ufo::PListObj* e = p->firstChild; e; e = e->nextSibling) {
            if (e->key == "key") {
                key = e->value;
            } else if (e->key == "value") {
                value = e->value;
            } else if (e->key == "values" && e->type == ufo::Array) {
                for (const ufo::PListObj* l = e->firstChild; l; l = l->nextSibling) {
                    if (l->type != ufo::Dict)
                        continue;
                    const ufo::PListObj* language = nullptr;
                    const ufo::PListObj* text = nullptr;
                    for (const ufo::PListObj* f = l->firstChild; f; f = f->nextSibling) {
                        if (f->key == "language" && f->type == ufo::String && !language)
                            language = f;
                        else if (f->key == "value" && f->type == ufo::String && !text)
                            text = f;
                    }
                    // The search ends at the first entry marked dflt or ENG. Other languages are
                    // passed over, so a property with text in DEU alone leaves value empty and is
                    // skipped below.
                    if (language && (language->value == "dflt" || language->value == "ENG")) {
                        if (text)
                            value = text->value;
                        break;
                    }
                }
            }
        }
        // An empty text is ignored, so it cannot erase a name stored earlier.
        if (value.empty())
            continue;
        if (key == "familyName" || key == "familyNames")
            names_.tfn = value;
        else if (key == "postscriptFullName")
            names_.ffn = value;
        else if (key == "postscriptFontName")
            names_.psn = value;
        else if (key == "versionString")
            names_.version = value;
        else
            storeFontName(key, value);
    }
}

// Copies the font-wide data into style_ and the shared values into the masters. It has to run
// before assembleMasterRecords, which starts each master's names and flags from those in style_
// and copies the master's metrics, upm included.
void GlyphsParser::assembleFontInfo()
{
    names_.syncDict();
    names_.version = names_.calculateVersion();
    const Master* origin = originId.empty() ? nullptr : findMaster(originId);
    if (origin)
        names_.tsn = origin->names.tsn;
    // Synchronised a second time because version and possibly tsn have changed since the first
    // call.
    names_.syncDict();
    style_->names = names_;
    style_->flags = flags_;
    style_->customStrings = userData_;
    style_->values["__round_coordinates"] = roundCoordinates_ ? 1 : 0;
    style_->stringList = displayStrings_;
    for (const auto& e : fontLib_)
        style_->lib[e.first] = e.second;
    // The masters need the em size first: when there is an origin master, its metrics replace
    // style_->metrics as a whole further down, and an upm set in style_ alone would be lost.
    for (Master& m : masters) {
        m.metrics.upm = unitsPerEm_;
        m.hinting.familyZones = familyZones_;
    }
    style_->metrics.upm = unitsPerEm_;
    if (origin) {
        style_->metrics = origin->metrics;
        font_->master = ts::Layer();
        font_->master.guides = origin->guides;
    }
}

// Takes one of two routes. Formats other than 2 turn the declared axes directly into style axes;
// format 2 derives weight, width and custom axes from the masters' own fields and then adds
// further declared ones. The axis indexes and shortNames_ are left for assembleMasters and
// assembleInstances, which therefore have to come later.
void GlyphsParser::assembleAxes()
{
    ts::Axes& ax = style_->axes;
    const Master* origin = findMaster(originId);
    if (formatVersion != 2) {
        for (const CustomAxis& entry : axes) {
            bool any = false;
            double low = 0, high = 0, v = 0, originValue = 0;
            // The range spans the masters that have a value for this axis: 300, 400 and 900 give
            // 300 to 900. If no master has one, the range stays 0 to 0 and the axis is still
            // added.
            for (const Master& m : masters)
                if (m.location.hasValue(entry.name, v)) {
                    low = any ? std::min(low, v) : v;
                    high = any ? std::max(high, v) : v;
                    any = true;
                }
            ts::Axis axis(entry.name, "", entry.tag, low, high);
            ax.axes.push_back(axis);
            // push_back stored a copy, so the remaining fields are set on the entry in the list;
            // changes to the local axis would be lost.
            ts::Axis& added = ax.axes.back();
            added.checkShortName(ax);
            // Read after checkShortName, so that the key is the final short name.
            // assembleInstances uses this lower-case name when an instance has no value under the
            // short one.
            shortNames_[added.shortName] = ts::stolower(entry.name);
            added.hidden = entry.hidden;
            if (origin && origin->location.hasValue(entry.name, originValue))
                added.defaultValue = originValue;
        }
        return;
    }

    // Both tests come before the list is padded below. A declared weight or width axis is thus
    // added even if the masters do not differ on it, while a padded one needs a real range.
    const bool firstIsWeight = !axes.empty() && ts::iequals(axes[0].name, "weight");
    const bool secondIsWidth = axes.size() >= 2 && ts::iequals(axes[1].name, "width");
    const size_t given = axes.size();
    // After the two padding steps axes[0] and axes[1] exist and can be read below. A single
    // declared axis stays first and gets Width as its neighbour.
    if (axes.empty())
        axes.push_back(CustomAxis{"Weight", "wght", false});
    if (axes.size() < 2)
        axes.push_back(CustomAxis{"Width", "wdth", false});
    double wLow = 0, wHigh = 0, dLow = 0, dHigh = 0;
    bool first = true;
    for (Master& m : masters) {
        // The values go into the location and are read back from it, so the ranges below follow
        // what the location holds, which is also what assembleMasters reads later.
        m.location.setValue("weight", m.weightValue, false);
        m.location.setValue("width", m.widthValue, false);
        const double w = m.location.value("weight", 0), d = m.location.value("width", 0);
        wLow = first ? w : std::min(wLow, w);
        wHigh = first ? w : std::max(wHigh, w);
        dLow = first ? d : std::min(dLow, d);
        dHigh = first ? d : std::max(dHigh, d);
        first = false;
    }
    const bool haveMasters = !masters.empty();
    // Appends an axis and returns its index. The key depends on the slot and not on the declared
    // name: if the first axis is called "Optical", its short name still leads to "weight", the
    // name under which the masters' values are kept. Without an origin master the default and the
    // map are left alone.
    auto addAxis = [&](const CustomAxis& entry, double low, double high, const char* key, double originValue,
                       bool rebuild) {
        ts::Axis axis(entry.name, "", entry.tag, low, high);
        axis.hidden = entry.hidden;
        ax.axes.push_back(axis);
        ts::Axis& added = ax.axes.back();
        added.checkShortName(ax);
        shortNames_[added.shortName] = key;
        if (origin) {
            added.defaultValue = originValue;
            if (rebuild)
                added.buildMap();
        }
        return static_cast<int>(ax.axes.size() - 1);
    };
    // Masters at 90 and 190 give an axis. Masters that all stand at 90 give one only if the first
    // declared axis is weight.
    if ((haveMasters && wLow < wHigh) || firstIsWeight) {
        const bool named = ts::iequals(axes[0].name, "weight");
        weightIndex_ = addAxis(axes[0], wLow, wHigh, "weight", origin ? origin->location.value("weight", 0) : 0,
                               named);
        // The first slot may hold an axis of another name, for which the masters' weight names and
        // classes would be wrong, so stops and class map are built for a real weight axis alone.
        if (named) {
            std::vector<ts::AxisInstance> list;
            for (const Master& m : masters) {
                if (m.names.weight.empty())
                    continue;
                ts::AxisInstance a;
                a.init(m.weightValue);
                a.axisIndex = static_cast<uint32_t>(weightIndex_);
                a.name = m.names.weight;
                a.flags = ts::iequals(m.names.weight, "regular") ? 2 : 0;
                list.push_back(a);
            }
            filterAxisInstances(list);
            ts::Axis& weight = ax.axes[static_cast<size_t>(weightIndex_)];
            weight.instances = list;
            // The map sorts the pairs by class and lets a later master replace an earlier one of
            // the same class; class 0 counts as missing. Classes 400 and 700 at 90 and 190 give
            // 400 with normalized(90) and 700 with normalized(190). assign discards what userMap
            // held, so this must precede assembleInstances, which appends to it.
            std::map<double, double> byClass;
            for (const Master& m : masters)
                if (m.metrics.weight != 0)
                    byClass[m.metrics.weight] = weight.normalized(m.weightValue);
            weight.userMap.assign(byClass.begin(), byClass.end());
        }
    }
    // Width follows the weight steps, but gets no class pairs from the masters; those come from
    // the instances in assembleInstances.
    if ((haveMasters && dLow < dHigh) || secondIsWidth) {
        widthIndex_ = addAxis(axes[1], dLow, dHigh, "width", origin ? origin->location.value("width", 0) : 0, true);
        if (ts::iequals(axes[1].name, "width")) {
            std::vector<ts::AxisInstance> list;
            for (const Master& m : masters) {
                if (m.names.width.empty())
                    continue;
                ts::AxisInstance a;
                a.init(m.widthValue);
                a.axisIndex = static_cast<uint32_t>(widthIndex_);
                a.name = m.names.width;
                a.flags = ts::iequals(m.names.width, "regular") || ts::iequals(m.names.width, "normal") ? 2 : 0;
                list.push_back(a);
            }
            filterAxisInstances(list);
            ax.axes[static_cast<size_t>(widthIndex_)].instances = list;
        }
    }
    bool anyCustom = false;
    double cLow = 0, cHigh = 0;
    // The custom axis is derived from a text entry in the master's names, converted with atof, so
    // text that does not start with a number counts as 0. Masters without the entry do not affect
    // the range.
    for (const Master& m : masters) {
        const auto it = m.names.dict.find("_custom_value");
        if (it == m.names.dict.end())
            continue;
        const double v = std::atof(it->second.c_str());
        cLow = anyCustom ? std::min(cLow, v) : v;
        cHigh = anyCustom ? std::max(cHigh, v) : v;
        anyCustom = true;
    }
    // Equal values make no axis, while 0 and 100 make one from 0 to 100. A third declared axis
    // lends its name, tag and hidden state; otherwise "Custom" with the short name "cm" is used.
    if (anyCustom && cLow < cHigh) {
        CustomAxis entry = axes.size() >= 3 ? axes[2] : CustomAxis{"Custom", "", false};
        ts::Axis axis(entry.name, axes.size() >= 3 ? "" : "cm", entry.tag, cLow, cHigh);
        axis.hidden = entry.hidden;
        ax.axes.push_back(axis);
        ts::Axis& added = ax.axes.back();
        added.checkShortName(ax);
        shortNames_[added.shortName] = "custom";
        if (origin) {
            const auto it = origin->names.dict.find("_custom_value");
            added.defaultValue = it == origin->names.dict.end() ? 0 : std::atof(it->second.c_str());
        }
        added.buildMap();
        customIndex_ = static_cast<int>(ax.axes.size() - 1);
        std::vector<ts::AxisInstance> list;
        for (const Master& m : masters) {
            // A stop needs a name, so masters without one are skipped, but a named master without
            // a value still gives a stop at 0.
            const auto name = m.names.dict.find("_custom_name");
            if (name == m.names.dict.end())
                continue;
            const auto value = m.names.dict.find("_custom_value");
            ts::AxisInstance a;
            a.init(value == m.names.dict.end() ? 0 : std::atof(value->second.c_str()));
            a.axisIndex = static_cast<uint32_t>(customIndex_);
            a.name = name->second;
            list.push_back(a);
        }
        filterAxisInstances(list);
        added.instances = list;
    }
    // Handles the declared axes from the third on. The name test keeps the third from being added
    // again when it has already become the custom axis above.
    for (size_t i = 2; i < axes.size(); ++i) {
        if (i >= given || ax.findAxisName(axes[i].name) >= 0)
            continue;
        const CustomAxis& entry = axes[i];
        const bool slant = ts::iequals(entry.name, "italic") || ts::iequals(entry.name, "slant");
        bool any = false;
        double low = 0, high = 0, v = 0;
        for (Master& m : masters) {
            if (!m.location.hasValue(entry.name, v)) {
                // Italic and slant axes have a substitute for a missing value, the negated italic
                // angle, so 12 becomes -12. It is stored in the location because assembleMasters
                // reads the coordinate from there; without it the master would stand at 0 on this
                // axis.
                if (!slant)
                    continue;
                v = -m.metrics.italicAngle;
                m.location.setValue(entry.name, v, true);
            }
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
        ts::Axis axis(entry.name, "", entry.tag, low, high);
        axis.hidden = entry.hidden;
        ax.axes.push_back(axis);
        ts::Axis& added = ax.axes.back();
        added.checkShortName(ax);
        shortNames_[added.shortName] = ts::stolower(entry.name);
        double o = 0;
        if (origin && origin->location.hasValue(entry.name, o))
            added.defaultValue = o;
    }
}

// Rebuilds the per-master lists from empty. They run in parallel: entry i of ax.masters, the
// style's master lists, masterHintings and layers belongs to masters[i], so one pass has to add
// exactly one entry to each. The axes must be complete, as their number fixes the size of a
// position.
void GlyphsParser::assembleMasters()
{
    ts::Axes& ax = style_->axes;
    ax.masters.clear();
    style_->masterNames.clear();
    style_->masterMetrics.clear();
    style_->masterFlags.clear();
    style_->masterDicts.clear();
    font_->masterHintings.clear();
    font_->layers.clear();
    interpreters_.clear();
    // This first pass finds the value for masters that have no custom entry: with 20 and 100
    // present, a master without one is placed at 20. If none has an entry, it stays 0.
    double smallestCustom = 0;
    bool anyCustom = false;
    for (const Master& m : masters) {
        const auto it = m.names.dict.find("_custom_value");
        if (it != m.names.dict.end()) {
            const double v = std::atof(it->second.c_str());
            smallestCustom = anyCustom ? std::min(smallestCustom, v) : v;
            anyCustom = true;
        }
    }
    uint64_t k = 1;
    for (const Master& m : masters) {
        ts::DesignPosition position(ax.axes.size(), 0.0);
        if (formatVersion == 2) {
            // An index below 0 or past the end is ignored, so the calls below need no check of
            // whether the axis exists.
            auto put = [&](int index, double v) {
                if (index >= 0 && static_cast<size_t>(index) < position.size())
                    position[static_cast<size_t>(index)] = v;
            };
            put(weightIndex_, m.weightValue);
            put(widthIndex_, m.widthValue);
            const auto it = m.names.dict.find("_custom_value");
            put(customIndex_, it != m.names.dict.end() ? std::atof(it->second.c_str()) : smallestCustom);
        }
        // Runs after the format 2 values, so a location entry that names an axis overrides them.
        // Entries without a matching axis are skipped, and an axis that gets no value from either
        // source stays at 0.
        for (const auto& entry : m.location) {
            const int i = ax.findAxisName(entry.first);
            if (i >= 0 && static_cast<size_t>(i) < position.size())
                position[static_cast<size_t>(i)] = entry.second;
        }
        position.round2();
        // The origin is recognised by its id, but the axes record it by layer name.
        if (m.id == originId)
            ax.defaultLayerName = m.name;
        ax.masters.emplace_back(m.name, k++, position);

        assembleMasterRecords(m);
    }
}

// Works on copies of the metrics and hinting, so the titles' values are merged into the records
// while the master keeps its own. It also prepares the interpreter that linkHints later looks up
// by layer name.
void GlyphsParser::assembleMasterRecords(const Master& master)
{
    ts::Style::Metrics metrics = master.metrics;
    ts::Font::Hinting hinting = master.hinting;

    // Glyphs 3 keeps one stem width and one metric zone per font-wide title, in the titles' order;
    // a master whose counts differ from the titles' cannot be matched and gives none. Writers drop
    // the empty metric values at the end of the list (glyphsLib leaves out the italic angle's), so
    // fewer metric values than titles still match the first titles.
    if (!master.stemValues.empty() && master.stemValues.size() == stemTitles_.size())
        for (size_t i = 0; i < stemTitles_.size(); ++i) {
            ts::Stem s;
            s.name = stemTitles_[i].first;
            s.value = master.stemValues[i];
            (stemTitles_[i].second ? hinting.t1stemsH : hinting.t1stemsV).push_back(s);
        }
    if (!master.metricValues.empty() && master.metricValues.size() <= metricTitles_.size())
        for (size_t i = 0; i < master.metricValues.size(); ++i) {
            const MetricTitle& title = metricTitles_[i];
            ts::Zone z = master.metricValues[i];
            // The angle gives neither a metric nor a zone, but its place in the list still counts,
            // so the values after it stay matched to their titles.
            if (title.type == "italic angle")
                continue;
            if (title.type == "ascender")
                metrics.ascender = z.position;
            else if (title.type == "cap height")
                metrics.capsHeight = z.position;
            else if (title.type == "x-height")
                metrics.xHeight = z.position;
            else if (title.type == "descender")
                metrics.descender = z.position;
            z.name = title.name.empty() ? title.type : title.name;
            // The metric has already been taken over at this point; a zero width just means that
            // there is no zone to add.
            if (z.width == 0)
                continue;
            // The sign of the width tells the side and has to be read before fabs removes it: 16
            // becomes a top zone 16 wide, -16 a bottom zone 16 wide.
            z.top = z.width > 0;
            z.width = std::fabs(z.width);
            hinting.t1zones.push_back(z);
        }

    style_->masterMetrics.push_back(metrics);
    style_->masterDicts.push_back(master.lib);
    // The font's names serve as the base, and the fields that vary by master are replaced, so
    // style_->names must be filled in beforehand.
    ts::Style::Names names = style_->names;
    names.weight = master.names.weight;
    names.width = master.names.width;
    names.other = master.names.other;
    names.tsn = master.names.tsn;
    names.slope = master.names.slope.empty() ? "Plain" : master.names.slope;
    style_->masterNames.push_back(names);
    style_->masterFlags.push_back(style_->flags);
    ts::Layer layer;
    layer.guides = master.guides;
    font_->layers.push_back(layer);
    font_->masterHintings.push_back(hinting);

    // Looking up a new name creates an empty slot, which is filled here. Masters of the same name
    // share one interpreter, which then collects the zones of both.
    std::unique_ptr<ts::ttInterpreter>& interpreter = interpreters_[master.name];
    if (!interpreter)
        interpreter.reset(new ts::ttInterpreter);
    for (const ts::Zone& z : hinting.zones)
        interpreter->zone(z.position, z.width, z.top, false, false, z.name, z.program);
}

// Wraps the bare code of a feature in its block: the tag "liga" with "sub f i by fi;" becomes
// "feature liga {", the code and "} liga;" on separate lines.
void GlyphsParser::assembleFeatures()
{
    otl::LayoutFea* fea = font_->getLayoutFea();
    for (const auto& f : features_) {
        std::string code = f.second;
        // Trailing blanks and control characters go, so the closing brace follows the last line of
        // code. The cast keeps UTF-8 bytes of 128 and above from turning negative where char is
        // signed and being cut off too.
        while (!code.empty() && static_cast<unsigned char>(code.back()) <= 32)
            code.pop_back();
        fea->setFeatureText(f.first, "feature " + f.first + " {\n" + code + "\n} " + f.first + ";\n");
    }
}

// Turns the gathered instances into design positions and extends the axes' class maps on the way.
// It relies on the defaults, short names and master pairs that assembleAxes has set.
void GlyphsParser::assembleInstances()
{
    ts::Axes& ax = style_->axes;
    for (const GlyphsInstance& in : instances_) {
        double weightClass = in.weightClass, widthClass = in.widthClass;
        unsigned long length = 0;
        int cls = 0;
        // The name is a fallback for an instance without a positive class of its own; an unknown
        // name leaves the class as it was. Width works the same way.
        if (!(weightClass > 0) && !in.weightName.empty() && ts::Font::knownWeight(in.weightName, length, cls) >= 0)
            weightClass = cls;
        if (!(widthClass > 0) && !in.widthName.empty() && ts::Font::knownWidth(in.widthName, length, cls) >= 0)
            widthClass = cls;
        ts::DesignPosition position;
        // Starting from the defaults gives a coordinate to those axes which the instance does not
        // mention.
        for (const ts::Axis& a : ax.axes)
            position.push_back(a.defaultValue);
        for (size_t i = 0; i < ax.axes.size(); ++i) {
            ts::Axis& a = ax.axes[i];
            double v = 0;
            // The short name is tried first, then the longer name that assembleAxes recorded for
            // it. An axis found under neither keeps its default and gets no class pair.
            if (!in.location.hasValue(a.shortName, v) && !in.location.hasValue(shortNames_[a.shortName], v))
                continue;
            position[i] = v;
            // The pair is added behind those from the masters: an instance of class 500 at 120
            // appends 500 with normalized(120). Width classes first pass through unMapWidth.
            if (ts::iequals(a.name, "weight") && weightClass > 0)
                a.userMap.emplace_back(weightClass, a.normalized(v));
            else if (ts::iequals(a.name, "width") && widthClass > 0)
                a.userMap.emplace_back(ts::Axis::unMapWidth(widthClass), a.normalized(v));
        }
        ts::Instance instance(in.name, position);
        instance.texts[0] = in.weightName;
        instance.texts[1] = in.widthName;
        // Two independent bits, so an instance that is both bold and italic gets 3.
        instance.value = (in.bold ? 1 : 0) | (in.italic ? 2 : 0);
        instance.customValues = in.parameters;
        ax.instances.push_back(instance);
    }
}

// Hands over the prefix code, the kerning groups, one kerning table per master and the feature
// classes. parseKerning and the other readers must have finished, since their collected data is
// copied here.
void GlyphsParser::assembleKerning()
{
    font_->getLayoutFea()->setPrefixText(prefix_.str());
    // The sides cross: leftGroups_ becomes "R_" groups and rightGroups_ "L_" groups. The prefixes
    // have to agree with the pair names, where parseKerning reduces "@MMK_L_A" to "L_A".
    for (const auto& g : leftGroups_)
        font_->addGroup("R_" + g.first, std::list<unsigned>(g.second.ids.begin(), g.second.ids.end()),
                        ts::KernRightGroupMode);
    for (const auto& g : rightGroups_)
        font_->addGroup("L_" + g.first, std::list<unsigned>(g.second.ids.begin(), g.second.ids.end()),
                        ts::KernLeftGroupMode);
    if (!masters.empty()) {
        font_->masterKernings.clear();
        font_->masterKernings.reserve(masters.size());
        for (const Master& m : masters) {
            // The table is added before the pairs are looked up, so a master without kerning still
            // gets one and masterKernings[i] keeps belonging to masters[i].
            font_->masterKernings.emplace_back();
            ts::Kerning& k = font_->masterKernings.back();
            // The groups are copied, so one that enters font_->kerning.groups after this line is
            // missing from the master's table.
            k.groups = font_->kerning.groups;
            const auto pairs = kerning_.find(m.id);
            if (pairs == kerning_.end())
                continue;
            for (const KerningPairTemplate& p : pairs->second)
                k.setKerningValue(ts::KerningObject(p.leftGroup ? ts::groupMode : ts::glyphMode, p.left),
                                  ts::KerningObject(p.rightGroup ? ts::groupMode : ts::glyphMode, p.right), p.value,
                                  true);
        }
        // The font's own kerning is that of its origin master.
        for (size_t i = 0; i < masters.size(); ++i)
            if (masters[i].id == originId)
                font_->kerning = font_->masterKernings[i];
    }
    for (const GlyphsClass& c : classes_) {
        std::istringstream in(c.code);
        std::list<unsigned> ids;
        std::string token;
        // The class code is read as glyph names separated by white space, so line breaks in it do
        // not matter.
        while (in >> token) {
            token = ts::trimmed(token);
            if (!token.empty())
                ids.push_back(otl::_names.id(token));
        }
        font_->addGroup(c.name, ids, ts::FeaClassGroupMode);
    }
}

// Settles automatic alignment first and then rescales the smart-component values in place. It must
// run once per layer, as a second run would scale the values again.
void GlyphsParser::alignComponents(ts::Layer& layer)
{
    if (noAutomaticAlignment_)
        for (ts::Component& c : layer.components)
            c.automatic = false;
    for (ts::Component& c : layer.components) {
        if (c.location.empty())
            continue;
        // A smart component attached by its "#entry" anchor stays aligned even where the
        // document turns automatic alignment off.
        if (ts::Glyph* base = font_->findName(c.name, false, false)) {
            // The anchor is looked for in the base glyph's layer of the same name; the active
            // layer stands in when there is none.
            const ts::Layer* source = base->findLayer(layer.name);
            if (!source && base->tsData())
                source = base->tsData()->activeLayer();
            if (source)
                for (const ts::Anchor& a : source->anchors)
                    if (a.name == "#entry") {
                        c.automatic = true;
                        break;
                    }
        }
        // Smart-component values are kept in thousandths of the property's range.
        const auto tpl = templates_.find(c.name);
        if (tpl == templates_.end())
            continue;
        for (auto& v : c.location) {
            const auto range = tpl->second.partsSettings.find(v.first);
            if (range == tpl->second.partsSettings.end())
                continue;
            // With a range from 20 to 120 a value of 50 becomes (50 - 20) / 100 = 0.3 and is
            // stored as 300. If the range is not set or has no extent, the value is just
            // multiplied by 1000, which also avoids a division by zero.
            double value = v.second;
            const double span = range->second.top - range->second.bottom;
            if (range->second.set && span != 0)
                value = (value - range->second.bottom) / span;
            v.second = value * 1000;
        }
    }
}

namespace {

// A coordinate as the zone tests take it, truncated; false when it has no integer form.
bool truncated(double y, int& out)
{
    // Converting a double outside the int range is undefined in C++, so it is ruled out first. The
    // negated test also rejects NaN, for which both comparisons are false. The cast cuts towards
    // zero: -12.7 gives -12.
    if (!(y > -2147483648.0 && y < 2147483648.0))
        return false;
    out = static_cast<int>(y);
    return true;
}

} // namespace

// Loads the layer's program into its master's interpreter, rewrites the stems there and stores the
// result back. The zones it tests were added by assembleMasterRecords, and a layer whose name has
// no interpreter is left as it is.
void GlyphsParser::linkHints(ts::Layer& layer)
{
    if (layer.tthData.empty())
        return;
    const auto found = interpreters_.find(layer.name);
    if (found == interpreters_.end())
        return;
    ts::ttInterpreter& in = *found->second;
    if (!in.restoreProgram(layer.tthData, 0))
        return;
    // The Glyphs format keeps a stem as a plain vertical double link; the model anchors a stem
    // that touches a zone to that zone and links the other edge to it.
    ts::ttInterpreter::Commands rewritten;
    // The new list holds raw pointers. A command that is not carried over has to be deleted here,
    // and one that is carried over must not be, because it lives on after the swap.
    for (ts::ttCommand* c : in.commands) {
        if (c->code != 6) {
            rewritten.push_back(c);
            continue;
        }
        ts::Layer::NodeIterator a, b;
        const int pa = c->params.size() > 0 ? c->params[0] : -1;
        const int pb = c->params.size() > 1 ? c->params[1] : -1;
        const int stem = c->params.size() > 2 ? c->params[2] : -1;
        // A link needs both of its nodes; with one missing, the command is dropped. A missing
        // parameter was read as -1 above.
        if (!layer.findNode(a, pa) || !layer.findNode(b, pb)) {
            delete c;
            continue;
        }
        // At equal heights the second node counts as the upper one.
        const bool firstUpper = a->point.y > b->point.y;
        const int upper = firstUpper ? pa : pb, lower = firstUpper ? pb : pa;
        const double upperY = firstUpper ? a->point.y : b->point.y;
        const double lowerY = firstUpper ? b->point.y : a->point.y;
        int y = 0, zone = -1;
        int from = upper, to = lower, code = 1;
        // The upper edge is tried against the top zones first, and the lower edge against the
        // bottom zones only if that fails. A stem that touches both is therefore anchored at the
        // top.
        if (truncated(upperY, y))
            zone = in.hitTopZone(y, 0);
        if (zone < 0 && truncated(lowerY, y)) {
            zone = in.hitBottomZone(y, 0);
            from = lower;
            to = upper;
            code = 2;
        }
        if (zone < 0) {
            rewritten.push_back(c);
            continue;
        }
        ts::ttCommand* align = in.newCommand(code);
        ts::ttCommand* link = in.newCommand(4);
        // The edge in the zone is aligned first, and the link then leads from it to the other
        // edge, keeping the stem of the old command. For edges at 700 and 620 with 700 in a top
        // zone, that is an alignment of the upper node and a link down to the lower.
        align->params = {from, zone};
        link->params = {from, to, stem, -1};
        rewritten.push_back(align);
        rewritten.push_back(link);
        delete c;
    }
    in.commands.swap(rewritten);
    in.storeProgram(layer.tthData, false);
}

// Puts quotes around glyph names that contain a dash, where the dash could also be read as a
// minus: with the name "a-b", "=a-b+10" becomes "='a-b'+10". A missing key is left missing.
void GlyphsParser::process_metric(std::map<std::string, std::string>& metricKeys, const std::string& key,
                                  const std::set<std::string, compare_dash>& names)
{
    const auto it = metricKeys.find(key);
    if (it == metricKeys.end())
        return;
    std::string& text = it->second;
    for (const std::string& name : names) {
        const size_t at = text.find(name);
        if (at == std::string::npos)
            continue;
        // The closing quote goes in first, because the opening one would shift the end of the name
        // by one place.
        text.insert(at + name.size(), "'");
        text.insert(at, "'");
    }
}

// Finishes the glyphs once they are loaded and the interpreters exist. Names with a dash are
// collected in a first pass over the font, because a metrics key may refer to a glyph that comes
// later in the list.
void GlyphsParser::postProcessGlyphs()
{
    std::set<std::string, compare_dash> dashNames;
    for (ts::Glyph* g : font_->glyphs) {
        if (!g)
            continue;
        if (g->name.find('-') != std::string::npos)
            dashNames.insert(g->name);
        ts::TessaronData* data = g->tsData();
        if (!data)
            continue;
        for (ts::Layer& l : data->layers) {
            alignComponents(l);
            linkHints(l);
        }
    }
    if (!dashNames.empty())
        for (ts::Glyph* g : font_->glyphs) {
            if (!g)
                continue;
            // Keys can sit on the glyph and on its single layers, so both places get the same
            // treatment.
            process_metric(g->info, "lsb", dashNames);
            process_metric(g->info, "rsb", dashNames);
            if (ts::TessaronData* data = g->tsData())
                for (ts::Layer& l : data->layers) {
                    process_metric(l.lib, "lsb", dashNames);
                    process_metric(l.lib, "rsb", dashNames);
                }
        }
    font_->mapsValid = false;
}

} // namespace glyphs
