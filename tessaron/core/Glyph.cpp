// Glyph identity, Unicode values, the record dictionary and the glyph's stream.
#include "tessaron/core/Glyph.h"

#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TextDirection.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <algorithm>

namespace ts {

// Maintains a glyph's identity, Unicode values and typed data records, and streams the glyph. The
// record dictionary holds one reference per record, so the methods that replace or drop a record
// release it as well. createData builds a record on first use, and modified discards those that an
// edit has outdated. Name and nameID are set together by setName, while id comes from a shared
// counter and is renewed even for a copy.
int VariationPair::var2index(unsigned v)
{
    // The offsets join two ranges: 0xFE00 gives 1 and 0xFE0F gives 16, then 0xE0100 gives 17 and
    // 0xE01EF gives 256.
    return v < 0xE0100 ? static_cast<int>(v - 0xFDFF) : static_cast<int>(v - 0xE00EF);
}

unsigned VariationPair::index2var(int n)
{
    // Exact inverse for 1 to 256: 16 gives 0xFE0F and 17 gives 0xE0100.
    return n <= 16 ? static_cast<unsigned>(n + 0xFDFF) : static_cast<unsigned>(n + 0xE00EF);
}

bool VariationPair::is_variation(unsigned v)
{
    return (v >= 0xFE00 && v <= 0xFE0F) || (v >= 0xE0100 && v <= 0xE01EF);
}

Glyph::Glyph()
{
    init();
}

Glyph::Glyph(const std::string& glyphName)
{
    // init zeroes nameID, so the name has to be set after it.
    init();
    setName(glyphName);
}

void Glyph::generateID()
{
    id = STATIC_UID++;
}

void Glyph::init()
{
    index = -1;
    mark = 0;
    nameID = 0;
    kerningLeft = 0;
    kerningRight = 0;
    std::fill(std::begin(numbers), std::end(numbers), 0);
    advanceWidth = 0;
    advanceHeight = 0;
    verticalSideBearing = 0;
    generateID();
}

void Glyph::setName(const std::string& glyphName)
{
    name = glyphName;
    // Assigning name directly would leave this identifier pointing at the old name.
    nameID = otl::_names.id(name);
}

GlyphData* Glyph::getData(GlyphDataType t) const
{
    auto it = records.find(t);
    return it == records.end() ? nullptr : it->second;
}

void Glyph::setData(const GlyphData* constRecord)
{
    if (!constRecord)
        return;
    // The dictionary takes over the caller's reference, so it holds the record as its own.
    GlyphData* record = const_cast<GlyphData*>(constRecord);
    const GlyphDataType t = record->getType();
    auto it = records.find(t);
    if (it != records.end()) {
        // Storing the same record again must stop here, or the release below would drop the record
        // being kept.
        if (it->second == record)
            return;
        if (it->second)
            it->second->remove();
        it->second = record;
        return;
    }
    records.emplace(t, record);
}

bool Glyph::killData(GlyphDataType t)
{
    if (records.empty())
        return false;
    // dtNone stands for all records here, not for one type.
    if (t == dtNone) {
        records.release();
        return true;
    }
    auto it = records.find(t);
    if (it == records.end())
        return false;
    if (it->second)
        it->second->remove();
    records.erase(it);
    return true;
}

bool Glyph::keepData(GlyphDataType t)
{
    auto it = records.find(t);
    if (it == records.end())
        return false;
    GlyphData* kept = it->second;
    // Erasing takes the entry out without releasing its record, so the kept one survives release()
    // and can be put back.
    records.erase(it);
    records.release();
    records.emplace(t, kept);
    return true;
}

TrueTypeData* Glyph::ttData()
{
    // The cast relies on records being filed under their own type, as setData and createData do.
    return static_cast<TrueTypeData*>(getData(dtTrueType));
}

const TrueTypeData* Glyph::ttData() const
{
    return static_cast<const TrueTypeData*>(getData(dtTrueType));
}

TrueTypeData* Glyph::ttDataCreate()
{
    return static_cast<TrueTypeData*>(createData(dtTrueType));
}

void Glyph::modified(GlyphDataType t)
{
    for (auto it = records.begin(); it != records.end();) {
        GlyphData* r = it->second;
        if (it->first == t) {
            if (r)
                r->updated();
            ++it;
        } else if (r && r->modified()) {
            // A record of another type that reports itself modified is released. erase returns the
            // next iterator, so this branch must not advance it again.
            r->remove();
            it = records.erase(it);
        } else {
            ++it;
        }
    }
}

void Glyph::copyFrom(const Glyph& other, bool withRecords)
{
    // Copying a glyph onto itself skips the fields, but index and id are still renewed below.
    if (&other != this) {
        name = other.name;
        unicodes = other.unicodes;
        variations = other.variations;
        components = other.components;
        tags = other.tags;
        flags = other.flags;
        values = other.values;
        info = other.info;
        otGlyphClass = other.otGlyphClass;
        otMarkClass = other.otMarkClass;
        otClasses = other.otClasses;
        carets = other.carets;
        kerningLeft = other.kerningLeft;
        kerningRight = other.kerningRight;
        mark = other.mark;
    }
    advanceWidth = other.advanceWidth;
    advanceHeight = other.advanceHeight;
    verticalSideBearing = other.verticalSideBearing;
    nameID = other.nameID;
    // The copy has no place in a glyph list yet, and a fresh id keeps it distinct from its source.
    index = -1;
    generateID();
    if (withRecords) {
        records.copyFrom(other.records);
        // The copied records must be attached to this glyph rather than to the source.
        for (auto& entry : records)
            if (entry.second)
                entry.second->setParent(this);
    }
}

void Glyph::addUnicode(unsigned u)
{
    // Refusing duplicates lets killUnicode stop after one match.
    if (u == 0xFFFFFFFFu || hasUnicode(u))
        return;
    unicodes.push_back(u);
}

void Glyph::setUnicode(unsigned u)
{
    unicodes.assign(1, u);
}

void Glyph::killUnicode(unsigned u)
{
    auto it = std::find(unicodes.begin(), unicodes.end(), u);
    // Removing the first value makes the next one primary.
    if (it != unicodes.end())
        unicodes.erase(it);
}

bool Glyph::hasUnicode(unsigned u) const
{
    return std::find(unicodes.begin(), unicodes.end(), u) != unicodes.end();
}

bool Glyph::isRTL() const
{
    // An unencoded glyph is judged by its name; otherwise a single right-to-left value is enough.
    if (unicodes.empty())
        return get_direction_name(name) == tdRightToLeft;
    for (unsigned u : unicodes)
        if (get_direction(u) == tdRightToLeft)
            return true;
    return false;
}

bool Glyph::noGoodName() const
{
    if (name.empty())
        return true;
    if (name[0] != '_')
        return false;
    // "_12" matches and "_1a" does not. A lone "_" matches too, since all_of is true for an empty
    // range.
    return std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace ts

namespace ts {

GlyphData* Glyph::createData(GlyphDataType t)
{
    auto it = records.find(t);
    if (it != records.end() && it->second)
        return it->second;
    GlyphData* created = nullptr;
    if (t == dtTrueType) {
        created = new TrueTypeData();
    } else if (t == dtTessaron) {
        TessaronData* outline = new TessaronData(nullptr);
        outline->init();
        created = outline;
    }
    // Types without a branch above yield null, and no empty entry is added.
    if (!created)
        return nullptr;
    // Indexing also fills an entry that exists with a null record, which emplace would leave
    // unchanged.
    records[t] = created;
    return created;
}

void Glyph::send(Transfer& t) const
{
    // A refused glyph gets no glyph_end, whereas one taken whole by glyph_object still does.
    if (!t.glyph_begin(name, -1))
        return;
    if (!t.glyph_object(*this)) {
        for (unsigned u : unicodes)
            t.unicode(u);
        for (const auto& tag : tags)
            t.glyph_tag(tag.first, tag.second);
        for (const Component& c : components)
            c.send(t);
        for (const Caret& c : carets)
            t.caret(c.value, c.name);
        // Of the typed records just the outline is sent, after the values, tags, components and
        // carets.
        if (const TessaronData* outline = tsData())
            outline->send(t);
    }
    t.glyph_end();
}

} // namespace ts
