// Helpers the audit's repairs share: remapping coordinates across a stem and taking a contour out
// of the layer that holds it.
#pragma once

#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/glyph/sxbasic.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QTransform>

#include <vector>

class ovGlyph;

// One coordinate (x when alongX, else y) through the sorted pairs: moved by the nearest pair's
// offset beyond the ends, interpolated between the two pairs that enclose it.
void morphPoint(QPointF& p, const std::vector<MorphPair>& pairs, bool alongX);
// Every node of the shapes (composites entered, components left alone) remapped in the layer's
// coordinates; done collects the shapes already handled.
void morphShapes(const QList<ovShape>& shapes, const QTransform& transform, const std::vector<MorphPair>& pairs,
                 bool alongX, QSet<unsigned long long>& done);
// Nothing happens on an automatic layer; without allowStrongRound the nodes move unrounded.
void morphLayer(const ovLayer& layer, const std::vector<MorphPair>& pairs, bool alongX, bool allowStrongRound);
// The first shape of the layer (the glyph's active one for a null layer) that holds the contour
// gives it up; whether one did.
bool _remove_contour(const ovGlyph& glyph, const ovLayer& layer, const ovContour& contour);
