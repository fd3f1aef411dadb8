/*
 * Resets a master's lists, maps, mask and location, while name, metrics, hinting parameters and
 * kerning stay as they are.
 */
#include "model/package/packagemaster.h"

void PackageMaster::clear(bool release)
{
    // Release has to come first: once the lists are emptied, no handle is left here to reach the
    // objects.
    if (release) {
        for (const ovObject& v : variables)
            v.release();
        for (const ovObject& g : guidelines)
            g.release();
        if (!mask.isNull())
            mask.release();
    }
    variables.clear();
    measures.clear();
    guidelines.clear();
    mask = ovLayer();
    otherData.clear();
    lib.clear();
    location.clear();
    ttStemsH.clear();
    ttStemsV.clear();
    ttZonesT.clear();
    ttZonesB.clear();
    fontStemsH.clear();
    fontStemsV.clear();
    fontZonesT.clear();
    fontZonesB.clear();
    familyZonesT.clear();
    familyZonesB.clear();
}
