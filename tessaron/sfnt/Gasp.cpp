// gasp table reading, writing and default ranges.
#include "tessaron/sfnt/Gasp.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Holds the gasp ranges as a list that is read from a stream, written back as version 1, or filled
// with defaults by setPPM. addSymmetry then switches on the symmetric variants in the ranges that
// already have the plain ones.
void tGasp::init()
{
    ranges.clear();
    state = StateInitialised;
}

void tGasp::get(Stream* in)
{
    Stream* s = input(in);
    s->seekg(offset);
    unsigned version = s->us();
    if (version >= 65) throw Exception(8);
    unsigned count = s->us();
    for (unsigned i = 0; i < count; ++i) {
        ts::GaspRecord r;
        r.rangeMaxPPEM = s->us();
        r.set(s->us());
        ranges.push_back(r);
    }
    state = StateLoaded;
}

void tGasp::put(Stream* out)
{
    Stream* s = output(out);
    s->us(1);
    s->us(static_cast<uint16_t>(ranges.size()));
    for (auto const& r : ranges) {
        s->us(r.rangeMaxPPEM);
        s->us(r.rangeGaspBehavior());
    }
    state = StateWritten;
}

void tGasp::recalc() { state = StateRecalculated; }

void tGasp::setPPM(unsigned ppm)
{
    ranges.clear();
    uint16_t p = static_cast<uint16_t>(ppm);
    auto add = [this](uint16_t max, uint16_t behaviour) {
        ts::GaspRecord r;
        r.rangeMaxPPEM = max;
        r.set(behaviour);
        ranges.push_back(r);
    };
    // A limit of 50 gives ranges ending at 8, 50 and 65535; a limit of 8 or less gives just two,
    // ending at the limit and at 65535, so the end sizes stay in rising order.
    if (p <= 8) {
        add(p, 0x000A);
    } else {
        add(8, 0x000A);
        add(p, 0x0005);
    }
    add(65535, 0x000F);
}

void tGasp::addSymmetry()
{
    for (auto& r : ranges) {
        if (r.DOGRAY) r.SYMMETRIC_SMOOTHING = true;
        if (r.GRIDFIT) r.SYMMETRIC_GRIDFIT = true;
    }
}

}  // namespace ot
