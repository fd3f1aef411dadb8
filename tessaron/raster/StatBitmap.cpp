// Row statistics of measuring bitmaps.
#include "tessaron/raster/StatBitmap.h"

#include "tessaron/geometry/Tolerance.h"

#include <algorithm>
#include <cstdlib>

namespace ts {

// Measures a glyph bitmap row by row and answers spacing questions from the stored records. The
// constructor only sizes the table with zeroed records, so process() has to run before the
// statistics reflect the bitmap; the queries themselves never read the bitmap. Area and string
// queries reach the table through record(), which gives null outside it, and the left and right
// variants share one routine by passing a pointer to the field. Straightening rewrites records in
// place, so later queries see the adjusted profile until process() runs again.
StatBitmap::StatBitmap(const BBox& b, const Bitmap* bits) : box(b), bitmap(bits)
{
    if (box.height > 0)
        rows.assign(size_t(box.height) + 1, StatBitmapString());
}

void StatBitmap::range(int& top, int& bottom) const
{
    if (top == 0 && bottom == 0) {
        bottom = box.y;
        top = box.y + box.height;
    }
}

const StatBitmapString* StatBitmap::record(int y) const
{
    const long i = long(y) - box.y;
    return i >= 0 && i < long(rows.size()) ? &rows[size_t(i)] : nullptr;
}

StatBitmapString* StatBitmap::record(int y)
{
    const long i = long(y) - box.y;
    return i >= 0 && i < long(rows.size()) ? &rows[size_t(i)] : nullptr;
}

void StatBitmap::process()
{
    for (size_t i = 0; i < rows.size(); ++i)
        processLine(int(i));
}

// Refills one record from the bitmap. With a width of 10 and ink in columns 3 to 6, left is 3,
// right is 10 - 1 - 6 = 3 and black is 4; a blank row gives 11, 9 and 0. Rows past the bitmap's
// height, such as the extra last record, come out blank.
void StatBitmap::processLine(int i)
{
    if (i < 0 || size_t(i) >= rows.size())
        return;
    const int w = box.width;
    StatBitmapString& r = rows[size_t(i)];
    int first = -1, last = -1, black = 0;
    if (bitmap && !bitmap->empty() && uint32_t(i) < bitmap->height) {
        const unsigned char* row = bitmap->row(uint32_t(i));
        const long rowBits = long(bitmap->bytes) * 8;
        for (int x = 0; x < w && x < rowBits; ++x) {
            const unsigned char byte = row[x >> 3];
            // Whole white bytes are skipped at once.
            if (byte == 0 && (x & 7) == 0) {
                // The loop's own ++x adds the eighth step, so the next column tested is the first
                // of the following byte.
                x += 7;
                continue;
            }
            if (byte & (0x80 >> (x & 7))) {
                if (first < 0)
                    first = x;
                last = x;
                ++black;
            }
        }
    }
    r.left = first < 0 ? w + 1 : first;
    r.right = first < 0 ? std::max(0, w - 1) : std::max(0, w - 1 - last);
    r.black = black;
}

int StatBitmap::blackArea(int top, int bottom) const
{
    range(top, bottom);
    int sum = 0;
    for (int y = bottom; y <= top; ++y)
        if (const StatBitmapString* r = record(y))
            sum += r->black;
    return sum;
}

// Multiplies the rows counted by the width left after taking off the smallest white run on each
// side. Blank rows still count as rows, but as process() leaves them they never lower a minimum.
// If no record is in range, both minima are reported as -1 and the area is 0.
int StatBitmap::totalArea(int top, int bottom, int* minLeft, int* minRight) const
{
    range(top, bottom);
    int counted = 0, lo = -1, ro = -1;
    for (int y = bottom; y <= top; ++y)
        if (const StatBitmapString* r = record(y)) {
            lo = counted == 0 ? r->left : std::min(lo, r->left);
            ro = counted == 0 ? r->right : std::min(ro, r->right);
            ++counted;
        }
    if (minLeft)
        *minLeft = lo;
    if (minRight)
        *minRight = ro;
    return (box.width - lo - ro) * counted;
}

double StatBitmap::density(int top, int bottom) const
{
    return double(blackArea(top, bottom)) / double(totalArea(top, bottom));
}

// Sums the white between the profile and its own nearest point, so shifting the whole side changes
// nothing: runs of 3, 5 and 4 give 12 - 3 * 3 = 3.
double StatBitmap::sideArea(Side side, int top, int bottom) const
{
    range(top, bottom);
    if (top < bottom)
        return 0;
    long sum = 0, counted = 0;
    int least = 0;
    for (int y = bottom; y <= top; ++y)
        if (const StatBitmapString* r = record(y)) {
            least = counted == 0 ? r->*side : std::min(least, r->*side);
            sum += r->*side;
            ++counted;
        }
    return double(sum - counted * least);
}

double StatBitmap::leftArea(int top, int bottom) const
{
    return sideArea(&StatBitmapString::left, top, bottom);
}

double StatBitmap::rightArea(int top, int bottom) const
{
    return sideArea(&StatBitmapString::right, top, bottom);
}

// Limits one side to a sloping line drawn through the mean runs near both ends of the range. The
// end rows themselves are left out of the means: a span of 9 gives a band of 3, so rows bottom + 1
// to bottom + 3 are averaged against top - 3 to top - 1.
void StatBitmap::straighten(Side side, int offset, int top, int bottom)
{
    range(top, bottom);
    const int span = top - bottom;
    if (span == 0)
        return;
    const int band = span >= -2 && span <= 2 ? 1 : span / 3;
    if (band <= 0)
        return;
    auto mean = [&](int from, int to) {
        long sum = 0, n = 0;
        for (int y = from; y <= to; ++y)
            if (const StatBitmapString* r = record(y)) {
                sum += r->*side;
                ++n;
            }
        return n ? int(sum / n) : 0;
    };
    // Both means must be taken before the loop below, which overwrites the records they are
    // computed from.
    const int m = mean(bottom + 1, bottom + band);
    const int t = mean(top - band, top - 1);
    if (span < 0)
        return;
    for (int k = 0; k <= span; ++k)
        if (StatBitmapString* r = record(bottom + k)) {
            // With m = 2, t = 8, span = 9 and offset 0, the line at k = 3 is 2 + 2 = 4. The
            // minimum means a white run can be shortened to the line but never lengthened.
            const int line = offset + m + int(roundHalfAway(double(k) / span * (t - m)));
            r->*side = std::min(r->*side, line);
        }
}

void StatBitmap::straightenLeft(int offset, int top, int bottom)
{
    straighten(&StatBitmapString::left, offset, top, bottom);
}

void StatBitmap::straightenRight(int offset, int top, int bottom)
{
    straighten(&StatBitmapString::right, offset, top, bottom);
}

// Averages, over the rows both boxes share, how far the two profiles differ once each is measured
// from its own smallest run. Fewer than two shared rows give 0.
double StatBitmap::difference(Side side, const StatBitmap& other, int top, int bottom) const
{
    struct Extremes {
        int largest = -1, smallest = -1;
    };
    auto extremes = [side](const StatBitmap& p) {
        Extremes e;
        if (p.box.height < 2)
            return e;
        bool any = false;
        // The first and last records are left out, matching the strict bounds in value() below.
        for (int i = 1; i <= p.box.height - 1 && size_t(i) < p.rows.size(); ++i) {
            const int v = p.rows[size_t(i)].*side;
            e.largest = any ? std::max(e.largest, v) : v;
            e.smallest = any ? std::min(e.smallest, v) : v;
            any = true;
        }
        return e;
    };
    const Extremes ea = extremes(*this), eb = extremes(other);
    const int lo = std::max({box.y, other.box.y, bottom});
    const int hi = std::min({box.y + box.height, other.box.y + other.box.height, top});
    if (lo >= hi)
        return 0;
    auto value = [side](const StatBitmap& p, const Extremes& e, int y) {
        // Rows on or beyond the edge of a box take that profile's largest run. For runs of 4, 6
        // and 9, the row with 6 yields 6 - 4 = 2 and an edge row yields 9 - 4 = 5.
        int a = e.largest;
        if (p.box.y < y && y < p.box.y + p.box.height)
            if (const StatBitmapString* r = p.record(y))
                a = r->*side;
        return std::max(0, a - e.smallest);
    };
    double sum = 0;
    for (int y = lo; y <= hi; ++y)
        sum += std::abs(value(*this, ea, y) - value(other, eb, y));
    return sum / (hi - lo + 1);
}

double StatBitmap::differenceLeft(const StatBitmap& other, int top, int bottom) const
{
    return difference(&StatBitmapString::left, other, top, bottom);
}

double StatBitmap::differenceRight(const StatBitmap& other, int top, int bottom) const
{
    return difference(&StatBitmapString::right, other, top, bottom);
}

// Encodes a side as one character per band of rows, from the bottom up. '!' stands for a band at
// the nearest run, higher codes for deeper white, and a space for a band wholly outside the box.
std::string StatBitmap::sideString(Side side, int band, int quantum, int top, int bottom) const
{
    range(top, bottom);
    // A band or quantum below one row or unit counts as one.
    band = std::max(1, band);
    quantum = std::max(1, quantum);
    if (top <= bottom)
        return std::string();
    auto inBox = [this](int y) { return y >= box.y && y <= box.y + box.height; };
    int least = 100000;
    for (int y = bottom; y <= top; ++y)
        if (inBox(y))
            if (const StatBitmapString* r = record(y))
                least = std::min(least, r->*side);
    // Rounds up so a partial band at the top is kept: rows 10 to 16 with a band of 3 give (6 + 3)
    // / 3 = 3 bands, the last holding row 16 alone.
    const int n = (top - bottom + band) / band;
    std::string out;
    bool any = false;
    for (int k = 0; k < n; ++k) {
        const int from = bottom + k * band, to = std::min(bottom + (k + 1) * band - 1, top);
        const int r = to - from + 1;
        long sum = 0;
        bool inside = false;
        for (int y = from; y <= to; ++y)
            if (inBox(y)) {
                inside = true;
                if (const StatBitmapString* s = record(y))
                    sum += s->*side - least;
            }
        if (!inside) {
            out += ' ';
            continue;
        }
        any = true;
        // The mean is rounded, then cut down to whole quanta: a sum of 7 over 3 rows is (7 + 1) /
        // 3 = 2, which with quantum 1 becomes '#'. Rows of the band outside the box add nothing to
        // the sum but still count in r.
        const long value = (sum + r / 2) / r / quantum;
        out += char(33 + std::min<long>(value, 95));
    }
    return any ? out : std::string();
}

std::string StatBitmap::leftString(int band, int quantum, int top, int bottom) const
{
    return sideString(&StatBitmapString::left, band, quantum, top, bottom);
}

std::string StatBitmap::rightString(int band, int quantum, int top, int bottom) const
{
    return sideString(&StatBitmapString::right, band, quantum, top, bottom);
}

} // namespace ts
