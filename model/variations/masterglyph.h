// One glyph's masters gathered for interpolation: a font-data copy of each master's outline with
// its location, advance and origin, and whether the set can be interpolated point for point.
#pragma once

#include "model/variations/ovlocation.h"

#include "tessaron/geometry/Layer.h"

#include <QList>
#include <QString>

namespace ts {
class Package;
}

class Master {
public:
    ts::Layer layer;
    double advanceWidth = 0;
    // A master layer's name, or for a master made from a font's body or active layer ":" and the
    // font's axis values.
    QString name;
    bool fromFont = false;
    ts::Package* package = nullptr; // not owned
    QString layerName;
    ovLocation location;
};

class MasterGlyph {
public:
    QString glyphName;
    QList<Master> masters;
    // The masters as gathered, before the compatibility step changed them: an incompatible glyph
    // is shown from these.
    QList<Master> gatheredMasters;
    bool compatible = false;

    // All masters between cubic and quadratic curves together, so that the curve fitter makes
    // the same point structure in every master; false, changing nothing, when not compatible.
    bool convert2TT(double tolerance);
    bool convert2PS(double tolerance);
};
