// The decomposition run: glyph layers into placed graphemes, equal graphemes found once.
#include "tessaron/curves/Decomposer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/geometry/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>

using namespace decomposer_box;

// Breaks each glyph's outlines into graphemes, looks up each one among those already found, and
// records the glyph as a list of placed references. decomposeFont drives the run: glyphToGraphems
// takes a layer, shapeToGraphemes groups its contours, and checkGrapheme searches for a match by
// comparing samples. During the run new graphemes are held in created; at the end the
// DecomposedFont keeps those it lists and frees them here, so glyph parts must not be used after
// it is gone.
DecomposedFont::~DecomposedFont()
{
    for (Grapheme* g : graphemes) delete g;
}

// 90 glyphs built from 30 graphemes give 3. The division is in floating point, so an empty
// grapheme list yields infinity or NaN.
double DecomposedFont::compression() const
{
    return static_cast<double>(glyphs.size()) / static_cast<double>(graphemes.size());
}

Decomposer::~Decomposer()
{
    // Only graphemes not yet handed over are left here, because decomposeFont empties the list
    // after passing ownership on.
    for (Grapheme* g : created) delete g;
}

Grapheme* Decomposer::newGrapheme()
{
    created.push_back(new Grapheme());
    return created.back();
}

std::vector<PointSpline>& Decomposer::samples(ContourData& c)
{
    return c.getSplines(splineLength, !settings.cacheSplines);
}

// Sorts larger boxes first and empty contours last. Areas within 0.001 count as equal, and then
// the start point decides: smaller x first, or smaller y where x matches.
bool Decomposer::contoursCompareByBBoxSize(const ts::Contour& a, const ts::Contour& b)
{
    ts::Rect ra = roughBox(a), rb = roughBox(b);
    if (a.nodes.empty()) return false;
    if (b.nodes.empty()) return true;
    double d = area(ra) - area(rb);
    if (std::fabs(d) > 0.001) return d > 0;
    const ts::Point pa = a.nodes.front().point, pb = b.nodes.front().point;
    if (ts::equalUlps(pa.x, pb.x)) return pb.y > pa.y;
    return pa.x < pb.x;
}

void Decomposer::shapeToGraphemes(const ts::Shape& shape, std::vector<PositionedGrapheme>& out)
{
    out.clear();
    std::list<ts::Contour> work;
    for (const ts::Contour& c : shape.contours) {
        if (c.nodes.size() < 2) continue;
        ts::Contour copy = c.transformed(shape.matrix);
        // Equal outlines may begin at different nodes; a common choice of start point lets their
        // samples be compared pair by pair.
        copy.setStartPoint(copy.findStartPoint(), true);
        work.push_back(std::move(copy));
    }
    // Taking the largest contour first means that an enclosing contour is met before the ones
    // inside it.
    work.sort(contoursCompareByBBoxSize);
    ts::Appearance appearance(shape);
    while (!work.empty()) {
        ts::Contour outer = std::move(work.front());
        work.pop_front();
        ts::Rect box = exactBox(outer);
        Grapheme* g = newGrapheme();
        // The lower left corner of the outer contour records where the grapheme sat, since
        // glyphToGraphems normalizes it afterwards.
        ts::Point position = usable(box) ? ts::Point(box.left, box.bottom) : ts::Point(0, 0);
        out.emplace_back(g, position, -1, appearance);
        g->contours.emplace_back(outer);
        std::list<ts::Contour> inside;
        // Everything inside outer leaves work at once, at any depth: a ring with a dot in its hole
        // is one grapheme, while two separate blobs make two.
        getContainedContours(inside, work, outer);
        g->addContours(inside);
    }
}

double Decomposer::EDist(const ts::Point& a, const ts::Point& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Compares sizes and ignores positions: 100 by 50 against 103 by 54 gives 5.
double Decomposer::bBoxCompare(ts::Rect a, ts::Rect b)
{
    return std::hypot(width(a) - width(b), height(a) - height(b));
}

// Looks only at the node count and the first and last points, so contours that differ in between
// still match. The distance is the sum of the x and y differences, and must be below the
// tolerance.
bool Decomposer::compareContoursFast(const ts::Contour& a, const ts::Contour& b) const
{
    if (a.nodes.empty() || b.nodes.empty()) return a.nodes.size() == b.nodes.size();
    auto close = [&](const ts::Point& p, const ts::Point& q) {
        return std::fabs(p.x - q.x) + std::fabs(p.y - q.y) < settings.nodeTolerance;
    };
    return close(a.nodes.front().point, b.nodes.front().point) && close(a.nodes.back().point, b.nodes.back().point) &&
           a.nodes.size() == b.nodes.size();
}

// Adds the distances between paired samples and multiplies by the step, which approximates the
// area between the outlines. Four pairs 0.5 apart at step 120 give 240, or 0.0024 of an area of
// 100000. Returns -1 as soon as that share exceeds the tolerance; an area of 0 turns this limit
// off.
double Decomposer::compareSplines(const std::vector<PointSpline>& a, const std::vector<PointSpline>& b, int step,
                                  double tolerance, double area)
{
    double sum = 0;
    for (size_t i = 0;; ++i) {
        bool inA = i < a.size(), inB = i < b.size();
        if (inA && inB) {
            sum += EDist(ts::Point(a[i].x, a[i].y), ts::Point(b[i].x, b[i].y));
        } else if (inA || inB) {
            const std::vector<PointSpline>& l = inA ? a : b;
            // Samples beyond the end of the shorter list count by their distance from the previous
            // one, so extra length adds to the difference.
            if (i > 0) sum += EDist(ts::Point(l[i].x, l[i].y), ts::Point(l[i - 1].x, l[i - 1].y));
        } else {
            return sum * step;
        }
        if (area != 0 && sum * step / area > tolerance) return -1;
    }
}

// Contours are paired by their place in the list, so both graphemes must be sorted alike
// beforehand, as checkGrapheme does.
bool Decomposer::compareGraphemes(Grapheme& a, Grapheme& b, bool)
{
    if (a.contours.empty() || a.contours.size() != b.contours.size()) return false;
    double total = 0;
    auto ib = b.contours.begin();
    for (auto ia = a.contours.begin(); ia != a.contours.end(); ++ia, ++ib) {
        if (settings.fastCompare) {
            if (!compareContoursFast(*ia, *ib)) return false;
            continue;
        }
        double m = (area(ia->box) + area(ib->box)) * 0.5;
        if (m == 0) return false;
        double d = compareSplines(samples(*ia), samples(*ib), splineLength, settings.splineTolerance, m);
        if (d < 0) return false;
        total += d / m;
        // The limit holds for the grapheme as a whole: two contours that each use 0.6 of the
        // tolerance fail together.
        if (total > settings.splineTolerance) return false;
    }
    return true;
}

// Returns the index of the first match, so the order of the list decides between several close
// candidates; -1 means no match or no run in progress.
int Decomposer::checkGrapheme(Grapheme& g)
{
    if (!result) return -1;
    for (size_t i = 0; i < result->graphemes.size(); ++i) {
        Grapheme& e = *result->graphemes[i];
        if (e.contours.size() != g.contours.size()) continue;
        e.sortContours();
        g.sortContours();
        if (compareGraphemes(e, g)) return static_cast<int>(i);
    }
    return -1;
}

// Status 2 marks a difference in box size and 1 a difference in contours. Once set, 2 is not
// replaced by 1, and the loop goes on adding up the spline difference for the report. Contours are
// paired in the order given, without sorting.
ComparisonResult Decomposer::comprehensiveCompare(Grapheme& a, Grapheme& b)
{
    ComparisonResult r;
    if (settings.bboxCheck) {
        r.sizeDifference = bBoxCompare(a.bbox(false), b.bbox(false));
        if (r.sizeDifference > settings.bboxTolerance) {
            r.status = 2;
            r.equal = false;
        }
    }
    if (a.contours.size() != b.contours.size()) {
        if (r.status != 2) r.status = 1;
        r.equal = false;
        r.message = "number of contours is differrent";
        return r;
    }
    auto ib = b.contours.begin();
    for (auto ia = a.contours.begin(); ia != a.contours.end(); ++ia, ++ib) {
        double m = (area(ia->box) + area(ib->box)) * 0.5;
        if (m == 0) return r;
        double d = compareSplines(samples(*ia), samples(*ib), splineLength, settings.splineTolerance, m);
        if (d > 0) r.splineDifference += d / m;
        if (d < 0) {
            if (r.status == 2) continue;
            r.status = 1;
            r.equal = false;
            return r;
        }
        if (r.splineDifference > settings.splineTolerance && r.status != 2) {
            r.status = 1;
            r.equal = false;
            return r;
        }
    }
    if (r.status == 0) r.equal = true;
    return r;
}

int Decomposer::glyphToGraphems(const ts::Layer& layer, std::string name, int glyphIndex)
{
    ComposedGlyph composed;
    composed.name = std::move(name);
    composed.glyphIndex = glyphIndex;
    std::vector<PositionedGrapheme> placements;
    for (const ts::Shape& shape : layer.shapes) {
        shapeToGraphemes(shape, placements);
        for (PositionedGrapheme& p : placements) {
            // Normalizing must come before the search, or equal shapes at different places would
            // be compared where they stand.
            p.grapheme->normalize();
            int index;
            int found = result->graphemes.empty() ? -1 : checkGrapheme(*p.grapheme);
            if (found < 0) {
                result->graphemes.push_back(p.grapheme);
                index = static_cast<int>(result->graphemes.size()) - 1;
            } else {
                index = found;
            }
            // On a match the part points to the earlier grapheme but keeps its own position and
            // appearance; the duplicate stays in created until decomposeFont deletes it.
            composed.parts.emplace_back(result->graphemes[static_cast<size_t>(index)], p.position, index, p.appearance);
        }
    }
    result->glyphs.push_back(std::move(composed));
    return static_cast<int>(placements.size());
}

namespace {

double processorSeconds()
{
    // This is processor time, so time spent waiting does not count.
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

const ts::Layer* chosenLayer(const ts::Glyph& glyph, const std::string& layerName)
{
    if (!layerName.empty()) return glyph.findLayer(layerName);
    const ts::TessaronData* data = glyph.tsData();
    return data ? data->activeLayer() : nullptr;
}

} // namespace

bool Decomposer::decomposeFont(DecomposedFont& target, const ts::Font* font)
{
    if (!font || font->glyphs.empty()) return false;
    // checkGrapheme and glyphToGraphems work on this target, so it must be set before the loop. A
    // target that already holds graphemes is searched and added to, not cleared.
    result = &target;
    double started = processorSeconds();
    int index = 0;
    size_t shapes = 0;
    for (ts::Glyph* g : font->glyphs) {
        if (g) {
            g->index = index;
            if (const ts::Layer* l = chosenLayer(*g, settings.layerName)) shapes += static_cast<size_t>(l->countShapes());
        }
        // Null entries advance the index too, so it remains the position in the font's list.
        ++index;
    }
    target.glyphs.reserve(target.glyphs.size() + font->glyphs.size());
    created.reserve(created.size() + 2 * shapes);
    size_t count = font->glyphs.size();
    long long c = 0;
    bool displayAsked = false;
    for (ts::Glyph* g : font->glyphs) {
        if (settings.callback) {
            // Progress is a percentage: before glyph 50 of 200, counted from 0, c is 5000 and the
            // callback gets 25. A nonzero answer ends the loop, but the results so far are still
            // finished and the method returns true.
            if (settings.callback(0, static_cast<int>(c / static_cast<long long>(count)))) break;
            if (!displayAsked && processorSeconds() - started > 1.5) {
                settings.callback(1, 1);
                displayAsked = true;
            }
        }
        // Added before the checks that skip a glyph, so skipped glyphs also move the progress on.
        c += 100;
        if (!g || !g->components.empty()) continue;
        const ts::Layer* layer = chosenLayer(*g, settings.layerName);
        if (!layer || !layer->components.empty() || layer->hasColors() || layer->hasPictures(true) ||
            layer->countNodes() == 0)
            continue;
        glyphToGraphems(*layer, g->name, g->index);
    }
    stats.splineTolerance = settings.splineTolerance;
    stats.splineLength = splineLength;
    stats.seconds = processorSeconds() - started;
    // Taken before void graphemes are removed, so the compression and count include them.
    stats.compression = target.compression();
    stats.graphemeCount = static_cast<int>(target.graphemes.size());
    stats.cacheSplines = settings.cacheSplines;
    if (!settings.keepVoidGraphemes) deleteVoidGraphemes();
    // Graphemes that joined an earlier equal one are not kept.
    for (Grapheme* g : created)
        if (std::find(target.graphemes.begin(), target.graphemes.end(), g) == target.graphemes.end()) delete g;
    // The remaining pointers now belong to target or are already freed; keeping them would make
    // the destructor delete them again.
    created.clear();
    result = nullptr;
    return true;
}

void Decomposer::contourToDebug(const ts::Contour& c) const
{
    for (const ts::Node& n : c.nodes)
        std::cout << "Node::" << static_cast<int>(n.kind) << ",Point(" << n.point.x << "," << n.point.y << ");\n";
}

bool DecomposerLib::decompose(DecomposedFont& result, ts::Font* font)
{
    decomposer.settings = static_cast<const DecomposerSettings&>(*this);
    // The step is static, so this changes it for all Decomposer objects and must precede the run.
    Decomposer::splineLength = splineLength;
    return decomposer.decomposeFont(result, font);
}

ComparisonResult DecomposerLib::compareGraphemes(Grapheme a, Grapheme b, double tolerance, double boxTolerance)
{
    // These tolerances stay in the decomposer's settings after the call, until another comparison
    // or decompose replaces them.
    decomposer.settings.splineTolerance = tolerance;
    decomposer.settings.bboxTolerance = boxTolerance;
    return decomposer.comprehensiveCompare(a, b);
}
