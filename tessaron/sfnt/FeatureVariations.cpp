// Feature variations into glyph tags: conditions mapped to design values, ranges merged, texts built.
#include "tessaron/sfnt/FeatureVariations.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/support/Strings.h"
#include "tessaron/variation/Fvar.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace otl {

bool operator<(const ConditionSet& a, const ConditionSet& b)
{
    if (a.axisIndex != b.axisIndex)
        return a.axisIndex < b.axisIndex;
    // The maximum takes no part, so two conditions with the same axis and minimum count as
    // equivalent.
    return a.minValue < b.minValue;
}

} // namespace otl

namespace ot {

namespace {

// Halves go away from zero: 0.125 becomes 12.5, then 13, then 0.13, and -0.125 becomes -0.13.
double roundTo2(double v)
{
    const double x = v * 100;
    return (x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5)) / 100;
}

// A bound is written only where it is tighter than the axis limit. On an axis from 100 to 900, a
// condition from 600 to 900 gives just the lower bound, and one from 100 to 900 gives the bare
// axis name. Axis indexes must already be in range, which loadFeatureVariations ensures.
std::string conditionsText(const ConditionList& list, const ts::Axes& axes)
{
    std::string text;
    for (const otl::ConditionSet& c : list) {
        const ts::Axis& axis = axes.axes[c.axisIndex];
        if (!text.empty())
            text += '&';
        if (c.minValue > axis.minValue)
            text += ts::__vv(c.minValue, 0) + "<";
        text += axis.shortName;
        if (axis.maxValue > c.maxValue)
            text += "<" + ts::__vv(c.maxValue, 0);
    }
    return text;
}

} // namespace

bool compare_condition_sets(const ConditionList& a, const ConditionList& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].axisIndex != b[i].axisIndex)
            return a[i].axisIndex < b[i].axisIndex;
        if (a[i].minValue != b[i].minValue)
            return a[i].minValue < b[i].minValue;
    }
    // Lists that differ only in their maxima end here as equivalent, so a sort may leave them in
    // either order.
    return false;
}

void ConditionCollection::compress()
{
    std::vector<ConditionList> sorted(lists.begin(), lists.end());
    for (ConditionList& l : sorted)
        std::sort(l.begin(), l.end());
    // After this sort the single-condition lists of one axis stand together by rising minimum, so
    // each list needs comparing only with the last merged one. Ranges 300 to 500, 400 to 700 and
    // 800 to 900 become 300 to 700 and 800 to 900.
    std::sort(sorted.begin(), sorted.end(), compare_condition_sets);
    std::list<ConditionList> merged;
    for (ConditionList& l : sorted) {
        if (!merged.empty()) {
            ConditionList& last = merged.back();
            if (last.size() == 1 && l.size() == 1 && last[0].axisIndex == l[0].axisIndex &&
                l[0].minValue <= last[0].maxValue) {
                // The larger maximum is kept because a later range may lie inside the earlier one:
                // 300 to 700 followed by 400 to 500 must stay 300 to 700.
                last[0].maxValue = std::max(last[0].maxValue, l[0].maxValue);
                continue;
            }
        }
        merged.push_back(std::move(l));
    }
    lists = std::move(merged);
}

bool loadFeatureVariations(ts::Font* font, tFvar* fvar, std::vector<otl::FeatureVariationsRecord>* data)
{
    if (!font || !fvar || !data)
        return false;
    const ts::Axes& axes = fvar->axes;
    std::map<std::string, ConditionCollection> work;
    for (const otl::FeatureVariationsRecord& record : *data) {
        ConditionList converted;
        bool known = true;
        for (const otl::ConditionSet& c : record.conditions) {
            if (c.axisIndex >= axes.axes.size()) {
                known = false;
                break;
            }
            const ts::Axis& axis = axes.axes[c.axisIndex];
            otl::ConditionSet d = c;
            // Rounding both ends lets neighbouring ranges meet exactly: 399.998 and 400.001 both
            // become 400, and compress then joins them.
            d.minValue = roundTo2(axis.value(c.minValue));
            d.maxValue = roundTo2(axis.value(c.maxValue));
            converted.push_back(d);
        }
        // A condition on an axis the font does not have cannot be written in design values.
        if (!known)
            continue;
        for (const auto& s : record.substitutions) {
            // The key joins source and target with a space, and a final ^ keeps rclt substitutions
            // apart from the others, so ranges are merged only within one kind.
            std::string key = s.first + " " + s.second.glyph;
            if (s.second.isRclt)
                key += "^";
            work[key].lists.push_back(converted);
        }
    }
    for (auto& entry : work) {
        ConditionCollection collection = entry.second;
        collection.compress();
        const std::string& key = entry.first;
        const size_t space = key.find(' ');
        std::string source = key.substr(0, space);
        std::string target = space == std::string::npos ? std::string() : key.substr(space + 1);
        std::string separator = "~";
        if (!target.empty() && target.back() == '^') {
            target.pop_back();
            separator = "^";
        }
        if (source.empty() || target.empty())
            continue;
        ts::Glyph* substitute = font->findName(target);
        if (!substitute || !font->findName(source))
            continue;
        const size_t dot = target.find('.');
        // A target named after its source needs no prefix: a.alt replacing a gets a tag that
        // starts with the separator, while b.alt replacing a gets one that starts with a.
        const std::string prefix = dot != std::string::npos && target.substr(0, dot) == source ? "" : source;
        for (const ConditionList& list : collection.lists)
            substitute->tags[prefix + separator + conditionsText(list, axes)] = " ";
    }
    return true;
}

} // namespace ot
