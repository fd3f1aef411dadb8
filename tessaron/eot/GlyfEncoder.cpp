// The Compact Table Format glyph encoder.
#include "tessaron/eot/GlyfEncoder.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/eot/CtfCoding.h"
#include "tessaron/eot/Exception.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/Glyf.h"

#include <cmath>

namespace eot {

namespace {

// Turns a glyph list into the three streams the decoder reads: records, push values and code.
// encode() goes through the glyphs in index order, and writeGlyph collects each one apart before
// joining it to the streams. Simple and composite glyphs have their own writers, and both end in
// writeInstructions, which may lift leading pushes out of the program. The sizes written into a
// record must match what was added to the other two streams, or every later glyph would be read
// from the wrong place.
enum : uint16_t {
    ARG_1_AND_2_ARE_WORDS = 0x0001,
    WE_HAVE_A_SCALE = 0x0008,
    WE_HAVE_AN_X_AND_Y_SCALE = 0x0040,
    WE_HAVE_A_TWO_BY_TWO = 0x0080,
    WE_HAVE_INSTRUCTIONS = 0x0100,
};

// High byte first, keeping the two's complement pattern: -1 goes out as FF FF.
void putShort(std::vector<char>& b, int v)
{
    b.push_back(char(uint16_t(v) >> 8));
    b.push_back(char(v));
}

int16_t clampShort(double v)
{
    double const r = ts::roundHalfAway(v);
    return int16_t(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
}

// A glyph record is made whole before it joins the streams, so that a failed glyph leaves nothing.
struct Record {
    std::vector<char> glyf, push, code;
};

} // namespace

// Instructions are kept unless a file is attached and its setting says no.
bool GlyfEncoder::instructionsOut() const
{
    return !table_ || !table_->file || table_->file->writeBinaryHinting();
}

void GlyfEncoder::encode(ot::tGlyf& glyf)
{
    // The composite writer asks this table for flags and component indices, so it must be set
    // before the first glyph.
    table_ = &glyf;
    glyf_.reserve(glyf_.size() + glyf.length);
    size_t const count = glyf.glyphs.size();
    for (size_t i = 0; i < count; ++i) {
        // The callback hears a percentage at every hundredth glyph, 25 at glyph 200 of 800; a true
        // answer stops the run with an exception.
        if (i % 100 == 0 && progress_ && progress_(0, int(100 * i / count))) throw ot::Exception(34);
        writeGlyph(glyf.glyphs[i]);
    }
}

// The members are swapped with empty buffers, so the writers append to a fresh record while the
// finished streams wait in the locals. If a glyph fails after 40 bytes, the swap back drops those
// 40 and restores the rest. Whatever was thrown reaches the caller as GlyphWriteError.
void GlyfEncoder::writeGlyph(ts::Glyph const* glyph)
{
    std::vector<char> glyf, push, code;
    glyf.swap(glyf_);
    push.swap(push_);
    code.swap(code_);
    try {
        ts::TrueTypeData const* tt = glyph ? glyph->ttData() : nullptr;
        // The same choice as the plain outline table: a decomposed record is written by its points.
        if (!tt) putShort(glyf_, 0);
        else if (!glyph->components.empty() && tt->state != ts::TrueTypeData::sDecomposed) writeCompositeGlyph(*glyph);
        else writeSimpleGlyph(*tt);
    } catch (...) {
        glyf_.swap(glyf);
        push_.swap(push);
        code_.swap(code);
        throw Exception(GlyphWriteError, "unexpected exception writing glyph data");
    }
    glyf.insert(glyf.end(), glyf_.begin(), glyf_.end());
    push.insert(push.end(), push_.begin(), push_.end());
    code.insert(code.end(), code_.begin(), code_.end());
    glyf_.swap(glyf);
    push_.swap(push);
    code_.swap(code);
}

void GlyfEncoder::writeSimpleGlyph(ts::TrueTypeData const& tt)
{
    size_t const contours = tt.endpoint.size();
    if (tt.state == ts::TrueTypeData::sEmpty || contours == 0) {
        putShort(glyf_, 0);
        return;
    }
    // 0x7FFF is the decoder's escape value, so it cannot serve as a count. The decoder also
    // derives the number of points from the last end point, so the two must agree here.
    if (contours > 0x7FFE || tt.points.size() != size_t(tt.endpoint.back()) + 1) throw ot::Exception(30);
    putShort(glyf_, int(contours));
    for (size_t c = 0; c < contours; ++c) {
        // End points 3 and 7 are written as 3 and 4. A zero step would be refused by the decoder,
        // so it fails here.
        int const value = c == 0 ? tt.endpoint[0] : int(tt.endpoint[c]) - int(tt.endpoint[c - 1]);
        if (value < 0 || (c > 0 && value == 0)) throw ot::Exception(30);
        write255UShort(glyf_, value);
    }
    // Coordinate bytes wait here while the flags go straight to the record, since all flags must
    // precede them.
    std::vector<char> data;
    data.reserve(tt.points.size() * 2);
    int px = 0, py = 0;
    for (ts::TrueTypePoint const& p : tt.points) {
        // The difference wraps to 16 bits: from -30000 to 30000 it is 60000, kept as -5536. The
        // decoder's sum, -35536, wraps back to 30000.
        int const dx = int16_t(p.x - px), dy = int16_t(p.y - py);
        writeTriplet(glyf_, data, (p.flags & ts::TrueTypePoint::onCurve) != 0, dx, dy);
        px = p.x;
        py = p.y;
    }
    glyf_.insert(glyf_.end(), data.begin(), data.end());
    std::vector<char> const none;
    // Even an empty program writes its two zero sizes, which the decoder expects after the points.
    writeInstructions(instructionsOut() ? tt.instructions : none);
}

void GlyfEncoder::writeCompositeGlyph(ts::Glyph const& glyph)
{
    ts::TrueTypeData const* tt = glyph.ttData();
    // Components that collapse everything to a point are left out, as in the plain outline table.
    std::vector<ts::Component const*> comps;
    for (auto const& c : glyph.components) {
        ts::Matrix const& m = c.matrix;
        // Takes the point (1, 1) through the matrix and tests its squared length: a uniform scale
        // of 0.002 gives 0.000008 and is dropped, 0.003 gives 0.000018 and stays.
        double const x1 = m.xScale + m.yxScale, y1 = m.xyScale + m.yScale;
        if (x1 * x1 + y1 * y1 <= 1e-5) continue;
        comps.push_back(&c);
    }
    if (comps.empty()) {
        putShort(glyf_, 0);
        return;
    }
    putShort(glyf_, -1);
    putShort(glyf_, tt->xMin);
    putShort(glyf_, tt->yMin);
    putShort(glyf_, tt->xMax);
    putShort(glyf_, tt->yMax);
    uint16_t flags = 0;
    for (size_t i = 0; i < comps.size(); ++i) {
        ts::Matrix const& m = comps[i]->matrix;
        // The first argument counts the components left, this one included: 3, 2, 1 for three of
        // them.
        flags = table_->makeFlags(int(comps.size() - i), tt, m);
        int const index = table_->getComponentIndex(comps[i]->name);
        if (index < 0) throw ot::Exception(23);
        putShort(glyf_, flags);
        putShort(glyf_, index);
        int16_t const dx = clampShort(m.xOffset), dy = clampShort(m.yOffset);
        if (flags & ARG_1_AND_2_ARE_WORDS) {
            putShort(glyf_, dx);
            putShort(glyf_, dy);
        } else {
            // One byte holds -128 to 127, so this form relies on makeFlags to ask for words when
            // an offset is larger.
            glyf_.push_back(char(int8_t(dx)));
            glyf_.push_back(char(int8_t(dy)));
        }
        if (flags & WE_HAVE_A_SCALE) {
            putShort(glyf_, ot::F2_14(m.xScale).value);
        } else if (flags & WE_HAVE_AN_X_AND_Y_SCALE) {
            putShort(glyf_, ot::F2_14(m.xScale).value);
            putShort(glyf_, ot::F2_14(m.yScale).value);
        } else if (flags & WE_HAVE_A_TWO_BY_TWO) {
            putShort(glyf_, ot::F2_14(m.xScale).value);
            // The order xScale, xyScale, yxScale, yScale is the one the decoder reads back as m11,
            // m12, m21, m22.
            putShort(glyf_, ot::F2_14(m.xyScale).value);
            putShort(glyf_, ot::F2_14(m.yxScale).value);
            putShort(glyf_, ot::F2_14(m.yScale).value);
        }
    }
    if (flags & WE_HAVE_INSTRUCTIONS) writeInstructions(tt->instructions);
}

void GlyfEncoder::writeInstructions(std::vector<char> const& program)
{
    if (splitPush_) {
        splitPush(program);
        return;
    }
    write255UShort(glyf_, 0);
    write255UShort(glyf_, int(program.size()));
    code_.insert(code_.end(), program.begin(), program.end());
}

// Lifts the run of push instructions at the program's start and leaves the rest as code. For B1 05
// 0A 2F, 0xB1 - 0xAF gives 2 values, 5 and 10; the record gets the sizes 2 and 1, and only 2F
// joins the code stream.
void GlyfEncoder::splitPush(std::vector<char> const& program)
{
    size_t const length = program.size();
    size_t p = 0;
    std::vector<int16_t> values;
    while (p + 1 < length) {
        uint8_t const op = uint8_t(program[p]);
        size_t n, data;
        bool words;
        if (op == 0x40 || op == 0x41) {
            n = uint8_t(program[p + 1]);
            data = p + 2;
            words = op == 0x41;
        } else if (op >= 0xB0 && op <= 0xB7) {
            n = op - 0xAF;
            data = p + 1;
            words = false;
        } else if (op >= 0xB8 && op <= 0xBF) {
            n = op - 0xB7;
            data = p + 1;
            words = true;
        } else {
            break;
        }
        size_t const bytes = words ? 2 * n : n;
        // A push whose data runs past the end is not lifted; it stays in the code from its opcode
        // on.
        if (data + bytes > length) break;
        for (size_t k = 0; k < n; ++k)
            values.push_back(words ? int16_t((uint8_t(program[data + 2 * k]) << 8) | uint8_t(program[data + 2 * k + 1]))
                                   : int16_t(uint8_t(program[data + k])));
        p = data + bytes;
    }
    // The push count of a record holds 16 bits; a program lifting more stays whole in the code stream.
    if (values.size() > 0xFFFF || length - p > 0xFFFF) {
        values.clear();
        p = 0;
    }
    write255UShort(glyf_, int(values.size()));
    write255UShort(glyf_, int(length - p));
    encodePushSequence(values, push_);
    code_.insert(code_.end(), program.begin() + std::ptrdiff_t(p), program.end());
}

} // namespace eot
