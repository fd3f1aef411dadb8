#include "model/ovdecomposer.h"

#include "model/ovlayer.h"
#include "model/ovshape.h"

bool ovDecomposer::disconnect(const ovLayer& layer, bool horizontal, bool vertical)
{
    if (!layer.isValid() || (!horizontal && !vertical))
        return false;
    bool contours = false;
    for (const ovShape& s : layer.shapes())
        if (s.isValid() && s.shapeType() == ShapeContours)
            contours = true;
    if (!contours)
        return false;
    // The junction search needs the stem decomposer and the autohinter's stems, which this build
    // does not have: every shape stays as it is, and the layer is reported unchanged.
    return false;
}
