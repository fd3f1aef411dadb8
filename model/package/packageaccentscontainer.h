// The font's index of which glyph layers carry which anchors, so that for an anchor of a layer the
// layers that attach there are listed with the offset that makes their anchors meet.
#pragma once

#include "model/layer/ovlayer.h"
#include "model/object/ovobject.h"
#include "model/font/ovpackage.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QPointF>
#include <QString>
#include <QTransform>

class ovPinPoint;

struct AccentInfo {
    ovLayer layer;
    QTransform offset;
};

class PackageAccentsContainer {
public:
    explicit PackageAccentsContainer(const ovObject& font);

    void prepareAccentsData(bool allLayers);
    bool getAccents(const ovPinPoint& pin, QList<ovLayer>& out) const;
    bool getAccentsInfo(const ovLayer& layer, const ovPinPoint& pin, QList<AccentInfo>& out, bool cursive) const;
    static bool getLatchOffset(const QList<ovObject>& anchors, const QMap<QString, QPointF>& targets,
                               QTransform& offset, bool cursive);

    // Anchor names: with the cursive flag "#entry" is a mark of the class "#exit".
    static bool isAccentName(const QString& name, bool cursive);
    static bool isClassName(const QString& name, bool cursive);
    static QString matchingClass(const QString& name, bool cursive);
    static QString matchingAccent(const QString& name, bool cursive);

private:
    QHash<QString, int> names;
    QMultiHash<int, ovLayer> accentLayers;
    QMultiHash<int, ovLayer> classLayers;
    ovPackage font;
};
