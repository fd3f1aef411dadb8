#pragma once

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

class ovAxis;

// One named value (label) on a designspace axis.
struct DesignAxisInstance {
    QString name;
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    bool elidable = false;
    bool hasRange = false;

    DesignAxisInstance() = default;
    explicit DesignAxisInstance(const QDomElement& element);
};

// One axis of a designspace document, or of the registered-axes list. Numbers stay as the
// document gives them: nothing here converts between user and design space.
struct DesignAxis {
    QString tag;
    QString name;
    QString shortName;
    QMap<QString, QString> labelNames; // language to localised name
    double minimum = 0;
    double maximum = 1000;
    double defaultValue = 0;
    double designMinimum = 0;
    double designMaximum = 1000;
    QMap<double, double> map;     // input to output
    QList<QPointF> mapPoints;     // filled by the writer
    QList<DesignAxisInstance> labels;

    DesignAxis() = default;
    explicit DesignAxis(const QDomElement& element);

    // "Thin=100, (Regular)=400, \"Semi Bold\"=600": the form the axis editors show.
    QString instancesName() const;

    // One axis per "axis" child, appended.
    static void loadAxes(QList<DesignAxis>& axes, const QDomElement& element);
    // Loaded once per run; a later call answers false and changes nothing.
    static bool loadRegisteredAxes(const QString& path);
    // By short name first, then by name, ignoring case; -1 when neither.
    static int find_design_axis(const QList<DesignAxis>& axes, const QString& key);
    // The font's axes as records with their design ranges, user values left at 0.
    static void collectAxes(const QList<ovAxis>& fontAxes, QList<DesignAxis>& axes);

    // Preset axes offered as templates; written once at start-up, read afterwards.
    static QList<DesignAxis> registeredAxes;
};

void _load_axis_instances(QList<DesignAxisInstance>& labels, const QDomElement& element);
