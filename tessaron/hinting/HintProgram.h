// A TrueType byte-code buffer with its push encodings and a shadow of the graphics state, so that
// state-setting instructions are only written when the state really changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {

// The GS_set methods compare a request with the shadow fields and write an instruction only on a
// difference. The shadow describes the state after the last byte in code, provided that state
// changes go through these methods.
class HintProgram {
public:
    // The delta base the font program sets and every delta instruction is encoded against.
    static int32_t delta_base;

    // Code set aside by saveToStorage; appending it does not empty it.
    std::vector<uint8_t> storage;
    std::vector<uint8_t> code;
    int32_t roundState = 1;
    // 0 stands for the y axis and 1 for the x axis, as in the operand of SVTCA.
    int32_t freedomVector = 1;
    int32_t projectionVector = 1;
    // Copied at construction and again in init(), so a later change of delta_base does not reach
    // an existing object by itself.
    int32_t deltaBase = delta_base;
    // Point number last made reference point 0, or -1 when it is to be treated as unknown.
    int32_t rp0 = 0;
    bool iupDone = false;

    HintProgram();
    virtual ~HintProgram() = default;

    void init();
    void getProgram(std::vector<uint8_t>& out) const { out = code; }
    void getOptimizedProgram(std::vector<uint8_t>& out) const { out = code; }
    void setProgram(const std::vector<uint8_t>& bytes);
    void saveToStorage();
    void appendFromStorage();

    // Appends the raw byte without looking at it. An opcode that changes the graphics state leaves
    // the shadow as it was.
    void pc(uint8_t opcode) { code.push_back(opcode); }
    void pb(uint8_t byte) { code.push_back(byte); }
    void pw(uint16_t word);

    void pb_1(uint8_t a);
    void pb_2(uint8_t a, uint8_t b);
    void pb_3(uint8_t a, uint8_t b, uint8_t c);
    void pb_4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    void pb_5(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e);
    void pb_6(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f);
    void pb_7(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g);
    void pb_8(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g, uint8_t h);
    void pw_1(uint16_t a);
    void pw_2(uint16_t a, uint16_t b);
    void pw_3(uint16_t a, uint16_t b, uint16_t c);
    void pw_4(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    void pw_5(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e);
    void pw_6(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f);
    void pw_7(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint16_t g);
    void pw_8(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint16_t g, uint16_t h);
    void pw_10(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint16_t g, uint16_t h,
               uint16_t i, uint16_t j);

    void GS_set_Round(int r);
    void GS_set_FreedomAndProjection_Vector(int v);
    void GS_set_Reference_Point(int p);
    // These queries read the shadow, not the bytes in code.
    bool GS_is_Round(int r) const { return roundState == r; }
    bool GS_is_FreedomAndProjection_Vector(int v) const { return freedomVector == v && projectionVector == v; }
    bool GS_is_Reference_Point(int p) const { return rp0 == p; }

    void MIRP(int cvt, int point, bool setRp0, bool round, bool minDist);
    void MDRP(int ref, int point, bool setRp0, bool roundAndMin);
    void MDAP(int point, bool round);
    void MIAP(int cvt, int point, bool round);
    void IUP();

private:
    // Takes one to eight values. A ninth would turn the opcode into 0xB8, which is already the
    // first word push.
    void pushBytes(std::initializer_list<uint8_t> v);
    void pushWords(std::initializer_list<uint16_t> v);
};

} // namespace ts
