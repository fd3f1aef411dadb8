// The undoable adjustment of many kerning values by one rule: units or a percentage, apart for
// positive and negative values, an optional step to snap to and a choice about sign changes.
#pragma once

#include "model/commands/commkerning.h"

class commSetKerningValuesImpl : public KerningCommandImpl {
public:
    commSetKerningValuesImpl(const ovObject& font, const ts::KerningIDPairs& pairs, bool allPairs, double positiveDelta,
                             double negativeDelta, bool positiveUnits, bool negativeUnits, bool roundToStep,
                             double step, bool signChange);
    void redo() override;
    void undo() override;

    // The new value of one old value under the command's settings.
    double prepareValue(double value, double positiveDelta, double negativeDelta) const;

    ts::KerningIDPairs pairs;
    ts::KerningIDPairs saved;
    double positiveDelta = 0;
    double negativeDelta = 0;
    double step = 0;
    bool positiveUnits = true;
    bool negativeUnits = true;
    bool roundToStep = false;
    bool allPairs = false;
    bool signChange = false;
};

class commSetKerningValues : public ovCommand {
public:
    // Adjusts the given pairs, starting from the values given with them.
    commSetKerningValues(const ovObject& font, const ts::KerningIDPairs& pairs, double positiveDelta,
                         double negativeDelta, bool positiveUnits, bool negativeUnits, bool roundToStep, double step,
                         bool signChange);
    // Adjusts every pair the master has now.
    commSetKerningValues(const ovObject& font, double positiveDelta, double negativeDelta, bool positiveUnits,
                         bool negativeUnits, bool roundToStep, double step, bool signChange);
};
