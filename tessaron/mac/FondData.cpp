// Defaults of the FOND record.
#include "tessaron/mac/FondData.h"

namespace mac {

// reset() leaves style and glyphNames alone, so these two are emptied here before it handles all
// the other fields.
void FondData::init() {
    style = ts::FlagsMacStyle();
    glyphNames.clear();
    reset();
}

void FondData::reset() {
    ascent = 0.75;
    descent = -0.25;
    leading = 0;
    resourceId = 0;
    fontName.clear();
    familyName.clear();
    styleName.clear();
    fondName.clear();
    kernPairs.clear();
}

} // namespace mac
