#pragma once

#include <QString>

// Names of design axes as layer names and font sources write them.
class ovAxis {
public:
    // "wt", "wg" or "weight", in any case.
    static bool isWeight(const QString& s);
    // "wd" or "width", in any case; the four-letter tags are not among them.
    static bool isWidth(const QString& s);
};
