// Patching 16-bit offsets of layout subtables once the table they point to has been written.
#pragma once

#include <cstdint>

namespace ot {
class Stream;
}

namespace otl {

namespace ot_bin_layout {
// An offset inside a subtable does not fit in 16 bits (code 1); the trial write turns it into a division.
class SubtableOffsetException {
public:
    int code = 1;
    explicit SubtableOffsetException(int c = 1) : code(c) {}
};
} // namespace ot_bin_layout

// Writes the distance from `base` to the current write position at `at` and returns there.
// 65535 or more throws SubtableOffsetException instead of writing.
void dumpCurrentOffset(ot::Stream* s, uint32_t base, uint32_t at);

// The current positions, 0 when the stream reports none; code 2 (read) or 6 (write) without a usable side.
uint32_t currentReadPos(ot::Stream* s);
// A read that ran past the end of the data delivered zeros: fail with code 2 instead of using them.
inline void checkRead(ot::Stream* s) { currentReadPos(s); }
uint32_t currentWritePos(ot::Stream* s);

// Subtables whose parts share tables through offsets could expand a small input into unbounded
// memory: past the limit of items in all, the subtable is refused with code 26 instead.
class ReadBudget {
public:
    explicit ReadBudget(uint64_t limit = uint64_t(1) << 21) : limit_(limit) {}
    void take(uint64_t items);

private:
    uint64_t limit_;
    uint64_t used_ = 0;
};

} // namespace otl
