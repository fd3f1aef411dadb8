// The hinting vocabulary a master carries: alignment zones, standard stems and the font-wide
// hinting parameters, with their tagged block records.
#pragma once

#include "model/ovtagged.h"

#include <QList>
#include <QString>

class BlockWriter;
class BlockReader;

namespace ts {
struct FontHinting;
}

class ovZone : public ovTagged {
public:
    double position = 0;
    double width = 0;
    int zoneAlign = 0;
    int zoneRC = 0;
    int zoneRR = 0;
    int zoneRN = 0;
    QString zoneLink;

    // zoneLink is kept but not compared.
    bool operator==(const ovZone& o) const;
    bool operator!=(const ovZone& o) const { return !(*this == o); }
};

class ovStem : public ovTagged {
public:
    double width = 0;

    bool operator==(const ovStem& o) const;
    bool operator!=(const ovStem& o) const { return !(*this == o); }
};

class ovHintingParameters {
public:
    bool forceBold = false;
    double forceBoldTreshold = 0;
    unsigned int blueFuzz = 1;
    unsigned int blueShift = 7;
    double blueScale = 0.039625;
    bool flex = false;
    unsigned int zonePPM = 48;
    unsigned int stemSnapLimit = 68;
    unsigned int codePPM = 0;
    unsigned int dropoutPPM = 255;
    unsigned int lowestRecPPEM = 9;
    unsigned int fontDirectionHint = 2;
    unsigned int maxZones = 0;
    unsigned int maxTwilightPoints = 0;
    unsigned int maxStorage = 0;
    unsigned int maxFunctionDefs = 0;
    unsigned int maxInstructionDefs = 0;
    unsigned int maxStackElements = 0;

    void init() { *this = ovHintingParameters(); }
    // From and into the font data's hinting record; the maximum-profile values are 16 bits there.
    void load(const ts::FontHinting* hinting);
    void store(ts::FontHinting* hinting) const;
    bool operator==(const ovHintingParameters& o) const;
    bool operator!=(const ovHintingParameters& o) const { return !(*this == o); }
};

// The name, tag text and program of a zone or stem, inside the record's open dictionary.
void writeTagged(const ovTagged& item, BlockWriter& w);
void writeZone(const ovZone& zone, BlockWriter& w);
void writeStem(const ovStem& stem, BlockWriter& w);
// Nothing for an empty list.
void writeZones(int tag, const QList<ovZone>& zones, BlockWriter& w);
void writeStems(int tag, const QList<ovStem>& stems, BlockWriter& w);
// Readers of one open record or list dictionary; false on an entry they cannot place.
bool readZone(BlockReader& r, ovZone& zone);
bool readStem(BlockReader& r, ovStem& stem);
bool readZones(BlockReader& r, QList<ovZone>& top, QList<ovZone>& bottom, bool startTop);
bool readStems(BlockReader& r, QList<ovStem>& horizontal, QList<ovStem>& vertical, int startHorizontal);
