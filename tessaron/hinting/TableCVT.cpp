// Control value table of visual hinting.
#include "tessaron/hinting/TableCVT.h"

namespace ts {

// Index fields go back to -1, meaning no entry, because 0 is a valid index.
void TableCVT::init()
{
    values.clear();
    hStems.clear();
    vStems.clear();
    topZones.clear();
    bottomZones.clear();
    stemCount = hStemCount = vStemCount = zoneCount = topZoneCount = bottomZoneCount = 0;
    firstStem = firstZone = zonePPMIndex = -1;
}

// Replaces the values only; stem and zone indexes stay as they were. The bytes 0xFF 0x38 become
// -200. Testing i + 1 rather than size() - 1 also copes with empty input, where the subtraction
// would wrap around.
void TableCVT::setData(const std::vector<uint8_t>& bytes)
{
    values.clear();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back(static_cast<int16_t>((bytes[i] << 8) | bytes[i + 1]));
}

void TableCVT::getData(std::vector<uint8_t>& out) const
{
    out.clear();
    out.reserve(values.size() * 2);
    for (int16_t v : values) {
        // Going through the unsigned type keeps the bit pattern, so -200 is written as 0xFF, 0x38
        // and setData reads it back unchanged.
        const uint16_t u = static_cast<uint16_t>(v);
        out.push_back(static_cast<uint8_t>(u >> 8));
        out.push_back(static_cast<uint8_t>(u & 0xFF));
    }
}

// Returns the index of the new entry, which is the number instructions use to refer to it. Entries
// are only appended, so indexes handed out earlier stay valid.
int32_t TableCVT::addValue(int16_t v)
{
    values.push_back(v);
    return static_cast<int32_t>(values.size()) - 1;
}

void TableCVT::setValue(int index, int16_t v)
{
    if (index >= 0 && static_cast<size_t>(index) < values.size())
        values[static_cast<size_t>(index)] = v;
}

// The table holds one such entry: the first call appends it, later calls overwrite it in place.
void TableCVT::addZonePPM(int16_t v)
{
    if (zonePPMIndex < 0)
        zonePPMIndex = addValue(v);
    else
        setValue(zonePPMIndex, v);
}

// Sizes the list before addHStem fills it; a slot not yet filled reads as -1.
void TableCVT::initHStems(int n)
{
    hStems.assign(static_cast<size_t>(n < 0 ? 0 : n), -1);
    hStemCount = n;
}

void TableCVT::initVStems(int n)
{
    vStems.assign(static_cast<size_t>(n < 0 ? 0 : n), -1);
    vStemCount = n;
}

void TableCVT::initTopZones(int n)
{
    topZones.assign(static_cast<size_t>(n < 0 ? 0 : n), cvtZone());
    topZoneCount = n;
}

void TableCVT::initBottomZones(int n)
{
    bottomZones.assign(static_cast<size_t>(n < 0 ? 0 : n), cvtZone());
    bottomZoneCount = n;
}

// The slot receives the table index, not the width: with four values present, a width of 80 goes
// to entry 4 and the slot holds 4. firstStem is shared by both directions and keeps the first
// index added.
void TableCVT::addStem(std::vector<int32_t>& list, int i, int width)
{
    const int32_t index = addValue(static_cast<int16_t>(width));
    if (firstStem < 0)
        firstStem = index;
    if (i >= 0 && static_cast<size_t>(i) < list.size())
        list[static_cast<size_t>(i)] = index;
    ++stemCount;
}

void TableCVT::addHStem(int i, int width) { addStem(hStems, i, width); }
void TableCVT::addVStem(int i, int width) { addStem(vStems, i, width); }

// Position and height are appended back to back, so the height sits at position + 1. The font
// program's fpgmRoundZone steps through entries in such pairs, so the order must not change.
int32_t TableCVT::addZone(std::vector<cvtZone>& list, int i, int position, int height)
{
    cvtZone z;
    z.position = addValue(static_cast<int16_t>(position));
    z.height = addValue(static_cast<int16_t>(height));
    if (firstZone < 0)
        firstZone = z.position;
    if (i >= 0 && static_cast<size_t>(i) < list.size())
        list[static_cast<size_t>(i)] = z;
    ++zoneCount;
    return z.position;
}

int32_t TableCVT::addTopZone(int i, int position, int height) { return addZone(topZones, i, position, height); }
int32_t TableCVT::addBottomZone(int i, int position, int height) { return addZone(bottomZones, i, position, height); }

namespace {
// Answers -1 for an index outside the list, the same value an unfilled slot gives, so callers need
// one test for both.
template <class T, class F>
int32_t lookup(const std::vector<T>& list, int i, F field)
{
    if (i < 0 || static_cast<size_t>(i) >= list.size())
        return -1;
    return field(list[static_cast<size_t>(i)]);
}
} // namespace

int32_t TableCVT::getHStem(int i) const { return lookup(hStems, i, [](int32_t v) { return v; }); }
int32_t TableCVT::getVStem(int i) const { return lookup(vStems, i, [](int32_t v) { return v; }); }
int32_t TableCVT::getTopZone(int i) const { return lookup(topZones, i, [](const cvtZone& z) { return z.position; }); }
int32_t TableCVT::getBottomZone(int i) const
{
    return lookup(bottomZones, i, [](const cvtZone& z) { return z.position; });
}

} // namespace ts
