// The glyf table: reading glyph records into glyphs, writing them back and filling loca.
#include "tessaron/sfnt/Glyf.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/ByteReader.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Hmtx.h"
#include "tessaron/sfnt/Loca.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Post.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ot {

namespace {

// Turns glyf records into glyph objects and back. Reading goes through getGlyph, which loads
// components recursively and caches each finished glyph by index, so the loop in get may meet
// glyphs that are already there. Before writing, recalc must run: it builds nameMap, which
// composite records need to turn component names into indexes, and updates the boxes and the
// limits in maxp and head. put then writes the records one after another and notes each position
// in loca, so loca has to be written after it.
enum : uint16_t {
    ARG_1_AND_2_ARE_WORDS = 0x0001,
    ARGS_ARE_XY_VALUES = 0x0002,
    WE_HAVE_A_SCALE = 0x0008,
    MORE_COMPONENTS = 0x0020,
    WE_HAVE_AN_X_AND_Y_SCALE = 0x0040,
    WE_HAVE_A_TWO_BY_TWO = 0x0080,
    WE_HAVE_INSTRUCTIONS = 0x0100,
    UNSCALED_COMPONENT_OFFSET = 0x1000,
};

// A glyph under construction is released when reading it fails.
struct GlyphGuard {
    ts::Glyph* g;
    ~GlyphGuard()
    {
        if (g) g->remove();
    }
    // Hands the glyph over and disarms the guard, so the destructor no longer removes it.
    ts::Glyph* release()
    {
        ts::Glyph* r = g;
        g = nullptr;
        return r;
    }
};

double f2dot14(uint16_t v)
{
    // The word is a signed fixed-point number with 14 fraction bits: 0x4000 is 1.0 and 0x2000 is
    // 0.5.
    return F2_14::fromWord(v).toDouble();
}

// Clamps before the cast, because converting a double outside the target range is undefined.
// 40000.0 becomes 32767.
int16_t toInt16(double v)
{
    double r = ts::roundHalfAway(v);
    if (r < -32768) r = -32768;
    if (r > 32767) r = 32767;
    return static_cast<int16_t>(r);
}

// Stops at 65535 instead of wrapping, so 65000 + 1000 gives 65535 and not 464.
uint16_t satAdd(uint16_t a, unsigned b)
{
    unsigned v = a + b;
    return static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v);
}

void put16(std::vector<char>& b, uint16_t v)
{
    b.push_back(static_cast<char>(v >> 8));
    b.push_back(static_cast<char>(v));
}

// The encoding bits of a point against its predecessor: same, or a short delta with its sign.
uint8_t coordinateBits(int delta, uint8_t shortBit, uint8_t sameBit)
{
    if (delta == 0) return sameBit;
    // A short delta stores its size in one byte and its sign in the same bit: 5 sets both bits, -5
    // the short bit alone. A delta of 300 sets neither and needs a full word.
    if (std::abs(delta) < 256) return static_cast<uint8_t>(shortBit | (delta > 0 ? sameBit : 0));
    return 0;
}

} // namespace

tGlyf::tGlyf()
{
    init();
}

tGlyf::~tGlyf()
{
    clearGlyphs();
}

void tGlyf::init()
{
    clearGlyphs();
    state = StateInitialised;
}

void tGlyf::clearGlyphs()
{
    for (ts::Glyph* g : glyphs)
        if (g) g->remove();
    glyphs.clear();
}

bool tGlyf::binaryHinting() const
{
    // Without a file there are no options to ask, so instructions are kept.
    return file ? file->writeBinaryHinting() : true;
}

void tGlyf::get(Stream* in)
{
    if (!file) throw Exception(3);
    maxp = dynamic_cast<tMaxp*>(file->getTable(Tag("maxp"), true));
    if (!maxp) throw Exception(12);
    auto* head = dynamic_cast<tHead*>(file->getTable(Tag("head"), true));
    if (!head) throw Exception(10);
    loca = dynamic_cast<tLoca*>(file->getTable(Tag("loca"), true));
    if (!loca) throw Exception(13);
    hmtx = dynamic_cast<tHmtx*>(file->getTable(Tag("hmtx"), true));
    if (!hmtx) throw Exception(14);
    post = dynamic_cast<tPost*>(file->getTable(Tag("post"), true));
    if (!post) throw Exception(15);
    // When set, getSimpleGlyph leaves small differences between the box and the side bearing
    // alone, and component offsets are taken as they stand.
    bool const keepOrigin = file->hasTable(Tag("gvar")) || (head->flags & 0x0002) != 0;

    Stream* s = input(in);
    clearGlyphs();
    // The list gets its full size first, with nulls for glyphs not yet read, so that a composite
    // can load a component with a higher index into its final place.
    glyphs.assign(maxp->numGlyphs, nullptr);
    reading_.assign(maxp->numGlyphs, 0);
    readDepth_ = 0;
    // Glyphs already loaded as components of earlier ones return at once from the cache.
    for (unsigned i = 0; i < glyphs.size(); ++i) getGlyph(i, s, keepOrigin);
    reading_.clear();

    try {
        for (unsigned i = 0; i < glyphs.size(); ++i)
            if (glyphs[i]) glyphs[i]->setName(post->getName(static_cast<uint16_t>(i)));
    } catch (Exception const& e) {
        // The glyphs named so far keep their names; the reader names the rest.
        e.say();
    }
    state = StateLoaded;
}

// Returns the glyph at index, reading it on first use. The result belongs to glyphs. A null means
// the glyph is being read further up the call chain or the nesting limit is reached; an index
// outside the font throws. The glyph enters the list only when it is complete, so a failed read
// leaves no half-built entry.
ts::Glyph* tGlyf::getGlyph(unsigned index, Stream* in, bool keepOrigin)
{
    if (index >= glyphs.size()) throw Exception(23);
    if (glyphs[index]) return glyphs[index];
    // A composite that reaches itself, or nests too deep, is broken off here.
    if ((index < reading_.size() && reading_[index]) || readDepth_ >= kMaxComponentDepth) return nullptr;

    GlyphGuard guard{new ts::Glyph};
    ts::Glyph* g = guard.g;
    g->index = static_cast<int>(index);
    ts::TrueTypeData* tt = g->ttDataCreate();
    tt->init(true);
    // A glyph without a metrics entry keeps the values that init gave it.
    if (hmtx && index < hmtx->metrics.size()) {
        tt->advanceWidth = hmtx->metrics[index].advanceWidth;
        tt->leftSideBearing = hmtx->metrics[index].lsb;
        g->advanceWidth = tt->advanceWidth;
    }
    uint32_t recOffset = 0, recLength = 0;
    // With a table of 100 bytes, a record at 90 with length 20 is cut to 10 below. Comparing with
    // length - recOffset avoids a sum that could overflow 32 bits.
    if (loca && index < loca->locations.size()) {
        recOffset = loca->locations[index].offset;
        recLength = loca->locations[index].length;
    }
    // A record that begins past the table is empty; one that runs past its end is cut there.
    if (recOffset >= length) recLength = 0;
    else if (recLength > length - recOffset) recLength = length - recOffset;

    // An empty record is no error: the glyph is still created and marked valid, just without an
    // outline.
    if (recLength > 0) {
        Stream* s = input(in);
        // The whole record is copied out first. Loading a component moves the shared stream, but
        // the reader of the outer record works on its own buffer and keeps its place.
        std::vector<char> buf(recLength);
        s->seekg(offset + recOffset);
        s->read(buf.data(), buf.size());
        ByteReader r(buf.data(), buf.size());
        int16_t contours = r.s();
        tt->xMin = r.s();
        tt->yMin = r.s();
        tt->xMax = r.s();
        tt->yMax = r.s();
        // Zero or more is the contour count of a simple glyph; a negative number marks a
        // composite.
        if (contours >= 0) {
            getSimpleGlyph(contours, g, r, keepOrigin);
        } else {
            // The mark lets the nested getGlyph calls notice a composite that contains itself. It
            // must be cleared again on every way out, or a later request for this glyph would be
            // taken for a cycle.
            if (index < reading_.size()) reading_[index] = 1;
            ++readDepth_;
            try {
                getCompositeGlyph(g, r, s, keepOrigin);
            } catch (...) {
                --readDepth_;
                if (index < reading_.size()) reading_[index] = 0;
                throw;
            }
            --readDepth_;
            if (index < reading_.size()) reading_[index] = 0;
        }
    }
    tt->state = ts::TrueTypeData::sValid;
    // Ownership passes from the guard to the list here; before this line an exception releases the
    // glyph.
    glyphs[index] = guard.release();
    return g;
}

// Reads the parts in record order: contour end points, instructions, flags, all x deltas, then all
// y deltas. The flags must be expanded to one per point first, since they tell how many bytes each
// delta takes.
void tGlyf::getSimpleGlyph(int contourCount, ts::Glyph* g, ByteReader& r, bool keepOrigin)
{
    ts::TrueTypeData* tt = g->ttData();
    r.need(size_t(contourCount) * 2);
    tt->endpoint.resize(static_cast<size_t>(contourCount));
    for (int c = 0; c < contourCount; ++c) {
        uint16_t e = r.us();
        // End points that do not grow would make contours of negative length.
        if (c > 0 && e <= tt->endpoint[size_t(c) - 1]) throw Exception(2);
        tt->endpoint[size_t(c)] = e;
    }
    // End points are indexes of last points, so the final one gives the count: ends 3 and 7 mean 8
    // points.
    size_t const n = contourCount > 0 ? size_t(tt->endpoint.back()) + 1 : 0;
    uint16_t il = r.us();
    r.need(il);
    tt->instructions.assign(reinterpret_cast<char const*>(r.here()), reinterpret_cast<char const*>(r.here()) + il);
    r.skip(il);

    // Every point needs at least its flag byte: a count beyond the record is refused before
    // anything is sized by it.
    r.need(n);
    tt->points.assign(n, ts::TrueTypePoint());
    for (size_t i = 0; i < n;) {
        uint8_t f = r.b();
        tt->points[i++].flags = f;
        if (f & ts::TrueTypePoint::repeat) {
            unsigned count = r.b();
            // The bound on i cuts a run that would go past the last point.
            for (unsigned k = 0; k < count && i < n; ++k) tt->points[i++].flags = f;
            // Just the last point of a run loses the repeat bit. A count of 3 fills four points,
            // the first three of which keep it, meaning that the next point has the same flags;
            // recalc sets the bit in the same sense.
            tt->points[i - 1].flags = static_cast<uint8_t>(f & ~ts::TrueTypePoint::repeat);
        }
    }
    int16_t v = 0;
    for (auto& p : tt->points) {
        // In the short form the same bit is the sign: set adds the byte, clear subtracts it. In
        // the long form a set same bit means no change and no bytes, and a clear one means a
        // signed word follows.
        if (p.flags & ts::TrueTypePoint::xShort) {
            uint8_t d = r.b();
            v = static_cast<int16_t>(v + ((p.flags & ts::TrueTypePoint::xSame) ? d : -int(d)));
        } else if (!(p.flags & ts::TrueTypePoint::xSame)) {
            v = static_cast<int16_t>(v + r.s());
        }
        p.x = v;
    }
    // The y deltas start again from zero.
    v = 0;
    for (auto& p : tt->points) {
        if (p.flags & ts::TrueTypePoint::yShort) {
            uint8_t d = r.b();
            v = static_cast<int16_t>(v + ((p.flags & ts::TrueTypePoint::ySame) ? d : -int(d)));
        } else if (!(p.flags & ts::TrueTypePoint::ySame)) {
            v = static_cast<int16_t>(v + r.s());
        }
        p.y = v;
    }
    // Moves the outline so that its left edge equals the side bearing. With xMin 50 and a bearing
    // of 30, d is 20 and the points move 20 to the left. With keepOrigin, a difference below 10
    // units either way is left as it is.
    int const d = int(tt->xMin) - int(tt->leftSideBearing);
    if (d != 0 && !(keepOrigin && std::abs(d) < 10)) {
        for (auto& p : tt->points) p.x = static_cast<int16_t>(p.x - d);
        // The box moves with the points so that the record stays consistent.
        tt->xMin = static_cast<int16_t>(tt->xMin - d);
        tt->xMax = static_cast<int16_t>(tt->xMax - d);
    }
}

// Reads component records until one lacks MORE_COMPONENTS and stores each as a name with a matrix.
// The transformed points of the components so far are collected on the side, because a later
// component may be placed by matching one of them.
void tGlyf::getCompositeGlyph(ts::Glyph* g, ByteReader& r, Stream* in, bool keepOrigin)
{
    ts::TrueTypeData* tt = g->ttData();
    std::vector<ts::TrueTypePoint> gathered;
    gathered.reserve(1024);
    uint16_t flags;
    do {
        flags = r.us();
        uint16_t glyphIndex = r.us();
        ts::Glyph* comp = getGlyph(glyphIndex, in, keepOrigin);
        int a1, a2;
        if (flags & ARG_1_AND_2_ARE_WORDS) {
            uint16_t w1 = r.us(), w2 = r.us();
            // Offsets are signed, while point numbers are not, so the same word is widened in two
            // ways.
            a1 = (flags & ARGS_ARE_XY_VALUES) ? int(int16_t(w1)) : int(w1);
            a2 = (flags & ARGS_ARE_XY_VALUES) ? int(int16_t(w2)) : int(w2);
        } else {
            uint8_t b1 = r.b(), b2 = r.b();
            a1 = (flags & ARGS_ARE_XY_VALUES) ? int(int8_t(b1)) : int(b1);
            a2 = (flags & ARGS_ARE_XY_VALUES) ? int(int8_t(b2)) : int(b2);
        }
        ts::Matrix m;
        if (flags & WE_HAVE_A_SCALE) {
            m.xScale = m.yScale = f2dot14(r.us());
        } else if (flags & WE_HAVE_AN_X_AND_Y_SCALE) {
            m.xScale = f2dot14(r.us());
            m.yScale = f2dot14(r.us());
        } else if (flags & WE_HAVE_A_TWO_BY_TWO) {
            m.xScale = f2dot14(r.us());
            m.xyScale = f2dot14(r.us());
            m.yxScale = f2dot14(r.us());
            m.yScale = f2dot14(r.us());
        }
        // In a do-while loop, continue goes to the condition, so the flags still decide whether
        // another record follows. The arguments and scale are already consumed by now, which
        // leaves the reader at the right place.
        if (!comp) continue; // broken off: a cycle or too deep a nesting
        ts::TrueTypeData const* ct = comp->ttData();
        if (flags & ARGS_ARE_XY_VALUES) {
            // For a simple component, getSimpleGlyph has already made xMin equal to the bearing,
            // so the shift is 0. It matters for a component whose box and bearing still differ as
            // read.
            int s = (keepOrigin || !ct) ? 0 : int(ct->leftSideBearing) - int(ct->xMin);
            m.xOffset = a1 + s;
            m.yOffset = a2;
        } else if (ct && a1 >= 0 && size_t(a1) < gathered.size() && a2 >= 0 && size_t(a2) < ct->points.size()) {
            // Point matching places the scaled component so that its point meets the gathered one.
            ts::TrueTypePoint const& cp = ct->points[size_t(a2)];
            // The component's point is scaled before it is compared. With a scale of 0.5, its
            // point (20, 10) lands on (10, 5), and matching it to a gathered point (100, 50) gives
            // the offset (90, 45).
            double px = m.xScale * cp.x + m.yxScale * cp.y;
            double py = m.xyScale * cp.x + m.yScale * cp.y;
            m.xOffset = gathered[size_t(a1)].x - px;
            m.yOffset = gathered[size_t(a1)].y - py;
        }
        if (ct) {
            for (auto const& p : ct->points) {
                ts::TrueTypePoint q = p;
                q.x = toInt16(m.xScale * p.x + m.yxScale * p.y + m.xOffset);
                q.y = toInt16(m.xyScale * p.x + m.yScale * p.y + m.yOffset);
                gathered.push_back(q);
            }
        }
        // A component that has no name yet is referred to by its index in decimal, such as 36. get
        // names the glyphs only after all of them are read.
        std::string name = comp->name.empty() ? std::to_string(glyphIndex) : comp->name;
        g->components.emplace_back(name, m);
    } while (flags & MORE_COMPONENTS);
    // flags still holds the value of the last component record, the one that tells whether
    // instructions follow the list.
    if (flags & WE_HAVE_INSTRUCTIONS) {
        uint16_t il = r.us();
        if (il != 0 && il != 0xFFFF) {
            r.need(il);
            tt->instructions.assign(reinterpret_cast<char const*>(r.here()),
                                    reinterpret_cast<char const*>(r.here()) + il);
            r.skip(il);
        }
    }
}

// Writes the records in glyph order and rebuilds loca's locations from the positions seen on the
// stream. Offsets count from the start of the table, not of the file.
void tGlyf::put(Stream* out)
{
    if (!file) throw Exception(3);
    Stream* s = output(out);
    loca = dynamic_cast<tLoca*>(file->getTable(Tag("loca"), false));
    if (!loca || !loca->prepare()) throw Exception(13);
    std::streamoff const start = s->tellp();
    if (start < 0) throw Exception(6);
    // Cleared after prepare, so the list holds nothing but the entries made below.
    loca->locations.clear();
    loca->locations.reserve(glyphs.size() + 1);
    for (ts::Glyph* g : glyphs) {
        std::streamoff pos = s->tellp();
        if (!g) {
            // A missing glyph still takes an entry, of length 0, because locations are found by
            // glyph index.
            loca->locations.push_back({uint32_t(pos - start), 0});
            continue;
        }
        ts::TrueTypeData* tt = g->ttData();
        if (!tt) throw Exception(30);
        if (!g->components.empty() && tt->state != ts::TrueTypeData::sDecomposed)
            putCompositeGlyph(g, s);
        else
            putSimpleGlyph(g, s);
        s->putTail();
        // Taken after the tail, so the recorded length reaches to the start of the next record.
        std::streamoff end = s->tellp();
        loca->locations.push_back({uint32_t(pos - start), uint32_t(end - pos)});
    }
    std::streamoff total = s->tellp() - start;
    // The extra entry marks the end of the last glyph, which makes one entry more than there are
    // glyphs.
    loca->locations.push_back({uint32_t(total), 0});
    // The short form of loca stores offsets halved in 16 bits, so it reaches 65535 * 2 = 131070,
    // just below this bound.
    loca->shortOffsets = total < 0x20000;
    state = StateWritten;
}

void tGlyf::putSimpleGlyph(ts::Glyph* g, Stream* out)
{
    ts::TrueTypeData* tt = g->ttData();
    // Nothing is written for a glyph without contours, so put records a length of 0 for it.
    if (!tt || tt->state == ts::TrueTypeData::sEmpty || tt->endpoint.empty()) return;
    std::vector<char> b;
    size_t const n = tt->points.size();
    // An upper bound: ten header bytes, two for the instruction length, and per point at most one
    // flag and two words.
    b.reserve(12 + tt->endpoint.size() * 2 + tt->instructions.size() + n * 5);
    put16(b, static_cast<uint16_t>(tt->endpoint.size()));
    put16(b, uint16_t(tt->xMin));
    put16(b, uint16_t(tt->yMin));
    put16(b, uint16_t(tt->xMax));
    put16(b, uint16_t(tt->yMax));
    for (uint16_t e : tt->endpoint) put16(b, e);
    if (binaryHinting() && !tt->instructions.empty()) {
        put16(b, static_cast<uint16_t>(tt->instructions.size()));
        b.insert(b.end(), tt->instructions.begin(), tt->instructions.end());
    } else {
        // The length field is part of the record even when no instructions follow.
        put16(b, 0);
    }
    // The encoding bits are derived from the coordinates here, so that the record is sound
    // even when the stored flags came from another outline.
    std::vector<uint8_t> f(n);
    int px = 0, py = 0;
    for (size_t i = 0; i < n; ++i) {
        auto const& p = tt->points[i];
        uint8_t bits = p.flags & (ts::TrueTypePoint::onCurve | ts::TrueTypePoint::cubic);
        bits |= coordinateBits(p.x - px, ts::TrueTypePoint::xShort, ts::TrueTypePoint::xSame);
        bits |= coordinateBits(p.y - py, ts::TrueTypePoint::yShort, ts::TrueTypePoint::ySame);
        f[i] = bits;
        px = p.x;
        py = p.y;
    }
    for (size_t i = 0; i < n;) {
        // Equal flags are joined into a run. The repeat count is one byte, so a run covers at most
        // 256 points: 300 equal flags become a count of 255 and then one of 43.
        size_t j = i;
        while (j + 1 < n && f[j + 1] == f[i] && j - i < 255) ++j;
        if (j > i) {
            b.push_back(static_cast<char>(f[i] | ts::TrueTypePoint::repeat));
            b.push_back(static_cast<char>(j - i));
        } else {
            b.push_back(static_cast<char>(f[i]));
        }
        i = j + 1;
    }
    px = 0;
    for (size_t i = 0; i < n; ++i) {
        // The deltas are worked out as in the flag loop, so that size and sign agree with the
        // bits. A delta of zero writes nothing. A step too wide for 16 bits wraps in the cast and
        // wraps back when getSimpleGlyph adds it: from -32768 to 32767 is stored as -1.
        int d = tt->points[i].x - px;
        px = tt->points[i].x;
        if (f[i] & ts::TrueTypePoint::xShort)
            b.push_back(static_cast<char>(d < 0 ? -d : d));
        else if (!(f[i] & ts::TrueTypePoint::xSame))
            put16(b, static_cast<uint16_t>(int16_t(d)));
    }
    py = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = tt->points[i].y - py;
        py = tt->points[i].y;
        if (f[i] & ts::TrueTypePoint::yShort)
            b.push_back(static_cast<char>(d < 0 ? -d : d));
        else if (!(f[i] & ts::TrueTypePoint::ySame))
            put16(b, static_cast<uint16_t>(int16_t(d)));
    }
    out->write(b.data(), b.size());
}

// remaining counts the components still to be written, this one included, so it is 1 for the last.
// Just that one may announce instructions, because they follow the whole list.
uint16_t tGlyf::makeFlags(int const& remaining, ts::TrueTypeData const* data, ts::Matrix const& m) const
{
    uint16_t flags = ARGS_ARE_XY_VALUES | UNSCALED_COMPONENT_OFFSET;
    if (remaining >= 2) flags |= MORE_COMPONENTS;
    else if (remaining == 1 && data && binaryHinting() && !data->instructions.empty())
        flags |= WE_HAVE_INSTRUCTIONS;
    double dx = ts::roundHalfAway(m.xOffset), dy = ts::roundHalfAway(m.yOffset);
    // Compares the rounded offsets, the same values that putCompositeGlyph writes, so the chosen
    // width fits them: 127.4 rounds to 127 and stays a byte, 127.5 becomes 128 and needs a word.
    if (std::fabs(dx) > 127 || std::fabs(dy) > 127) flags |= ARG_1_AND_2_ARE_WORDS;
    // Picks the shortest form that holds the matrix: scales 0.5 and 0.5 take one value, 1 and 0.5
    // take two, a nonzero cross term takes all four, and plain 1 takes none.
    if (m.xyScale != 0 || m.yxScale != 0)
        flags |= WE_HAVE_A_TWO_BY_TWO;
    else if (m.xScale != m.yScale)
        flags |= WE_HAVE_AN_X_AND_Y_SCALE;
    else if (m.xScale != 1)
        flags |= WE_HAVE_A_SCALE;
    return flags;
}

// Writes the box and one record per component that is kept. recalc must have filled nameMap
// before, and a component name it lacks stops the writing with an exception.
void tGlyf::putCompositeGlyph(ts::Glyph* g, Stream* out)
{
    ts::TrueTypeData* tt = g->ttData();
    if (!tt) throw Exception(30);
    if (tt->state == ts::TrueTypeData::sDecomposed) return;
    // Components that collapse everything to a point are left out.
    std::vector<ts::Component const*> comps;
    for (auto const& c : g->components) {
        ts::Matrix const& m = c.matrix;
        double x0 = m.xOffset, y0 = m.yOffset;
        double x1 = m.xScale + m.yxScale + m.xOffset, y1 = m.xyScale + m.yScale + m.yOffset;
        // Measures the squared distance between the images of (0, 0) and (1, 1). A uniform scale
        // of 0.001 gives 0.000002 and is dropped; 0.01 gives 0.0002 and is kept.
        if ((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) <= 1e-5) continue;
        comps.push_back(&c);
    }
    std::vector<char> b;
    put16(b, uint16_t(-1));
    put16(b, uint16_t(tt->xMin));
    put16(b, uint16_t(tt->yMin));
    put16(b, uint16_t(tt->xMax));
    put16(b, uint16_t(tt->yMax));
    // Stays 0 when no component is left, and then no instructions are written either.
    uint16_t lastFlags = 0;
    for (size_t i = 0; i < comps.size(); ++i) {
        ts::Matrix const& m = comps[i]->matrix;
        // Counts within the filtered list. Counting the glyph's own components could leave
        // MORE_COMPONENTS set on the last record written.
        int remaining = static_cast<int>(comps.size() - i);
        uint16_t flags = makeFlags(remaining, tt, m);
        int idx = getComponentIndex(comps[i]->name);
        if (idx < 0) throw Exception(23);
        put16(b, flags);
        put16(b, static_cast<uint16_t>(idx));
        double dx = ts::roundHalfAway(m.xOffset), dy = ts::roundHalfAway(m.yOffset);
        if (flags & ARG_1_AND_2_ARE_WORDS) {
            put16(b, uint16_t(toInt16(dx)));
            put16(b, uint16_t(toInt16(dy)));
        } else {
            b.push_back(static_cast<char>(int8_t(dx)));
            b.push_back(static_cast<char>(int8_t(dy)));
        }
        if (flags & WE_HAVE_A_SCALE) {
            put16(b, uint16_t(F2_14(m.xScale).value));
        } else if (flags & WE_HAVE_AN_X_AND_Y_SCALE) {
            put16(b, uint16_t(F2_14(m.xScale).value));
            put16(b, uint16_t(F2_14(m.yScale).value));
        } else if (flags & WE_HAVE_A_TWO_BY_TWO) {
            // The four values go out in the order in which getCompositeGlyph reads them.
            put16(b, uint16_t(F2_14(m.xScale).value));
            put16(b, uint16_t(F2_14(m.xyScale).value));
            put16(b, uint16_t(F2_14(m.yxScale).value));
            put16(b, uint16_t(F2_14(m.yScale).value));
        }
        lastFlags = flags;
    }
    if (lastFlags & WE_HAVE_INSTRUCTIONS) {
        put16(b, static_cast<uint16_t>(tt->instructions.size()));
        b.insert(b.end(), tt->instructions.begin(), tt->instructions.end());
    }
    out->write(b.data(), b.size());
}

int tGlyf::getComponentIndex(std::string const& name) const
{
    auto it = nameMap.find(name);
    return it == nameMap.end() ? -1 : it->second;
}

// Adds up points and contours and widens the box over all nested components. The results collect
// in the references, so the caller has to start them at zero and with an empty box.
void tGlyf::componentsData(ts::Glyph* g, uint16_t& points, uint16_t& contours, uint16_t& depth, ts::Rect& box,
                           ts::Matrix const& m)
{
    componentsWalk(g, points, contours, depth, box, m, 0);
}

void tGlyf::componentsWalk(ts::Glyph* g, uint16_t& points, uint16_t& contours, uint16_t& depth, ts::Rect& box,
                           ts::Matrix const& m, int level)
{
    ts::TrueTypeData const* tt = g->ttData();
    if (tt) {
        points = satAdd(points, static_cast<unsigned>(tt->points.size()));
        contours = satAdd(contours, static_cast<unsigned>(tt->endpoint.size()));
    }
    bool const composite = !g->components.empty() && (!tt || tt->state != ts::TrueTypeData::sDecomposed);
    if (composite) {
        // A chain of composites that loops or nests without end stops here.
        if (level >= kMaxComponentDepth) return;
        // Counts composite levels: a composite of simple glyphs has depth 1, and one that contains
        // such a composite has depth 2.
        if (depth < level + 1) depth = static_cast<uint16_t>(level + 1);
        for (auto const& c : g->components) {
            int idx = getComponentIndex(c.name);
            // An unknown or missing component is passed over here, while putCompositeGlyph refuses
            // a name it cannot find.
            if (idx < 0 || size_t(idx) >= glyphs.size() || !glyphs[size_t(idx)]) continue;
            componentsWalk(glyphs[size_t(idx)], points, contours, depth, box, c.matrix * m, level + 1);
        }
        return;
    }
    if (!tt) return;
    if (m.xyScale == 0 && m.yxScale == 0) {
        // Without cross terms the corners of the box are enough. A negative scale swaps the edges,
        // which min and max put right: 10 to 50 under a scale of -1 becomes -50 to -10.
        double x0 = m.xScale * tt->xMin + m.xOffset, x1 = m.xScale * tt->xMax + m.xOffset;
        double y0 = m.yScale * tt->yMin + m.yOffset, y1 = m.yScale * tt->yMax + m.yOffset;
        box |= ts::Point(std::min(x0, x1), std::min(y0, y1));
        box |= ts::Point(std::max(x0, x1), std::max(y0, y1));
    } else {
        // Under rotation or skew, the transformed corners could give a box larger than the
        // outline, so the points themselves are used.
        for (auto const& p : tt->points)
            box |= ts::Point(m.xScale * p.x + m.yxScale * p.y + m.xOffset, m.xyScale * p.x + m.yScale * p.y + m.yOffset);
    }
}

// Brings everything that depends on the outlines up to date before writing. The name index must be
// complete before the glyph loop, since measuring a composite looks its components up by name.
void tGlyf::recalc()
{
    if (!file) throw Exception(3);
    maxp = dynamic_cast<tMaxp*>(file->getTable(Tag("maxp"), false));
    if (!maxp || !maxp->prepare()) throw Exception(12);
    auto* head = dynamic_cast<tHead*>(file->getTable(Tag("head"), false));
    if (!head || !head->prepare()) throw Exception(10);
    // Glyph indexes and maxp's count are 16-bit: a larger font cannot be written truthfully.
    if (glyphs.size() > 0xFFFF) throw Exception(23);
    maxp->numGlyphs = static_cast<uint16_t>(glyphs.size());
    nameMap.clear();
    nameMap.reserve(glyphs.size());
    // When two glyphs share a name, the later one wins and components of that name refer to it.
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] && !glyphs[i]->name.empty()) nameMap[glyphs[i]->name] = static_cast<int>(i);

    bool const hinting = binaryHinting();
    for (ts::Glyph* g : glyphs) {
        if (!g) continue;
        // Makes the outline data if there is none, since put throws for a glyph without it.
        ts::TrueTypeData* tt = g->ttDataCreate();
        if (!g->components.empty() && tt->state != ts::TrueTypeData::sDecomposed) {
            maxp->maxComponentElements =
                std::max<uint16_t>(maxp->maxComponentElements, static_cast<uint16_t>(std::min<size_t>(g->components.size(), 0xFFFF)));
            uint16_t pts = 0, cts = 0, depth = 0;
            ts::Rect box;
            componentsData(g, pts, cts, depth, box, ts::Matrix());
            // An empty box means nothing was measured, and the glyph keeps the one it has.
            if (!box.isEmpty()) {
                // Edges are rounded outwards so that the box still encloses the outline: -10.3
                // becomes -11 and 20.2 becomes 21.
                tt->xMin = toInt16(std::floor(box.left));
                tt->yMin = toInt16(std::floor(box.bottom));
                tt->xMax = toInt16(std::ceil(box.right));
                tt->yMax = toInt16(std::ceil(box.top));
            }
            maxp->maxComponentDepth = std::max(maxp->maxComponentDepth, depth);
            maxp->maxCompositePoints = std::max(maxp->maxCompositePoints, pts);
            maxp->maxCompositeContours = std::max(maxp->maxCompositeContours, cts);
        }
        if (hinting)
            maxp->maxSizeOfInstructions = std::max<uint16_t>(
                maxp->maxSizeOfInstructions, static_cast<uint16_t>(std::min<size_t>(tt->instructions.size(), 0xFFFF)));
        // The font's box is widened from the values head already holds; it does not shrink here.
        head->xMin = std::min(head->xMin, tt->xMin);
        head->yMin = std::min(head->yMin, tt->yMin);
        head->xMax = std::max(head->xMax, tt->xMax);
        head->yMax = std::max(head->yMax, tt->yMax);
        if ((tt->state == ts::TrueTypeData::sValid || tt->state == ts::TrueTypeData::sDecomposed) &&
            !tt->endpoint.empty()) {
            maxp->maxPoints = std::max<uint16_t>(maxp->maxPoints, static_cast<uint16_t>(std::min<size_t>(tt->points.size(), 0xFFFF)));
            maxp->maxContours = std::max<uint16_t>(maxp->maxContours, static_cast<uint16_t>(tt->endpoint.size()));
            int px = 0, py = 0;
            for (auto& p : tt->points) {
                // Drops the stored encoding bits, the repeat bit among them, and derives them
                // again from the coordinates as putSimpleGlyph does, but here the result stays in
                // the points.
                uint8_t bits = p.flags & (ts::TrueTypePoint::onCurve | ts::TrueTypePoint::cubic);
                bits |= coordinateBits(p.x - px, ts::TrueTypePoint::xShort, ts::TrueTypePoint::xSame);
                bits |= coordinateBits(p.y - py, ts::TrueTypePoint::yShort, ts::TrueTypePoint::ySame);
                p.flags = bits;
                px = p.x;
                py = p.y;
            }
            uint8_t const runMask = 0x01 | 0x02 | 0x04 | 0x10 | 0x20;
            // Marks a point when the next one has equal flags, so three equal points get the bit
            // on the first two. Writing the bound as i + 1 avoids size() - 1, which would wrap for
            // an empty list.
            for (size_t i = 0; i + 1 < tt->points.size(); ++i) {
                if ((tt->points[i].flags & runMask) == (tt->points[i + 1].flags & runMask))
                    tt->points[i].flags |= ts::TrueTypePoint::repeat;
            }
        }
    }
    state = StateRecalculated;
}

} // namespace ot
