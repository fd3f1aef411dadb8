// Pre-program of visual hinting.
#include "tessaron/hinting/TablePREP.h"

#include <algorithm>

namespace ts {

// Builds the bytecode that sets up control values before glyph programs run: the prepare and
// create methods append pushes and opcodes to the inherited program, so the order of calls is the
// order of execution. Stem and zone data is first collected in stemDeltas and zoneDeltas, then
// turned into code by prepareStemDelta and createZoneDeltaProgram. initZoneDelta has to size the
// zone list before addZone or addZoneDelta can fill it.
int deltaSelector(int delta)
{
    if (delta >= -8 && delta <= -1)
        return delta + 8;
    if (delta >= 1 && delta <= 8)
        return delta + 7;
    return 0;
}

void TablePREP::init()
{
    firstIndex = rangeCount = codePPM = 0;
    fpgm = nullptr;
    stemDeltas.clear();
    zoneDeltas.clear();
}

void TablePREP::setData(const std::vector<uint8_t>& bytes, TableFPGM* f)
{
    fpgm = f;
    setProgram(bytes);
}

void TablePREP::callFunction(int c)
{
    // Without a TableFPGM the code itself serves as the function number.
    pw_1(fpgm ? fpgm->getFunctionIndex(c) : static_cast<uint16_t>(c));
    pc(0x2B); // CALL
}

void TablePREP::prepareStems(int first, int count, int hCount)
{
    firstIndex = first;
    rangeCount = count;
    callFunction(TableFPGM::fpgmSetup);
    const uint16_t f2 = fpgm ? fpgm->getFunctionIndex(TableFPGM::fpgmRoundCvtRange) : 2;
    // The first hCount entries are rounded under 0x00 and the rest under 0x01: first 40, count 12
    // and hCount 5 give the ranges (40, 5) and (45, 7).
    if (hCount > 0) {
        pc(0x00);
        pw_3(static_cast<uint16_t>(first), static_cast<uint16_t>(hCount), f2);
        pc(0x2B);
    }
    if (count > hCount) {
        pc(0x01);
        pw_3(static_cast<uint16_t>(first + hCount), static_cast<uint16_t>(count - hCount), f2);
        pc(0x2B);
    }
}

void TablePREP::addStemDelta(int cvt, const int ppm[8])
{
    if (cvt < 0 || ppm[1] == 0 || ppm[2] == 0)
        return;
    deltaStem d;
    d.cvt = cvt;
    for (int i = 0; i < 8; ++i)
        d.ppm[i] = ppm[i];
    stemDeltas.push_back(d);
}

void TablePREP::prepareStemDelta(int vCount)
{
    const uint16_t f8 = fpgm ? fpgm->getFunctionIndex(TableFPGM::fpgmStemSteps) : 8;
    auto emit = [&](const deltaStem& d) {
        pw_8(static_cast<uint16_t>(d.cvt), static_cast<uint16_t>(d.ppm[5]), static_cast<uint16_t>(d.ppm[4]),
             static_cast<uint16_t>(d.ppm[3]), static_cast<uint16_t>(d.ppm[2]), static_cast<uint16_t>(d.ppm[1]),
             static_cast<uint16_t>(d.ppm[0]), f8);
        pc(0x2B);
    };
    // The split is by position, so the 0x01 deltas must have been added first, the reverse of
    // prepareStems. A vCount beyond the list's size is cut to it.
    const size_t v = vCount > 0 ? std::min(static_cast<size_t>(vCount), stemDeltas.size()) : 0;
    if (v > 0) {
        pc(0x01);
        for (size_t i = 0; i < v; ++i)
            emit(stemDeltas[i]);
    }
    if (stemDeltas.size() > v) {
        pc(0x00);
        for (size_t i = v; i < stemDeltas.size(); ++i)
            emit(stemDeltas[i]);
    }
}

void TablePREP::initZoneDelta(int n)
{
    // Zones that survive the resize keep their position, height and cvt; just their deltas are
    // dropped.
    zoneDeltas.resize(static_cast<size_t>(n < 0 ? 0 : n));
    for (deltaZone& z : zoneDeltas)
        z.deltas.clear();
}

void TablePREP::addZone(int position, int height, int index, int cvt)
{
    if (index < 0 || static_cast<size_t>(index) >= zoneDeltas.size())
        return;
    deltaZone& z = zoneDeltas[static_cast<size_t>(index)];
    z.position = position;
    z.height = height;
    z.cvt = cvt;
}

void TablePREP::prepareZones(int first, int count, int zonePPMIndex)
{
    firstIndex = first;
    rangeCount = count;
    if (count <= 0)
        return;
    pc(0x00);
    pw_3(static_cast<uint16_t>(first), static_cast<uint16_t>(count),
         fpgm ? fpgm->getFunctionIndex(TableFPGM::fpgmRoundZoneRange) : 7);
    pc(0x2B);
    if (zonePPMIndex >= 0) {
        // Rounded down, the entry reads as zero at the sizes where it is under one pixel.
        pw_1(static_cast<uint16_t>(zonePPMIndex));
        for (uint8_t op : {0x20, 0x45, 0x7D, 0x69, 0x18, 0x44})
            pc(op);
    }
}

void TablePREP::addZoneDelta(int index, int ppm, int delta)
{
    if (index < 0 || static_cast<size_t>(index) >= zoneDeltas.size())
        return;
    // A second delta for the same size replaces the first, since createZoneDeltaProgram would
    // otherwise emit both.
    for (deltaPPM& d : zoneDeltas[static_cast<size_t>(index)].deltas)
        if (d.ppm == ppm) {
            d.delta = delta;
            return;
        }
    zoneDeltas[static_cast<size_t>(index)].deltas.push_back({ppm, delta});
}

void TablePREP::createZoneDeltaProgram()
{
    const int b = delta_base;
    for (const deltaZone& z : zoneDeltas)
        for (const deltaPPM& d : z.deltas) {
            if (d.ppm < b || d.ppm > b + 47)
                continue;
            // The high four bits hold the size within a band of 16 and the opcode picks the band.
            // A ppm of b + 21 with delta 3 gives 0x50 | 10 = 0x5A and opcode 0x74.
            pw_3(static_cast<uint16_t>((((d.ppm - b) * 16) & 0xF0) | deltaSelector(d.delta)),
                 static_cast<uint16_t>(z.cvt), 1);
            pc(d.ppm <= b + 15 ? 0x73 : d.ppm <= b + 31 ? 0x74 : 0x75);
        }
}

void TablePREP::createPPMCode()
{
    if (codePPM == 0)
        return;
    // INSTCTRL takes its selector from the top of the stack, so the value is pushed first: with
    // codePPM 50 it is 1 from 51 ppem up and 0 otherwise.
    pc(0x4B); // MPPEM
    pw_1(static_cast<uint16_t>(codePPM));
    pc(0x52); // GT
    pc(0x58); // IF
    pb_1(1);
    pc(0x1B); // ELSE
    pb_1(0);
    pc(0x59); // EIF
    pb_1(1);
    pc(0x8E); // INSTCTRL
}

} // namespace ts
