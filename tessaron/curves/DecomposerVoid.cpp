// Void-grapheme elimination: glyphs whose parts never stand alone are expressed through composite
// graphemes, reused where the same arrangement of parts recurs; the void graphemes then go.
#include "tessaron/curves/Decomposer.h"

#include "tessaron/geometry/Matrix.h"

#include <algorithm>
#include <set>

using namespace decomposer_box;

namespace {

ts::Matrix translation(const ts::Point& p)
{
    return ts::Matrix(1, 0, 0, 1, p.x, p.y);
}

// The parts, as a multiset, are all found among the voids.
bool partsWithin(const std::vector<int>& parts, std::vector<int> voids)
{
    // Each match is erased from the by-value copy, so a repeated part needs as many equal voids:
    // parts {4, 4} against voids {4, 7} fail, because the second 4 finds nothing.
    for (int p : parts) {
        auto it = std::find(voids.begin(), voids.end(), p);
        if (it == voids.end()) return false;
        voids.erase(it);
    }
    return true;
}

} // namespace

bool Decomposer::rawCompositesCompare(const RawComposite& a, const RawComposite& b)
{
    return a.allVoid && !b.allVoid;
}

bool Decomposer::tabItemsCompare(const TabItem& a, const TabItem& b)
{
    return b.graphemeIndex < a.graphemeIndex;
}

bool Decomposer::intCompare(int a, int b)
{
    return b < a;
}

// A part counts as standing alone when some glyph consists of just that part. Composites made in
// the first pass also yield one-part glyphs, but under new indices, so the answer for the earlier
// graphemes does not change.
bool Decomposer::checkGraphemeAsGlyph(int index) const
{
    for (const ComposedGlyph& g : result->glyphs)
        if (g.parts.size() == 1 && g.parts[0].index == index) return true;
    return false;
}

// Merges the outlines of the placed parts into a new grapheme and returns it as one placement. The
// caller picks index: ownComposite passes the slot it is about to fill, reuseComposites the
// composite it is testing against.
bool Decomposer::compositeFromPGraphemes(PositionedGrapheme& out, const std::vector<PositionedGrapheme>& placements,
                                         int index)
{
    Grapheme* g = newGrapheme();
    ts::Point origin;
    for (size_t i = 0; i < placements.size(); ++i) {
        const ts::Point& p = placements[i].position;
        // The smallest x and y are taken separately, so no part need lie on the origin: positions
        // (10, 50) and (30, 0) give (10, 0).
        origin = i == 0 ? p : ts::Point(std::min(origin.x, p.x), std::min(origin.y, p.y));
    }
    std::list<ts::Contour> work;
    for (const PositionedGrapheme& p : placements) {
        g->parts.push_back(p.index);
        // The two lists run in parallel, and the positions stay in the source glyph's coordinates,
        // not relative to origin. sequenceByVoids can use them as they are because it shifts the
        // whole pattern before matching.
        g->partPositions.push_back(p.position);
        if (p.index < 0 || p.index >= static_cast<int>(result->graphemes.size())) continue;
        for (const ContourData& c : result->graphemes[static_cast<size_t>(p.index)]->contours) {
            work.push_back(static_cast<const ts::Contour&>(c));
            work.back().transform(translation(p.position));
        }
    }
    for (ts::Contour& c : work) c.transform(translation(-origin));
    g->addContours(work);
    out = PositionedGrapheme(g, origin, index, ts::Appearance());
    return true;
}

// work holds positions in values, not the values themselves. Starting each level at the previous
// choice allows repeats but gives each multiset once: two values and k = 2 yield {0, 0}, {0, 1}
// and {1, 1}, so the count is 3. With an empty work the call counts without storing anything.
int Decomposer::combinationWithRepetitions(std::vector<int>& work, int depth, int k, int start, int n,
                                           const std::vector<int>& values, std::list<std::vector<int>>& out)
{
    if (depth == k) {
        if (!work.empty()) {
            std::vector<int> c;
            for (int i = 0; i < k; ++i) c.push_back(values[static_cast<size_t>(work[static_cast<size_t>(i)])]);
            out.push_back(std::move(c));
        }
        return 1;
    }
    int count = 0;
    for (int b = start; b < n; ++b) {
        if (!work.empty()) work[static_cast<size_t>(depth)] = b;
        count += combinationWithRepetitions(work, depth + 1, k, b, n, values, out);
    }
    return count;
}

bool Decomposer::lTopsFromPGraphemes(std::vector<LTop>& out, const std::vector<PositionedGrapheme>& placements,
                                     const std::vector<int>& tags)
{
    if (placements.empty() || tags.empty() || tags.size() < placements.size()) return false;
    for (size_t i = 0; i < placements.size(); ++i) out.emplace_back(placements[i].position, placements[i].index, tags[i]);
    return true;
}

void Decomposer::moveLTops(std::vector<LTop>& tops, ts::Point v)
{
    for (LTop& t : tops) t.position += v;
}

// Pairs each pattern entry, in order, with the nearest unused target of the same grapheme and
// never revisits a choice. On success out lists the targets' tags in pattern order; after a
// failure it may hold a partial list, which the caller must drop.
bool Decomposer::superposition(std::vector<LTop>& targets, const std::vector<LTop>& pattern, std::vector<int>& out)
{
    out.clear();
    out.reserve(pattern.size());
    for (LTop& t : targets) t.used = false;
    for (const LTop& p : pattern) {
        int best = -1;
        double bestDistance = 0;
        for (size_t i = 0; i < targets.size(); ++i) {
            const LTop& t = targets[i];
            if (t.used || t.graphemeIndex != p.graphemeIndex) continue;
            double d = EDist(t.position, p.position);
            if (best < 0 || d < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = d;
            }
        }
        // The radius is half the sum of the box sides, so the default 100 by 100 box accepts
        // distances below 100. The negated test also refuses a distance that is not a number.
        if (best < 0 || !(bestDistance < (width(p.box) + height(p.box)) / 2)) return false;
        out.push_back(targets[static_cast<size_t>(best)].tag);
        targets[static_cast<size_t>(best)].used = true;
    }
    return true;
}

// Finds ways to lay the composites of combination, one after another, over the glyph's void parts.
// Each sequence in out holds glyph part positions, composite by composite and in the order of each
// one's parts; reuseComposites reads them back in that order.
bool Decomposer::sequenceByVoids(const std::vector<int>& combination, const std::vector<TabItem>& tabs,
                                 ComposedGlyph& glyph, std::list<std::vector<int>>& out)
{
    if (combination.empty()) return false;
    const Grapheme& c = *result->graphemes[static_cast<size_t>(combination[0])];
    std::vector<PositionedGrapheme> targetPlacements, patternPlacements;
    std::vector<int> targetTags, patternTags;
    for (const TabItem& tab : tabs) {
        if (std::find(c.parts.begin(), c.parts.end(), tab.graphemeIndex) == c.parts.end()) continue;
        if (tab.partPosition < 0 || tab.partPosition >= static_cast<int>(glyph.parts.size())) continue;
        targetPlacements.push_back(glyph.parts[static_cast<size_t>(tab.partPosition)]);
        targetTags.push_back(tab.partPosition);
    }
    for (size_t d = 0; d < c.parts.size(); ++d) {
        int part = c.parts[d];
        Grapheme* g = part >= 0 && part < static_cast<int>(result->graphemes.size())
                          ? result->graphemes[static_cast<size_t>(part)]
                          : nullptr;
        patternPlacements.emplace_back(g, c.partPositions[d], part, ts::Appearance());
        patternTags.push_back(static_cast<int>(d));
    }
    std::vector<LTop> targets, pattern;
    if (lTopsFromPGraphemes(targets, targetPlacements, targetTags) &&
        lTopsFromPGraphemes(pattern, patternPlacements, patternTags)) {
        LTop anchor = pattern[0];
        for (const LTop& e : pattern)
            if (e.position.y <= anchor.position.y && e.position.x < anchor.position.x) anchor = e;
        std::vector<LTop> candidates = targets;
        for (const LTop& target : candidates) {
            if (target.graphemeIndex != anchor.graphemeIndex) continue;
            std::vector<LTop> moved = pattern;
            // Each target with the anchor's grapheme proposes one shift: anchor (10, 0) on target
            // (210, 0) moves the pattern by (200, 0), so a part recorded at (50, 300) is sought
            // near (250, 300).
            moveLTops(moved, target.position - anchor.position);
            std::vector<int> r;
            if (superposition(targets, moved, r)) out.push_back(r);
        }
    }
    if (combination.size() > 1 && !out.empty()) {
        std::list<std::vector<int>> prefixes;
        prefixes.swap(out);
        // The remaining composites are placed by recursion among the tabs the prefix has not used,
        // so that no part serves two composites. A prefix that leaves no room for the rest is
        // dropped.
        std::vector<int> rest(combination.begin() + 1, combination.end());
        for (const std::vector<int>& prefix : prefixes) {
            std::vector<TabItem> remaining;
            for (const TabItem& tab : tabs)
                if (std::find(prefix.begin(), prefix.end(), tab.partPosition) == prefix.end()) remaining.push_back(tab);
            std::list<std::vector<int>> tails;
            sequenceByVoids(rest, remaining, glyph, tails);
            for (const std::vector<int>& tail : tails) {
                std::vector<int> whole = prefix;
                whole.insert(whole.end(), tail.begin(), tail.end());
                out.push_back(std::move(whole));
            }
        }
    }
    return !out.empty();
}

std::vector<int> Decomposer::candidatesFor(const std::vector<int>& voids) const
{
    std::vector<int> out;
    // The answer grows as ownComposite adds entries, so reuseComposites asks again instead of
    // keeping the first pass's answer. A composite containing a part that stands alone does not
    // fit, since voids leaves such parts out.
    for (int index : composites)
        if (partsWithin(result->graphemes[static_cast<size_t>(index)]->parts, voids)) out.push_back(index);
    return out;
}

void Decomposer::ownComposite(ComposedGlyph& glyph, int glyphPosition)
{
    PositionedGrapheme composite;
    // The index is the list size before the push_back below, so nothing may be appended in
    // between.
    compositeFromPGraphemes(composite, glyph.parts, static_cast<int>(result->graphemes.size()));
    composite.grapheme->glyphIndex = glyphPosition;
    composite.grapheme->sortContours();
    result->graphemes.push_back(composite.grapheme);
    composites.push_back(composite.index);
    // All parts go into the composite, including those that also stand alone, so the glyph ends
    // with a single placement.
    glyph.parts.assign(1, composite);
}

bool Decomposer::reuseComposites(const RawComposite& deferred, ComposedGlyph& glyph)
{
    std::vector<int> candidates = candidatesFor(deferred.voids);
    std::vector<int> sortedVoids = deferred.voids;
    std::sort(sortedVoids.begin(), sortedVoids.end());
    // Tries one composite, then two, and so on. Composites come from glyphs with at least two
    // parts, so fewer than voids.size() of them suffice to cover the voids.
    for (size_t k = 1; k < deferred.voids.size(); ++k) {
        std::list<std::vector<int>> combinations;
        std::vector<int> work(k, 0);
        combinationWithRepetitions(work, 0, static_cast<int>(k), 0, static_cast<int>(candidates.size()), candidates,
                                   combinations);
        bool fits = false;
        for (const std::vector<int>& combination : combinations) {
            std::vector<int> joined;
            for (int index : combination) {
                const std::vector<int>& parts = result->graphemes[static_cast<size_t>(index)]->parts;
                joined.insert(joined.end(), parts.begin(), parts.end());
            }
            // When no combination of k composites stays within the number of voids, a larger k
            // cannot either, and the search ends. With three voids and two-part candidates, k = 1
            // joins 2 parts and goes on, while k = 2 joins 4 and stops.
            if (joined.size() <= deferred.voids.size()) fits = true;
            std::sort(joined.begin(), joined.end());
            // The sorted lists must be equal, so a void left over or a part used once too often
            // rules the combination out.
            if (joined != sortedVoids) continue;
            std::list<std::vector<int>> sequences;
            sequenceByVoids(combination, deferred.tabs, glyph, sequences);
            for (const std::vector<int>& sequence : sequences) {
                std::vector<PositionedGrapheme> built;
                size_t at = 0;
                bool allEqual = true;
                for (int index : combination) {
                    Grapheme& existing = *result->graphemes[static_cast<size_t>(index)];
                    std::vector<PositionedGrapheme> chosen;
                    for (size_t j = 0; j < existing.parts.size() && at < sequence.size(); ++j)
                        chosen.push_back(glyph.parts[static_cast<size_t>(sequence[at++])]);
                    PositionedGrapheme candidate;
                    // Position matching tolerates some drift, so the chosen parts are assembled
                    // into a trial composite whose outline is compared with the existing one. Its
                    // contours are sorted because ownComposite sorted those of the existing one.
                    compositeFromPGraphemes(candidate, chosen, index);
                    candidate.grapheme->id = existing.id;
                    candidate.grapheme->glyphIndex = existing.glyphIndex;
                    candidate.grapheme->sortContours();
                    if (!compareGraphemes(existing, *candidate.grapheme)) {
                        allEqual = false;
                        break;
                    }
                    built.emplace_back(&existing, candidate.position, index, candidate.appearance);
                }
                if (!allEqual) continue;
                std::set<int> voidPositions;
                for (const TabItem& tab : deferred.tabs) voidPositions.insert(tab.partPosition);
                for (size_t i = 0; i < glyph.parts.size(); ++i)
                    if (!voidPositions.count(static_cast<int>(i))) built.push_back(glyph.parts[i]);
                glyph.parts = std::move(built);
                return true;
            }
        }
        if (!fits) break;
    }
    return false;
}

// The first pass gives a glyph its own composite when no composite so far fits among its voids,
// and defers it otherwise: after a glyph with voids {3, 8}, a later {3, 8} waits. The second pass
// rebuilds deferred glyphs from existing composites or falls back to a new one. Only then can
// unused voids be removed and the placements renumbered.
void Decomposer::deleteVoidGraphemes()
{
    if (!result) return;
    std::vector<int> voidList;
    voidList.reserve(128);
    composites.clear();
    composites.reserve(128);
    std::vector<RawComposite> deferred;

    for (size_t t = 0; t < result->glyphs.size(); ++t) {
        ComposedGlyph& glyph = result->glyphs[t];
        if (glyph.parts.size() == 1) {
            Grapheme* g = glyph.parts[0].grapheme;
            if (g && g->glyphIndex < 0) g->glyphIndex = static_cast<int>(t);
            continue;
        }
        if (glyph.parts.empty()) continue;
        std::vector<TabItem> tabs;
        std::vector<int> voids;
        bool allVoid = true;
        for (size_t i = 0; i < glyph.parts.size(); ++i) {
            int index = glyph.parts[i].index;
            if (checkGraphemeAsGlyph(index)) {
                allVoid = false;
                continue;
            }
            tabs.push_back(TabItem{index, static_cast<int>(i)});
            voids.push_back(index);
            voidList.push_back(index);
        }
        if (voids.empty()) continue;
        if (!candidatesFor(voids).empty())
            deferred.emplace_back(static_cast<int>(t), tabs, voids, allVoid);
        else
            ownComposite(glyph, static_cast<int>(t));
    }

    std::stable_sort(deferred.begin(), deferred.end(), rawCompositesCompare);
    for (const RawComposite& d : deferred) {
        ComposedGlyph& glyph = result->glyphs[static_cast<size_t>(d.glyphIndex)];
        bool done = d.voids.size() >= 2 && reuseComposites(d, glyph);
        if (!done) ownComposite(glyph, d.glyphIndex);
    }

    std::sort(voidList.begin(), voidList.end(), intCompare);
    voidList.erase(std::unique(voidList.begin(), voidList.end()), voidList.end());
    // A grapheme still placed somewhere is kept whatever the lists say.
    std::set<int> placed;
    for (const ComposedGlyph& g : result->glyphs)
        for (const PositionedGrapheme& p : g.parts) placed.insert(p.index);
    std::set<int> removed;
    for (int v : voidList)
        if (!placed.count(v) && v >= 0 && v < static_cast<int>(result->graphemes.size())) removed.insert(v);

    // Maps old indices to new ones: with five graphemes, of which 1 and 3 are removed, it becomes
    // {0, -1, 1, -1, 2}.
    std::vector<int> newIndex(result->graphemes.size(), -1);
    std::vector<Grapheme*> kept;
    for (size_t i = 0; i < result->graphemes.size(); ++i) {
        Grapheme* g = result->graphemes[i];
        if (removed.count(static_cast<int>(i))) {
            // Entries in created belong to that list until the run ends, so deleting one here
            // would free it twice.
            if (std::find(created.begin(), created.end(), g) == created.end()) delete g;
            continue;
        }
        newIndex[i] = static_cast<int>(kept.size());
        kept.push_back(g);
    }
    result->graphemes = std::move(kept);
    for (size_t j = 0; j < result->glyphs.size(); ++j) {
        ComposedGlyph& glyph = result->glyphs[j];
        for (PositionedGrapheme& p : glyph.parts) {
            // Placed indices were kept out of removed, so -1 is not met here. The pointer is then
            // read through the new index to keep the two in step.
            p.index = newIndex[static_cast<size_t>(p.index)];
            p.grapheme = result->graphemes[static_cast<size_t>(p.index)];
        }
        if (glyph.parts.size() == 1 && glyph.parts[0].grapheme->glyphIndex < 0)
            glyph.parts[0].grapheme->glyphIndex = static_cast<int>(j);
    }
}
