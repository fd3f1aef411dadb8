// The component element a font-data component becomes, shared by import and the layer block.
#ifndef ORVANTA_MODEL_COMPONENTBUILDER_H
#define ORVANTA_MODEL_COMPONENTBUILDER_H

#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"

#include "tessaron/geometry/Component.h"

#include <map>
#include <string>

#include <QString>

// "wdth=87.5,wght=400", as the font-data reader names a located component's layer: entries in
// key order, whole numbers without decimals.
QString componentLocationText(const std::map<std::string, double>& location);

// The builder of the component element for c in a layer whose base name is base: the
// component's glyph, and its layer (the base layer, or for a located component the base
// glyph's own located layer when it has that sketch, else the font-wide located one).
ovCompositeShapesBuilder componentBuilderFor(const ts::Component& c, const ovPackage& package, const QString& base);

#endif
