// TrueType byte-code buffer with a shadow of the graphics state.
#include "tessaron/hinting/HintProgram.h"

namespace ts {

// Shared by all programs; the font program also writes it into its setup function, so both sides
// must agree on the value.
int32_t HintProgram::delta_base = 9;

namespace {
constexpr size_t kCodeCapacity = 65520;
}

HintProgram::HintProgram() { code.reserve(kCodeCapacity); }

// Restores the defaults a TrueType interpreter starts a glyph program with: round to grid, both
// vectors on the x axis, rp0 at point 0. The shadow has to match them, or needed state changes
// would be left out. The saved bytes in storage are kept.
void HintProgram::init()
{
    code.clear();
    if (code.capacity() < kCodeCapacity)
        code.reserve(kCodeCapacity);
    roundState = 1;
    freedomVector = 1;
    projectionVector = 1;
    deltaBase = delta_base;
    rp0 = 0;
    iupDone = false;
}

// Empty input leaves the current code in place. The shadow state is not derived from the new
// bytes.
void HintProgram::setProgram(const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        code = bytes;
}

// Sets the current code aside, replacing what was saved before, so that a prefix can be written
// ahead of it and appendFromStorage can then put it back behind.
void HintProgram::saveToStorage()
{
    storage = code;
    code.clear();
}

void HintProgram::appendFromStorage() { code.insert(code.end(), storage.begin(), storage.end()); }

// TrueType is big-endian: 0x1234 is stored as 0x12, 0x34.
void HintProgram::pw(uint16_t word)
{
    code.push_back(static_cast<uint8_t>(word >> 8));
    code.push_back(static_cast<uint8_t>(word & 0xFF));
}

// The opcode carries the count minus one, so three bytes start with 0xB2. The last value ends up
// on top of the stack.
void HintProgram::pushBytes(std::initializer_list<uint8_t> v)
{
    pc(static_cast<uint8_t>(0xB0 + v.size() - 1));
    for (uint8_t b : v)
        pb(b);
}

// Same scheme from 0xB8, so two words start with 0xB9. The interpreter sign-extends words, which
// lets them carry negative values.
void HintProgram::pushWords(std::initializer_list<uint16_t> v)
{
    pc(static_cast<uint8_t>(0xB8 + v.size() - 1));
    for (uint16_t w : v)
        pw(w);
}

void HintProgram::pb_1(uint8_t a) { pushBytes({a}); }
void HintProgram::pb_2(uint8_t a, uint8_t b) { pushBytes({a, b}); }
void HintProgram::pb_3(uint8_t a, uint8_t b, uint8_t c) { pushBytes({a, b, c}); }
void HintProgram::pb_4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { pushBytes({a, b, c, d}); }
void HintProgram::pb_5(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e) { pushBytes({a, b, c, d, e}); }
void HintProgram::pb_6(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f)
{
    pushBytes({a, b, c, d, e, f});
}
void HintProgram::pb_7(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g)
{
    pushBytes({a, b, c, d, e, f, g});
}
void HintProgram::pb_8(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g, uint8_t h)
{
    pushBytes({a, b, c, d, e, f, g, h});
}
void HintProgram::pw_1(uint16_t a) { pushWords({a}); }
void HintProgram::pw_2(uint16_t a, uint16_t b) { pushWords({a, b}); }
void HintProgram::pw_3(uint16_t a, uint16_t b, uint16_t c) { pushWords({a, b, c}); }
void HintProgram::pw_4(uint16_t a, uint16_t b, uint16_t c, uint16_t d) { pushWords({a, b, c, d}); }
void HintProgram::pw_5(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e) { pushWords({a, b, c, d, e}); }
void HintProgram::pw_6(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f)
{
    pushWords({a, b, c, d, e, f});
}
void HintProgram::pw_7(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint16_t g)
{
    pushWords({a, b, c, d, e, f, g});
}
void HintProgram::pw_8(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint16_t g,
                       uint16_t h)
{
    pushWords({a, b, c, d, e, f, g, h});
}
// One push instruction holds at most eight words, hence the split; the stack ends up the same as
// from a single push.
void HintProgram::pw_10(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint16_t g,
                        uint16_t h, uint16_t i, uint16_t j)
{
    pushWords({a, b, c, d, e, f, g, h});
    pushWords({i, j});
}

void HintProgram::GS_set_Round(int r)
{
    if (r != roundState) {
        // Indexed by the round state: half grid, grid, double grid, down to grid, up to grid, off.
        static const uint8_t opcodes[] = {0x19, 0x18, 0x3D, 0x7D, 0x7C, 0x7A};
        if (r >= 0 && r <= 5)
            pc(opcodes[r]);
    }
    roundState = r;
}

void HintProgram::GS_set_FreedomAndProjection_Vector(int v)
{
    // The instruction sets both vectors at once, so a difference in either one is enough to write
    // it.
    if (v != freedomVector || v != projectionVector) {
        if (v == 0)
            pc(0x00);
        else if (v == 1)
            pc(0x01);
    }
    freedomVector = v;
    projectionVector = v;
}

// Passing -1 writes nothing but makes the shadow match no real point, so the next real point is
// written out again.
void HintProgram::GS_set_Reference_Point(int p)
{
    if (p != rp0 && p != -1) {
        pw_1(static_cast<uint16_t>(p));
        pc(0x10); // SRP0
    }
    rp0 = p;
}

// The distance is measured from the current rp0, which the caller must have set. The cvt index is
// pushed last because the instruction pops it first. All three flags together give 0xFC.
void HintProgram::MIRP(int cvt, int point, bool setRp0, bool round, bool minDist)
{
    if (setRp0)
        rp0 = point;
    pw_2(static_cast<uint16_t>(point), static_cast<uint16_t>(cvt));
    pc(static_cast<uint8_t>(0xE0 + 0x10 * setRp0 + 0x08 * minDist + 0x04 * round));
}

void HintProgram::MDRP(int ref, int point, bool setRp0, bool roundAndMin)
{
    // This must come before rp0 is changed below, since it compares ref with the old reference
    // point.
    GS_set_Reference_Point(ref);
    pw_1(static_cast<uint16_t>(point));
    // 0x0C joins the minimum distance bit 0x08 and the rounding bit 0x04.
    pc(static_cast<uint8_t>(0xC0 + 0x10 * setRp0 + 0x0C * roundAndMin));
    if (setRp0)
        rp0 = point;
}

void HintProgram::MDAP(int point, bool round)
{
    pw_1(static_cast<uint16_t>(point));
    pc(static_cast<uint8_t>(0x2E + round));
    // The instruction itself makes the point rp0, so the shadow follows without a separate SRP0.
    rp0 = point;
}

void HintProgram::MIAP(int cvt, int point, bool round)
{
    pw_2(static_cast<uint16_t>(point), static_cast<uint16_t>(cvt));
    pc(static_cast<uint8_t>(0x3E + round));
    rp0 = point;
}

// Interpolates untouched points in y, then x. Repeated calls write nothing until init() clears the
// flag.
void HintProgram::IUP()
{
    if (iupDone)
        return;
    pc(0x30);
    pc(0x31);
    iupDone = true;
}

} // namespace ts
