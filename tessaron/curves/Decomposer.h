// The repeated-part decomposer: splits a font's outlines into graphemes and finds the ones that
// recur, so that each can become one shared element placed in every glyph that uses it.
#pragma once

#include "tessaron/curves/Grapheme.h"

#include <functional>
#include <memory>

namespace ts {
class Font;
class Layer;
class Shape;
} // namespace ts

struct ComposedGlyph {
    std::vector<PositionedGrapheme> parts;
    std::string name;
    int glyphIndex = -1;
};

// The result of a run; it owns the graphemes in its list.
class DecomposedFont {
public:
    std::vector<ComposedGlyph> glyphs;
    std::vector<Grapheme*> graphemes;

    DecomposedFont() = default;
    ~DecomposedFont();
    DecomposedFont(const DecomposedFont&) = delete;
    DecomposedFont& operator=(const DecomposedFont&) = delete;

    double compression() const;
};

struct FontStats {
    double splineTolerance = 0;
    int splineLength = 0;
    bool cacheSplines = false;
    double seconds = 0;
    double compression = 0;
    int graphemeCount = 0;

    double TFunctional() const { return compression / seconds; }
};

// One void part of a glyph.
struct TabItem {
    int graphemeIndex = -1;
    int partPosition = -1;
};

// A glyph whose rewriting waits until the composites of the first pass exist.
struct RawComposite {
    int glyphIndex;
    std::vector<TabItem> tabs;
    std::vector<int> voids;
    std::list<std::vector<int>> combinations;
    bool allVoid;

    RawComposite(int glyph, std::vector<TabItem> t, std::vector<int> v, bool all)
        : glyphIndex(glyph), tabs(std::move(t)), voids(std::move(v)), allVoid(all)
    {
    }
};

// A placement as the position matching sees it.
struct LTop {
    ts::Point position;
    int graphemeIndex = -1;
    int tag = 0;
    double weight = 1000.0;
    ts::Rect box = ts::Rect(0, 0, 100, 100); // sets the matching radius
    bool used = false;

    LTop(const ts::Point& p, int index, int t) : position(p), graphemeIndex(index), tag(t) {}
};

// The settings of a run, as DecomposerLib carries them.
struct DecomposerSettings {
    std::function<bool(int mode, int value)> callback;
    bool fastCompare = false;
    bool bboxCheck = true;
    double bboxTolerance = 20.0;
    int splineLength = 120;
    double nodeTolerance = 2.0;
    bool cacheSplines = true;
    double splineTolerance = 0.01;
    bool keepVoidGraphemes = true;
    std::string layerName;
};

// One run at a time: the sampling step is process-wide and samples are cached in the graphemes.
class Decomposer {
public:
    static int splineLength;

    DecomposerSettings settings;
    FontStats stats;

    Decomposer() = default;
    ~Decomposer();
    Decomposer(const Decomposer&) = delete;
    Decomposer& operator=(const Decomposer&) = delete;

    bool decomposeFont(DecomposedFont& result, const ts::Font* font);
    int glyphToGraphems(const ts::Layer& layer, std::string name, int glyphIndex);
    void shapeToGraphemes(const ts::Shape& shape, std::vector<PositionedGrapheme>& out);
    static bool contoursCompareByBBoxSize(const ts::Contour& a, const ts::Contour& b);

    static double EDist(const ts::Point& a, const ts::Point& b);
    static double bBoxCompare(ts::Rect a, ts::Rect b);
    bool compareContoursFast(const ts::Contour& a, const ts::Contour& b) const;
    static double compareSplines(const std::vector<PointSpline>& a, const std::vector<PointSpline>& b, int step,
                                 double tolerance, double area);
    bool compareGraphemes(Grapheme& a, Grapheme& b, bool unused = false);
    int checkGrapheme(Grapheme& g);
    ComparisonResult comprehensiveCompare(Grapheme& a, Grapheme& b);

    static void contourToSplines(const ts::Contour& contour, std::vector<PointSpline>& out, int step);
    static bool isContains(const ts::Contour& outer, const ts::Contour& inner);
    static bool isContains(const std::vector<PointSpline>& outer, const std::vector<PointSpline>& inner);
    static void getContainedContours(std::list<ts::Contour>& out, std::list<ts::Contour>& from, const ts::Contour& outer);
    static int wn_PnPoly(ts::Point p, const std::vector<PointSpline>& polygon);
    static int isLeft(const ts::Point& p0, const ts::Point& p1, const ts::Point& p2);

    // Void-grapheme elimination over the result of the current run.
    void deleteVoidGraphemes();
    bool compositeFromPGraphemes(PositionedGrapheme& out, const std::vector<PositionedGrapheme>& placements, int index);
    bool checkGraphemeAsGlyph(int index) const;
    static int combinationWithRepetitions(std::vector<int>& work, int depth, int k, int start, int n,
                                          const std::vector<int>& values, std::list<std::vector<int>>& out);
    bool sequenceByVoids(const std::vector<int>& combination, const std::vector<TabItem>& tabs, ComposedGlyph& glyph,
                         std::list<std::vector<int>>& out);
    static bool lTopsFromPGraphemes(std::vector<LTop>& out, const std::vector<PositionedGrapheme>& placements,
                                    const std::vector<int>& tags);
    static void moveLTops(std::vector<LTop>& tops, ts::Point v);
    static bool superposition(std::vector<LTop>& targets, const std::vector<LTop>& pattern, std::vector<int>& result);
    static bool rawCompositesCompare(const RawComposite& a, const RawComposite& b);
    static bool tabItemsCompare(const TabItem& a, const TabItem& b);
    static bool intCompare(int a, int b);

    void contourToDebug(const ts::Contour& c) const;
    void leftTopToDebug(const Grapheme&, const Grapheme&) const {}

private:
    Grapheme* newGrapheme();
    std::vector<PointSpline>& samples(ContourData& c);

    std::vector<int> candidatesFor(const std::vector<int>& voids) const;
    void ownComposite(ComposedGlyph& glyph, int glyphPosition);
    bool reuseComposites(const RawComposite& deferred, ComposedGlyph& glyph);

    DecomposedFont* result = nullptr;
    std::vector<Grapheme*> created; // owned until the run ends
    std::vector<int> composites;    // composite graphemes made by the elimination
};

class DecomposerLib : public DecomposerSettings {
public:
    DecomposerLib() = default;

    bool decompose(DecomposedFont& result, ts::Font* font);
    ComparisonResult compareGraphemes(Grapheme a, Grapheme b, double splineTolerance, double bboxTolerance);

    Decomposer decomposer;
};
