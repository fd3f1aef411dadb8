// Value records, device tables and anchors in their binary and feature-file forms.
#include "tessaron/opentype/GPosValue.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <map>

namespace otl {

namespace {

// Makes the slot a deep copy of the source, so each owner can delete its own table. A null source
// frees and nulls the slot; otherwise an existing table is reused and overwritten. The slot must
// hold null or a table it owns, never an uninitialized pointer.
void copyDevice(DeviceTable*& to, const DeviceTable* from)
{
    if (!from) {
        delete to;
        to = nullptr;
        return;
    }
    if (!to)
        to = new DeviceTable;
    *to = *from;
}

// Compares by content instead of by address.
bool sameDevice(const DeviceTable* a, const DeviceTable* b)
{
    // Two missing tables are equal, but a missing table differs from one that is present without
    // records.
    if (!a || !b)
        return !a && !b;
    return !(*a != *b);
}

// Reads a device table into a fresh slot; an unknown format leaves the slot empty.
void readDevice(DeviceTable*& slot, ot::Stream* s, uint32_t offset)
{
    if (!slot)
        slot = new DeviceTable;
    // A rejected table must not stay behind as an empty one, because a non-null slot later sets a
    // format bit and gets written. Nulling it also keeps the owner's destructor from deleting it
    // twice.
    if (!slot->getBin(s, offset)) {
        delete slot;
        slot = nullptr;
    }
}

// Returns a new table that the caller owns, or null if there are no corrections. The map is
// ordered by size, so the records come out ascending.
DeviceTable* fromVOLT(const std::map<int, int>& corrections)
{
    if (corrections.empty())
        return nullptr;
    DeviceTable* d = new DeviceTable;
    for (const auto& c : corrections)
        d->records.push_back({static_cast<uint16_t>(c.first), static_cast<int8_t>(c.second)});
    return d;
}

// Adds to the map without clearing it: an entry with the same size is replaced and others stay. A
// missing table changes nothing.
void toVOLT(const DeviceTable* d, std::map<int, int>& corrections)
{
    if (!d)
        return;
    for (const DeviceTableRecord& r : d->records)
        corrections[r.size] = r.delta;
}

} // namespace

bool DeviceTable::getBin(ot::Stream* s, uint32_t offset)
{
    // Both forms begin with three words and the format comes last, so the first two can be taken
    // as sizes or as variation indices only after the third is read.
    s->seekg(offset);
    const uint16_t first = s->us();
    const uint16_t second = s->us();
    const uint16_t format = s->us();
    checkRead(s);
    if (format == 0x8000) {
        variationIndex = true;
        outerIndex = first;
        innerIndex = second;
        return true;
    }
    if (format < 1 || format > 3)
        return false;
    // A reversed range holds no sizes. It still counts as read, so the caller keeps a table
    // without records.
    if (second < first)
        return true;
    const unsigned bits = 1u << format; // 2, 4 or 8
    const unsigned perWord = 16 / bits;
    // Widened before the subtraction result is incremented, so the full range 0 to 65535 gives
    // 65536 and does not wrap to 0.
    const uint32_t count = uint32_t(second) - first + 1;
    // Rounds up, since a partly filled last word is stored whole: 9 sizes in format 1, at 8 per
    // word, take 2 words.
    const uint32_t words = (count + perWord - 1) / perWord;
    uint32_t size = first;
    for (uint32_t w = 0; w < words; ++w) {
        const uint16_t word = s->us();
        // The size check stops inside the last word, where the remaining bits are padding. With
        // first 12, second 14 and format 1, the word 0x7000 gives +1 for 12, -1 for 13 and 0 for
        // 14; zero deltas are recorded as well.
        for (unsigned k = 0; k < perWord && size <= second; ++k, ++size) {
            const unsigned shift = 16 - bits * (k + 1);
            int v = (word >> shift) & ((1u << bits) - 1);
            // Sign extension: if the top bit of the field is set, the value is negative. In 4
            // bits, 13 has bit 8 set and becomes 13 - 16 = -3.
            if (v & (1 << (bits - 1)))
                v -= 1 << bits;
            records.push_back({static_cast<uint16_t>(size), static_cast<int8_t>(v)});
        }
    }
    checkRead(s);
    return true;
}

void DeviceTable::dumpBin(ot::Stream* s) const
{
    // The variation form has no delta words; any records are left out.
    if (variationIndex) {
        s->us(outerIndex);
        s->us(innerIndex);
        s->us(0x8000);
        return;
    }
    uint16_t format = 1;
    // Finds the smallest format whose fields hold every delta: -2 to 1 for format 1, -8 to 7 for
    // format 2, otherwise 3. The format never goes down again, so one large delta decides for the
    // whole table.
    for (const DeviceTableRecord& r : records) {
        if (r.delta < -8 || r.delta > 7)
            format = 3;
        else if ((r.delta < -2 || r.delta > 1) && format < 2)
            format = 2;
    }
    // Has to come before the range search, which reads records[0].
    if (records.empty()) {
        // Nothing to correct: an empty range of the smallest format.
        s->us(0);
        s->us(0);
        s->us(1);
        s->us(0);
        return;
    }
    uint16_t lo = records[0].size, hi = records[0].size;
    // Records need not be sorted, so the range is searched for. It is wide if sizes lie far apart,
    // as each size between them takes a field too.
    for (const DeviceTableRecord& r : records) {
        lo = std::min(lo, r.size);
        hi = std::max(hi, r.size);
    }
    // The binary form has a delta for each size in the range, so gaps are filled with 0. If a size
    // occurs twice, the later record wins.
    std::vector<int8_t> deltas(size_t(hi) - lo + 1, 0);
    for (const DeviceTableRecord& r : records)
        deltas[r.size - lo] = r.delta;
    s->us(lo);
    s->us(hi);
    s->us(format);
    const unsigned bits = 1u << format;
    const unsigned perWord = 16 / bits;
    // Packs from the high bits down, mirroring getBin. Deltas -3 at size 11 and 5 at size 14 need
    // format 2; the list -3, 0, 0, 5 becomes the word 0xD005. Unused fields at the end stay 0.
    for (size_t i = 0; i < deltas.size(); i += perWord) {
        uint16_t word = 0;
        for (unsigned k = 0; k < perWord; ++k) {
            const size_t at = i + k;
            if (at >= deltas.size())
                break;
            // -128 has no field of its own in 8 bits of a signed byte range that the format packs; it is written as 0.
            const int d = deltas[at] == -128 ? 0 : deltas[at];
            word = static_cast<uint16_t>(word | ((unsigned(d) & ((1u << bits) - 1)) << (16 - bits * (k + 1))));
        }
        s->us(word);
    }
}

bool DeviceTable::operator!=(const DeviceTable& other) const
{
    if (records.size() != other.records.size())
        return true;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].size != other.records[i].size || records[i].delta != other.records[i].delta)
            return true;
    return false;
}

// Returns the address of the member, so callers can replace or null the pointer itself. The index
// must be 0 to 3, and its order matches the value-format bits, on which the loops over bits 1 <<
// i, 0x10 << i and 0x100 << i depend.
DeviceTable** GPosValue::device(int i)
{
    DeviceTable** d[4] = {&xPlacementDevice, &yPlacementDevice, &xAdvanceDevice, &yAdvanceDevice};
    return d[i];
}

const DeviceTable* GPosValue::device(int i) const
{
    const DeviceTable* d[4] = {xPlacementDevice, yPlacementDevice, xAdvanceDevice, yAdvanceDevice};
    return d[i];
}

GPosValue& GPosValue::operator=(const GPosValue& other)
{
    if (this == &other)
        return *this;
    xPlacement = other.xPlacement;
    yPlacement = other.yPlacement;
    xAdvance = other.xAdvance;
    yAdvance = other.yAdvance;
    // Device tables are cloned, so both values can be destroyed independently. The copy
    // constructor relies on this too; its member initializers have already set the pointers to
    // null.
    for (int i = 0; i < 4; ++i) {
        copyDevice(*device(i), other.device(i));
        ids[i] = other.ids[i];
    }
    return *this;
}

// Drops the device pointers without freeing them, so tables owned at this point must be deleted
// first, as clear does.
void GPosValue::init()
{
    xPlacement = yPlacement = xAdvance = yAdvance = 0;
    for (int i = 0; i < 4; ++i) {
        *device(i) = nullptr;
        ids[i] = 0;
    }
}

// Frees the tables and then nulls the pointers, which lets it run again, for instance from the
// destructor, without a double delete.
void GPosValue::clear()
{
    for (int i = 0; i < 4; ++i)
        delete *device(i);
    init();
}

void GPosValue::getBin(ot::Stream* s, uint32_t offset, uint32_t base, uint16_t valueFormat)
{
    // Fields that the format leaves out are not touched below, so they have to be zero beforehand.
    clear();
    s->seekg(offset);
    int16_t* values[4] = {&xPlacement, &yPlacement, &xAdvance, &yAdvance};
    // The record is packed: a clear bit takes no space. With format 0x0044 the first word is the x
    // advance and the second the offset of its device table.
    for (int i = 0; i < 4; ++i)
        if (valueFormat & (1u << i))
            *values[i] = s->s();
    uint16_t deviceOffsets[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        if (valueFormat & (0x10u << i))
            deviceOffsets[i] = s->us();
    for (int i = 0; i < 4; ++i)
        if (valueFormat & (0x100u << i))
            ids[i] = s->us();
    // Remembered after the last field, because reading device tables moves the stream away and
    // callers read the next record from here.
    const uint32_t behind = currentReadPos(s);
    bool any = false;
    for (int i = 0; i < 4; ++i)
        if (deviceOffsets[i]) {
            // The offset counts from the enclosing table, not from this record.
            readDevice(*device(i), s, base + deviceOffsets[i]);
            any = true;
        }
    if (any)
        s->seekg(behind);
}

// First of two passes: writes the numbers and zero placeholders, noting where each placeholder
// lies. dumpBinD later writes the tables and fills the placeholders in, so an array of records can
// stay contiguous with its devices behind it.
void GPosValue::dumpBinV(ot::Stream* s, uint32_t, uint16_t valueFormat, DeviceTablesOffsets& offsets) const
{
    offsets = DeviceTablesOffsets();
    uint32_t* slots[4] = {&offsets.xPlacement, &offsets.yPlacement, &offsets.xAdvance, &offsets.yAdvance};
    const int16_t values[4] = {xPlacement, yPlacement, xAdvance, yAdvance};
    for (int i = 0; i < 4; ++i)
        if (valueFormat & (1u << i))
            s->s(values[i]);
    for (int i = 0; i < 4; ++i)
        if (valueFormat & (0x10u << i)) {
            // A set bit without a table still writes its zero word, since records sharing a format
            // must be equally long; its slot stays 0 and the second pass skips it.
            if (device(i))
                *slots[i] = currentWritePos(s);
            s->us(0);
        }
    for (int i = 0; i < 4; ++i)
        if (valueFormat & (0x100u << i))
            s->us(ids[i]);
}

// Second pass, to be run on the same value with the offsets from dumpBinV and the base that
// readers will count from.
void GPosValue::dumpBinD(ot::Stream* s, uint32_t base, uint16_t, const DeviceTablesOffsets& offsets) const
{
    const uint32_t slots[4] = {offsets.xPlacement, offsets.yPlacement, offsets.xAdvance, offsets.yAdvance};
    for (int i = 0; i < 4; ++i) {
        if (!slots[i] || !device(i))
            continue;
        // The placeholder is filled before the table is written, while the stream still stands at
        // the table's start.
        dumpCurrentOffset(s, base, slots[i]);
        device(i)->dumpBin(s);
    }
}

// Gives the smallest format that loses nothing of this value. An x advance of -20 with a device
// table gives 0x0004 | 0x0040 = 0x0044. Records that share one format need the union of their
// bits.
uint16_t GPosValue::makeBinFormat() const
{
    uint16_t f = 0;
    const int16_t values[4] = {xPlacement, yPlacement, xAdvance, yAdvance};
    for (int i = 0; i < 4; ++i) {
        if (values[i])
            f |= uint16_t(1u << i);
        if (device(i))
            f |= uint16_t(0x10u << i);
        if (ids[i])
            f |= uint16_t(0x100u << i);
    }
    return f;
}

// The ids do not count here, so a value carrying only ids is empty although makeBinFormat returns
// a nonzero format for it.
bool GPosValue::empty() const
{
    return !xPlacement && !yPlacement && !xAdvance && !yAdvance && !xPlacementDevice && !yPlacementDevice &&
           !xAdvanceDevice && !yAdvanceDevice;
}

bool GPosValue::operator==(const GPosValue& o) const
{
    if (xPlacement != o.xPlacement || yPlacement != o.yPlacement || xAdvance != o.xAdvance || yAdvance != o.yAdvance)
        return false;
    for (int i = 0; i < 4; ++i)
        if (ids[i] != o.ids[i] || !sameDevice(device(i), o.device(i)))
            return false;
    return true;
}

// Values that differ only in devices or ids are neither less nor greater than each other, yet ==
// tells them apart. An ordered container using this would treat them as one key.
bool GPosValue::operator<(const GPosValue& o) const
{
    if (xPlacement != o.xPlacement)
        return xPlacement < o.xPlacement;
    if (yPlacement != o.yPlacement)
        return yPlacement < o.yPlacement;
    if (xAdvance != o.xAdvance)
        return xAdvance < o.xAdvance;
    return yAdvance < o.yAdvance;
}

void GPosValue::dumpFea4(std::ostream& out) const
{
    out << '<' << xPlacement << ' ' << yPlacement << ' ' << xAdvance << ' ' << yAdvance << '>';
}

void GPosValue::dumpFeaAll(std::ostream& out) const
{
    out << '<' << xPlacement << ' ' << yPlacement << ' ' << xAdvance << ' ' << yAdvance << ' ';
    for (int i = 0; i < 4; ++i)
        if (device(i))
            out << ' ';
    out << '>';
}

// Chooses the shortest form that holds the four numbers. A lone x advance of -20 prints as -20,
// while a y advance or any placement needs all four in brackets.
void GPosValue::dumpFea(std::ostream& out) const
{
    if (xPlacement || yPlacement)
        dumpFea4(out);
    else if (empty())
        out << '0';
    else if (yAdvance)
        dumpFea4(out);
    else
        out << xAdvance;
}

// Converts without clearing first: the y advance and its device stay as they were, and an empty
// correction map leaves the existing device in place.
void GPosValue::getVOLT(const volt::VoltPosData& pos)
{
    xAdvance = static_cast<int16_t>(pos.advance);
    xPlacement = static_cast<int16_t>(pos.dx);
    yPlacement = static_cast<int16_t>(pos.dy);
    if (DeviceTable* d = fromVOLT(pos.advanceDevice)) {
        delete xAdvanceDevice;
        xAdvanceDevice = d;
    }
    if (DeviceTable* d = fromVOLT(pos.dxDevice)) {
        delete xPlacementDevice;
        xPlacementDevice = d;
    }
    if (DeviceTable* d = fromVOLT(pos.dyDevice)) {
        delete yPlacementDevice;
        yPlacementDevice = d;
    }
}

void GPosValue::dumpVOLT(volt::VoltPosData& pos) const
{
    pos.advance = xAdvance;
    pos.dx = xPlacement;
    pos.dy = yPlacement;
    toVOLT(xAdvanceDevice, pos.advanceDevice);
    toVOLT(xPlacementDevice, pos.dxDevice);
    toVOLT(yPlacementDevice, pos.dyDevice);
}

void AnchorTable::getVOLT(const volt::VoltPosData& pos)
{
    x = static_cast<int16_t>(pos.dx);
    y = static_cast<int16_t>(pos.dy);
    // The old table is deleted only once a replacement exists.
    if (DeviceTable* d = fromVOLT(pos.dxDevice)) {
        delete xDevice;
        xDevice = d;
    }
    if (DeviceTable* d = fromVOLT(pos.dyDevice)) {
        delete yDevice;
        yDevice = d;
    }
}

void AnchorTable::dumpVOLT(volt::VoltPosData& pos) const
{
    pos.advance = 0;
    pos.dx = x;
    pos.dy = y;
    toVOLT(xDevice, pos.dxDevice);
    toVOLT(yDevice, pos.dyDevice);
}

AnchorTable::~AnchorTable()
{
    delete xDevice;
    delete yDevice;
}

// Clones the devices, so each anchor deletes its own. The copy constructor comes through here with
// both pointers already null.
AnchorTable& AnchorTable::operator=(const AnchorTable& other)
{
    if (this == &other)
        return *this;
    x = other.x;
    y = other.y;
    contourPoint = other.contourPoint;
    copyDevice(xDevice, other.xDevice);
    copyDevice(yDevice, other.yDevice);
    return *this;
}

void AnchorTable::getBin(ot::Stream* s, uint32_t offset)
{
    s->seekg(offset);
    const uint16_t format = s->us();
    // Reset before the format is examined, so an unknown format leaves the anchor at 0, 0.
    x = y = 0;
    if (format == 1 || format == 2 || format == 3) {
        x = s->s();
        y = s->s();
        checkRead(s);
    }
    if (format == 2) {
        contourPoint = s->s();
        checkRead(s);
    } else if (format == 3) {
        const uint16_t xo = s->us();
        const uint16_t yo = s->us();
        // Device tables lie elsewhere, so the position behind the anchor is kept and restored
        // after they are read.
        const uint32_t behind = currentReadPos(s);
        // A zero offset means no table. Others count from the anchor's own start.
        if (xo)
            readDevice(xDevice, s, offset + xo);
        if (yo)
            readDevice(yDevice, s, offset + yo);
        s->seekg(behind);
    } else if (format != 1) {
        ts::eLog << "Layout parsing warning 0006: " << "anchor table format = " << format << std::endl;
    }
}

// The format follows from the content: a contour point gives format 2, which has no room for
// devices, so it takes precedence over them; devices give 3, and plain coordinates give 1.
void AnchorTable::dumpBin(ot::Stream* s) const
{
    const uint32_t start = currentWritePos(s);
    if (contourPoint != -1) {
        s->us(2);
        s->s(x);
        s->s(y);
        s->s(contourPoint);
    } else if (xDevice || yDevice) {
        s->us(3);
        s->s(x);
        s->s(y);
        // Placeholders for both offsets; one without a device stays 0.
        s->us(0);
        s->us(0);
        if (xDevice) {
            // The x offset follows format, x and y, three words of 2 bytes, hence start + 6; the y
            // offset is one word further, at start + 8.
            dumpCurrentOffset(s, start, start + 6);
            xDevice->dumpBin(s);
        }
        if (yDevice) {
            dumpCurrentOffset(s, start, start + 8);
            yDevice->dumpBin(s);
        }
    } else {
        s->us(1);
        s->s(x);
        s->s(y);
    }
}

void AnchorTable::dumpFea(std::ostream& out) const
{
    out << "<anchor " << x << ' ' << y;
    if (contourPoint >= 0)
        out << " contourpoint " << contourPoint;
    if (xDevice)
        out << ' ';
    if (yDevice)
        out << ' ';
    out << '>';
}

// One varying axis is enough; a device table holding plain deltas does not count.
bool AnchorTable::hasVariations() const
{
    return (xDevice && xDevice->variationIndex) || (yDevice && yDevice->variationIndex);
}

bool AnchorTable::operator==(const AnchorTable& o) const
{
    return sameDevice(xDevice, o.xDevice) && sameDevice(yDevice, o.yDevice) && x == o.x && y == o.y &&
           contourPoint == o.contourPoint;
}

MarkClassAnchors& MarkClassAnchors::operator=(const MarkClassAnchors& other)
{
    if (this == &other)
        return *this;
    // Frees the old anchors before copying, which is why self-assignment has to return earlier:
    // the source would be gone.
    deleteAll();
    // Null entries are copied as null, because an anchor's index is its mark class and skipping
    // one would shift those after it.
    for (const AnchorTable* a : other)
        push_back(a ? new AnchorTable(*a) : nullptr);
    return *this;
}

void MarkClassAnchors::deleteAll()
{
    // Deleting null does nothing, so classes without an anchor need no test.
    for (AnchorTable* a : *this)
        delete a;
    // The vector's own clear, which only drops the pointers. Without it the freed anchors would be
    // deleted again by the destructor.
    clear();
}

void MarkClassAnchors::dumpFeaClass(std::ostream& out, size_t index, const std::string& className) const
{
    // An index past the end is treated like a null entry, so the class is still named, with a NULL
    // anchor.
    if (index < size() && (*this)[index])
        (*this)[index]->dumpFea(out);
    else
        out << "<anchor NULL>";
    out << " mark @" << className;
}

} // namespace otl
