// One command of a layer's visual TrueType hinting program and its one-line text form, the only
// textual syntax of hinting: the editor shows it and the layer block stores programs as its lines.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ts {
class ttInterpreter;
}

class ovTTHCommand {
public:
    int code = 0;
    // The nodes the command acts on; "lsb" and "rsb" stand for the side-bearing points.
    QStringList point_names;
    // Zone and stem references as strings, every other value an integer.
    QList<QVariant> parameters;

    // The entries the code asks for; 0 outside 1..23.
    int nodesCount() const;
    int parametersCount() const;
    int zoneIndex() const;
    int stemIndex() const;
    bool isAlign() const;
    bool isDelta() const;
    bool isFinal() const;
    bool isVertical() const;
    bool verify() const;

    // Empty for a command that fails verify(). The interpreter is not used.
    QString toString(ts::ttInterpreter* interpreter = nullptr) const;
    // Resets the record and reads one line; with an interpreter, an alignment to a zone the font
    // lacks becomes a plain vertical alignment.
    bool fromString(const QString& line, ts::ttInterpreter* interpreter = nullptr);
};
