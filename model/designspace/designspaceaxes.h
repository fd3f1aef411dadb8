#pragma once

#include "model/designspace/designaxis.h"
#include "model/variations/ovlocation.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ovAxis;
namespace ts {
struct Axis;
}

// The axis records of a designspace export: the design range each axis really uses, its map cut
// to that range, the default from the default source, made-up weight and width axes for fonts
// without them, and the "axis" elements with their corrected maps.
class DesignSpaceAxes {
public:
    struct Range {
        double minimum = 0;
        double maximum = 0;
        bool set = false;
        void extend(double v);
    };

    // What the writer knows of its sources.
    std::function<ovLocation(const QString&)> locationOf;
    std::function<bool(const QString&)> canInterpolate; // asked for master names only
    std::function<double(const QString&)> designWeight;
    std::function<double(const QString&)> designWidth;
    QStringList masterNames;
    unsigned interpretLayerName = 0; // the "variations.interpret_layer_name" bits

    QMap<QString, Range> ranges; // by lower-cased location key
    Range weightRange;
    Range widthRange;
    ovLocation defaultLocation;
    QList<DesignAxis> axes;
    // Reports, in the order they were made; they also go to the model's reports when it exists.
    QStringList errors;
    QStringList outputs;

    void collectRanges(const QStringList& names);
    // tsAxes, when given, receives each record's user default and range at the same index.
    void buildAxes(const QList<ovAxis>& fontAxes, std::vector<ts::Axis>* tsAxes);
    void writeAxes(QDomDocument& doc, QDomElement& axesElement);

private:
    void error(const QString& text);
    void output(const QString& text);
};
