// The steps recipes share: cleaning a recipe, the advance and ink box of a glyph's layer, and the
// parse of one part of a legacy recipe.
#pragma once

#include "model/font/fontmetrics.h"
#include "model/layer/glyphcomponent.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace ts {
class Glyph;
}
class ovGlyph;
class ovPackage;

// White space removed; false (nothing to generate) for a recipe with "++" or with nothing left.
bool _prepare_recipe(QString& recipe);
double _get_advance_width(ts::Glyph* glyph, const ovPackage& package, const QString& layerName);
// The layer of the name (any case), the active one for no name, or the only layer that is no mask.
QRectF _layer_bbox(const ovGlyph& glyph, const QString& layerName);
double _layer_advancewidth(const ovGlyph& glyph, const QString& layerName);
// One "&"-separated part of a legacy recipe: components appended, the advance grown; true when the
// list holds a component afterwards. Names that find no glyph go to missing.
bool _process_legacy_recipe(ts::Glyph* glyph, QList<GlyphComponent>& out, const ovPackage& font, double& advance,
                            bool reference, const QString& part, const QString& layerName,
                            const FontMetrics& metrics, bool rtl, QStringList& missing);
