// Readable style names for the masters of a variable font, in place of their location names.
#include "tessaron/core/Font.h"
#include "tessaron/support/Strings.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Stat.h"

#include <cmath>
#include <string>

namespace ot {

namespace {

// Halves go away from zero, so -0.125 becomes -0.13. Rounding clears small conversion noise, which
// matters because statStage compares coordinates with axis values for equality.
double roundHundredths(double v)
{
    const double s = v * 100;
    return (s >= 0 ? std::floor(s + 0.5) : std::ceil(s - 0.5)) / 100;
}

double roundWhole(double v)
{
    return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
}

// The words and classes found for one master, and the name they compose.
struct StyleWords {
    // The stages of buildLayerNames share one of these for each master: an empty candidate sends
    // the master on to the next stage, while words found earlier stay unless overwritten.
    std::string weightWord, widthWord, slopeWord, extraWords, spacedName, candidate;
    // -1 means that no class was found.
    double weightClass = -1;
    double widthClass = -1;
};

// Returns true when the name is still free, despite what it is called. A name that a master
// already bears is cleared, so the caller falls through to its next stage. Masters are renamed one
// by one, so names given to earlier ones count too.
bool taken(const ts::Axes& axes, std::string& candidate)
{
    if (!candidate.empty() && axes.findMasterName(candidate) >= 0)
        candidate.clear();
    return !candidate.empty();
}

// The named axis values whose value is the master's mapped value on each axis, in axis order.
void statStage(ts::Axes& axes, const std::map<std::string, double>& mapped, StyleWords& w)
{
    std::string text;
    bool allElided = true;
    size_t matched = 0;
    bool stopped = false;
    for (int32_t index : axes.axisOrder) {
        if (index < 0 || size_t(index) >= axes.axes.size())
            continue;
        const ts::Axis& axis = axes.axes[size_t(index)];
        // One axis without named values makes the composed name unusable, so it is dropped; words
        // and classes already found are kept.
        if (axis.instances.empty()) {
            text.clear();
            stopped = true;
            break;
        }
        auto m = mapped.find(ts::stolower(axis.getShortName(axes)));
        if (m == mapped.end())
            continue;
        const double t = m->second;
        int found = -1;
        // An exact value wins, the first one if there are several. Otherwise getInstance is asked,
        // but only for a position strictly between the first and last values; outside them the
        // axis stays unmatched.
        for (size_t k = 0; k < axis.instances.size() && found < 0; ++k)
            if (axis.instances[k].value == t)
                found = int(k);
        if (found < 0 && axis.instances.size() >= 2 && axis.instances.front().value < t &&
            t < axis.instances.back().value)
            found = axis.getInstance(t);
        if (found < 0)
            continue;
        const ts::AxisInstance& instance = axis.instances[size_t(found)];
        unsigned long length = 0;
        int known = 0;
        if (axis.type == "wght") {
            w.weightWord = instance.name;
            // A recognised name decides the class, whatever value the instance carries; the value
            // is used only for other names.
            w.weightClass = ts::Font::knownWeight(instance.name, length, known) >= 0 ? known : instance.value;
        } else if (axis.type == "wdth") {
            w.widthWord = instance.name;
            w.widthClass = ts::Font::knownWidth(instance.name, length, known) >= 0 ? known
                                                                                  : ts::Axis::mapWidth(instance.value);
        } else if (axis.type == "ital" || axis.type == "slnt") {
            w.slopeWord = instance.name;
        } else {
            // With several such axes the last one matched provides the word, although each of them
            // can add to the name.
            w.extraWords = instance.name;
        }
        // Bit value 2 keeps a word out of the composed name. Its word and class are recorded all
        // the same.
        if (!(instance.flags & 2)) {
            _append_style_name(text, instance.name);
            allElided = false;
        }
        ++matched;
    }
    // The fallback name stands in only when every axis matched and all their words were left out.
    // If some axis had no match, the text stays empty and so does the candidate.
    const bool everyAxis = !stopped && matched == axes.axes.size();
    w.spacedName = everyAxis && allElided ? axes.elidedFallbackName : text;
    w.candidate = ts::remove_spaces(w.spacedName);
    taken(axes, w.candidate);
}

// Words from the coordinates of the registered axes; composes a name only when the master has no
// other axis.
void wordStage(const ts::Axes& axes, std::map<std::string, double> rest, int opticalAxis, StyleWords& w)
{
    // Each coordinate taken is erased, so what is left in rest belongs to axes this stage does not
    // know. rest is a copy, and the caller's map stays whole.
    auto take = [&rest](const char* key, const char* alternative, double& value) {
        auto it = rest.find(key);
        if (it == rest.end() && alternative)
            it = rest.find(alternative);
        if (it == rest.end())
            return false;
        value = it->second;
        rest.erase(it);
        return true;
    };
    double v = 0;
    if (take("wt", "wg", v)) {
        w.weightClass = v;
        // A weight of 1 or less is named here; anything above is rounded to a whole number first.
        w.weightWord = v <= 1 ? std::string("Hairline") : ts::Font::weightName(unsigned(roundWhole(v)));
    }
    if (take("wd", nullptr, v)) {
        w.widthClass = ts::Axis::mapWidth(v);
        w.widthWord = w.widthClass < 1 ? std::string("SuperCondensed")
                                       : ts::Font::widthName(unsigned(roundWhole(w.widthClass)), false);
    }
    double contrast = -1, xHeight = -1, optical = -1;
    std::string contrastWord, xHeightWord, opticalWord;
    if (take("ct", nullptr, v)) {
        contrast = v;
        // From just above 100 up to 500 there is no word, and the contrast then adds nothing to
        // the name.
        contrastWord = v <= 100 ? "Low" : v > 500 ? "High" : "";
    }
    if (take("xh", nullptr, v)) {
        xHeight = v;
        xHeightWord = v < 400 ? "Short" : v > 600 ? "Tall" : "Normal";
    }
    if (take("it", "sl", v))
        w.slopeWord = v > 0 ? "Italic" : "Plain";
    if (take("op", nullptr, v)) {
        double u = v;
        if (opticalAxis >= 0) {
            const ts::Axis& a = axes.axes[size_t(opticalAxis)];
            // The axis range is spread over sizes 12 to 72. On an axis from 0 to 100 a position of
            // 10 becomes 18, which falls between Text and Display and is written as the number
            // itself.
            u = (v - a.minValue) * 60 / (a.maxValue - a.minValue) + 12;
        }
        optical = u;
        if (u <= 8)
            opticalWord = "Small";
        else if (u <= 14)
            opticalWord = "Text";
        else if (u > 24)
            opticalWord = "Display";
        else
            opticalWord = std::to_string(long(roundWhole(u)));
        // Optical sizes carry their own contrast.
        contrast = -1;
    }
    // An axis is left that this stage cannot describe, so no name is composed, but the words and
    // classes set above remain for the later stages.
    if (!rest.empty())
        return;
    std::string name;
    // The order is width, weight, slope, with neutral words left out. A weight of 1 and a positive
    // italic coordinate give "Hairline Italic", and the candidate "HairlineItalic".
    if (w.widthWord != "Normal")
        _append_style_name(name, w.widthWord);
    if (w.weightWord != "Regular" && w.weightWord != "Normal")
        _append_style_name(name, w.weightWord);
    if (w.slopeWord != "Plain")
        _append_style_name(name, w.slopeWord);
    auto extra = [&](double value, const std::string& word, const char* plain) {
        // A negative value means that the axis is absent or, for contrast, that an optical size
        // has replaced it.
        if (value < 0 || word.empty() || (plain && word == plain))
            return;
        _append_style_name(name, word);
        w.extraWords += word;
    };
    extra(xHeight, xHeightWord, "Normal");
    extra(optical, opticalWord, "Text");
    extra(contrast, contrastWord, nullptr);
    if (name.empty())
        name = "Regular";
    w.spacedName = name;
    w.candidate = ts::remove_spaces(name);
    taken(axes, w.candidate);
}

// The named instance of fvar whose location name is the master's name.
void instanceStage(ts::Axes& axes, const std::string& current, StyleWords& w)
{
    for (const ts::Instance& instance : axes.instances) {
        std::string text = ":";
        for (size_t i = 0; i < axes.axes.size() && i < instance.position.size(); ++i) {
            if (i)
                text += ",";
            // The texts are compared character by character, so the coordinate is first rounded to
            // tenths: 399.96 becomes 400.
            const double tenths = std::round(instance.position[i] * 10) / 10;
            text += axes.makeShortName(axes.axes[i].name, std::string()) + "=" + ts::__vv(tenths, 1);
        }
        if (text != current)
            continue;
        w.spacedName = instance.name;
        w.candidate = ts::remove_spaces(instance.name);
        taken(axes, w.candidate);
        // The first match ends the search, even if its name was already in use and has just been
        // cleared.
        return;
    }
}

// Axes outside the registered set give no word: a master is named only when it sits at one of
// their ends.
void remainingAxes(const ts::Axes& axes, const ts::DesignPosition& position, StyleWords& w)
{
    static const char* const registered[] = {"weight", "width", "italic", "optical size", "slant"};
    for (size_t i = 0; i < axes.axes.size(); ++i) {
        const ts::Axis& a = axes.axes[i];
        bool known = false;
        for (const char* r : registered)
            known = known || ts::iequals(a.name, r);
        if (known)
            continue;
        // An axis the position does not cover counts as 0.
        const double v = i < position.size() ? position[i] : 0;
        if (v != a.minValue && v != a.maxValue)
            return;
    }
    // The spaced name may come from an earlier stage that gave no free candidate; taken tests it
    // again here.
    w.candidate = w.spacedName.empty() ? std::string("Regular") : ts::remove_spaces(w.spacedName);
    taken(axes, w.candidate);
}

} // namespace

void _append_style_name(std::string& text, const std::string& word)
{
    if (word.empty())
        return;
    if (!text.empty())
        text += " ";
    text += word;
}

// Tries the stages in turn until one leaves a free name. stat only decides whether the first stage
// runs; the named values themselves are read from axes.
void tFvar::buildLayerNames(tStat* stat, std::map<std::string, std::string>& names)
{
    int opticalAxis = axes.findAxisName("optical");
    if (opticalAxis < 0)
        opticalAxis = axes.findAxisName("optical size");
    for (ts::Master& master : axes.masters) {
        std::map<std::string, double> linear, mapped;
        for (size_t i = 0; i < axes.axes.size(); ++i) {
            const double n = i < master.normalizedPosition.size() ? master.normalizedPosition[i] : 0;
            const std::string key = ts::stolower(axes.axes[i].getShortName(axes));
            // Two sets of coordinates are kept: the linear one becomes the master's position,
            // while the one from avarValue is matched against named values and words.
            linear[key] = roundHundredths(axes.axes[i].value(n));
            mapped[key] = roundHundredths(axes.axes[i].avarValue(n));
        }
        ts::DesignPosition position(axes.axes.size(), 0.0);
        bool placed = true;
        for (const auto& entry : linear) {
            const int i = axes.findAxisShortName(entry.first);
            // A short name that cannot be traced back to an axis leaves the position incomplete,
            // and such a master is passed over below with all its fields unchanged.
            if (i < 0) {
                placed = false;
                break;
            }
            position[size_t(i)] = entry.second;
        }

        StyleWords w;
        if (stat)
            statStage(axes, mapped, w);
        if (w.candidate.empty())
            wordStage(axes, mapped, opticalAxis, w);
        // This stage needs the master's original location name, which is why the name is replaced
        // only at the end of the loop.
        if (w.candidate.empty())
            instanceStage(axes, master.name, w);
        if (w.candidate.empty())
            remainingAxes(axes, position, w);
        // The last resort is the master's present name, which is not tested for being in use.
        if (w.candidate.empty())
            w.candidate = w.spacedName = master.name;
        if (!placed)
            continue;
        // The old name is the key, so this entry must be made before master.name is overwritten.
        names[master.name] = w.candidate;
        master.weightWord = w.weightWord;
        master.widthWord = w.widthWord;
        master.slopeWord = w.slopeWord;
        master.extraWords = w.extraWords;
        master.weightClass = w.weightClass;
        master.widthClass = w.widthClass;
        master.spacedName = w.spacedName;
        master.name = w.candidate;
        master.hasStyleName = true;
        master.position = position;
    }
}

} // namespace ot
