// The hinting vocabulary a master carries: alignment zones, standard stems and the font-wide
// hinting parameters, with their tagged block records.
#pragma once

#include "model/font/ovtagged.h"

#include <QList>
#include <QSet>
#include <QString>

#include <vector>

class BlockWriter;
class BlockReader;

class QTransform;

namespace ts {
struct FontHinting;
struct Stem;
struct Zone;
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

    // Font-data transfer and value operations (ovzonestem.cpp).
    ovZone() = default;
    // Position and width rounded half away from zero; name, settings, program and tags taken.
    explicit ovZone(const ts::Zone* source);
    void toZone(ts::Zone* target, bool top) const;
    // For zones without width: by the name's words, else above the baseline.
    bool isTop() const;
    bool hit(double y, bool top, const QSet<QString>& tags) const;
    // "T: 700" or "B: -10" for an unnamed zone.
    void guaranteeName(bool top);
    void applyTransform(const QTransform& t, bool top, bool round);

    // zoneLink is kept but not compared.
    bool operator==(const ovZone& o) const;
    bool operator!=(const ovZone& o) const { return !(*this == o); }
};

class ovStem : public ovTagged {
public:
    double width = 0;

    ovStem() = default;
    explicit ovStem(const ts::Stem* source);
    void toStem(ts::Stem* target) const;
    // The width as text for an unnamed stem.
    void guaranteeName();
    // The size from which the stem is index + 1 pixels wide unhinted; 0 for a zero width.
    short linear(double upm, int index) const;
    // The program's size for index + 1 pixels, else the unhinted one.
    short ppm(double upm, int index) const;
    void applyTransform(bool horizontal, const QTransform& t);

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

// Into the font data's lists (ovzonestem.cpp). PostScript stems answer the standard width: the last
// stem named the label ("Hstem" or "Vstem", or ending in "." and the label); "std." and the label
// gives it without being stored. -1 when none.
double _store_stems(const QList<ovStem>& stems, std::vector<ts::Stem>& out, bool postScript, bool horizontal);
// Appends: the top list, then the bottom list, go into one vector.
void _store_zones(const QList<ovZone>& zones, std::vector<ts::Zone>& out, bool top);
