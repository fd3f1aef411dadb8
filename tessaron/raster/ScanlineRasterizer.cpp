// Profiles, crossings and the sweep of the one-bit scan converter.
#include "tessaron/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <cstring>

namespace ts {

// One run of edges in one vertical direction; lives in the pool, followed by its crossings.
struct _TProfile {
    int32_t flow;   // +1 ascending, -1 descending
    // The sweep counts this down, so there it is the number of crossings left; dropOut takes zero
    // to mean that the run ends on this scanline.
    int32_t height; // crossings
    int32_t start;  // first scanline (the highest for a descending run until the sweep)
    int64_t offset; // cell of the first crossing
    _TProfile* link; // active list
    int64_t X;
    // Scanlines to pass before the run starts: with low 2 and start 5 it is 3, and the run becomes
    // active at y = 5.
    int32_t wait;
    int32_t phase; // 0 waiting, 1 active, 2 done
    _TProfile* next; // the following run of the same contour
    _TProfile* following; // the next record in the pool
};

namespace {

constexpr int kProfileCells = 14;
static_assert(sizeof(_TProfile) <= kProfileCells * sizeof(int64_t), "a profile record fits its cells");
constexpr int64_t kSentinel = 2147483647;

// Divides rounding towards zero, as integer stepping along an edge expects; the product is taken
// wide so that far-off points of a hostile outline cannot overflow it.
int64_t mulDiv(int64_t a, int64_t b, int64_t c)
{
    return c == 0 ? 0 : int64_t(__int128(a) * b / c);
}

} // namespace

// The pool and the grey lines are borrowed, so both must outlive the rendering. A null pool or
// negative size returns 0 and changes nothing.
int OvRasterizer::OV_InitRasterizer(int64_t* pool, long size, uint8_t* greyLines, long greyLength)
{
    if (!pool || size < 0)
        return 0;
    pool_ = pool;
    // Stopping one record short leaves room for the crossing that bezierUp stores before it tests
    // the limit.
    capacity_ = size / 4 - kProfileCells;
    greyLines_ = greyLines;
    greyLength_ = greyLength / 2;
    for (int v = 0; v < 256; ++v) {
        // Four nibbles, each counting the bits set in one pair of sub-pixels, leftmost pair
        // highest: 0xD8 has the pairs 3, 1, 2, 0 and gives 0x2110.
        uint16_t entry = 0;
        for (int k = 0; k < 4; ++k) {
            const int pair = (v >> (6 - 2 * k)) & 3;
            entry = uint16_t(entry | (((pair & 1) + (pair >> 1)) << (12 - 4 * k)));
        }
        pairCounts_[v] = entry;
    }
    dropOut_ = 2;
    Raster_Error = NoError;
    OV_Set_High_Precision(0);
    return 1;
}

// Sets the fraction bits of coordinates and crossings. shift_ raises the input to match, so 64
// input units are one pixel in both settings: 64 * 16 = 1024 with 10 bits.
void OvRasterizer::OV_Set_High_Precision(int high)
{
    if (high) {
        precisionBits_ = 10;
        step_ = 4;
        shift_ = 4;
    } else {
        precisionBits_ = 6;
        step_ = 32;
        shift_ = 0;
    }
    precision_ = int64_t(1) << precisionBits_;
    mask_ = -precision_;
    secondPass_ = high != 0;
}

_TProfile* OvRasterizer::profileAt(int64_t cell)
{
    return reinterpret_cast<_TProfile*>(pool_ + cell);
}

// Opens a run. Only the glyph's first run takes its record here; for later ones endProfile has
// reserved it. fresh_ makes the next edge set start, as the first scanline crossed is not known
// yet.
bool OvRasterizer::newProfile(State s)
{
    if (!first_) {
        current_ = profileAt(top_);
        first_ = current_;
        top_ += kProfileCells;
    }
    if (top_ >= capacity_) {
        Raster_Error = Overflow;
        return false;
    }
    current_->start = 0;
    current_->height = 0;
    current_->offset = top_;
    current_->link = nullptr;
    current_->next = nullptr;
    switch (s) {
    case Ascending:
        current_->flow = 1;
        break;
    case Descending:
        current_->flow = -1;
        break;
    default:
        Raster_Error = Invalid;
        return false;
    }
    if (!contourFirst_)
        contourFirst_ = current_;
    state_ = s;
    fresh_ = true;
    joint_ = false;
    return true;
}

// Closes the run, its height being the cells used since offset. An empty run is not counted and
// its record is reused. Otherwise the next record is reserved right behind the crossings, the
// layout by which drawSweep walks the pool.
bool OvRasterizer::endProfile()
{
    const int64_t h = top_ - current_->offset;
    if (h < 0) {
        Raster_Error = NegativeHeight;
        return false;
    }
    if (h > 0) {
        current_->height = int32_t(h);
        _TProfile* old = current_;
        current_ = profileAt(top_);
        top_ += kProfileCells;
        if (top_ >= capacity_) {
            Raster_Error = Overflow;
            return false;
        }
        current_->height = 0;
        current_->offset = top_;
        current_->next = nullptr;
        old->next = current_;
        ++profileCount_;
    }
    if (top_ >= capacity_) {
        Raster_Error = Overflow;
        return false;
    }
    joint_ = false;
    return true;
}

// Appends one x for each scanline that a rising edge meets from miny to maxy, both included. Edges
// that are level, falling or outside add nothing and return true; false means that the pool is
// full.
bool OvRasterizer::lineUp(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t miny, int64_t maxy)
{
    int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    if (dy <= 0 || y2 < miny || y1 > maxy)
        return true;
    int64_t e1, e2, f1, f2;
    if (y1 < miny) {
        x1 += mulDiv(dx, miny - y1, dy);
        e1 = truncP(miny);
        f1 = 0;
    } else {
        e1 = truncP(y1);
        f1 = fracP(y1);
    }
    if (y2 > maxy) {
        e2 = truncP(maxy);
        f2 = 0;
    } else {
        e2 = truncP(y2);
        f2 = fracP(y2);
    }
    // An edge starting between scanlines first crosses the next one up, if it gets that far. At
    // precision 64, y from 70 to 100 has e1 = e2 = 1 and adds nothing.
    if (f1 > 0) {
        if (e1 == e2)
            return true;
        x1 += mulDiv(dx, precision_ - f1, dy);
        e1 += 1;
    } else if (joint_) {
        // The previous edge already stored this shared point; dropping it keeps one crossing per
        // scanline, on which the sweep relies.
        --top_;
        joint_ = false;
    }
    joint_ = f2 == 0;
    if (fresh_) {
        current_->start = int32_t(e1);
        fresh_ = false;
    }
    int64_t size = e2 - e1 + 1;
    if (top_ + size >= capacity_) {
        Raster_Error = Overflow;
        return false;
    }
    // Adds the whole quotient each time and collects the remainder in ax, so rounding errors do
    // not build up. At precision 64, dx 10 and dy 192 give ix 3 and rx 64, and x runs 0, 3, 6, 10.
    int64_t ix, rx;
    if (dx > 0) {
        ix = mulDiv(precision_, dx, dy);
        rx = int64_t(__int128(precision_) * dx % dy);
        dx = 1;
    } else {
        ix = -mulDiv(precision_, -dx, dy);
        rx = int64_t(__int128(precision_) * -dx % dy);
        dx = -1;
    }
    int64_t ax = -dy;
    while (size-- > 0) {
        pool_[top_++] = x1;
        x1 += ix;
        ax += rx;
        if (ax >= 0) {
            ax -= dy;
            x1 += dx;
        }
    }
    return true;
}

// Mirrors y so that lineUp can follow a falling edge, storing crossings from the top down. start
// comes back negated and is corrected only if this edge set it: from y = 192 to 0 at precision 64,
// -3 becomes 3.
bool OvRasterizer::lineDown(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t miny, int64_t maxy)
{
    const bool wasFresh = fresh_;
    const bool ok = lineUp(x1, -y1, x2, -y2, -maxy, -miny);
    if (wasFresh && !fresh_)
        current_->start = -current_->start;
    return ok;
}

// Extends the current run, or closes it and opens another when the direction turns. A level edge
// only moves the last point.
bool OvRasterizer::lineTo(int64_t x, int64_t y)
{
    switch (state_) {
    case Unknown:
        if (y > lastY_) {
            if (!newProfile(Ascending))
                return false;
        } else if (y < lastY_) {
            if (!newProfile(Descending))
                return false;
        }
        break;
    case Ascending:
        if (y < lastY_ && (!endProfile() || !newProfile(Descending)))
            return false;
        break;
    case Descending:
        if (y > lastY_ && (!endProfile() || !newProfile(Ascending)))
            return false;
        break;
    }
    if (state_ == Ascending && !lineUp(lastX_, lastY_, x, y, minY_, maxY_))
        return false;
    if (state_ == Descending && !lineDown(lastX_, lastY_, x, y, minY_, maxY_))
        return false;
    lastX_ = x;
    lastY_ = y;
    return true;
}

// Halves the curve in place. Points lie end first, so the half nearer the start lands on top of
// the stack and is drawn first. x of 80, 40, 0 becomes 80, 60, 40, 20, 0.
void OvRasterizer::splitConic(Arc* base)
{
    base[4].x = base[2].x;
    int64_t a = base[0].x + base[1].x, b = base[1].x + base[2].x;
    base[3].x = b >> 1;
    base[2].x = (a + b) >> 2;
    base[1].x = a >> 1;
    base[4].y = base[2].y;
    a = base[0].y + base[1].y;
    b = base[1].y + base[2].y;
    base[3].y = b >> 1;
    base[2].y = (a + b) >> 2;
    base[1].y = a >> 1;
}

// Stores the crossings of the top arc on the stack, whose y must rise from arc[2] to arc[0].
// Success pops the arc, so conicTo finds the next one in place.
bool OvRasterizer::bezierUp(int64_t miny, int64_t maxy)
{
    Arc* arc = arc_;
    int64_t y1 = arc[2].y, y2 = arc[0].y;
    if (y2 < miny || y1 > maxy) {
        arc_ -= 2;
        return true;
    }
    int64_t e2 = floorP(y2);
    if (e2 > maxy)
        e2 = maxy;
    int64_t e;
    int64_t firstScanline = miny; // before an end on a scanline moves e past it
    if (y1 < miny) {
        e = miny;
    } else {
        e = ceilingP(y1);
        firstScanline = e;
        if (fracP(y1) == 0) {
            if (joint_) {
                --top_;
                joint_ = false;
            }
            pool_[top_++] = arc[2].x;
            e += precision_;
        }
    }
    // start is set even if the arc ends below that scanline: the run's next piece then meets it
    // first, or the run ends empty.
    if (fresh_) {
        current_->start = int32_t(truncP(firstScanline));
        fresh_ = false;
    }
    if (e2 < e) {
        arc_ -= 2;
        return true;
    }
    if (top_ + truncP(e2 - e) + 1 >= capacity_) {
        Raster_Error = Overflow;
        return false;
    }
    Arc* const startArc = arc;
    // Halves the arc until a piece is lower than step_, then treats it as a straight line; pieces
    // ending below e are dropped. From (10, 60) to (20, 80) with e = 64, x is 10 + 10 * 4 / 20 =
    // 12.
    do {
        joint_ = false;
        y2 = arc[0].y;
        if (y2 > e) {
            y1 = arc[2].y;
            // Each halving needs two more arc cells; the stack holds 32 of them.
            if (y2 - y1 >= step_ && arc + 2 < arcs_ + 63) {
                splitConic(arc);
                arc += 2;
            } else {
                pool_[top_++] = arc[2].x + mulDiv(arc[0].x - arc[2].x, e - y1, y2 - y1);
                arc -= 2;
                e += precision_;
            }
        } else {
            if (y2 == e) {
                // The next piece or edge begins at this same point, and joint_ lets it replace the
                // crossing.
                joint_ = true;
                pool_[top_++] = arc[0].x;
                e += precision_;
            }
            arc -= 2;
        }
    } while (arc >= startArc && e <= e2);
    arc_ -= 2;
    return true;
}

// Mirrors y as lineDown does. Only arc[0] is turned back, because the next arc on the stack starts
// from it; the other two points are finished with.
bool OvRasterizer::bezierDown(int64_t miny, int64_t maxy)
{
    Arc* arc = arc_;
    arc[0].y = -arc[0].y;
    arc[1].y = -arc[1].y;
    arc[2].y = -arc[2].y;
    const bool wasFresh = fresh_;
    const bool ok = bezierUp(-maxy, -miny);
    if (wasFresh && !fresh_)
        current_->start = -current_->start;
    arc[0].y = -arc[0].y;
    return ok;
}

// Splits the curve while its control y lies outside its ends and the stack has room, then adds
// each piece to a run of its direction. y of 0, 100, 0 splits into 0, 50, 50 and 50, 50, 0, one
// rising and one falling.
bool OvRasterizer::conicTo(int64_t cx, int64_t cy, int64_t x, int64_t y)
{
    arc_ = arcs_;
    arc_[2] = {lastX_, lastY_};
    arc_[1] = {cx, cy};
    arc_[0] = {x, y};
    do {
        const int64_t y1 = arc_[2].y, y2 = arc_[1].y, y3 = arc_[0].y;
        const int64_t ymin = std::min(y1, y3), ymax = std::max(y1, y3);
        if ((y2 < ymin || y2 > ymax) && arc_ + 2 < arcs_ + 63) {
            splitConic(arc_);
            arc_ += 2;
        } else if (y1 == y3 && y2 == y1) {
            arc_ -= 2;
        } else {
            const State s = y1 < y3 ? Ascending : y1 > y3 ? Descending : state_;
            if (s == Unknown) {
                arc_ -= 2; // a flat arc that bulges past its ends at the deepest split
                continue;
            }
            if (state_ != s) {
                if (state_ != Unknown && !endProfile())
                    return false;
                if (!newProfile(s))
                    return false;
            }
            if (s == Ascending ? !bezierUp(minY_, maxY_) : !bezierDown(minY_, maxY_))
                return false;
        }
    } while (arc_ >= arcs_);
    lastX_ = x;
    lastY_ = y;
    return true;
}

// Walks the points first to last, both included, and closes back to the first. Two control points
// in a row imply an outline point halfway: 10 and 30 give 20. flipped exchanges the axes, so
// columns can be scanned by the same code.
bool OvRasterizer::decomposeContour(int first, int last, bool flipped)
{
    const _TGlyphRecord& g = *glyph_;
    auto X = [&](int i) { return (flipped ? g.y[i] : g.x[i]) * (int64_t(1) << shift_); };
    auto Y = [&](int i) { return (flipped ? g.x[i] : g.y[i]) * (int64_t(1) << shift_); };
    lastX_ = X(first);
    lastY_ = Y(first);
    const int64_t startX = lastX_, startY = lastY_;
    bool pending = false;
    int64_t cx = 0, cy = 0;
    for (int i = first + 1; i <= last; ++i) {
        const int64_t px = X(i), py = Y(i);
        if (g.tags[i] & 1) {
            if (pending ? !conicTo(cx, cy, px, py) : !lineTo(px, py))
                return false;
            pending = false;
        } else {
            if (pending && !conicTo(cx, cy, (cx + px) / 2, (cy + py) / 2))
                return false;
            cx = px;
            cy = py;
            pending = true;
        }
    }
    return pending ? conicTo(cx, cy, startX, startY) : lineTo(startX, startY);
}

// Turns the contours into runs for the current band. If a contour closes on a scanline and its
// first and last runs go the same way, the start point merely cut one run in two, so the repeated
// crossing is removed. With opposite directions it is a peak or dip, and both runs keep theirs.
bool OvRasterizer::convertGlyph(bool flipped)
{
    const _TGlyphRecord& g = *glyph_;
    first_ = nullptr;
    current_ = nullptr;
    profileCount_ = 0;
    int start = 0;
    for (int i = 0; i < g.contourCount; ++i) {
        const int end = g.contourEnds[i];
        state_ = Unknown;
        contourFirst_ = nullptr;
        if (end >= start && !decomposeContour(start, end, flipped))
            return false;
        start = end + 1;
        if (!current_)
            continue; // nothing crossed a scanline yet
        // The closing point was recorded as the first run's first crossing already.
        if (fracP(lastY_) == 0 && lastY_ >= minY_ && lastY_ <= maxY_ && contourFirst_ &&
            contourFirst_->flow == current_->flow && state_ != Unknown)
            --top_;
        _TProfile* last = current_;
        if (!endProfile())
            return false;
        // Links the end of the contour to its beginning, so dropOut also recognises a tip at the
        // start point. This must follow endProfile, which sets next itself.
        if (contourFirst_)
            last->next = contourFirst_;
    }
    return top_ < capacity_;
}

// In the column pass scan is a column and e a row, otherwise the reverse. The plain row pass tests
// only e, since the bands already hold scan within the rows.
bool OvRasterizer::pixelSet(int64_t scan, int64_t e) const
{
    if (horizontal_) {
        if (e < 0 || e >= target_.rows || scan < 0 || scan >= target_.width)
            return false;
        return target_.buffer[e * target_.bytesPerRow + (scan >> 3)] & (0x80 >> (scan & 7));
    }
    if (grey_) {
        if (e < 0 || e >= greyWidth_)
            return false;
        const uint8_t* line = greyLines_ + (scan & 1) * greyLength_;
        return line[e >> 3] & (0x80 >> (e & 7));
    }
    if (e < 0 || e >= target_.width)
        return false;
    return target_.buffer[scan * target_.bytesPerRow + (e >> 3)] & (0x80 >> (e & 7));
}

void OvRasterizer::setPixel(int64_t scan, int64_t e)
{
    if (horizontal_) {
        if (e >= 0 && e < target_.rows && scan >= 0 && scan < target_.width)
            target_.buffer[e * target_.bytesPerRow + (scan >> 3)] |= uint8_t(0x80 >> (scan & 7));
        return;
    }
    if (grey_) {
        if (e >= 0 && e < greyWidth_) {
            greyLines_[(scan & 1) * greyLength_ + (e >> 3)] |= uint8_t(0x80 >> (e & 7));
            // flushGrey merges and clears only the bytes between these marks, so a write has to
            // widen them.
            greyMinByte_ = std::min(greyMinByte_, e >> 3);
            greyMaxByte_ = std::max(greyMaxByte_, e >> 3);
        }
        return;
    }
    if (e >= 0 && e < target_.width)
        target_.buffer[scan * target_.bytesPerRow + (e >> 3)] |= uint8_t(0x80 >> (e & 7));
}

// Fills from the first whole pixel position at or after x1 to the last at or before x2, cut to the
// row. At precision 64, 70 and 200 fill pixels 2 and 3.
void OvRasterizer::span(int64_t y, int64_t x1, int64_t x2)
{
    const int64_t e1 = truncP(ceilingP(x1)), e2 = truncP(floorP(x2));
    // The row pass has already filled the inside, so the column pass adds just the two ends.
    if (horizontal_) {
        setPixel(y, e1);
        setPixel(y, e2);
        return;
    }
    const int64_t width = grey_ ? greyWidth_ : target_.width;
    if (e2 < 0 || e1 >= width)
        return;
    const int64_t from = std::max<int64_t>(e1, 0), to = std::min<int64_t>(e2, width - 1);
    if (from > to)
        return;
    uint8_t* row = grey_ ? greyLines_ + (y & 1) * greyLength_ : target_.buffer + y * target_.bytesPerRow;
    if (grey_) {
        greyMinByte_ = std::min(greyMinByte_, from >> 3);
        greyMaxByte_ = std::max(greyMaxByte_, to >> 3);
    }
    // The masks include their own pixel: pixels 2 to 5 of one byte give 63 & 252 = 60.
    static const uint8_t leftMask[8] = {255, 127, 63, 31, 15, 7, 3, 1};
    static const uint8_t rightMask[8] = {128, 192, 224, 240, 248, 252, 254, 255};
    const int64_t c1 = from >> 3, c2 = to >> 3;
    if (c1 == c2) {
        row[c1] |= uint8_t(leftMask[from & 7] & rightMask[to & 7]);
        return;
    }
    row[c1] |= leftMask[from & 7];
    for (int64_t c = c1 + 1; c < c2; ++c)
        row[c] = 255;
    row[c2] |= rightMask[to & 7];
}

// Handles pairs too narrow for span. If no pixel position lies between x1 and x2, the mode picks a
// neighbour so that a thin stroke does not vanish. At precision 64, 70 and 100 give e1 = 128 and
// e2 = 64: mode 1 sets pixel 1, mode 4 pixel 2.
void OvRasterizer::dropOut(int64_t y, int64_t x1, int64_t x2, const _TProfile* left, const _TProfile* right)
{
    int64_t e1 = ceilingP(x1);
    const int64_t e2 = floorP(x2);
    if (e1 > e2) {
        if (e1 != e2 + precision_)
            return;
        switch (dropOut_) {
        case 1:
            e1 = e2;
            break;
        case 4:
            e1 = ceilingP((x1 + x2 + 1) / 2);
            break;
        case 2:
        case 5:
            if (left->next == right && left->height <= 0)
                return; // upper stub
            if (right->next == left && left->start == y)
                return; // lower stub
            // A neighbour that is already set keeps the stroke connected, so nothing is added.
            if (pixelSet(y, truncP(e1)))
                return;
            e1 = dropOut_ == 2 ? e2 : ceilingP((x1 + x2 + 1) / 2);
            break;
        default:
            return;
        }
    }
    setPixel(y, truncP(e1));
}

// Merges two sub-rows into one output row, each pixel covering two by two sub-pixels. A nibble sum
// is at most 4, so it cannot carry and fits the five palette entries. Bytes 0xC0 and 0x80 give
// 0x3000, and the first pixel gets palette_[3].
void OvRasterizer::flushGrey(int64_t subRow)
{
    const int64_t outRow = subRow / 2;
    uint8_t* line0 = greyLines_;
    uint8_t* line1 = greyLines_ + greyLength_;
    if (outRow >= 0 && outRow < target_.rows) {
        uint8_t* out = target_.buffer + outRow * target_.bytesPerRow;
        for (int64_t b = greyMinByte_; b <= greyMaxByte_; ++b) {
            const unsigned counts = unsigned(pairCounts_[line0[b]]) + pairCounts_[line1[b]];
            for (int k = 0; k < 4; ++k) {
                const int64_t x = b * 4 + k;
                if (x < target_.bytesPerRow)
                    out[x] = palette_[(counts >> (12 - 4 * k)) & 15];
            }
        }
    }
    if (greyMaxByte_ >= greyMinByte_) {
        std::memset(line0 + greyMinByte_, 0, size_t(greyMaxByte_ - greyMinByte_ + 1));
        std::memset(line1 + greyMinByte_, 0, size_t(greyMaxByte_ - greyMinByte_ + 1));
    }
    greyMinByte_ = greyWidth_;
    greyMaxByte_ = -1;
}

void OvRasterizer::stepRow(int64_t y)
{
    if (grey_ && (y & 1))
        flushGrey(y);
}

// Goes up the scanlines, pairs the runs that cross each one and sets the pixels between them. It
// uses up start, offset and height, so convertGlyph must run again before another sweep.
bool OvRasterizer::drawSweep()
{
    // Every profile in pool order: a record, then its crossings.
    int64_t low = kSentinel, high = -kSentinel;
    _TProfile* p = first_;
    for (int n = 0; n < profileCount_; ++n) {
        // Taken before offset moves, since the next record lies right behind the crossings.
        p->following = profileAt(p->offset + p->height);
        if (p->flow == -1) {
            // A falling run was stored from the top, so it is read backwards: start 9 with 4
            // crossings becomes start 6, reading from offset + 3 down.
            p->start = p->start - p->height + 1;
            p->offset += p->height - 1;
        } else if (p->flow != 1) {
            Raster_Error = Invalid;
            return false;
        }
        low = std::min<int64_t>(low, p->start);
        high = std::max<int64_t>(high, p->start + p->height - 1);
        p->phase = 0;
        p = p->following;
    }
    if (grey_) {
        // Grey sub-rows are flushed after an odd one, so the sweep ends on an odd scanline and
        // leaves no half pair behind.
        low &= ~int64_t(1);
        high |= 1;
    }
    p = first_;
    for (int n = 0; n < profileCount_; ++n) {
        p->wait = int32_t(p->start - low);
        p = p->following;
    }

    struct Candidate {
        int64_t x1, x2;
        const _TProfile *left, *right;
    };
    _TProfile* ascending = nullptr;
    _TProfile* descending = nullptr;
    auto sortedInsert = [](_TProfile*& list, _TProfile* q) {
        _TProfile** at = &list;
        while (*at && (*at)->X <= q->X)
            at = &(*at)->link;
        q->link = *at;
        *at = q;
    };
    for (int64_t y = low; y <= high; ++y) {
        p = first_;
        for (int n = 0; n < profileCount_; ++n) {
            if (p->phase == 0 && p->wait-- == 0)
                p->phase = 1;
            p = p->following;
        }
        // Rebuild both active lists in crossing order.
        ascending = descending = nullptr;
        p = first_;
        for (int n = 0; n < profileCount_; ++n) {
            _TProfile* following = p->following;
            if (p->phase == 1) {
                if (p->height > 0) {
                    p->X = pool_[p->offset];
                    p->offset += p->flow;
                    --p->height;
                    sortedInsert(p->flow == 1 ? ascending : descending, p);
                } else {
                    p->phase = 2;
                }
            }
            p = following;
        }
        Candidate candidates[64];
        int candidateCount = 0;
        // Pairs the first rising run with the first falling one, then the second with the second;
        // a run without a partner draws nothing. Contours may turn either way, hence the swap.
        for (_TProfile *l = ascending, *r = descending; l && r; l = l->link, r = r->link) {
            int64_t x1 = l->X, x2 = r->X;
            const _TProfile* left = l;
            const _TProfile* right = r;
            if (x1 > x2) {
                std::swap(x1, x2);
                std::swap(left, right);
            }
            // A pair within one pixel step waits; others are filled at once. At precision 64, 10
            // and 20 wait (64 = 0 + 64), but 50 and 70 do not (128 against 64).
            if (x2 - x1 > precision_ || ceilingP(x2) != floorP(x1) + precision_) {
                span(y, x1, x2);
            } else if (candidateCount < 64) {
                candidates[candidateCount++] = {x1, x2, left, right};
            } else {
                dropOut(y, x1, x2, left, right);
            }
        }
        // Comes after the spans, because dropOut looks at pixels they may have set.
        for (int i = 0; i < candidateCount; ++i)
            dropOut(y, candidates[i].x1, candidates[i].x2, candidates[i].left, candidates[i].right);
        p = first_;
        for (int n = 0; n < profileCount_; ++n) {
            if (p->phase == 1 && p->height <= 0)
                p->phase = 2;
            p = p->following;
        }
        stepRow(y);
    }
    return true;
}

// Converts and sweeps the glyph band by band. When the pool overflows, the band is halved and the
// upper part tried first: 0 to 99 becomes 49 to 99 and 0 to 48. Each band converts the whole
// outline again, clipped to its own scanlines.
bool OvRasterizer::renderSinglePass(bool flipped, int32_t low, int32_t high)
{
    horizontal_ = flipped;
    bandTop_ = 0;
    bands_[0] = {low, high};
    while (bandTop_ >= 0) {
        maxY_ = int64_t(bands_[bandTop_].high) * precision_;
        minY_ = int64_t(bands_[bandTop_].low) * precision_;
        top_ = 0;
        Raster_Error = NoError;
        if (!convertGlyph(flipped)) {
            if (Raster_Error != Overflow)
                return false;
            Raster_Error = NoError;
            const int32_t i = bands_[bandTop_].low, j = bands_[bandTop_].high;
            const int32_t k = int32_t((int64_t(i) + j) / 2);
            // One or two scanlines give k == i and cannot be halved, as the lower part would be
            // empty. The depth test keeps the highest band index at 7.
            if (bandTop_ >= 7 || k < i || k == i) {
                bandTop_ = 0;
                Raster_Error = Invalid;
                return false;
            }
            bands_[bandTop_ + 1] = {k, j};
            bands_[bandTop_].high = k - 1;
            ++bandTop_;
        } else {
            if (first_ && profileCount_ >= 2 && !drawSweep())
                return false;
            --bandTop_;
        }
    }
    return true;
}

// Sets pixels and never clears one, so the bitmap must start blank. A null target reuses the block
// given last. When it returns 0, Raster_Error tells why.
int OvRasterizer::OV_Render_Glyph(const _TGlyphRecord* glyph, const _TRasterBlock* target, int dropOutMode)
{
    if (!pool_) {
        Raster_Error = NotInitialised;
        return 0;
    }
    if (target)
        target_ = *target;
    if (!glyph || !target_.buffer) {
        Raster_Error = Invalid;
        return 0;
    }
    glyph_ = glyph;
    dropOut_ = dropOutMode;
    grey_ = false;
    if (target_.rows > 0 && !renderSinglePass(false, 0, int32_t(target_.rows - 1)))
        return 0;
    // With the axes exchanged, flat strokes that slip between two scanlines are caught by the
    // columns.
    if (secondPass_ && target_.width > 0 && !renderSinglePass(true, 0, int32_t(target_.width - 1)))
        return 0;
    return 1;
}

// Renders two sub-rows and two sub-columns per output pixel and writes one palette byte for each.
// The outline is not scaled here: 64 units are one sub-row, half an output row. A null palette
// keeps the previous one.
int OvRasterizer::OV_Render_Gray_Glyph(const _TGlyphRecord* glyph, const _TRasterBlock* target, int dropOutMode,
                                       const uint8_t* palette)
{
    if (!pool_) {
        Raster_Error = NotInitialised;
        return 0;
    }
    if (target)
        target_ = *target;
    if (!glyph || !target_.buffer || !greyLines_) {
        Raster_Error = Invalid;
        return 0;
    }
    if (palette)
        std::memcpy(palette_, palette, 5);
    glyph_ = glyph;
    dropOut_ = dropOutMode;
    grey_ = true;
    // One grey byte holds eight sub-pixels, or four output pixels: bytesPerRow 40 takes 10 bytes
    // and gives width 80. The minimum keeps writes inside the grey lines.
    greyWidth_ = 8 * std::min<int64_t>(target_.bytesPerRow / 4, greyLength_);
    greyMinByte_ = greyWidth_;
    greyMaxByte_ = -1;
    std::memset(greyLines_, 0, size_t(2 * greyLength_));
    const bool ok = target_.rows <= 0 || renderSinglePass(false, 0, int32_t(2 * target_.rows - 1));
    grey_ = false;
    return ok ? 1 : 0;
}

} // namespace ts
