#pragma once

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>

// One source (master) of a designspace document.
struct DesignSource {
    QString filename;
    QString familyName;
    QString styleName;
    QString postScriptFontName;
    QString layer;
    QString path; // the resolved absolute path of the source file, set by whoever opens it
    bool copyLib = false;
    bool copyInfo = false;
    bool copyGroups = false;
    bool copyFeatures = false;
    QMap<QString, QPointF> location; // axis name to (xvalue, yvalue)
    QStringList mutedGlyphs;
    QString sourceName;

    DesignSource() = default;
    // familyName stands for sources that name none, and is cut from the front of source names.
    DesignSource(const QDomElement& element, const QString& familyName);

    // The style name where the source name is empty or a file name.
    const QString& name() const;

    static void loadSources(QList<DesignSource>& sources, const QDomElement& element, const QString& familyName);
};

// One instance of a designspace document.
struct DesignInstance {
    QString name;
    QString filename;
    QString familyName;
    QString styleName;
    QString postScriptFontName;
    QString styleMapFamilyName;
    QString styleMapStyleName;
    QMap<QString, QPointF> location;
    QStringList mutedGlyphs;

    DesignInstance() = default;
    explicit DesignInstance(const QDomElement& element);

    static void loadInstances(QList<DesignInstance>& instances, const QDomElement& element);
};
