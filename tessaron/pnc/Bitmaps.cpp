// The images stored with Pennacrafter characters: raw or run-length coded 1-bit rows and the
// matrix that places them in glyph space.
#include "tessaron/pnc/ReaderImpl.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/geometry/Matrix.h"

#include <algorithm>
#include <cstring>

namespace {

// Larger images than any editor stores are refused rather than allocated.
constexpr uint64_t MaxPixels = uint64_t(1) << 26;

// Expands run-length coded rows into `work`, which starts out blank, so rows that the data does
// not reach stay blank. It keeps a reference to the data, which must outlive the decoder.
class RowDecoder {
public:
    RowDecoder(const std::vector<uint8_t>& data, size_t end, size_t rowBytes, size_t rows)
        : data_(data), end_(std::min(end, data.size())), rowBytes_(rowBytes), rows_(rows)
    {
        work.assign(rows * rowBytes, 0);
    }

    // Each code describes one or more rows, from the first row on. In byte form 0 is a blank row,
    // 1 to 252 a number of runs, 253 a repeat, 254 a copy of the row above and 255 a literal row.
    // Word form puts the last three at 0xFFFD to 0xFFFF and adds codes from 0xFFF0 on.
    void decode()
    {
        // From 32 bytes on a row has 256 pixels or more, and a run's end no longer fits in one
        // byte.
        const bool words = rowBytes_ >= 32;
        while (row_ < rows_ && at_ < end_) {
            const unsigned op = words ? u16() : u8();
            const unsigned pairs = words ? 0xFFEF : 252;
            const unsigned repeat = words ? 0xFFFD : 253, copy = repeat + 1, literal = repeat + 2;
            if (op == 0) {
                ++row_;
                lastRuns_ = 0;
            } else if (op <= pairs) {
                uint8_t* r = next();
                for (unsigned k = 0; k < op && at_ < end_; ++k) {
                    // The stop position is exclusive: start 3 and stop 10 set pixels 3 to 9.
                    const unsigned start = words ? u16() : u8();
                    const unsigned stop = words ? u16() : u8();
                    if (r && stop > start)
                        setBits(r, start, stop - start);
                }
                lastRuns_ = op;
            } else if (words && op == 0xFFF0) {
                uint8_t* r = next();
                const unsigned n = u16();
                unsigned p = 0;
                for (unsigned k = 0; k < n && at_ < end_; ++k) {
                    // Runs are stored as a gap and a length, one byte each even in word form. The
                    // bytes 5, 3, 2, 4 set pixels 5 to 7 and 10 to 13.
                    p += u8();
                    const unsigned run = u8();
                    if (r)
                        setBits(r, p, run);
                    p += run;
                }
                lastRuns_ = 0xFFF0;
            } else if (words && op >= 0xFFF1 && op <= 0xFFFC) {
                ++row_;
            } else if (op == repeat) {
                const unsigned c = words ? u16() : u8();
                // After a blank row the repeats only move on, since the rows are blank already.
                // Otherwise each turn copies the row just written, which carries the same pattern
                // down.
                for (unsigned k = 0; k < c && row_ < rows_; ++k)
                    lastRuns_ == 0 ? void(++row_) : copyPrevious();
            } else if (op == copy) {
                copyPrevious();
            } else if (op == literal) {
                uint8_t* r = next();
                for (size_t k = 0; k < rowBytes_; ++k) {
                    const uint8_t b = u8();
                    if (r)
                        r[k] = b;
                }
            }
        }
    }

    std::vector<uint8_t> work;

private:
    // Past the end it yields 0 instead of reading on, so truncated data cannot run over the
    // buffer.
    uint8_t u8() { return at_ < end_ ? data_[at_++] : (at_ = end_, 0); }
    unsigned u16()
    {
        // The high byte is read in a statement of its own, because the order of two u8() calls
        // within one expression is not fixed.
        const unsigned hi = u8();
        return hi << 8 | u8();
    }
    // Hands out the current row and moves on, or gives null below the last row.
    uint8_t* next() { return row_ < rows_ ? &work[row_++ * rowBytes_] : nullptr; }
    void copyPrevious()
    {
        uint8_t* r = next();
        // Before the first row there is nothing to copy: the row stays blank.
        if (r && row_ >= 2)
            std::memcpy(r, r - rowBytes_, rowBytes_);
    }
    // The leftmost pixel is the highest bit: pixel 10 is mask 0x20 in byte 1. Whatever lies beyond
    // the row's width is cut off.
    void setBits(uint8_t* r, unsigned from, unsigned count)
    {
        const size_t bits = rowBytes_ * 8;
        for (size_t b = from; b < size_t(from) + count && b < bits; ++b)
            r[b / 8] |= uint8_t(0x80 >> (b % 8));
    }

    const std::vector<uint8_t>& data_;
    size_t end_;
    size_t rowBytes_;
    size_t rows_;
    size_t row_ = 0;
    // Reading starts behind the four length bytes, which interpreteBitmap has evaluated.
    size_t at_ = 4;
    unsigned lastRuns_ = 0;
};

} // namespace

void pnc_convertMatrix(pnc_Matrix& m)
{
    // Once per object: a matrix shared by several users is taken as converted by the later ones.
    if (m.flags & 0x0800)
        return;
    // The stored values are 16.16 fixed point: 65536 becomes 1 and 98304 becomes 1.5.
    m.ca = float(m.a / 65536.0);
    m.cb = float(m.b / 65536.0);
    m.cc = float(m.c / 65536.0);
    m.cd = float(m.d / 65536.0);
    m.ce = float(m.e / 65536.0);
    m.cf = float(m.f / 65536.0);
    m.flags = 0x0800;
}

// Returns 0, or -1 for unusable bounds or size; `matrix` is written only on success. The bitmap's
// own matrix is converted in place.
int pnc_ReaderImpl::interpreteBitmap(pnc_Bitmap& b, ts::Bitmap& out, ts::Matrix& matrix, bool topDown)
{
    out.clear();
    const int32_t x0 = b.bounds[0], y0 = b.bounds[1], x1 = b.bounds[2], y1 = b.bounds[3];
    if (x1 < x0 || y1 < y0 || b.rowBytes == 0)
        return -1;
    // Bounds are 16.16 fixed point and inclusive: 0 to 7 * 65536 is 8 pixels wide. The difference
    // is taken in 64 bits because it can exceed the 32-bit range.
    const uint64_t width = (uint64_t(int64_t(x1) - x0) >> 16) + 1, h = (uint64_t(int64_t(y1) - y0) >> 16) + 1;
    if (width == 0 || h == 0 || width * h > MaxPixels)
        return -1;
    out.create(int(width), int(h), 1);
    if (out.empty())
        return -1;
    // The two row lengths may differ through padding, so only the bytes that both have are copied.
    const size_t n = std::min<size_t>(out.bytes, b.rowBytes);
    std::vector<uint8_t> rows;
    if ((uint32_t(b.bounds[4]) >> 16) == 1) {
        // Coded data begins with its total length, high byte first, these four bytes included. A
        // length of 4 or less holds no rows and gives a blank image.
        const size_t t = b.data.size() >= 4
                             ? size_t(uint32_t(b.data[0]) << 24 | uint32_t(b.data[1]) << 16 | uint32_t(b.data[2]) << 8 | b.data[3])
                             : 0;
        RowDecoder decoder(b.data, t, b.rowBytes, size_t(h));
        if (t > 4)
            decoder.decode();
        rows.swap(decoder.work);
    } else {
        rows.assign(size_t(h) * b.rowBytes, 0);
        // Short raw data leaves the remaining rows blank, and surplus bytes are ignored.
        std::copy_n(b.data.begin(), std::min(b.data.size(), rows.size()), rows.begin());
    }
    for (size_t r = 0; r < h; ++r) {
        const size_t source = topDown ? size_t(h) - 1 - r : r;
        std::memcpy(out.row(uint32_t(r)), &rows[source * b.rowBytes], n);
    }
    pnc_Matrix& m = b.matrix;
    pnc_convertMatrix(m);
    matrix = ts::Matrix(m.ca, m.cb, m.cc, m.cd, m.ce * scale, m.cf * scale);
    if (!topDown) {
        // Rows kept in stored order need a matrix that flips them. With 10 rows, a vertical scale
        // of 1 and a scaled offset of 5, row 0 starts at 15 and the image runs down to 5, the same
        // span as the flipped rows cover with the plain matrix.
        matrix.yOffset = double(h) * m.cd + m.cf * scale;
        matrix.yScale = -m.cd;
    }
    return 0;
}
