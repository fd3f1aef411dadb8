// The typed data records of a glyph and the dictionary that holds them.
#pragma once

#include "tessaron/core/Object.h"
#include "tessaron/geometry/Rect.h"

#include <map>

namespace ts {

class Glyph;
class GlyphsR;
class TessaronData;
struct Matrix;

enum GlyphDataType { dtNone = 0, dtTessaron = 1, dtTrueType = 2, dtType1 = 3, dtCFF = 4, dtQuenari = 5, dtBitmaps = 6 };

enum GlyphDataStatus { gdsOK = 0, gdsInvalid = 1 };

class GlyphData : public Object {
public:
    int status = gdsOK;

    bool OK() const { return status == gdsOK; }
    bool bad() const { return status != gdsOK; }

    GlyphData* copy() const override { return nullptr; }
    GlyphData* clone() override
    {
        Object::clone();
        return this;
    }
    virtual GlyphDataType getType() const { return dtNone; }
    // Marks derived caches stale after the record itself was edited.
    virtual void updated() {}
    // Whether the record must go when another record of the same glyph was edited.
    virtual bool modified() { return true; }
    virtual bool hasBody(bool) const { return false; }
    virtual bool hasPictures(bool) const { return false; }
    virtual bool hasSvg() const { return false; }
    virtual bool hasColors() const { return false; }
    virtual bool hasHints() const { return false; }
    virtual unsigned countPictures() const { return 0; }
    virtual unsigned countShapes() const { return 0; }
    virtual Rect boundingBox(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool withNonSpacing);
    virtual void setParent(Glyph*) {}
    virtual void transform(const Matrix&, bool) {}
    // A new outline record the caller owns, or null.
    virtual TessaronData* getTessaronData() { return nullptr; }
};

// One record per type, walked in type order; the dictionary owns one reference to each record.
class GlyphDataDict : public std::map<GlyphDataType, GlyphData*> {
public:
    GlyphDataDict() = default;
    GlyphDataDict(const GlyphDataDict&) = delete;
    GlyphDataDict& operator=(const GlyphDataDict&) = delete;
    ~GlyphDataDict();

    // Replaces the records by copies of the other's; records that cannot copy themselves are left out.
    void copyFrom(const GlyphDataDict& other);
    // Releases every record and empties the dictionary.
    void release();
};

} // namespace ts
