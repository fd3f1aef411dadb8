// Glyph-data records: the base answers and the record dictionary's ownership.
#include "tessaron/core/GlyphData.h"

namespace ts {

// Gives records a default empty box and lets the dictionary drop its one reference per record,
// whether it is destroyed, emptied or refilled with copies.
Rect GlyphData::boundingBox(const GlyphsR&, const Matrix&, bool, bool)
{
    return Rect();
}

GlyphDataDict::~GlyphDataDict()
{
    // Parents are cleared while the records are still held, since one referenced elsewhere may
    // outlive this dictionary.
    for (auto& entry : *this)
        if (entry.second)
            entry.second->setParent(nullptr);
    release();
}

void GlyphDataDict::release()
{
    for (auto& entry : *this)
        if (entry.second)
            entry.second->remove();
    clear();
}

void GlyphDataDict::copyFrom(const GlyphDataDict& other)
{
    if (&other == this)
        return;
    release();
    for (const auto& entry : other) {
        if (!entry.second)
            continue;
        GlyphData* c = entry.second->copy();
        if (c)
            (*this)[entry.first] = c;
    }
}

} // namespace ts
