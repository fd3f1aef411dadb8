/*
 * Counts how often each stem width occurs in the hints it receives and picks the most frequent as
 * standard widths, keeping horizontal and vertical apart. The hints must arrive before run(),
 * which sorts the tallies in place and fills hStems and vStems. The rest serves single layers:
 * autohintLayer feeds style metrics, font hinting data and the outline to a hinter that is given
 * MakeHints as its receiver, and MakeHints appends to the layer.
 */
#include "tessaron/hinting/Autostems.h"

#include <algorithm>
#include <cmath>

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AutohintGlyph.h"
#include "tessaron/hinting/MakeHints.h"

namespace ts {

namespace {
constexpr size_t kTallyLimit = 1024;

void pickStems(std::vector<Hint>& tally, int count, unsigned maxCount, std::vector<uint32_t>& out)
{
    out.clear();
    if (count == 0 || tally.empty())
        return;
    std::stable_sort(tally.begin(), tally.end(), Autostems::comparehints);
    const size_t n = tally.size();
    // With 9 distinct widths one is considered, with 23 four. A candidate rejected below is not
    // replaced, so fewer than maxCount may come out.
    size_t candidates = n < 10 ? 1 : n / 5;
    candidates = std::min<size_t>(candidates, maxCount);
    // If the most frequent width is 90, others must lie more than 6 units from those already
    // picked: 95 is dropped, 97 kept.
    const double minDistance = std::max(tally.front().dv / 15, 1.0);
    for (size_t i = 0; i < candidates; ++i) {
        unsigned w = static_cast<unsigned>(std::trunc(tally[i].dv));
        if (static_cast<double>(Autostems::getmindistance(out, w)) > minDistance)
            out.push_back(w);
    }
}

// The most frequent width stays first; only those behind it are put in ascending order.
void sortTail(std::vector<uint32_t>& stems)
{
    if (stems.size() >= 3)
        std::sort(stems.begin() + 1, stems.end());
}
} // namespace

Autostems::Autostems()
{
    hTally.reserve(kTallyLimit);
    vTally.reserve(kTallyLimit);
}

Autostems::~Autostems() = default;

void Autostems::hint(double, double width, bool horizontal)
{
    // Horizontal widths of -20 and -21 mark ghost hints, which describe one edge and would distort
    // the stem statistics.
    if (width == 0 || (horizontal && (width == -20 || width == -21)))
        return;
    ++(horizontal ? hCount : vCount);
    hint(horizontal ? hTally : vTally, 0, width);
}

void Autostems::hint(std::vector<Hint>& tally, double, double width)
{
    const double w = std::fabs(width);
    for (Hint& h : tally)
        if (h.dv == w) {
            h.v += 1.0;
            return;
        }
    // A full tally ignores new widths but goes on counting the known ones.
    if (tally.size() >= kTallyLimit)
        return;
    Hint h;
    h.v = 1.0;
    h.dv = w;
    tally.push_back(h);
}

bool Autostems::comparehints(const Hint& a, const Hint& b) { return a.v > b.v; }

unsigned Autostems::getmindistance(const std::vector<unsigned>& values, unsigned v)
{
    // This start value lies above the usual distances, so the first candidate passes against an
    // empty list.
    unsigned best = 65536;
    for (unsigned x : values) {
        int64_t d = static_cast<int64_t>(static_cast<int32_t>(x)) - static_cast<int32_t>(v);
        if (d < 0)
            d = -d;
        best = static_cast<unsigned>(std::min<int64_t>(best, d));
    }
    return best;
}

void Autostems::run(unsigned maxH, unsigned maxV)
{
    pickStems(hTally, hCount, maxH, hStems);
    pickStems(vTally, vCount, maxV, vStems);
    sortTail(hStems);
    sortTail(vStems);
}

void MakeHints::hint(double position, double width, bool horizontal)
{
    if (!layer)
        return;
    std::vector<Hint>& hints = layer->hints;
    if (hints.capacity() - hints.size() <= 15)
        hints.reserve(hints.capacity() + 16);
    Hint h;
    h.v = position;
    h.dv = width;
    h.horizontal = horizontal;
    hints.push_back(h);
}

void MakeHints::hintCommand(int code, int index)
{
    if (layer)
        layer->hintsProgram.push_back(HintCommand(code, index, -1));
}

bool AutohintGlyph::autohintLayer(const Package* package, Layer* layer, const Options::T1Autohint& options)
{
    if (!layer)
        return false;
    MakeHints makeHints(layer);
    AutohintGlyphOrvanta hinter(options, &makeHints);
    // Existing hints are kept; at most their replacement is redone, and the answer is still false.
    if (!layer->hints.empty()) {
        if (options.flag2)
            hinter.autoReplace(layer);
        return false;
    }
    if (package) {
        if (package->style)
            package->style->metrics.send(hinter);
        if (package->font)
            package->font->hinting.send(hinter);
    }
    // Direction and options are set before the outline is sent, and run() comes last because it
    // needs the outline.
    hinter.positiveArea = layer->area() > 0;
    hinter.setHintReplacement(options.flag2);
    layer->send(hinter);
    hinter.run(true, true);
    return true;
}

} // namespace ts
