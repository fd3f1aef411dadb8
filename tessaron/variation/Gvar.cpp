// Reading gvar: glyph tuples into master layers, and glyphs computed at any location.
#include "tessaron/variation/Gvar.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Stat.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <list>
#include <sstream>

namespace ot {

namespace {

// A glyph whose variations cannot be taken as they are; they are dropped, the rest of the
// table is read.
struct BadGlyph {
    // Finishes a log line that begins with the glyph's number, so it is worded as a predicate,
    // such as "runs past the table".
    std::string reason;
};

std::vector<double> readCoordinates(Stream* s, int axisCount)
{
    std::vector<double> out;
    out.reserve(size_t(axisCount));
    for (int i = 0; i < axisCount; ++i)
        out.push_back(f2dot14(s->s()));
    return out;
}

// Point numbers run over the outline points, or over one point per component in a composite,
// followed by the four phantom points. interpolate_tuples builds its base points in the same order
// and number; the two must agree.
int variationPointCount(const ts::Glyph* g, const ts::TrueTypeData* tt)
{
    if (!g->components.empty())
        return int(g->components.size()) + 4;
    return (tt ? int(tt->points.size()) : 0) + 4;
}

int16_t toInt16(double v)
{
    // Clamped before the cast, because converting a double outside the range of int16_t is
    // undefined: 40000 becomes 32767.
    const double r = ts::roundHalfAway(v);
    return int16_t(std::max(-32768.0, std::min(32767.0, r)));
}

// One coordinate of the untouched points of a run, from the two touched points around it.
void inferRun(std::vector<double>& work, const std::vector<double>& base, size_t first, size_t second,
              const std::vector<size_t>& run)
{
    size_t a = first, b = second;
    if (base[b] < base[a])
        std::swap(a, b);
    const double oa = base[a], ob = base[b], na = work[a], nb = work[b];
    // Two touched points with the same base coordinate but different movement give no direction to
    // follow, so the run stays where it is.
    if (oa == ob && na != nb)
        return;
    // Outside the two base coordinates a point moves along with the nearer one; between them it is
    // interpolated. With base 100 and 200 moved to 110 and 230, a point at 50 goes to 60, one at
    // 150 to 170 and one at 250 to 280.
    for (size_t i : run) {
        const double p = base[i];
        if (p <= oa)
            work[i] = p + (na - oa);
        else if (p >= ob)
            work[i] = p + (nb - ob);
        else
            work[i] = na + (p - oa) * (ob != oa ? (nb - na) / (ob - oa) : 0);
    }
}

// Untouched points of every contour follow the touched ones; phantom points stay.
void inferUntouched(std::vector<ts::Point>& work, const std::vector<ts::Point>& base, const std::vector<bool>& touched,
                    const ts::TrueTypeData& tt)
{
    // base and touched must be at least as long as work. The phantom points lie past
    // outlinePoints, so no contour reaches them.
    const size_t outlinePoints = std::min(tt.points.size(), work.size());
    std::vector<double> wx(work.size()), wy(work.size()), bx(base.size()), by(base.size());
    for (size_t i = 0; i < work.size(); ++i) {
        wx[i] = work[i].x;
        wy[i] = work[i].y;
        bx[i] = base[i].x;
        by[i] = base[i].y;
    }
    size_t start = 0;
    for (uint16_t endPoint : tt.endpoint) {
        const size_t end = std::min<size_t>(endPoint, outlinePoints ? outlinePoints - 1 : 0);
        if (start >= outlinePoints || start > end)
            break;
        // With no touched point the contour stays put, with one it shifts as a whole, and with
        // more each gap between neighbours is inferred on its own.
        std::vector<size_t> marked;
        for (size_t i = start; i <= end; ++i)
            if (touched[i])
                marked.push_back(i);
        if (marked.size() == 1) {
            const size_t t = marked[0];
            const double dx = wx[t] - bx[t], dy = wy[t] - by[t];
            if (dx != 0 || dy != 0)
                for (size_t i = start; i <= end; ++i)
                    if (i != t) {
                        wx[i] = bx[i] + dx;
                        wy[i] = by[i] + dy;
                    }
        } else if (marked.size() > 1) {
            for (size_t k = 0; k < marked.size(); ++k) {
                const size_t from = marked[k], to = marked[(k + 1) % marked.size()];
                std::vector<size_t> run;
                // Walks round the contour, wrapping from its last point to its first. In a contour
                // of points 0 to 5 with 1 and 4 touched, the runs are 2, 3 and then 5, 0.
                for (size_t i = from == end ? start : from + 1; i != to; i = i == end ? start : i + 1)
                    run.push_back(i);
                if (run.empty())
                    continue;
                inferRun(wx, bx, from, to, run);
                inferRun(wy, by, from, to, run);
            }
        }
        start = size_t(endPoint) + 1;
    }
    for (size_t i = 0; i < work.size(); ++i)
        work[i] = ts::Point(wx[i], wy[i]);
}

// Stable: equal layers keep their order. The comparison need not be a strict weak order, which
// the library sorts would require.
void mergeSort(std::vector<ts::Layer*>& v, const LayerCompareProxy& less)
{
    if (v.size() < 2)
        return;
    std::vector<ts::Layer*> left(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2));
    std::vector<ts::Layer*> right(v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    mergeSort(left, less);
    mergeSort(right, less);
    size_t i = 0, j = 0, k = 0;
    // On a tie the left layer goes first, which is what keeps the sort stable.
    while (i < left.size() && j < right.size())
        v[k++] = less(*right[j], *left[i]) ? right[j++] : left[i++];
    while (i < left.size())
        v[k++] = left[i++];
    while (j < right.size())
        v[k++] = right[j++];
}

void sortLayers(ts::TessaronData& data, const LayerCompareProxy& less)
{
    std::vector<ts::Layer*> order;
    for (ts::Layer& l : data.layers)
        order.push_back(&l);
    mergeSort(order, less);
    // Layers are moved into new list nodes and the old nodes die with sorted, so a pointer or
    // reference to a layer taken before this call must not be used after it.
    std::list<ts::Layer> sorted;
    for (ts::Layer* l : order)
        sorted.push_back(std::move(*l));
    data.layers.swap(sorted);
}

struct GlyphData {
    std::vector<GvarTuple> tuples;
    bool hasData = false; // the tuple count word is not 0
};

// One glyph's variation data from its own bytes; reading past them throws code 2.
GlyphData readGlyph(Stream* s, int axisCount, const std::vector<std::vector<double>>& shared, int pointCount)
{
    GlyphData out;
    s->seekg(0);
    const uint16_t countWord = s->us();
    const uint16_t dataOffset = s->us();
    out.hasData = countWord != 0;
    // The low 12 bits count the tuples and the top bit announces shared point numbers: 0x8003
    // means three tuples with a shared list. All tuple headers come first, then the data from
    // dataOffset on.
    const int count = countWord & 0x0FFF;
    for (int k = 0; k < count; ++k) {
        GvarTuple t;
        t.variationDataSize = s->us();
        const uint16_t index = s->us();
        t.tupleIndex = index & 0x0FFF;
        t.flags = index & 0xF000;
        if (t.flags & GvarTuple::embeddedPeak) {
            t.peak = readCoordinates(s, axisCount);
        } else {
            if (t.tupleIndex >= shared.size())
                throw BadGlyph{"refers to shared tuple " + std::to_string(t.tupleIndex) + " of " +
                               std::to_string(shared.size())};
            t.peak = shared[t.tupleIndex];
        }
        // Both lists stay empty without the flag, and tuplePower tells the two kinds of region
        // apart by that.
        if (t.flags & GvarTuple::intermediateRegion) {
            t.intermediateStart = readCoordinates(s, axisCount);
            t.intermediateEnd = readCoordinates(s, axisCount);
        }
        out.tuples.push_back(std::move(t));
    }
    s->seekg(dataOffset);
    std::vector<int> sharedPoints;
    uint64_t at = dataOffset;
    if (countWord & 0x8000) {
        readPointNumbers(sharedPoints, pointCount, s);
        at = uint64_t(s->tellg());
    }
    for (GvarTuple& t : out.tuples) {
        if (at > 0xFFFFFFFFu)
            throw Exception(2);
        // Each tuple starts where the sizes in the headers put it, not where the previous parse
        // ended, so packed data shorter than its declared size does not shift the tuples after it.
        s->seekg(uint32_t(at));
        std::vector<int> own;
        if (t.flags & GvarTuple::privatePoints)
            readPointNumbers(own, pointCount, s);
        const std::vector<int>& points = (t.flags & GvarTuple::privatePoints) ? own : sharedPoints;
        t.points.assign(points.begin(), points.end());
        // All x deltas come first, then all y deltas: with 3 points, x is at 0 to 2 and y at 3 to
        // 5. applyTuple relies on this layout.
        t.deltas.assign(points.size() * 2, 0);
        if (!points.empty()) {
            parseTupleDelta(s, int(points.size()), t.deltas.data());
            parseTupleDelta(s, int(points.size()), t.deltas.data() + points.size());
        }
        at += t.variationDataSize;
    }
    return out;
}

// A table or its glyph range from the file; without a known length, the rest of the stream.
std::string tableBytes(Stream* s, uint32_t offset, uint32_t length)
{
    std::string bytes;
    s->seekg(offset);
    if (length != 0) {
        bytes.resize(length);
        s->read(&bytes[0], bytes.size());
    } else if (s->in) {
        bytes.assign(std::istreambuf_iterator<char>(*s->in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

} // namespace

double tuplePower(int axisCount, const GvarTuple& t, const ts::DesignPosition& location)
{
    // The factors of the axes are multiplied, so one axis outside its region makes the whole tuple
    // 0. A peak of 0 means that the tuple does not depend on that axis.
    double scalar = 1;
    const bool region = !t.intermediateStart.empty() && !t.intermediateEnd.empty();
    for (int i = 0; i < axisCount; ++i) {
        const size_t k = size_t(i);
        const double peak = k < t.peak.size() ? t.peak[k] : 0;
        const double v = k < location.size() ? location[k] : 0;
        if (peak == 0)
            continue;
        if (v == 0)
            return 0;
        if (v == peak)
            continue;
        // Without an intermediate region the effect grows from 0 at the default to 1 at the peak
        // and is 0 beyond it: with a peak of 0.5, a location of 0.25 gives 0.5 and 0.75 gives 0.
        if (!region) {
            if (v < std::min(peak, 0.0) || v > std::max(peak, 0.0))
                return 0;
            scalar *= v / peak;
            continue;
        }
        const double start = k < t.intermediateStart.size() ? t.intermediateStart[k] : 0;
        const double end = k < t.intermediateEnd.size() ? t.intermediateEnd[k] : 0;
        if (v < start || v > end)
            return 0;
        // Rises from start to peak and falls from peak to end. With 0.25, 0.5 and 1, both 0.375
        // and 0.75 give 0.5. The checks above leave v off the peak and within the region, so
        // neither divisor is 0.
        scalar *= peak > v ? (v - start) / (peak - start) : (end - v) / (end - peak);
    }
    return scalar;
}

void applyTuple(std::vector<ts::Point>& points, std::vector<bool>& touched, const GvarTuple& t, double scalar)
{
    if (scalar == 0)
        return;
    const size_t n = t.points.size();
    if (touched.size() < points.size())
        touched.resize(points.size(), false);
    for (size_t i = 0; i < n && n + i < t.deltas.size(); ++i) {
        const int32_t p = t.points[i];
        if (p < 0 || size_t(p) >= points.size())
            continue;
        // Set even for a delta of 0: the point is then pinned, and inferUntouched must not move
        // it.
        touched[size_t(p)] = true;
        points[size_t(p)].x += scalar * t.deltas[i];
        points[size_t(p)].y += scalar * t.deltas[n + i];
    }
}

void readPointNumbers(std::vector<int>& points, int pointCount, Stream* s)
{
    points.clear();
    int count = s->b();
    // A set top bit means a two byte count: 0x81 followed by 0x05 is 261.
    if (count & 0x80)
        count = (count & 0x7F) * 256 + s->b();
    // A count of 0 stands for every point, phantom points included.
    if (count == 0) {
        for (int i = 0; i < pointCount; ++i)
            points.push_back(i);
        return;
    }
    // A count the glyph cannot have gives an empty list, and a tuple without points has no deltas
    // and no effect.
    if (count > pointCount)
        return;
    uint16_t sum = 0;
    while (int(points.size()) < count) {
        const uint8_t control = s->b();
        const int run = (control & 0x7F) + 1;
        for (int k = 0; k < run; ++k) {
            const unsigned v = (control & 0x80) ? s->us() : s->b();
            // A run longer than the count: the value read past it is dropped.
            if (int(points.size()) == count)
                break;
            // Numbers are stored as steps from the one before: 3, 2, 5 gives points 3, 5, 10. The
            // sum wraps at 16 bits.
            sum = uint16_t(sum + v);
            points.push_back(sum);
        }
    }
}

void parseTupleDelta(Stream* s, int count, short* values)
{
    int stored = 0;
    bool cut = false;
    while (stored < count) {
        // The top bit means zeros with nothing stored, the next one words, and neither signed
        // bytes; the low six bits hold the run length less one. 0x82 is three zeros, 0x41 two
        // words.
        const uint8_t control = s->b();
        int run = (control & 0x3F) + 1;
        // values has room for count entries only, so a longer run is shortened.
        if (run > count - stored) {
            run = count - stored;
            cut = true;
        }
        for (int k = 0; k < run; ++k) {
            if (control & 0x80)
                values[stored++] = 0;
            else if (control & 0x40)
                values[stored++] = s->s();
            else
                values[stored++] = int8_t(s->b());
        }
    }
    if (cut)
        std::cout << "we have a problem while parsing gvar delta" << std::endl;
}

bool decodeMasterName(const std::string& name, std::map<std::string, double>& values)
{
    values.clear();
    if (name.empty())
        return false;
    std::list<std::string> tokens;
    ts::splitString(name[0] == ':' ? name.substr(1) : name, tokens, ",; ");
    // ":wght=1,wdth=0.5" gives wght 1 and wdth 0.5. A token without an operator is skipped, the
    // three operators count alike, and a repeated key keeps its last value.
    for (const std::string& token : tokens) {
        const size_t op = token.find_first_of("=<>");
        if (op == std::string::npos)
            continue;
        values[token.substr(0, op)] = std::strtod(token.c_str() + op + 1, nullptr);
    }
    return !values.empty();
}

bool MasterCompareProxy::operator()(const std::string& a, const std::string& b) const
{
    std::map<std::string, double> va, vb;
    decodeMasterName(a, va);
    decodeMasterName(b, vb);
    // The last axis weighs most: an earlier one decides only when all later ones are equal. Names
    // that agree on every axis fall back to text order, so that different names do not tie in the
    // sort.
    for (size_t i = axes_.axes.size(); i-- > 0;) {
        const ts::Axis& axis = axes_.axes[i];
        const std::string key = ts::stolower(axis.getShortName(axes_));
        auto x = va.find(key);
        auto y = vb.find(key);
        const double p = x != va.end() ? x->second : axis.defaultValue;
        const double q = y != vb.end() ? y->second : axis.defaultValue;
        if (p != q)
            return p < q;
    }
    return a < b;
}

bool LayerCompareProxy::operator()(const ts::Layer& a, const ts::Layer& b) const
{
    // A higher place goes first, so placed layers end up in the reverse of the order of names in
    // tGvar::get. A layer with a place does not compare before one without; a layer without a
    // place is compared by name alone, descending.
    auto pa = places_.find(a.name);
    if (pa != places_.end()) {
        auto pb = places_.find(b.name);
        return pb != places_.end() && pa->second > pb->second;
    }
    return b.name < a.name;
}

void tGvar::put(Stream* out)
{
    // The glyphs' variations are not compiled here; a font written back from its tables keeps
    // them as they were read rather than losing them.
    putAsRead(*this, out);
}

bool tGvar::interpolate_tuples(ts::Layer& layer, ts::Glyph* glyph, ts::TrueTypeData* tt, int axisCount,
                               const std::vector<GvarTuple>& tuples, const ts::DesignPosition& location)
{
    if (!tt || !glyph)
        return false;
    const bool composite = !glyph->components.empty();
    std::vector<ts::Point> base;
    if (composite) {
        for (const ts::Component& c : glyph->components)
            base.emplace_back(c.matrix.xOffset, c.matrix.yOffset);
    } else {
        for (const ts::TrueTypePoint& p : tt->points)
            base.emplace_back(p.x, p.y);
    }
    // The phantom points follow: the first is the glyph's origin, the second its advance width,
    // and the last two serve only to keep the numbering.
    const size_t phantom = base.size();
    base.emplace_back(0, 0);
    base.emplace_back(glyph->layerAdvanceWidth(std::string()), 0);
    base.emplace_back(0, 0);
    base.emplace_back(0, 0);

    std::vector<ts::Point> result = base;
    for (const GvarTuple& t : tuples) {
        const double scalar = tuplePower(axisCount, t, location);
        if (scalar == 0)
            continue;
        // Every tuple starts again from base and only its movement is added to the result, since
        // inferred points depend on the original outline. Stacking tuples on one another's results
        // would change what is inferred.
        std::vector<ts::Point> work = base;
        std::vector<bool> touched(base.size(), false);
        applyTuple(work, touched, t, scalar);
        if (!composite)
            inferUntouched(work, base, touched, *tt);
        for (size_t i = 0; i < result.size(); ++i) {
            result[i].x += work[i].x - base[i].x;
            result[i].y += work[i].y - base[i].y;
        }
    }
    // When the origin moves, everything is shifted so that it is at 0 again. An origin of 10 and
    // an advance point of 610 give an advance width of 600.
    const double shift = result[phantom].x;
    if (shift != 0)
        for (ts::Point& p : result)
            p.x -= shift;

    if (composite) {
        layer.components = glyph->components;
        size_t k = 0;
        for (ts::Component& c : layer.components) {
            c.matrix.xOffset = result[k].x;
            c.matrix.yOffset = result[k].y;
            ++k;
        }
    } else {
        // A copy, so that the glyph keeps its default outline as the base for its other tuples.
        ts::TrueTypeData copy(*tt);
        for (size_t i = 0; i < copy.points.size(); ++i) {
            copy.points[i].x = toInt16(result[i].x);
            copy.points[i].y = toInt16(result[i].y);
        }
        ts::TessaronData::importTrueTypeLayer(layer, &copy, false, false);
    }
    layer.advanceWidth = std::max(0.0, ts::roundHalfAway(result[phantom + 1].x));
    layer.hasAdvanceWidth = true;
    layer.visible = false;
    return true;
}

// Loads fvar for the axes, STAT for names and glyf for the outlines before it touches its own
// bytes. Each tuple of a glyph with outline data becomes a layer named by its coordinates; the
// collected names are sorted and turned into masters on the fvar axes, and at the end masters and
// layers get readable names. Code 33 without fvar, 17 without glyf, 9 when the axis counts differ.
void tGvar::get(Stream* in)
{
    auto* fvar = dynamic_cast<tFvar*>(file ? file->getTable(Tag("fvar"), true) : nullptr);
    if (!fvar)
        throw Exception(33);
    ts::Axes& axes = fvar->axes;
    tStat* stat = dynamic_cast<tStat*>(file->getTable(Tag("STAT"), false));
    if (stat && stat->state != StateLoaded) {
        stat->setDataForGet(&axes);
        // Without it the masters are named from their coordinates alone.
        if (!loadLogged(*stat, "STAT"))
            stat = nullptr;
    }

    Stream* s = input(in);
    auto* glyf = dynamic_cast<tGlyf*>(file->getTable(Tag("glyf"), false));
    if (!glyf)
        throw Exception(17);

    // Parsed from a copy, so that no offset of the table reaches the tables after it.
    const std::string bytes = tableBytes(s, offset, length);
    std::istringstream whole(bytes);
    Stream t(&whole);
    t.us();
    t.us();
    const uint16_t axisCount = t.us();
    if (axisCount != axes.axes.size())
        throw Exception(9);
    const uint16_t sharedTupleCount = t.us();
    const uint32_t sharedTuplesOffset = t.ul();
    const uint16_t glyphCount = t.us();
    const uint16_t flags = t.us();
    const uint32_t arrayOffset = t.ul();
    std::vector<uint64_t> offsets;
    offsets.reserve(size_t(glyphCount) + 1);
    // One offset more than there are glyphs, the last closing the last glyph. Short offsets are
    // stored halved: 150 stands for 300 bytes. The counter is wider than glyphCount because with
    // 65535 glyphs a 16 bit one would never pass the limit.
    for (uint32_t j = 0; j <= glyphCount; ++j)
        offsets.push_back(uint64_t(arrayOffset) + (flags == 1 ? uint64_t(t.ul()) : uint64_t(t.us()) * 2));
    std::vector<std::vector<double>> shared;
    if (sharedTupleCount) {
        if (sharedTuplesOffset > bytes.size())
            throw Exception(2);
        t.seekg(sharedTuplesOffset);
        for (uint16_t k = 0; k < sharedTupleCount; ++k)
            shared.push_back(readCoordinates(&t, axisCount));
    }

    std::vector<ts::Glyph*>& glyphs = glyf->glyphs;
    size_t described = glyphCount;
    if (described > glyphs.size()) {
        ts::eLog << "gvar describes " << described << " glyphs, the outline table has " << glyphs.size()
                 << "; the variations of the others are ignored" << std::endl;
        described = glyphs.size();
    }

    const std::string defaultName = axes.masterName(ts::DesignPosition(axisCount, 0.0), 2);
    std::vector<std::string> names;
    std::map<std::string, int> counts;
    int defaultCount = 0;
    for (size_t j = 0; j < described; ++j) {
        ts::Glyph* g = glyphs[j];
        if (!g)
            continue;
        ts::TessaronData* data = g->tsDataCreate();
        // Done before the offsets are looked at, so that glyphs without variations get the default
        // master's layer as well.
        if (ts::Layer* body = data->findLayer("Body", true)) {
            body->name = defaultName;
            body->visible = false;
            body->active = true;
            body->advanceWidth = std::max(0.0, g->layerAdvanceWidth(std::string()));
            body->hasAdvanceWidth = true;
            body->components = g->components;
        }
        if (!(offsets[j] < offsets[j + 1]))
            continue;
        ts::TrueTypeData* tt = g->ttData();
        GlyphData read;
        try {
            if (offsets[j + 1] > bytes.size())
                throw BadGlyph{"runs past the table"};
            // Each glyph is read from its own bytes, so a damaged one cannot run into its
            // neighbour's data; it fails with code 2, which drops only that glyph's variations.
            std::istringstream own(bytes.substr(size_t(offsets[j]), size_t(offsets[j + 1] - offsets[j])));
            Stream gs(&own);
            read = readGlyph(&gs, axisCount, shared, variationPointCount(g, tt));
        } catch (const BadGlyph& bad) {
            ts::eLog << "gvar: the variations of glyph " << j << " " << bad.reason << "; they are ignored"
                     << std::endl;
            continue;
        } catch (const Exception& e) {
            if (e.code != 2)
                throw;
            ts::eLog << "gvar: the variations of glyph " << j << " run past their data; they are ignored"
                     << std::endl;
            continue;
        }
        if (read.hasData)
            ++defaultCount;
        if (tt) {
            for (size_t k = 0; k < read.tuples.size(); ++k) {
                const GvarTuple& tuple = read.tuples[k];
                std::string name = axes.masterName(tuple.peak, tuple.intermediateStart, tuple.intermediateEnd, 2);
                // A name the glyph already has gets a suffix from the tuple's place: the second
                // tuple, k = 1, adds ",st=200".
                if (data->findLayer(name, true))
                    name += ",st=" + std::to_string((k + 1) * 100);
                if (counts[name]++ == 0)
                    names.push_back(name);
                data->layers.emplace_back(name);
                // Computed from all the glyph's tuples at this tuple's peak, so the layer holds
                // the complete drawing there and not this tuple's movement alone.
                interpolate_tuples(data->layers.back(), g, tt, axisCount, read.tuples, tuple.peak);
            }
        }
        tuples[uint32_t(j)] = std::move(read.tuples);
    }
    if (!counts.count(defaultName))
        names.push_back(defaultName);
    // The default master counts glyphs with variation data, where the others count layers.
    counts[defaultName] = defaultCount;

    std::sort(names.begin(), names.end(), MasterCompareProxy(axes));
    std::map<std::string, int> places;
    for (size_t k = 0; k < names.size(); ++k)
        places[names[k]] = int(k);
    const LayerCompareProxy byPlace(places);
    for (ts::Glyph* g : glyphs)
        if (g)
            if (ts::TessaronData* d = g->tsData())
                sortLayers(*d, byPlace);

    for (const std::string& name : names) {
        std::map<std::string, double> values;
        if (!decodeMasterName(name, values))
            continue;
        ts::DesignPosition position(axisCount, 0.0);
        bool known = true;
        for (const auto& v : values) {
            // A key that is no axis's short name, as st is when no axis is called so, leaves the
            // name without a master; its layers stay.
            const int i = axes.findAxisShortName(v.first);
            if (i < 0) {
                known = false;
                break;
            }
            position[size_t(i)] = v.second;
        }
        if (!known)
            continue;
        position.round2();
        ts::Master master(name, axes.masters.size() + 1, position);
        master.glyphCount = counts[name];
        master.normalizePosition(axes);
        axes.masters.push_back(master);
    }

    std::map<std::string, std::string> readable;
    // Needs the masters, so it runs after they are added. Layers are renamed last, as the sorting
    // and counting above go by the coordinate names. A layer whose name has no entry in readable
    // keeps it.
    fvar->buildLayerNames(stat, readable);
    auto def = readable.find(defaultName);
    if (def != readable.end())
        axes.defaultLayerName = def->second;
    if (!readable.empty())
        for (ts::Glyph* g : glyphs)
            if (g)
                if (ts::TessaronData* d = g->tsData())
                    for (ts::Layer& l : d->layers) {
                        auto r = readable.find(l.name);
                        if (r != readable.end())
                            l.name = r->second;
                    }
    // Set last, so that a failure on the way does not mark the table as loaded.
    state = StateLoaded;
}

} // namespace ot
