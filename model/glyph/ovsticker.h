// Stickers: annotations on a glyph layer carried as element content, either a text box with
// curved arrows pointing at the outline or a drawn mark (arrow, circle, square, line, plus, star).
#pragma once

#include "model/object/ovobject.h"

#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class ovShape;

// One arrow of a text sticker: a cubic from a connector of the text box to the tip.
struct ovInfoArrow {
    QPointF end;
    QPointF bcp1;
    QPointF bcp2;
    bool operator==(const ovInfoArrow& other) const;
    bool operator!=(const ovInfoArrow& other) const { return !(*this == other); }
};

enum StickerKind : int {
    StickerText = 0,
    StickerArrow = 1,
    StickerCircle = 2,
    StickerSquare = 3,
    StickerLine = 4,
    StickerPlus = 5,
    StickerStar = 6
};

class StickerImpl : public ObjectImpl {
public:
    StickerImpl();
    ~StickerImpl() override;

    int type() const override { return 49; }
    QString tag() const override { return QStringLiteral("sticker"); }
    ovObject clone() const override;
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& reader) override;

    void setKind(int kind);

    // The units per em the text box is sized by when a drawn sticker becomes a text sticker;
    // the application registers the active font's, and 1000 holds without one.
    typedef double (*UnitsPerEmSource)();
    static void setUnitsPerEmSource(UnitsPerEmSource source);
    static double unitsPerEm();

    // Weak: the element that carries the sticker; not part of its value.
    ovObject shape;
    QString text;
    QRectF textRect;
    QMap<int, ovInfoArrow> arrows;
    int kind = StickerText;
    QVector<QPointF> points;
};

class ovSticker : public ovObject {
public:
    ovSticker() = default;
    explicit ovSticker(const ovObject& o) : ovObject(o) {}
    explicit ovSticker(const QString& text);
    ovSticker(int kind, const QVector<QPointF>& points);

    StickerImpl* d() const { return static_cast<StickerImpl*>(isLive() && type() == 49 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    // Setters change the field only: callers report the change.
    int kind() const;
    void setKind(int kind) const;
    QVector<QPointF> points() const;
    void setPoints(const QVector<QPointF>& points) const;
    QString text() const;
    void setText(const QString& text) const;
    QRectF textRect() const;
    void setTextRect(const QRectF& r) const;
    QMap<int, ovInfoArrow> arrows() const;
    void setArrows(const QMap<int, ovInfoArrow>& arrows) const;
    ovShape shape() const;
    void setShape(const ovShape& shape) const;
    // The text box, whatever the kind.
    QRectF boundingBox() const;
    // Points and text box move; the arrows keep pointing where they did.
    void move(const QPointF& offset) const;
    // The text box becomes the box of its image; arrows are mapped; points stay.
    void transform(const QTransform& t) const;
    // Kind and carrying element are not compared.
    bool compare(const ovSticker& other) const;

    static QString kindName(int kind);
};
