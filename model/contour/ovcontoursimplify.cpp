// Simplification of a contour through the path library: fewer segments that follow the outline.
#include "model/contour/ovcontour.h"

#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuPath.h"
#include "tessaron/pathlib/ApuSimplify.h"
#include "tessaron/pathlib/BuildApuPath.h"

void ovContour::simplify(double tolerance, bool plain, bool option) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    ts::Contour k;
    convertToTsContour(k, QTransform(), nullptr);
    ts::Shape shape;
    shape.contours.push_back(k);
    // The path library keeps its state in globals: one job at a time, on the main thread.
    ApuFreeAll();
    ApuCheckStatus();
    ApuCPath* path = pnc_Shape2Path(shape, true, false, -1, -1);
    if (!path)
        return;
    ApuCPath* result = nullptr;
    try {
        if (plain)
            result = ApuSimplifyPath(path, option, option, true);
        else if (tolerance != 0)
            result = ApuRefitPath(path, 16, option, option, 1, tolerance, 20);
        else
            result = ApuSimplifyPath(path, option, option, false);
    } catch (...) {
        ApuFreeCPath(path);
        ApuFreeAll();
        ApuCheckStatus();
        return;
    }
    ts::Shape out;
    if (!ApuCheckStatus())
        pnc_Path2Shape(out, result ? result : path, false);
    if (result && result != path)
        ApuFreeCPath(result);
    ApuFreeCPath(path);
    ApuFreeAll();
    ApuCheckStatus();
    if (out.contours.empty())
        return;
    shape.transferNames(out, 1.0);
    assign(&out.contours.front(), true);
    for (const ovNode& n : nodes())
        n.canBeSmooth(true);
    changed();
}
