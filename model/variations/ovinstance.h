// A named instance of a font at a location of its design space.
#pragma once

#include "model/variations/ovlocation.h"

#include <QMap>
#include <QString>
#include <QVariant>

class ovInstance {
public:
    // Separate bits, so flags can hold both at once: Italic | Bold is 3.
    enum Flags { Italic = 1, Bold = 2 };

    QString name;
    QString tsn;
    QString tfn;
    QString weightName = QStringLiteral("Regular");
    QString widthName = QStringLiteral("Normal");
    double weight = 400;
    QString sgn;
    int flags = 0;
    QMap<QString, QVariant> properties;
    ovLocation location;
    bool exportable = true;

    ovInstance() = default;
    // Fills in the name, tsn and location alone; weight stays 400 and weightName "Regular" even
    // when the location sits elsewhere on a weight axis.
    ovInstance(const QString& instanceName, const QString& styleName, const ovLocation& at)
        : name(instanceName), tsn(styleName), location(at)
    {
    }
};
