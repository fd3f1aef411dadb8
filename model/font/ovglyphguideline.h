// The guidelines that show a master's vertical font metrics (ascender, descender, baseline, caps
// height, x-height, measurement line) and write a moved position back into the current master.
#pragma once

#include "model/shapes/ovguideline.h"
#include "model/font/ovpackage.h"

// The styles of a master's own font guidelines and of its metric guidelines.
enum : int { gsCustomFontGuideline = 259, gsBasicFontGuideline = 260 };

class GlyphGuidelineImpl : public GuideLineImpl {
public:
    enum Kind { Ascender = 1, Descender = 2, Baseline = 3, CapsHeight = 4, XHeight = 5, Measurement = 6 };

    // A horizontal line through the position; kinds 1 to 6 get their name and snap flags (and the
    // measurement line the font guideline style), any other kind keeps flags and style as given.
    GlyphGuidelineImpl(const QPointF& position, SnapObjectsStyle style, const ovPackage& font, int kind);
    ~GlyphGuidelineImpl() override;
    void release() override;

    // The name and snap flags of a kind; empty and 0 outside 1 to 6.
    static QString kindName(int kind);
    static unsigned int kindFlags(int kind);

    // Writes the line's height and lock into the current master's metric of its kind and, when the
    // value changed, announces the font's update to the hub.
    void applyChanges();

    // Weak when made through the handle or a master's update: the line never keeps its font open.
    ovPackage font;
    int kind = 0;
};

class ovGlyphGuideline : public ovGuideLine {
public:
    ovGlyphGuideline() = default;
    explicit ovGlyphGuideline(const ovObject& o) : ovGuideLine(o) {}
    ovGlyphGuideline(const QPointF& position, const ovPackage& font, int kind);

    // Null for a guideline that is no metric guideline.
    GlyphGuidelineImpl* glyphImpl() const;
    int guideLineCode() const;
    void applyChanges() const;
};
