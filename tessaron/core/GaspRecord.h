// One range record of the gasp table.
#pragma once

namespace ts {

struct GaspRecord {
    bool DOGRAY = true;
    bool GRIDFIT = false;
    bool SYMMETRIC_GRIDFIT = false;
    bool SYMMETRIC_SMOOTHING = false;
    unsigned short rangeMaxPPEM = 0;

    GaspRecord() { init(); }
    void init();
    // Bits 0 to 3 only; rangeMaxPPEM stays.
    void set(unsigned short behaviour);
    unsigned short rangeGaspBehavior() const;
};

} // namespace ts
