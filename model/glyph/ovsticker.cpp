// Stickers: kinds, moves, comparison and their records in both block forms and the 2015 form.
#include "model/glyph/ovsticker.h"

#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockvalueskip.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include <QTransform>

#include <atomic>
#include <cmath>

namespace {

constexpr int kTagArrowRect = -206;
// The two Old tags are accepted on reading as the same fields as their counterparts;
// writeDataBlock() uses -206 and 132.
constexpr int kTagArrowRectOld = -66;
constexpr int kTagText = -21;
constexpr int kTagArrowInfo = 132;
constexpr int kTagArrowInfoOld = 79;
constexpr int kTagArrowKey = -207;
constexpr int kTagArrowEnd = -208;
constexpr int kTagArrowBCP1 = -209;
constexpr int kTagArrowBCP2 = -210;
constexpr int kTagAppearance = -326;
constexpr int kTagPoints = 55;
constexpr int kTagPoint = -33;

std::atomic<StickerImpl::UnitsPerEmSource> upmSource{nullptr};

bool fuzzyNumber(double a, double b)
{
    // Next to zero a relative test fails for anything but zero itself, so an absolute one steps
    // in: 0 and 1e-13 are equal here. Otherwise the difference may reach 1e-12 of the smaller
    // magnitude: 1000 and 1000.0000000001 differ by 1e-10, which scales to 100 and stays below
    // 1000.
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// The rectangle rule: 0 equals only 0.
bool relNumber(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

bool fuzzyPoint(const QPointF& a, const QPointF& b) { return fuzzyNumber(a.x(), b.x()) && fuzzyNumber(a.y(), b.y()); }


} // namespace

bool ovInfoArrow::operator==(const ovInfoArrow& o) const
{
    return fuzzyPoint(end, o.end) && fuzzyPoint(bcp1, o.bcp1) && fuzzyPoint(bcp2, o.bcp2);
}

StickerImpl::StickerImpl() = default;
StickerImpl::~StickerImpl() = default;

void StickerImpl::setUnitsPerEmSource(UnitsPerEmSource source) { upmSource.store(source); }

double StickerImpl::unitsPerEm()
{
    // Loaded once into a local, so the pointer tested is the pointer called even if the source is
    // replaced meanwhile. A result of zero, below zero or NaN falls back to 1000 as well.
    const UnitsPerEmSource source = upmSource.load();
    const double upm = source ? source() : 0;
    return upm > 0 ? upm : 1000;
}

// The carrying shape is left out: the copy belongs to no element until setShape() is called on it.
ovObject StickerImpl::clone() const
{
    auto* s = new StickerImpl;
    s->text = text;
    s->textRect = textRect;
    s->arrows = arrows;
    s->kind = kind;
    s->points = points;
    return ovObject(s);
}

// Switches the kind and derives the geometry the new kind needs from what the old one had. A
// change between two drawn kinds keeps points and box as they are.
void StickerImpl::setKind(int k)
{
    if (k == kind)
        return;
    const double f = unitsPerEm() / 1000.0;
    if (k == StickerText) {
        // A box of positive size is kept. Otherwise one is centred on the first point: at 2000
        // units per em f is 2, and a point at (500, 300) gives a box at (220, 252), 560 wide and
        // 96 high.
        if (!points.isEmpty() && !(textRect.width() > 0 && textRect.height() > 0)) {
            const QPointF p0 = points.front();
            textRect = QRectF(p0.x() - 140 * f, p0.y() - 24 * f, 280 * f, 48 * f);
        }
    } else if (kind == StickerText) {
        // The first point is the centre of the box, the second its corner at the largest x and y:
        // the box (180, 180, 100, 100) gives (230, 230) and (280, 280). Earlier points are
        // replaced.
        const QPointF c(textRect.x() + textRect.width() / 2, textRect.y() + textRect.height() / 2);
        points = {c, c + QPointF(textRect.width() / 2, textRect.height() / 2)};
    }
    kind = k;
}

void StickerImpl::writeDataBlock(BlockWriter& w)
{
    if (kind == StickerText) {
        w.appendValue(kTagArrowRect, textRect, QRectF());
        w.appendValue(kTagText, text, QString());
        for (auto it = arrows.constBegin(); it != arrows.constEnd(); ++it) {
            w.dictCreate(kTagArrowInfo);
            w.appendValue(kTagArrowKey, it.key(), 0);
            w.appendValue(kTagArrowEnd, it->end, QPointF());
            w.appendValue(kTagArrowBCP1, it->bcp1, QPointF());
            w.appendValue(kTagArrowBCP2, it->bcp2, QPointF());
            w.dictClose();
        }
    }
    w.appendValue(kTagAppearance, kind, 1);
    if (!points.isEmpty() && w.arrayCreate(kTagPoints, points.size())) {
        // Every point is written, (0, 0) too, so the array always holds them all.
        for (const QPointF& p : points)
            w.appendValueNoDefault(kTagPoint, p);
        w.arrayClose();
    }
}

bool StickerImpl::readDataBlock(BlockReader& r)
{
    arrows.clear();
    points.clear();
    text.clear();
    // Must match the default 1 that writeDataBlock() passes for the kind, so that a record without
    // that tag reads back as an arrow, although a new StickerImpl starts as text.
    kind = StickerArrow;
    int tag = 0;
    bool stop = false;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagPoints: {
            points.clear();
            readPointArray(r, kTagPoint, [&](const QPointF& p) { points.append(p); });
            break;
        }
        case kTagArrowInfo:
        case kTagArrowInfoOld: {
            if (!r.dictOpen()) {
                stop = !skipBlockValue(r);
                break;
            }
            int key = 0;
            ovInfoArrow a;
            int t = 0;
            bool known = true;
            while (known && r.readTag(t)) {
                switch (t) {
                case kTagArrowKey:
                // The short tags -3 to -6 stand for the same four fields inside an arrow
                // dictionary.
                case -3: r.readValue(key); break;
                case kTagArrowEnd:
                case -4: r.readValue(a.end); break;
                case kTagArrowBCP1:
                case -5: r.readValue(a.bcp1); break;
                case kTagArrowBCP2:
                case -6: r.readValue(a.bcp2); break;
                default: known = skipBlockValue(r); break;
                }
            }
            // Reached also when an unknown value could not be stepped over: the arrow is stored
            // with the fields read so far, and the others stay 0 or (0, 0).
            r.dictClose();
            arrows.insert(key, a);
            break;
        }
        case kTagAppearance: r.readValue(kind); break;
        case kTagArrowRect:
        case kTagArrowRectOld: r.readValue(textRect); break;
        case kTagText: r.readValue(text); break;
        default:
            if (!skipBlockValue(r))
                stop = true;
            break;
        }
        // A break inside the switch leaves just the switch, so the flag is what ends the loop. The
        // fields read up to that point are kept and the result is still true.
        if (stop)
            break;
    }
    return true;
}

// The same numbers mean other things in this form: -6 is an arrow's key here and its second
// control point in the block form. Kind and points are not touched, so a fresh object stays a text
// sticker.
bool StickerImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    arrows.clear();
    text.clear();
    int tag = 0;
    int length = 0;
    while (r.readTag(tag, &length)) {
        if (r.failed())
            return false;
        switch (tag) {
        case -5: r.readValue(text); break;
        case -4: r.readValue(textRect); break;
        case -10: {
            int key = 0;
            ovInfoArrow a;
            int t = 0;
            // Tag 0 closes the arrow group. An unknown tag inside it fails the whole read, unlike
            // one outside.
            while (r.readTag(t, nullptr) && t != 0) {
                if (r.failed())
                    return false;
                switch (t) {
                case -6: r.readValue(key); break;
                case -7: r.readValue(a.end); break;
                case -8: r.readValue(a.bcp1); break;
                case -9: r.readValue(a.bcp2); break;
                default: return false;
                }
            }
            if (r.failed())
                return false;
            arrows.insert(key, a);
            break;
        }
        default:
            // Groups carry their length; a bare value of an unknown tag cannot be stepped over.
            if (tag > 0 && length > 0 && r.dataStreamPtr())
                r.dataStreamPtr()->skipRawData(length);
            break;
        }
    }
    return !r.failed();
}

// --- handle ---------------------------------------------------------------------------------------

ovShape::ovShape(const ovSticker& sticker) : ovObject(new ShapeImpl(ovShapeData(ovObject(new ShapeDataImpl)), false))
{
    ShapeDataImpl* data = shapeData().live();
    if (!data || !sticker.isValid())
        return;
    data->shapeType = ShapeSticker;
    data->sticker = sticker;
    sticker.setShape(*this);
}

ovSticker::ovSticker(const QString& t) : ovObject(new StickerImpl)
{
    StickerImpl* s = d();
    s->kind = StickerText;
    s->text = t;
    s->textRect = QRectF(180, 180, 100, 100);
}

ovSticker::ovSticker(int k, const QVector<QPointF>& pts) : ovObject(new StickerImpl)
{
    StickerImpl* s = d();
    s->kind = k;
    s->points = pts;
    // The empty box tells StickerImpl::setKind() to build one around the first point if this
    // sticker later becomes text.
    s->textRect = QRectF(0, 0, 0, 0);
}

int ovSticker::kind() const { return d() ? d()->kind : StickerText; }
void ovSticker::setKind(int k) const
{
    if (StickerImpl* s = d())
        s->setKind(k);
}
QVector<QPointF> ovSticker::points() const { return d() ? d()->points : QVector<QPointF>(); }
void ovSticker::setPoints(const QVector<QPointF>& p) const
{
    if (StickerImpl* s = d())
        s->points = p;
}
QString ovSticker::text() const { return d() ? d()->text : QString(); }
void ovSticker::setText(const QString& t) const
{
    if (StickerImpl* s = d())
        s->text = t;
}
QRectF ovSticker::textRect() const { return d() ? d()->textRect : QRectF(0, 0, 0, 0); }
void ovSticker::setTextRect(const QRectF& r) const
{
    if (StickerImpl* s = d())
        s->textRect = r;
}
QMap<int, ovInfoArrow> ovSticker::arrows() const { return d() ? d()->arrows : QMap<int, ovInfoArrow>(); }
void ovSticker::setArrows(const QMap<int, ovInfoArrow>& a) const
{
    if (StickerImpl* s = d())
        s->arrows = a;
}
ovShape ovSticker::shape() const { return d() ? ovShape(d()->shape) : ovShape(); }
void ovSticker::setShape(const ovShape& shape) const
{
    if (StickerImpl* s = d()) {
        s->shape = shape;
        // The shape holds the sticker through its data, so a strong handle back would keep both
        // alive for good. The flag is set on the stored handle, not on the caller's.
        s->shape.setWeakRef(true);
    }
}
QRectF ovSticker::boundingBox() const { return textRect(); }

void ovSticker::move(const QPointF& offset) const
{
    StickerImpl* s = d();
    if (!s)
        return;
    for (QPointF& p : s->points)
        p += offset;
    // moveTopLeft() keeps the size of the box; setTopLeft() would stretch it.
    s->textRect.moveTopLeft(s->textRect.topLeft() + offset);
}

void ovSticker::transform(const QTransform& t) const
{
    StickerImpl* s = d();
    if (!s)
        return;
    // mapRect() returns the upright box around the image, so turns add up: a 100 by 100 box turned
    // by 45 degrees becomes about 141 wide, and turning it back gives 200, not 100.
    s->textRect = t.mapRect(s->textRect);
    for (ovInfoArrow& a : s->arrows) {
        a.end = t.map(a.end);
        a.bcp1 = t.map(a.bcp1);
        a.bcp2 = t.map(a.bcp2);
    }
}

bool ovSticker::compare(const ovSticker& other) const
{
    const StickerImpl* a = d();
    const StickerImpl* b = other.d();
    if (!a || !b)
        return false;
    if (a->points.size() != b->points.size())
        return false;
    for (int i = 0; i < a->points.size(); ++i)
        if (!fuzzyPoint(a->points[i], b->points[i]))
            return false;
    const QRectF& r = a->textRect;
    const QRectF& q = b->textRect;
    if (!relNumber(r.x(), q.x()) || !relNumber(r.y(), q.y()) || !relNumber(r.width(), q.width()) ||
        !relNumber(r.height(), q.height()))
        return false;
    if (a->text != b->text)
        return false;
    if (a->arrows.size() != b->arrows.size())
        return false;
    // QMap iterates in key order and the sizes are equal, so both iterators meet matching keys and
    // j cannot run past its end.
    for (auto i = a->arrows.constBegin(), j = b->arrows.constBegin(); i != a->arrows.constEnd(); ++i, ++j)
        if (i.key() != j.key() || i.value() != j.value())
            return false;
    return true;
}

QString ovSticker::kindName(int k)
{
    static const char* const names[] = {"text", "arrow", "circle", "square", "line", "plus", "star"};
    return k >= 0 && k < 7 ? QString::fromLatin1(names[k]) : QString();
}
