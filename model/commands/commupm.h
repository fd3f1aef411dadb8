// The undoable change of a font's units per em, with or without scaling what the font holds.
#pragma once

#include "model/object/ovcommand.h"
#include "model/font/ovpackage.h"

class commSetUPMImpl : public CommandImpl {
public:
    commSetUPMImpl(const ovObject& font, double upm, bool scale, double oldUpm);
    void redo() override;
    void undo() override;
    // The automatic layers and components follow the new units.
    bool updateAutoGlyphs() override { return true; }

    ovPackage font;
    double newUpm = 0;
    double oldUpm = 0;
    bool scale = false;

private:
    void apply(double upm);
};

class commSetUPM : public ovCommand {
public:
    commSetUPM(const ovObject& font, double upm, bool scale);
};
