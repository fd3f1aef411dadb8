// The font-wide hinting record (ts::Font::Hinting): stems, zones, Type 1 private values, TrueType data.
#pragma once

#include "tessaron/core/GaspRecord.h"
#include "tessaron/core/Stem.h"
#include "tessaron/core/Zone.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ts {

// Keeps a font's hinting data in one copyable record, with separate stem and zone lists for
// general and Type 1 use beside raw TrueType tables. The getters turn zones and stems into number
// arrays, generateStemsProgram updates stems in place, and send passes the lists to a Transfer.
class Transfer;

struct VdmxRecord {
    unsigned short yPelHeight = 0;
    short yMax = 0;
    short yMin = 0;
};

struct MaxpHinting {
    unsigned short maxZones = 0;
    unsigned short maxTwilightPoints = 0;
    unsigned short maxStorage = 0;
    unsigned short maxFunctionDefs = 0;
    unsigned short maxInstructionDefs = 0;
    unsigned short maxStackElements = 0;
};

struct FontHinting {
    // The scalars without an initialiser here get their values from init, so a new one must be
    // added there too or it starts undefined.
    bool forceBold;
    double forceBoldTreshold;
    std::vector<Stem> stemsH;
    std::vector<Stem> stemsV;
    std::vector<Stem> t1stemsH;
    std::vector<Stem> t1stemsV;
    std::vector<Zone> zones;
    std::vector<Zone> t1zones;
    // Feeds the two family blue arrays, as t1zones feeds the font's own.
    std::vector<Zone> familyZones;
    unsigned int blueFuzz;
    unsigned int blueShift;
    double blueScale;
    bool flex;
    double stemH;
    double stemV;
    unsigned int zonePPM;
    unsigned int stemSnapLimit;
    unsigned int codePPM;
    unsigned int dropoutPPM;
    std::vector<VdmxRecord> vdmx;
    std::vector<unsigned short> hdmx;
    std::vector<GaspRecord> gasp;
    std::map<std::string, int> dict;
    std::vector<char> cvt;
    std::vector<char> fpgm;
    std::vector<char> prep;
    // Carried and copied with the record; no operation here reads them.
    int extra1 = 9;
    int extra2 = 2;
    MaxpHinting maxp;

    // Calling init gives a new record the same scalar values as a later reset.
    FontHinting() { init(); }
    // Resets the scalar values only; lists, tables, gasp and maxp stay.
    void init();

    int getBlueValues(std::vector<double>& out) const;
    int getOtherBlues(std::vector<double>& out) const;
    int getFamilyBlues(std::vector<double>& out) const;
    int getFamilyOtherBlues(std::vector<double>& out) const;
    // Static, so the caller chooses which stem list becomes the array.
    static int getStems(std::vector<double>& out, const std::vector<Stem>& stems);

    void generateStemsProgram(double upm, bool keepValues);
    // Overwrites programs in the vectors passed in, so it also serves stems held outside a record.
    static void generateStemsProgram(std::vector<Stem>& horizontal, std::vector<Stem>& vertical,
                                     double upm, bool keepValues);

    // The pointer refers to an element of zones and is invalid once that vector reallocates or the
    // element is removed.
    Zone* getZone(int index, bool top);
    const Zone* getZone(int index, bool top) const;
    int getZonesCount(bool top) const;

    void send(Transfer& t) const;
    void xml(std::ostream&) const {}
};

} // namespace ts
