// One curve segment as tagged values of the block format, and its older untagged layout.
#include "model/contour/ovcontour.h"

#include "model/storage/blockvalueskip.h"
#include "model/storage/datablock.h"

#include <algorithm>

namespace {

// Stores one curve segment in the block format and reads it back. The writer emits tagged values,
// the tagged reader accepts them in whatever order they come, and the older layout is a fixed
// sequence without tags. Point count and points travel separately, so both readers replace a count
// outside 0 to 4 by 0.
enum : int {
    kTagPoint = -33,
    kTagPointsCount = -150,
    kTagPoints = 55,
    kTagDictPoints = 54,
    kTagContourIx = -152,
    kTagLeftIdx = -153,
    kTagRightIdx = -154,
    kTagParamT = -155,
    kTagBRect = -156,
};

} // namespace

void ovContour::writeCurveEx(const CurveEx& c, BlockWriter& w)
{
    // Keeps the loop within the four point slots: a countPoints of 7 writes 4 points and -1 writes
    // none, while the count itself goes out unchanged.
    const int count = std::max(0, std::min(c.countPoints, 4));
    w.appendValueNoDefault(kTagPointsCount, c.countPoints);
    if (w.arrayCreate(kTagPoints, count)) {
        for (int i = 0; i < count; ++i)
            w.appendValueNoDefault(kTagPoint, c.points[i]);
        w.arrayClose();
    }
    w.appendValueNoDefault(kTagContourIx, c.contourIx);
    w.appendValueNoDefault(kTagLeftIdx, c.leftIdx);
    w.appendValueNoDefault(kTagRightIdx, c.rightIdx);
    w.appendValueNoDefault(kTagParamT, c.paramT);
    w.appendValue(kTagBRect, c.brect, QRectF(0, 0, -1, -1));
}

// False means an unknown tag or a reader error; c then keeps what was read before the stop. Fields
// whose tag is absent keep the caller's values.
bool ovContour::readCurveEx(CurveEx& c, BlockReader& r)
{
    int tag = 0;
    // Never more points than the segment holds, whatever the file says.
    auto take = [&c](int& at, const QPointF& p) {
        if (at < 4)
            c.points[at] = p;
        // Counts on past the fourth point, so surplus points are consumed and dropped.
        ++at;
    };
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagPointsCount: {
            int n = 0;
            r.readValue(n);
            // A count the points cannot back makes no segment, also when the read stops later.
            c.countPoints = (n >= 0 && n <= 4) ? n : 0;
            break;
        }
        case kTagPoints: {
            int at = 0;
            readPointArray(r, kTagPoint, [&](const QPointF& p) { take(at, p); });
            break;
        }
        case kTagDictPoints: {
            if (!r.dictOpen())
                return false;
            int at = 0;
            int t = 0;
            while (r.readTag(t)) {
                if (t != kTagPoint) {
                    // Closes the dictionary on failure too, so that open and close stay paired.
                    r.dictClose();
                    return false;
                }
                QPointF p;
                r.readValue(p);
                take(at, p);
            }
            r.dictClose();
            break;
        }
        case kTagContourIx: r.readValue(c.contourIx); break;
        case kTagLeftIdx: r.readValue(c.leftIdx); break;
        case kTagRightIdx: r.readValue(c.rightIdx); break;
        case kTagParamT: r.readValue(c.paramT); break;
        case kTagBRect: r.readValue(c.brect); break;
        default: return false;
        }
        if (r.hasErrorMsg())
            return false;
    }
    return true;
}

void ovContour::readCurveExDepricated(CurveEx& c, BlockReader& r)
{
    int n = 0;
    r.readValue(n);
    c.countPoints = (n >= 0 && n <= 4) ? n : 0;
    // Reads four points whatever n says; leaving some out would shift the fields that follow,
    // since no tag marks where they start.
    for (QPointF& p : c.points)
        r.readValue(p);
    r.readValue(c.contourIx);
    r.readValue(c.leftIdx);
    r.readValue(c.rightIdx);
    r.readValue(c.paramT);
    double x = 0, y = 0, w = 0, h = 0;
    r.readValue(x);
    r.readValue(y);
    r.readValue(w);
    r.readValue(h);
    c.brect = QRectF(x, y, w, h);
}
