// Undoable addition and deletion of glyphs: the very glyphs go back on undo, with the kerning
// pairs that named them, the components other glyphs made of them and the metric expressions
// that named them.
#pragma once

#include "model/object/ovcommand.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"

#include "tessaron/variation/layout_kerning.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTransform>

namespace ts {
class Glyph;
class Package;
}

using SavedPairs = QList<QPair<ts::KerningObjectPair, double>>;

// The pairs of the kerning, in its order, that have the glyph itself on a side.
void _collect_glyph_pairs(unsigned int id, const ts::Kerning* kerning, SavedPairs& out);

// A deleted glyph keeps its place in the font's order: undo puts it back there.
struct GlyphPlace {
    ts::Glyph* glyph = nullptr;
    int index = -1;
};

class commAddGlyphImpl : public CommandImpl {
public:
    commAddGlyphImpl(const ovGlyph& glyph, const ovPackage& font);
    void redo() override;
    void undo() override;
    bool updateAutoGlyphs() override { return true; }

    ovGlyph glyph;
    ovPackage font;
};

class commDeleteGlyphImpl : public CommandImpl {
public:
    commDeleteGlyphImpl(const ovGlyph& glyph, const ovPackage& font);
    void redo() override;
    void undo() override;
    bool updateAutoGlyphs() override { return true; }

    ovGlyph glyph;
    ovPackage font;
    QMap<QString, SavedPairs> pairs;
    int index = -1;
};

class commAddGlyphsImpl : public CommandImpl {
public:
    commAddGlyphsImpl(const QList<ts::Glyph*>& glyphs, const ovPackage& font);
    void redo() override;
    void undo() override;
    bool updateAutoGlyphs() override { return true; }

    QList<ts::Glyph*> glyphs;
    ovPackage font;
};

class commAddOvGlyphsImpl : public CommandImpl {
public:
    commAddOvGlyphsImpl(const QList<ovGlyph>& glyphs, const ovPackage& font);
    void redo() override;
    void undo() override;
    bool updateAutoGlyphs() override { return true; }

    QList<ovGlyph> glyphs;
    ovPackage font;
};

class commDeleteGlyphsImpl : public CommandImpl {
public:
    commDeleteGlyphsImpl(const QList<ts::Glyph*>& glyphs, const ovPackage& font);
    void redo() override;
    void undo() override;
    bool updateAutoGlyphs() override { return true; }

    struct DecomposedShape {
        ovShape shape;
        ovObject shapeData;
        QString glyphName;
        QString layerName;
        QTransform transform;
        ovGlyph glyph;
        // Undo puts back the very builder and the included shapes the element had, so that the
        // element is what it was down to its objects.
        ovShapeBuilder builder;
        QList<ovShape> included;
    };
    // An expression taken off a layer; the layer handle keeps it reachable until undo.
    struct SavedMetric {
        ovLayer layer;
        QString text;
    };

    QList<ts::Glyph*> glyphs;
    ovPackage font;
    QList<DecomposedShape> decomposed;
    QMap<unsigned long long, SavedMetric> left;
    QMap<unsigned long long, SavedMetric> right;
    QMap<unsigned long long, SavedMetric> width;
    QMap<QString, SavedPairs> pairs;
    QList<GlyphPlace> places;
    // What a decomposed component was given, by the element's identity: the copies of its base's
    // shapes it took in and the group builder that holds several. Every redo gives the element
    // the same objects, so that redo after undo makes what the first redo made.
    struct Made {
        QList<ovShape> copies;
        ovShapeBuilder group;
    };
    QMap<unsigned long long, Made> made;
};

class commAddGlyph : public ovCommand {
public:
    commAddGlyph(ts::Glyph* glyph, ts::Package* package);
    commAddGlyph(const ovObject& glyph, const ovObject& font);
};

class commDeleteGlyph : public ovCommand {
public:
    commDeleteGlyph(ts::Glyph* glyph, ts::Package* package);
    commDeleteGlyph(const ovObject& glyph, const ovObject& font);
};

class commAddGlyphs : public ovCommand {
public:
    commAddGlyphs(const QList<ts::Glyph*>& glyphs, ts::Package* package);
    commAddGlyphs(const QList<ovGlyph>& glyphs, const ovObject& font);
};

class commDeleteGlyphs : public ovCommand {
public:
    commDeleteGlyphs(const QList<ts::Glyph*>& glyphs, ts::Package* package);
};
