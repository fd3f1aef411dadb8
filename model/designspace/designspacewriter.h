#pragma once

#include "model/designspace/designrule.h"
#include "model/variations/ovaxis.h"
#include "model/variations/ovlocation.h"

#include <QDomDocument>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class ovPackage;
namespace ts {
struct Axis;
}

// What the designspace writer asks of a font. The font object fills it (the ovPackage form of
// createDesignSpace); tests fill it by hand.
struct DesignSpaceFont {
    struct Instance {
        QString name;
        QString styleName;
        QString familyName;
        ovLocation location;
    };

    QStringList masterNames; // in master order, "#instance" included
    QString defaultMaster;
    QString familyName;      // the typographic family name
    QList<ovAxis> axes;
    QList<Instance> instances;
    QMap<QString, QVariant> lib;
    QStringList noExportGlyphs; // in glyph order
    std::vector<ts::Axis>* tsAxes = nullptr;
    unsigned interpretLayerName = 0;

    std::function<QString()> currentMaster;
    std::function<void(const QString&)> setMaster;
    std::function<QString()> styleName; // the current master's typographic style name
    // An empty name is the current master; so is a name no master has.
    std::function<ovLocation(const QString&)> location;
    std::function<bool(const QString&)> canInterpolate;
    std::function<double(const QString&)> designWeight;
    std::function<double(const QString&)> designWidth;
    std::function<QMap<QString, QVariant>(const QString&)> masterLib;
    std::function<void(const QList<ovAxis>&, QList<DesignRule>&)> collectRules;
};

// Fills the empty document with the font as a designspace document (format 4.0): axes, one
// source per name, instances, rules and lib. fileNames receives each source's file name under its
// name. Returns the name of the default source.
QString createDesignSpace(const DesignSpaceFont& font, QDomDocument& doc, const QString& prefix,
                          QMap<QString, QString>& fileNames, bool variable,
                          const QMap<QString, ovLocation>& locations);
QString createDesignSpace(const ovPackage& package, QDomDocument& doc, const QString& prefix,
                          QMap<QString, QString>& fileNames, bool variable,
                          const QMap<QString, ovLocation>& locations);

// A stored source file name reduced to a plain base name that stays in the export folder: the
// last path part, without "." and ".." and a trailing ".ufo"; empty when nothing usable is left.
QString _safe_source_base(const QString& stored);
