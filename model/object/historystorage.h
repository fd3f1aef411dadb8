// The record of one history step, kept by its font under the step's history index.
#pragma once

#include "model/object/ovhandles.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

struct HistoryStorage {
    ovObject owner;
    QString name;
    unsigned int index = 0;
    HistoryModel model = HistoryModelObject;
    bool commandStep = false;
    bool updateAutoGlyphs = false;
    // For command steps the command's flags; 1 marks a kerning-only command.
    unsigned int flags = 0;
    ovObject object;
    QList<ovObject> objects;
    // The identity of the active canvas at recording, 0 without one.
    unsigned long long canvasKey = 0;
    QPointF viewPoint;
    double scale = 1.0;
    QList<ovNodeInfo> nodes;
    ovObject activeGlyph;
    ovObject activeElement;
    ovObject secondGlyph;
    ovObject secondElement;
    QDateTime time;
};
