// Names that count: "stem", "stem.1", "stem_2" share the base "stem" and go on from their number.
#pragma once

#include <QString>

// A name ending in "." or "_" and a number (sign allowed, the separator not first) becomes the
// part before the separator and the counter that number plus 1; any other name stays whole with
// the counter 1.
void updateNameCounter(QString& base, int& counter);
