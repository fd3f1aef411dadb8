// Paint records of COLR version 1, one class per paint family, and the table that owns the paints
// and colour lines of one COLR table while it is read.
#pragma once

#include "tessaron/color/ColrRecords.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ot {

class PaintTable;
class Stream;
struct COLRcomponentV1;

// Child links keep two numbers: the child's key in the owning table and the raw offset field that
// put writes. After get both hold the child's position from the start of the COLR table; the
// builder stores in the offset fields the offsets relative to the paint's own format byte.
class PaintBase {
public:
    uint8_t format = 0;
    PaintTable* table = nullptr;
    uint32_t varIndexBase = 0;
    std::string key;
    bool visited = false;

    virtual uint32_t length() const { return 1; }
    virtual ~PaintBase() = default;
    virtual void buildKey();
    // The stream stands just after the format byte.
    virtual bool get(Stream* s);
    // Writes what follows the format byte.
    virtual void put(Stream* s) const;

protected:
    // The paint's own position from the start of the table: the stream stands after the format byte.
    uint32_t ownPosition(Stream* s) const;
    std::string head() const { return std::to_string(format); }
    bool variable() const { return (format & 1) != 0; }
};

class PaintColrLayers : public PaintBase {
public:
    uint8_t numLayers = 0;
    uint32_t firstLayerIndex = 0;

    uint32_t length() const override { return 6; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintSolid : public PaintBase {
public:
    ColorIndex color;

    uint32_t length() const override { return format == 3 ? 9 : 5; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintLinearGradient : public PaintBase {
public:
    uint32_t colorLine = 0;
    VarShort x0, y0, x1, y1, x2, y2;
    uint32_t colorLineOffset = 0;

    uint32_t length() const override { return format == 5 ? 20 : 16; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintRadialGradient : public PaintBase {
public:
    uint32_t colorLine = 0;
    VarShort x0, y0;
    VarUShort radius0;
    VarShort x1, y1;
    VarUShort radius1;
    uint32_t colorLineOffset = 0;

    uint32_t length() const override { return format == 7 ? 20 : 16; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

// The sweep gradient.
class PaintConicalGradient : public PaintBase {
public:
    uint32_t colorLine = 0;
    VarShort centerX, centerY;
    VarF2Dot14 startAngle, endAngle;
    uint32_t colorLineOffset = 0;

    uint32_t length() const override { return format == 9 ? 16 : 12; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintGlyph : public PaintBase {
public:
    uint32_t paint = 0;
    uint16_t glyphID = 0;
    uint32_t paintOffset = 0;

    uint32_t length() const override { return 6; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintColrGlyph : public PaintBase {
public:
    uint16_t glyphID = 0;

    uint32_t length() const override { return 3; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintTransformed : public PaintBase {
public:
    uint32_t paint = 0;
    Affine2x3 transform;
    uint32_t paintOffset = 0;
    uint32_t transformOffset = 0;

    uint32_t length() const override { return 7; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintTranslate : public PaintBase {
public:
    uint32_t paint = 0;
    VarShort dx, dy;
    uint32_t paintOffset = 0;

    uint32_t length() const override { return format == 15 ? 12 : 8; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintScale : public PaintBase {
public:
    uint32_t paint = 0;
    VarF2Dot14 scaleX = f2dot14(1.0);
    VarF2Dot14 scaleY = f2dot14(1.0);
    VarShort centerX, centerY;
    uint32_t paintOffset = 0;

    uint32_t length() const override;
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;

private:
    bool uniform() const { return format >= 20 && format <= 23; }
    bool centred() const { return format == 18 || format == 19 || format == 22 || format == 23; }
};

class PaintRotate : public PaintBase {
public:
    uint32_t paint = 0;
    VarF2Dot14 angle;
    VarShort centerX, centerY;
    uint32_t paintOffset = 0;

    uint32_t length() const override;
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintSkew : public PaintBase {
public:
    uint32_t paint = 0;
    VarF2Dot14 xSkewAngle, ySkewAngle;
    VarShort centerX, centerY;
    uint32_t paintOffset = 0;

    uint32_t length() const override;
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintComposite : public PaintBase {
public:
    uint32_t sourcePaint = 0;
    uint8_t compositeMode = 0;
    uint32_t backdropPaint = 0;
    uint32_t sourcePaintOffset = 0;
    uint32_t backdropPaintOffset = 0;

    uint32_t length() const override { return 8; }
    void buildKey() override;
    bool get(Stream* s) override;
    void put(Stream* s) const override;
};

class PaintTable {
public:
    // Paint graphs nested deeper than this are refused, when read and when flattened.
    static constexpr int kMaxDepth = 64;
    // Paints one glyph's flattening may visit: shared sub-graphs are flattened once per use.
    static constexpr long kMaxVisits = 100000;

    std::map<uint32_t, PaintBase*> paints; // owned
    std::map<uint32_t, ColorLine> colorLines;
    std::vector<uint32_t> layers;
    ColorBrush brush;
    uint32_t base = 0;
    // The table's length: no paint or colour line is read beyond it.
    uint32_t limit = 0xFFFFFFFFu;

    explicit PaintTable(uint32_t tableBase) : base(tableBase) {}
    ~PaintTable();
    PaintTable(PaintTable const&) = delete;
    PaintTable& operator=(PaintTable const&) = delete;

    PaintBase* factory(uint8_t format);
    uint32_t get_paint(uint32_t key, Stream* s);
    uint32_t get_color_line(uint32_t key, Stream* s, bool variable);
    // Flattens the graph under `paint` into components appended to `output`.
    bool decode(PaintBase* paint, std::list<COLRcomponentV1>& output, std::list<COLRcomponentV1>& pending);
    // Starts the work count of one glyph's flattening afresh.
    void startGlyph()
    {
        visits_ = 0;
        cutOff_ = false;
    }
    // Whether a flattening was cut off at a cycle or the work limits.
    bool cutOff() const { return cutOff_; }

private:
    PaintBase* lookup(uint32_t key) const;
    bool decodeFill(PaintBase* paint, std::list<COLRcomponentV1>& output, std::list<COLRcomponentV1>& pending);
    bool decodeChild(uint32_t child, std::list<COLRcomponentV1>& output, std::list<COLRcomponentV1>& pending);

    std::set<uint32_t> reading_;       // keys whose paints are being read
    std::set<PaintBase const*> open_;  // paints being flattened
    int readDepth_ = 0;
    long visits_ = 0;
    bool cutOff_ = false;
};

} // namespace ot
