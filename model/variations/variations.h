// The variation engine's entry points: gathering a glyph's masters and making them compatible,
// glyph deltas and blending at a design location, and new masters and instance fonts.
#pragma once

#include "model/variations/glyphdeltas.h"
#include "model/variations/masterglyph.h"
#include "model/variations/ovlocation.h"

#include <QList>
#include <QString>

class ovGlyph;
class ovPackage;

namespace ts {
class Glyph;
class Layer;
class Package;
}

class Variations {
public:
    // The masters of the named glyph (empty: each font's first glyph) from the fonts, then made
    // compatible. -1 fewer than two masters, 0 not compatible, 1 compatible, 2 after fixing curve
    // kinds, 3 after point matching.
    static int prepareMaster(MasterGlyph* masterGlyph, const QString& glyphName, const QList<ovPackage>& fonts,
                             bool styleSteps, int fixLevel, bool fullContent);
    static int prepareMaster(MasterGlyph* masterGlyph, const QString& glyphName, const QList<ts::Package*>& packages,
                             bool styleSteps, int fixLevel, bool fullContent);
    // fixLevel 0 exact compatibility only, 1 also fixes curve kinds, 2 also matches points.
    static int prepareMasterStep2(MasterGlyph* masterGlyph, bool sortContours, bool checkGeometry, int fixLevel);
    // Opposite directions of two signed areas, each rounded to two decimals.
    static bool needReverse(double a, double b);

    static bool createGlyphDeltas(const MasterGlyph& masterGlyph, GlyphDeltas& deltas);
    static bool applyGlyphDeltas(GlyphDeltas& deltas, const ovLocation& location, ts::Layer& layer, bool,
                                 bool strongRound);
    static bool applyGlyphDeltasToAdvanceWidth(GlyphDeltas& deltas, const ovLocation& location, double& width);
    static bool blendGlyph2Layer(const ovLocation& location, const MasterGlyph& masterGlyph, ts::Layer* layer, bool,
                                 bool strongRound);
    // Replaces the outline layers of a font-data glyph by the blend; an incompatible glyph gets
    // one service wireframe layer per gathered master.
    static bool blendGlyph(const ovLocation& location, const MasterGlyph* masterGlyph, ts::Glyph* glyph);

    // A master of `font` at the location, blended from the fonts; `name` (the location's name
    // when empty) gives back the name the font used.
    static bool createPackageInstance(const QList<ovPackage>& fonts, ovPackage& font, const ovLocation& location,
                                      bool hashName, QString& name);
    static bool addInstanceLayer(const QList<ovPackage>& fonts, const ovLocation& location, const ovGlyph& glyph,
                                 const QString& name, const MasterGlyph* masterGlyph, bool useMasterGlyph,
                                 const QString& fallbackMaster);
    // A new package, owned by the caller, with every glyph of the key font blended at the
    // location; null for an empty list.
    static ts::Package* createInstancePackage(const QList<ovPackage>& fonts, const ovLocation& location,
                                              bool retryWithLightContent);
    // Adds the font's axes the location does not name, at their design defaults.
    static void expand_location(ovLocation& location, const ovPackage& font);

    static bool _stop;
};

// Puts the shapes of `layer` in the order of the equally named shapes of `reference`.
void match_names(const ts::Layer& reference, ts::Layer& layer);
