/*
 * Replaces the mask with a fresh layer and empties four containers.
 */
#include "model/packagemaster.h"

void PackageMaster::clear()
{
    mask = ovLayer();
    measures.clear();
    otherData.clear();
    lib.clear();
    location.clear();
}
