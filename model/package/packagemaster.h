// One master of a font: its metrics, names, flags, PANOSE values, measures, hinting, kerning,
// guidelines, libs and location.
#pragma once

#include "model/font/ovhinting.h"
#include "model/layer/ovlayer.h"
#include "model/variations/ovlocation.h"

#include "tessaron/variation/layout_kerning.h"

#include <QList>

#include <QMap>
#include <QString>
#include <QTransform>
#include <QVariant>

#include <vector>

struct PackageMaster {
    PackageMaster() = default;
    explicit PackageMaster(const QString& name) : name(name) {}

    QString name;
    // Handles: a copied record shares these objects with its source.
    QList<ovObject> guidelines;
    ovLayer mask;
    ovHintingParameters hintingParameters;
    ts::Kerning kerning;
    QList<ovStem> ttStemsH, ttStemsV;
    QList<ovZone> ttZonesT, ttZonesB;
    QList<ovStem> fontStemsH, fontStemsV;
    QList<ovZone> fontZonesT, fontZonesB;
    QList<ovZone> familyZonesT, familyZonesB;
    QList<ovObject> variables;
    QString tsn, ffn, psn, sgn;
    QString weightName, widthName, otherName, slopeName, note;
    bool bold = false;
    bool italic = false;
    bool monospaced = false;
    int mark = 0;
    double ascender = 750;
    double descender = -250;
    double xHeight = 500;
    double capsHeight = 700;
    double measurement = 400;
    bool ascenderLocked = false;
    bool descenderLocked = false;
    bool xHeightLocked = false;
    bool capsHeightLocked = false;
    bool measurementLocked = false;
    double weight = 400;
    double width = 5;
    double italicAngle = 0;
    double lineGap = 0;
    double safeTop = 0;
    double safeBottom = 0;
    double underlineThickness = 0;
    double underlinePosition = 0;
    double caretOffset = 0;
    double curveTension = 0.6;
    double cornerTension = 0.67;
    double inktrapLen = 2;
    std::vector<unsigned int> panose;
    QMap<int, double> measures;
    QMap<QString, QVariant> otherData;
    QMap<QString, QVariant> lib;
    ovLocation location;
    bool canInterpolate = true;

    // Empties what an update from the font data fills again: guidelines, variables, mask, other
    // values, lib, location, zones and stems. With release, the objects behind the handles are
    // released for everyone holding them.
    void clear(bool release = false);
    // Metrics, other values, kerning, stems, zones, guidelines and mask under t (packageupm.cpp);
    // the font and family zones are rounded only with roundZones.
    void applyTransform(const QTransform& t, bool roundZones);
};
