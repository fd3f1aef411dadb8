// The hinting side of a Type 1 write: cleaned stem lists, standard widths, zone checks, the
// hinting keys of the Private dictionary and the hint-replacement subroutines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AutohintGlyph.h"
#include "tessaron/hinting/AcLibrary.h"
#include "tessaron/hinting/AutohintGlyphAdobe.h"
#include "tessaron/hinting/Autostems.h"
#include "tessaron/hinting/Autozones.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/t1/Rounding.h"
#include "tessaron/t1/T1Strings.h"
#include "tessaron/t1/T1Writer.h"

namespace t1 {

namespace {

// Narrowest first, one stem per width, at most 20.
void filterStems(std::vector<ts::Stem>& stems)
{
    std::stable_sort(stems.begin(), stems.end(), [](ts::Stem const& a, ts::Stem const& b) { return a.value < b.value; });
    std::vector<ts::Stem> kept;
    for (ts::Stem const& s : stems) {
        if (!kept.empty() && kept.back().value == s.value) continue;
        kept.push_back(s);
        if (kept.size() == 20) break;
    }
    stems = std::move(kept);
}

// Same shapes, contours and nodes, kind by kind and point by point.
bool sameOutline(ts::Layer const& a, ts::Layer const& b)
{
    if (a.shapes.size() != b.shapes.size()) return false;
    auto sa = a.shapes.begin();
    for (auto sb = b.shapes.begin(); sb != b.shapes.end(); ++sa, ++sb) {
        if (sa->contours.size() != sb->contours.size()) return false;
        auto ca = sa->contours.begin();
        for (auto cb = sb->contours.begin(); cb != sb->contours.end(); ++ca, ++cb) {
            if (ca->nodes.size() != cb->nodes.size()) return false;
            auto na = ca->nodes.begin();
            for (auto nb = cb->nodes.begin(); nb != cb->nodes.end(); ++na, ++nb)
                if (na->kind != nb->kind || na->point.x != nb->point.x || na->point.y != nb->point.y) return false;
        }
    }
    return true;
}

std::string zoneName(ts::Zone const& z)
{
    std::string out = z.name.empty() ? std::string() : z.name + " ";
    long p = static_cast<long>(z.position);
    long w = static_cast<long>(z.width);
    return out + "(" + std::to_string(p) + ", " + std::to_string(z.top ? w : -w) + ")";
}

bool skipGlyph(ts::Glyph const* g)
{
    auto it = g->flags.find("no_autohinting");
    return it != g->flags.end() && it->second;
}

}  // namespace

void T1Writer::prepareHintingFirst()
{
    ts::Options::T1Export const& o = *runOptions;
    hinting = font->hinting;
    filterStems(hinting.t1stemsH);
    filterStems(hinting.t1stemsV);
    if (o.hinting && o.autohint && hinting.t1zones.empty()) {
        double const upm = style && style->metrics.upm > 0 ? style->metrics.upm : 1000;
        ts::Autozones detector(font, upm, "");
        detector.run();
        hinting.t1zones = detector.zones;
    }
    double avgN = 0, avgC = 0;
    int32_t maxN = 0, maxC = 0;
    ts::GlyphsR::Vector all(font->glyphs.begin(), font->glyphs.end());
    ts::GlyphsR(&all).getStats(avgN, avgC, maxN, maxC);
    complexFont = avgN > 300 || avgC > 30;
    noStems = hinting.t1stemsH.empty() && hinting.t1stemsV.empty() && (hinting.stemH == 0 || hinting.stemV == 0);
    // The autohinter keeps a pointer to its options: they live as long as the writer.
    stemOptions.init();
    stemFinder = std::make_shared<ts::Autostems>();
    auto own = std::make_shared<ts::AutohintGlyphOrvanta>(stemOptions, stemFinder.get());
    own->setHintReplacement(o.hintReplacement);
    if (style) style->metrics.send(*own);
    hinting.send(*own);
    stemHinter = own;
    collecting = o.hinting && o.autohint && noStems;
    stemsCollected = false;
    stemGlyphs = 0;
}

// The stems of the first 500 outline glyphs, their own or the own autohinter's, tallied for the
// standard widths of a font that has none.
void T1Writer::collectStems(ts::Glyph const* glyph, ts::Layer* layer)
{
    if (!collecting || !layer || !stemFinder || stemGlyphs >= 500) return;
    ++stemGlyphs;
    if (skipGlyph(glyph)) return;
    if (layer->countContours() >= 50 || layer->countNodes() >= 500) return;
    if (layer->hints.empty() && !complexFont) {
        stemHinter->positiveArea = layer->area() > 0;
        layer->send(*stemHinter);
        stemHinter->run(true, true);
    } else {
        layer->send(*stemFinder);
    }
    stemsCollected = true;
}

void T1Writer::prepareHintingSecond()
{
    ts::Options::T1Export const& o = *runOptions;
    if (o.hinting && o.autohint) {
        if (stemsCollected) {
            if (o.cff)
                stemFinder->run(1, 1);
            else
                stemFinder->run(4, 6);
        }
        if (noStems) {
            for (uint32_t w : stemFinder->hStems) {
                ts::Stem s;
                s.value = w;
                hinting.t1stemsH.push_back(s);
            }
            for (uint32_t w : stemFinder->vStems) {
                ts::Stem s;
                s.value = w;
                hinting.t1stemsV.push_back(s);
            }
        }
        if (hinting.stemH == 0) hinting.stemH = hinting.t1stemsH.empty() ? 50 : hinting.t1stemsH.front().value;
        if (hinting.stemV == 0) hinting.stemV = hinting.t1stemsV.empty() ? 100 : hinting.t1stemsV.front().value;
    }
    if (o.hinting && o.autohint) autohintGlyphs();
    if (o.hinting && !o.vHints) removeVerticalHints();
    verifyZones(hinting.t1zones, "");
    verifyZones(hinting.familyZones, "family ");
}

// Glyphs without hints get them from the font autohinter: the Type 1 run always takes the default
// autohinting options, so the external autohinter where it is installed, else the library's own.
void T1Writer::autohintGlyphs()
{
    if (avgNodes > 300 || avgContours > 30) return; // too complex a font to hint glyph by glyph
    ts::Options::T1Autohint options;
    options.init();
    std::unique_ptr<ts::AutohintGlyph> hinter;
    if (options.useAdobeAutohinter && AC_available())
        hinter.reset(new ts::AutohintGlyphAdobe(options, nullptr));
    else
        hinter.reset(new ts::AutohintGlyphOrvanta(options, nullptr));
    if (style) style->metrics.send(*hinter);
    hinting.send(*hinter);
    hinter->hinting_end();
    bool const directly = glyphCopies.size() >= 5000;
    for (ts::Glyph* g : glyphCopies) {
        if (!g || skipGlyph(g)) continue;
        ts::TessaronData* data = g->tsData();
        ts::Layer* layer = data ? data->blackLayer(runOptions->useBwLayer) : nullptr;
        if (!layer) continue;
        hinter->setGlyphName(g->name);
        int const nodes = layer->countNodes();
        if (!layer->hints.empty() || nodes == 0 || nodes >= 500 || layer->countContours() >= 50) continue;
        layer->hintsProgram.clear();
        ts::MakeHints receiver(layer);
        hinter->setTransfer(&receiver);
        hinter->positiveArea = layer->area() > 0;
        if (directly) {
            layer->send(*hinter);
            hinter->run(true, true);
            continue;
        }
        // Overlapping shapes would give the hinter edges that are not the glyph's: hint a copy
        // with the overlaps removed; where that changes the outline, the hint sets are rebuilt
        // on the glyph's own layer.
        ts::Layer copy = *layer;
        for (ts::Shape& shape : copy.shapes) shape.removeOverlap(false, 4);
        copy.send(*hinter);
        hinter->run(true, true);
        if (!sameOutline(copy, *layer)) {
            layer->hintsProgram.clear();
            ts::AutohintGlyphOrvanta own(options, nullptr);
            own.setHintReplacement(true);
            own.autoReplace(layer);
        }
    }
    hinter->setTransfer(nullptr);
}

void T1Writer::removeVerticalHints()
{
    for (ts::Glyph* g : glyphCopies) {
        if (!g || skipGlyph(g)) continue;
        ts::TessaronData* data = g->tsData();
        ts::Layer* layer = data ? data->blackLayer(runOptions->useBwLayer) : nullptr;
        if (!layer) continue;
        std::vector<int> newIndex(layer->hints.size(), -1);
        std::vector<ts::Hint> kept;
        for (size_t i = 0; i < layer->hints.size(); ++i)
            if (layer->hints[i].horizontal) {
                newIndex[i] = static_cast<int>(kept.size());
                kept.push_back(layer->hints[i]);
            }
        ts::HintCommands commands;
        for (ts::HintCommand const& c : layer->hintsProgram) {
            if (c.code == ts::HintCommand::hintV) continue;
            if (c.code == ts::HintCommand::hintH) {
                if (c.index < 0 || static_cast<size_t>(c.index) >= newIndex.size() || newIndex[c.index] < 0) continue;
                commands.push_back(ts::HintCommand(c.code, newIndex[c.index]));
            } else {
                commands.push_back(ts::HintCommand(c.code, c.index));
            }
        }
        layer->hints = std::move(kept);
        layer->hintsProgram = std::move(commands);
    }
}

void T1Writer::verifyZones(std::vector<ts::Zone> const& zones, std::string const& prefix)
{
    int const fuzz = static_cast<int>(hinting.blueFuzz);
    std::vector<std::pair<size_t, size_t>> overlapping, close;
    for (size_t i = 0; i < zones.size(); ++i)
        for (size_t j = i + 1; j < zones.size(); ++j) {
            bool near = false, overlap = false;
            zones[i].check_zone_overlap(zones[j], fuzz, near, overlap);
            if (overlap) overlapping.emplace_back(i, j);
            else if (near) close.emplace_back(i, j);
        }
    auto pairs = [&](std::vector<std::pair<size_t, size_t>> const& list) {
        for (auto [i, j] : list) ts::eLog << "    " << zoneName(zones[i]) << " and " << zoneName(zones[j]) << "\n";
        ts::eLog << "\n" << std::flush;
    };
    if (!overlapping.empty()) {
        ts::eLog << "WARNING: Make sure these " << prefix << "zones do not overlap:\n";
        pairs(overlapping);
    }
    if (!close.empty()) {
        ts::eLog << "WARNING: When BlueFuzz = " << fuzz << ", minimum distance between alignment zones must be "
                 << (2 * fuzz + 1) << " font units. Set BlueFuzz to a lower value or adjust these " << prefix
                 << "zones:\n";
        pairs(close);
    }
}

double T1Writer::stdWidth(bool horizontal) const
{
    double value = horizontal ? hinting.stemH : hinting.stemV;
    if (!runOptions->hinting || value != 0) return value;
    auto const& stems = horizontal ? hinting.t1stemsH : hinting.t1stemsV;
    std::vector<double> snap;
    ts::FontHinting::getStems(snap, stems);
    if (snap.empty()) return value;
    for (ts::Stem const& s : stems)
        if (ps::endsWithNoCase(s.name, horizontal ? "hstem" : "vstem")) return s.value;
    return snap.front();
}

// A rasteriser suppresses overshoots below the size BlueScale gives, which only works while
// BlueScale times the tallest zone stays below 1; with taller zones (measured ones can be) the
// program is invalid and checkers reject it, so BlueScale is lowered to fit.
double T1Writer::writtenBlueScale(double scale) const
{
    double tallest = 0;
    std::vector<double> list;
    auto measure = [&] {
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            tallest = std::max(tallest, ps::roundHalfAway(list[i + 1] * scale) - ps::roundHalfAway(list[i] * scale));
    };
    hinting.getBlueValues(list);
    measure();
    hinting.getOtherBlues(list);
    measure();
    hinting.getFamilyBlues(list);
    measure();
    hinting.getFamilyOtherBlues(list);
    measure();
    double const defaultScale = 0.039625;
    bool const given = hinting.blueScale > 0 && hinting.blueScale < 1;
    double const effective = given ? hinting.blueScale : defaultScale;
    if (tallest <= 0 || effective * tallest < 1) return hinting.blueScale;
    double const fitted = std::floor(0.99 / tallest * 1e6) / 1e6;
    ts::eLog << "WARNING: BlueScale " << effective << " is too large for alignment zones " << tallest
             << " units high; " << fitted << " is written\n" << std::flush;
    return fitted;
}

bool T1Writer::writePrivateHinting()
{
    double const s = scaleMatrix.xScale;
    std::vector<double> list;
    hinting.getBlueValues(list);
    writeIntegerArray(T1_BlueValues, list, " ND", s);
    hinting.getOtherBlues(list);
    writeIntegerArray(T1_OtherBlues, list, " ND", s);
    hinting.getFamilyBlues(list);
    writeIntegerArray(T1_FamilyBlues, list, " ND", s);
    hinting.getFamilyOtherBlues(list);
    writeIntegerArray(T1_FamilyOtherBlues, list, " ND", s);
    double const blueScale = writtenBlueScale(s);
    if (blueScale > 0 && blueScale < 1) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", blueScale);
        writeCommand(T1_BlueScale, false);
        write(std::string(buf) + " ");
        writeCommand(T1_def, true);
    }
    writeCommand(T1_BlueShift, false);
    writeIntegerLimit(hinting.blueShift, 0, 100, false);
    writeCommand(T1_def, true);
    writeCommand(T1_BlueFuzz, false);
    writeIntegerLimit(hinting.blueFuzz, 0, 100, false);
    writeCommand(T1_def, true);
    write("/MinFeature { 16 16 } ND\n");
    for (bool horizontal : {true, false}) {
        double w = stdWidth(horizontal);
        if (w <= 0) continue;
        writeCommand(horizontal ? T1_StdHW : T1_StdVW, false);
        write("[ ");
        writeIntegerLimit(w * s, 0, 1000, false);
        write("] ND\n");
    }
    writeCommand(T1_ForceBold, false);
    writeBool(hinting.forceBold, false);
    writeCommand(T1_def, true);
    write("/password 5839 def\n");
    int uniqueId = 0;
    if (style->findValue("postscriptUniqueID", uniqueId) && uniqueId != 0) {
        writeCommand(T1_UniqueID, false);
        writeInteger(uniqueId, false);
        writeCommand(T1_def, true);
    }
    if (runOptions->hinting) {
        ts::FontHinting::getStems(list, hinting.t1stemsH);
        writeIntegerArray(T1_StemSnapH, list, " ND", s);
        ts::FontHinting::getStems(list, hinting.t1stemsV);
        writeIntegerArray(T1_StemSnapV, list, " ND", s);
    }
    writeText(t1OtherSubrsComments);
    // No flex sequences are written, so the flex procedures are never called: the short text
    // serves both settings.
    writeText(t1OtherSubrsHintReplacement);

    // The flex and hint-replacement subroutines of the Type 1 format.
    static std::vector<std::vector<unsigned char>> const standard = {
        {0x8E, 0x8B, 0x0C, 0x10, 0x0C, 0x11, 0x0C, 0x11, 0x0C, 0x21, 0x0B},
        {0x8B, 0x8C, 0x0C, 0x10, 0x0B},
        {0x8B, 0x8D, 0x0C, 0x10, 0x0B},
        {0x0B},
        {0x8C, 0x8E, 0x0C, 0x10, 0x0C, 0x11, 0x0A, 0x0B},
    };
    static std::vector<unsigned char> const subr4cid = {0x8E, 0x8C, 0x8E, 0x0C, 0x10, 0x0C, 0x11, 0x0A, 0x0B};
    subroutines.reserve(50);
    for (size_t i = 0; i < standard.size(); ++i) {
        charstring.clear();
        charstring.prefix(prefixLength());
        auto const& body = i == 4 && runOptions->cid ? subr4cid : standard[i];
        for (unsigned char b : body) charstring.b(b);
        subroutines.push_back(charstring.bytes);
    }
    return output->good();
}

void T1Writer::prepareHR()
{
    size_t const n = glyphCopies.size();
    for (size_t i = 0; i < n; ++i) {
        if (progress && i % 100 == 0 && progress(0, static_cast<int>(i * 100 / n))) return;
        ts::Glyph* g = glyphCopies[i];
        if (!g || g->name.empty() || g->name == ".notdef" || !runOptions->hintReplacement) continue;
        ts::TessaronData* data = g->tsData();
        ts::Layer* layer = data ? data->blackLayer(runOptions->useBwLayer) : nullptr;
        if (!layer || layer->hintsProgram.empty()) continue;
        for (auto it = layer->hintsProgram.begin(); it != layer->hintsProgram.end(); ++it) {
            if (it->code != ts::HintCommand::replace) continue;
            std::vector<int> h, v;
            for (auto next = std::next(it); next != layer->hintsProgram.end() && next->code != ts::HintCommand::replace;
                 ++next) {
                if (next->code == ts::HintCommand::hintH) h.push_back(next->index);
                if (next->code == ts::HintCommand::hintV) v.push_back(next->index);
            }
            if (h.empty() && v.empty()) continue;
            outline.assignHints(g->id, layer, h, v, true);
            charstring.clear();
            charstring.rounding = outline.rounding();
            charstring.type2 = charstring.dictMode = false;
            charstring.prefix(prefixLength());
            outline.render(charstring);
            int found = findSubr(charstring.bytes);
            if (found < 0) {
                found = static_cast<int>(subroutines.size());
                subroutines.push_back(charstring.bytes);
            }
            it->subrIndex = found;
        }
    }
}

}  // namespace t1
