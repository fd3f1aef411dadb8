// Glyphs built from the glyphs a font already has: recipes, alias formulas and character decomposition.
#pragma once

#include "tessaron/core/StyleMetrics.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Rect.h"

#include <list>
#include <string>
#include <vector>

namespace ts {

class Font;
class Glyph;
class Package;

// Computes a glyph's box into the rectangle: rectangle, font, glyph, matrix, layer name.
typedef void (*GlyphBoxFn)(Rect& box, Font* font, Glyph* glyph, const Matrix& m, const std::string& layerName);
// Adds a source glyph to the new glyph: package, new glyph, source, matrix or null, part ordinal, flags, layer.
typedef bool (*GlyphAppendFn)(Package* package, Glyph* target, Glyph* source, const Matrix* m, int ordinal,
                              unsigned flags, const std::string& layerName);

enum GenerateFlags : unsigned {
    generateComponents = 1,  // bases and ligature parts become components
    generateExisting = 2,    // build even when the recipe names an existing glyph
};

// A new glyph, not yet in the font, from the recipe; null for an empty recipe, a single-name recipe naming
// the new glyph itself, or a failed copy.
Glyph* generateGlyph(Package* package, const std::string& recipe, const std::string& name,
                     const std::string& layerName, const StyleMetrics& metrics, GlyphBoxFn bboxFn,
                     GlyphAppendFn appendFn, bool rtl, unsigned flags);
bool copyFromBaseGlyph(Package* package, Glyph* target, const std::string& name, Glyph* base,
                       GlyphAppendFn appendFn, const std::string& layerName);
// The formula of the first alias of the name that the font can build, exact names first, then relaxed.
bool applyAliases(Font* font, const std::string& name, char* out, int size);
bool doApplyAliases(Font* font, const std::string& name, char* out, int size, bool relaxed);
// The glyphs, with their offsets, that draw a character without a glyph of its own.
bool decomposeCharacter(Font* font, unsigned u, const std::vector<unsigned>* decomposition, const std::string& name,
                        GlyphBoxFn bboxFn, std::list<Glyph*>& glyphs, std::list<Point>& offsets, double& width);
Rect _glyph_bbox(GlyphBoxFn bboxFn, Font* font, Glyph* glyph, const Matrix& m, const std::string& layerName);

} // namespace ts
