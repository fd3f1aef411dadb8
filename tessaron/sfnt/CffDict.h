// Cursor over one run of CFF bytes (a DICT or a charstring) that decodes operands onto its stack.
#pragma once

#include <cstdint>

#include "tessaron/sfnt/CffStack.h"

namespace ot {

class CffIndex;

class CffDict {
public:
    unsigned char const* data = nullptr;
    uint32_t pos = 0;
    uint32_t end = 0;
    CffStack stack;
    int32_t maxStack = 0;

    void assign(CffIndex const& index, unsigned i, int maxStack);
    // Points the cursor at a buffer the caller owns.
    void assign(unsigned char const* bytes, uint32_t length, int maxStack);

    int code();
    int t2code();
    int b();
    bool isEndOfDict() const { return pos >= end; }
    void drop(unsigned n);

private:
    unsigned need(uint32_t n);
    void pushReal();
};

}  // namespace ot
