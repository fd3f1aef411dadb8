/*
 * Adjusts kerning values by a rule and takes the change back. The constructor copies the master's
 * pairs into saved. Redo computes each new value from that copy, or from the values given with the
 * pairs, and not from the live table, so running it again does not add the delta twice. Undo
 * writes the saved values back. Both clear the kerning cache before the change and flatCache after
 * it, and send notices only when the command's master is the current one.
 */
#include "model/commands/commkerningvalue.h"

#include <cmath>

commSetKerningValuesImpl::commSetKerningValuesImpl(const ovObject& f, const ts::KerningIDPairs& p, bool all,
                                                   double pos, double neg, bool posUnits, bool negUnits, bool round,
                                                   double s, bool sign)
    : KerningCommandImpl(f, QString()), pairs(p), positiveDelta(pos), negativeDelta(neg), step(s),
      positiveUnits(posUnits), negativeUnits(negUnits), roundToStep(round), allPairs(all), signChange(sign)
{
    // When all pairs are adjusted, saved is the work list and a passed list has no say.
    if (allPairs)
        pairs.clear();
    // The copy holds the whole master, not just the given pairs, so undo can tell a pair that had
    // a value from one the command introduced. Without kerning it stays empty.
    if (ts::Kerning* k = kerning())
        saved = k->pairs;
}

double commSetKerningValuesImpl::prepareValue(double v, double pos, double neg) const
{
    double r = 0;
    // Zero counts as positive. With percentages, 50 at -20 gives 50 - 10 = 40, and -50 at 10 gives
    // -55, so a positive percentage moves a value away from zero on either side.
    if (v >= 0) {
        r = positiveUnits ? v + pos : v + pos * v / 100;
        // Without sign changes a positive value stops at 0: 5 with -10 units gives 0, not -5. An
        // old value of exactly 0 is exempt and may become negative.
        if (v > 0 && r <= 0 && !signChange)
            return 0;
    } else {
        r = negativeUnits ? v + neg : v + neg * v / 100;
        if (r >= 0 && !signChange)
            return 0;
    }
    // A step below 1 truncates to 0 and turns the rounding off, which also keeps the remainder
    // below from dividing by zero.
    const long long s = (long long)std::trunc(step);
    if (!roundToStep || s == 0)
        return r;
    const long long i = (long long)std::trunc(r);
    const long long h = s / 2;
    // The magnitude goes to the nearest multiple of the step, the sign stays.
    if (r > 0)
        return double((i + h) - ((i + h) % s));
    // With step 10, h is 5. For 47 the branch above gives 52 - 2 = 50; for -47 this one gives 2 -
    // 52 = -50. A result of 0 also comes here and stays 0.
    return double(((h - i) % s) - (h - i));
}

void commSetKerningValuesImpl::redo()
{
    clearKerningCache();
    ts::Kerning* k = kerning();
    if (!k)
        return;
    if (allPairs) {
        for (const auto& [pair, v] : saved) {
            const double next = prepareValue(v, positiveDelta, negativeDelta);
            if (next != v)
                k->setKerningValue(pair.left, pair.right, next, true);
        }
        k->flatCache.clear();
        if (masterIsCurrent()) {
            updateKerningInfo();
            noticeChanged(nullptr, 0);
        }
        return;
    }
    // A paste (both deltas 0) writes every pair, changed or not.
    const bool writeAll = positiveDelta == 0 && negativeDelta == 0;
    // Collects just the pairs really set, so that the notice names those and none goes out when
    // nothing was written.
    ts::KerningIDPairs written;
    for (const auto& [pair, v] : pairs) {
        const double next = prepareValue(v, positiveDelta, negativeDelta);
        if (next == v && !writeAll)
            continue;
        k->setKerningValue(pair.left, pair.right, next, true);
        written[pair] = next;
    }
    k->flatCache.clear();
    if (!masterIsCurrent())
        return;
    if (written.size() == 1)
        noticeChanged(&written.begin()->first, written.begin()->second);
    else if (written.size() > 1)
        noticePairsChanged(written);
}

void commSetKerningValuesImpl::undo()
{
    clearKerningCache();
    ts::Kerning* k = kerning();
    if (!k)
        return;
    if (allPairs) {
        for (const auto& [pair, v] : saved)
            k->setKerningValue(pair.left, pair.right, v, true);
        k->flatCache.clear();
        if (masterIsCurrent()) {
            updateKerningInfo();
            noticeChanged(nullptr, 0);
        }
        return;
    }
    // A pair that saved lacks had no value before the command, so it is set to 0.
    for (const auto& entry : pairs) {
        auto was = saved.find(entry.first);
        k->setKerningValue(entry.first.left, entry.first.right, was != saved.end() ? was->second : 0.0, true);
    }
    k->flatCache.clear();
    if (!masterIsCurrent())
        return;
    if (pairs.size() == 1)
        noticeChanged(&pairs.begin()->first, pairs.begin()->second);
    else if (pairs.size() > 1)
        noticePairsChanged(pairs);
}

commSetKerningValues::commSetKerningValues(const ovObject& font, const ts::KerningIDPairs& pairs, double positiveDelta,
                                           double negativeDelta, bool positiveUnits, bool negativeUnits,
                                           bool roundToStep, double step, bool signChange)
    : ovCommand(new commSetKerningValuesImpl(font, pairs, false, positiveDelta, negativeDelta, positiveUnits,
                                             negativeUnits, roundToStep, step, signChange))
{
}

commSetKerningValues::commSetKerningValues(const ovObject& font, double positiveDelta, double negativeDelta,
                                           bool positiveUnits, bool negativeUnits, bool roundToStep, double step,
                                           bool signChange)
    : ovCommand(new commSetKerningValuesImpl(font, {}, true, positiveDelta, negativeDelta, positiveUnits,
                                             negativeUnits, roundToStep, step, signChange))
{
}
