// The font-information values of a font-data package by key, as the font info dialog and the
// hinting transfer read them. Only the keys some caller needs are answered.
#pragma once

#include <QVariant>

namespace ts {
class Package;
}

class tsFontInfo {
public:
    enum Key {
        // The width of the current master's PostScript horizontal standard stem.
        StandardHStem = 39,
    };

    explicit tsFontInfo(ts::Package* package) : m_package(package) {}
    // An invalid variant for a key that has no value in this font.
    QVariant value(int key) const;

private:
    ts::Package* m_package;
};
