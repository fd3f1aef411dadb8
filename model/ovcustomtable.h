// A font table the font carries beyond those the program compiles itself: its TTX-style XML
// text and its compiled bytes.
#pragma once

#include <QByteArray>
#include <QString>

struct ovCustomTable {
    QString tag;
    QString note;
    QString title;
    QString xml;
    unsigned int flags = 0;
    QByteArray data;
};
