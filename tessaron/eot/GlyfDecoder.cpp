// The Compact Table Format glyph decoder.
#include "tessaron/eot/GlyfDecoder.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/eot/CtfCoding.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Hmtx.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Post.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <climits>
#include <string>

namespace eot {

namespace {

// Rebuilds TrueType glyphs from three streams: glyph records, push values and instruction code.
// decode() makes one glyph per index in order, and getGlyph sends each record to the simple or the
// composite reader. Composite records are only noted in composites_ at first; a second pass places
// their components once every glyph exists. The push and code positions run on from glyph to
// glyph, so records cannot be skipped or read out of order.
enum : uint16_t {
    ARG_1_AND_2_ARE_WORDS = 0x0001,
    ARGS_ARE_XY_VALUES = 0x0002,
    WE_HAVE_A_SCALE = 0x0008,
    MORE_COMPONENTS = 0x0020,
    WE_HAVE_AN_X_AND_Y_SCALE = 0x0040,
    WE_HAVE_A_TWO_BY_TWO = 0x0080,
    WE_HAVE_INSTRUCTIONS = 0x0100,
};

uint8_t byteAt(std::vector<char> const& s, size_t& pos)
{
    if (pos >= s.size()) throw ot::Exception(2);
    return uint8_t(s[pos++]);
}

uint16_t ushortAt(std::vector<char> const& s, size_t& pos)
{
    // The high byte is read in its own statement because the operands of | have no fixed order;
    // two byteAt calls in one expression could swap the bytes.
    unsigned const hi = byteAt(s, pos);
    return uint16_t((hi << 8) | byteAt(s, pos));
}

// The arithmetic shift gives a whole part from -2 to 1, and the low 14 bits add a fraction that is
// never negative. 0x6000 is 1 + 0.5 = 1.5; 0xE000 is -1 + 0.5 = -0.5.
double f2dot14(uint16_t raw)
{
    int16_t const v = int16_t(raw);
    return double(v >> 14) + double(v & 0x3FFF) / 16384.0;
}

// Clamps before the cast, since converting an out-of-range double to int16_t is undefined: 40000
// becomes 32767.
int16_t toShort(double v)
{
    double const r = ts::roundHalfAway(v);
    return int16_t(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
}

} // namespace

bool GlyfDecoder::decode(ot::FontFile& file, ot::tGlyf& glyf)
{
    maxp_ = dynamic_cast<ot::tMaxp*>(file.getTable(ot::Tag("maxp"), true));
    hmtx_ = dynamic_cast<ot::tHmtx*>(file.getTable(ot::Tag("hmtx"), true));
    post_ = dynamic_cast<ot::tPost*>(file.getTable(ot::Tag("post"), true));
    // Leaves before the outline table is touched, so a font without these tables keeps the glyph
    // list it had.
    if (!maxp_ || !hmtx_ || !post_ || !file.in) return false;
    glyf_ = &glyf;
    glyf.maxp = maxp_;
    glyf.hmtx = hmtx_;
    glyf.post = post_;

    // The glyph stream is read whole: its records must not reach into the tables behind it.
    std::vector<char> stream(glyf.length);
    file.in->seekg(glyf.offset);
    if (!stream.empty()) file.in->read(stream.data(), stream.size());
    size_t pos = 0;
    // Both positions and the composite notes start afresh here, so they run through one decode()
    // call and not into the next.
    pushPos_ = codePos_ = 0;
    composites_.clear();

    // The old glyphs are cleared first, because assign() only overwrites the pointers to them.
    glyf.clearGlyphs();
    glyf.glyphs.assign(maxp_->numGlyphs, nullptr);
    for (size_t i = 0; i < glyf.glyphs.size(); ++i) {
        if (glyf.glyphs[i]) return false;
        // Until it is stored in the list the new glyph is held by this pointer alone, so the
        // throwing path and the false path must each remove it.
        auto* g = new ts::Glyph;
        g->index = int(i);
        bool ok;
        try {
            ok = getGlyph(*g, stream, pos);
        } catch (...) {
            g->remove();
            throw;
        }
        if (!ok) {
            g->remove();
            return false;
        }
        glyf.glyphs[i] = g;
    }
    compositesSecondPass();
    try {
        for (size_t i = 0; i < glyf.glyphs.size(); ++i) glyf.glyphs[i]->setName(post_->getName(uint16_t(i)));
    } catch (ot::Exception const& e) {
        // The glyphs named so far keep their names; the reader names the rest.
        e.say();
    }
    glyf.state = ot::Table::StateLoaded;
    return true;
}

// The leading count picks the form: negative means a composite with a stored box, 0x7FFF an escape
// followed by the real count and a box, and other values a simple glyph whose box is computed. So
// 0x7FFF, 3 and four box values begin a three-contour glyph that keeps its stored box.
bool GlyfDecoder::getGlyph(ts::Glyph& glyph, std::vector<char> const& stream, size_t& pos)
{
    ts::TrueTypeData* tt = glyph.ttDataCreate();
    tt->init(true);
    size_t const index = size_t(glyph.index);
    if (index < hmtx_->metrics.size()) {
        tt->advanceWidth = hmtx_->metrics[index].advanceWidth;
        tt->leftSideBearing = hmtx_->metrics[index].lsb;
        glyph.advanceWidth = tt->advanceWidth;
    }
    int16_t const n = int16_t(ushortAt(stream, pos));
    if (n < 0) {
        for (int16_t* v : {&tt->xMin, &tt->yMin, &tt->xMax, &tt->yMax}) *v = int16_t(ushortAt(stream, pos));
        if (!getCompositeGlyph(glyph, stream, pos)) return false;
    } else if (n == 0x7FFF) {
        int16_t const contours = int16_t(ushortAt(stream, pos));
        // A negative count after the escape would be a composite without its marker.
        if (contours < 0) return false;
        for (int16_t* v : {&tt->xMin, &tt->yMin, &tt->xMax, &tt->yMax}) *v = int16_t(ushortAt(stream, pos));
        if (!getSimpleGlyph(contours, glyph, stream, pos, true)) return false;
    } else if (!getSimpleGlyph(n, glyph, stream, pos, false)) {
        return false;
    }
    tt->state = ts::TrueTypeData::sValid;
    return true;
}

bool GlyfDecoder::getSimpleGlyph(int count, ts::Glyph& glyph, std::vector<char> const& stream, size_t& pos,
                                 bool withBox)
{
    // An empty glyph ends at its count, with no instruction sizes behind it; reading them here
    // would eat into the next record.
    if (count == 0) return true;
    ts::TrueTypeData* tt = glyph.ttData();
    tt->endpoint.resize(size_t(count));
    int last = -1;
    for (int c = 0; c < count; ++c) {
        int const value = read255UShort(stream, pos);
        // The first value is the end point itself and later ones are steps from the previous end:
        // 3, 4 gives end points 3 and 7, hence 8 points.
        int const e = c == 0 ? value : last + value;
        // End points that do not grow, or pass the 16-bit point numbers, make no outline.
        if ((c > 0 && value == 0) || e > 0xFFFF) return false;
        tt->endpoint[size_t(c)] = uint16_t(e);
        last = e;
    }
    size_t const points = size_t(last) + 1;
    // Each point needs at least its flag byte, so a count above the bytes left is refused before
    // memory is taken for it.
    if (points > stream.size() - std::min(pos, stream.size())) throw ot::Exception(2);
    std::vector<uint8_t> flags(points);
    // The flags of all points stand together ahead of the coordinate bytes, so they are collected
    // before the first triplet is read.
    for (auto& f : flags) f = byteAt(stream, pos);
    tt->points.assign(points, ts::TrueTypePoint());
    int x = 0, y = 0;
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    for (size_t i = 0; i < points; ++i) {
        bool on;
        int dx, dy;
        readTriplet(stream, pos, flags[i], on, dx, dy);
        // The sum wraps at 16 bits, which undoes the wrapped differences the encoder writes for
        // steps too long for a short.
        x = int16_t(x + dx);
        y = int16_t(y + dy);
        ts::TrueTypePoint& p = tt->points[i];
        p.x = int16_t(x);
        p.y = int16_t(y);
        p.flags = on ? ts::TrueTypePoint::onCurve : 0;
        // Only on-curve points stretch the computed box; a glyph that has none gets a box of
        // zeros.
        if (on) {
            xMin = std::min(xMin, x);
            yMin = std::min(yMin, y);
            xMax = std::max(xMax, x);
            yMax = std::max(yMax, y);
        }
    }
    if (!withBox) {
        bool const any = xMin != INT_MAX;
        tt->xMin = int16_t(any ? xMin : 0);
        tt->yMin = int16_t(any ? yMin : 0);
        tt->xMax = int16_t(any ? xMax : 0);
        tt->yMax = int16_t(any ? yMax : 0);
    }
    unsigned const pushCount = unsigned(read255UShort(stream, pos));
    unsigned const codeSize = unsigned(read255UShort(stream, pos));
    readInstructions(tt->instructions, pushCount, codeSize);
    return true;
}

bool GlyfDecoder::getCompositeGlyph(ts::Glyph& glyph, std::vector<char> const& stream, size_t& pos)
{
    std::vector<CtfComponent> list;
    uint16_t flags;
    do {
        CtfComponent c;
        flags = c.flags = ushortAt(stream, pos);
        c.glyphIndex = ushortAt(stream, pos);
        // Checks the range only: the component may come later in the stream, so its slot can still
        // be null at this point.
        if (c.glyphIndex >= glyf_->glyphs.size()) return false;
        if (flags & ARG_1_AND_2_ARE_WORDS) {
            c.arg1 = int16_t(ushortAt(stream, pos));
            c.arg2 = int16_t(ushortAt(stream, pos));
        } else {
            uint8_t const a = byteAt(stream, pos), b = byteAt(stream, pos);
            bool const xy = flags & ARGS_ARE_XY_VALUES;
            // A byte offset is signed but a point number is not: 0xFF means -1 as an offset and
            // 255 as a point.
            c.arg1 = xy ? int16_t(int8_t(a)) : int16_t(a);
            c.arg2 = xy ? int16_t(int8_t(b)) : int16_t(b);
        }
        if (flags & WE_HAVE_A_SCALE) {
            c.m11 = c.m22 = f2dot14(ushortAt(stream, pos));
        } else if (flags & WE_HAVE_AN_X_AND_Y_SCALE) {
            c.m11 = f2dot14(ushortAt(stream, pos));
            c.m22 = f2dot14(ushortAt(stream, pos));
        } else if (flags & WE_HAVE_A_TWO_BY_TWO) {
            c.m11 = f2dot14(ushortAt(stream, pos));
            c.m12 = f2dot14(ushortAt(stream, pos));
            c.m21 = f2dot14(ushortAt(stream, pos));
            c.m22 = f2dot14(ushortAt(stream, pos));
        }
        list.push_back(c);
        // One empty component per record keeps this list in step with the notes in composites_,
        // which the second pass walks side by side.
        glyph.components.emplace_back();
    } while (flags & MORE_COMPONENTS);
    composites_[unsigned(glyph.index)] = std::move(list);
    // The flags are those of the last component read, and they decide for the whole glyph.
    if (flags & WE_HAVE_INSTRUCTIONS) {
        unsigned const pushCount = unsigned(read255UShort(stream, pos));
        unsigned const codeSize = unsigned(read255UShort(stream, pos));
        readInstructions(glyph.ttData()->instructions, pushCount, codeSize);
    }
    return true;
}

bool GlyfDecoder::compositesSecondPass()
{
    for (auto& entry : composites_) {
        ts::Glyph* g = glyf_->glyphs[entry.first];
        // Points of the components placed so far, in composite coordinates. If the first component
        // has 4 points, the second one's start at index 4 and it can match against 0 to 3.
        std::vector<ts::TrueTypePoint> gathered;
        auto component = g->components.begin();
        for (CtfComponent const& c : entry.second) {
            ts::Glyph* ref = glyf_->glyphs[c.glyphIndex];
            if (!ref) return false;
            ts::Component& out = *component++;
            out.name = ref->name.empty() ? std::to_string(c.glyphIndex) : ref->name;
            ts::Matrix& m = out.matrix;
            m.xScale = c.m11;
            m.xyScale = c.m12;
            m.yxScale = c.m21;
            m.yScale = c.m22;
            ts::TrueTypeData const* rt = ref->ttData();
            if (c.flags & ARGS_ARE_XY_VALUES) {
                // The points of simple glyphs stay where the stream put them: the offset is the argument.
                m.xOffset = c.arg1;
                m.yOffset = c.arg2;
            } else if (rt && c.arg1 >= 0 && size_t(c.arg1) < gathered.size() && c.arg2 >= 0 &&
                       size_t(c.arg2) < rt->points.size()) {
                // Point matching places the scaled component so that its point meets the gathered one.
                ts::TrueTypePoint const& cp = rt->points[size_t(c.arg2)];
                // Solves for the offset that lands the scaled point on its target: target 500,
                // scale 0.5 and point 200 give 500 - 100 = 400, and 0.5 * 200 + 400 is 500 again.
                m.xOffset = gathered[size_t(c.arg1)].x - (m.xScale * cp.x + m.yxScale * cp.y);
                m.yOffset = gathered[size_t(c.arg1)].y - (m.xyScale * cp.x + m.yScale * cp.y);
            }
            if (rt)
                for (ts::TrueTypePoint const& p : rt->points) {
                    ts::TrueTypePoint q = p;
                    q.x = toShort(m.xScale * p.x + m.yxScale * p.y + m.xOffset);
                    q.y = toShort(m.xyScale * p.x + m.yScale * p.y + m.yOffset);
                    gathered.push_back(q);
                }
        }
    }
    return true;
}

// Puts the program together again as push instructions for the lifted values, followed by the
// glyph's share of the code stream. The pushes are regrouped, so B0 05 B0 0A may come back as B1
// 05 0A: the same values on the stack, but not the same bytes.
void GlyfDecoder::readInstructions(std::vector<char>& out, unsigned pushCount, unsigned codeSize)
{
    out.clear();
    if (pushCount > 0) {
        std::vector<int16_t> values;
        decodePushSequence(push_, pushPos_, pushCount, values);
        // More than one push instruction holds are pushed in order by several.
        for (size_t start = 0; start < values.size(); start += 255) {
            // 300 values become one push of 255 and one of 45, as the count must fit in a byte.
            size_t const n = std::min<size_t>(255, values.size() - start);
            bool words = false;
            for (size_t k = 0; k < n; ++k)
                if (uint16_t(values[start + k]) > 255) words = true;
            if (n <= 8) {
                // Up to 8 values fit the short opcodes, which carry the count themselves: 3 bytes
                // give 0xB2, 3 words 0xBA.
                out.push_back(char((words ? 0xB7 : 0xAF) + n));
            } else {
                out.push_back(char(words ? 0x41 : 0x40));
                out.push_back(char(n));
            }
            for (size_t k = 0; k < n; ++k) {
                uint16_t const v = uint16_t(values[start + k]);
                if (words) out.push_back(char(v >> 8));
                out.push_back(char(v));
            }
        }
    }
    if (codeSize > code_.size() - std::min(codePos_, code_.size())) throw ot::Exception(2);
    out.insert(out.end(), code_.begin() + std::ptrdiff_t(codePos_), code_.begin() + std::ptrdiff_t(codePos_ + codeSize));
    codePos_ += codeSize;
}

} // namespace eot
