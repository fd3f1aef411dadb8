// Reading and writing STAT against the design space of a variable font.
#include "tessaron/variation/Stat.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Fvar.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace ot {

namespace {

// Holds one design axis while the table is read. Values are gathered here by the file's axis
// index, then moved to the matching axis of the design space by name.
struct AxisRecord {
    uint32_t tag = 0;
    uint16_t axisNameID = 0;
    std::string name;
    uint16_t axisOrdering = 0;
    std::vector<ts::AxisInstance> values;
};

// Packs the first four characters, the first in the highest byte, padding short types with spaces:
// "ab" gives 0x61622020. The uint8_t cast stops characters above 0x7F from sign-extending over the
// earlier bytes.
uint32_t tagOf(const std::string& type)
{
    std::string t = type.substr(0, 4);
    t.resize(4, ' ');
    uint32_t v = 0;
    for (char c : t)
        v = (v << 8) | uint8_t(c);
    return v;
}

// A name table already edited in memory (names added for writing) is used as it is.
tName* namesOf(FontFile& file)
{
    // getTNameID sets StateRecalculated after adding names, so a table holding new names skips the
    // second request.
    Table* t = file.getTable(Tag("name"), false);
    if (t && (t->state == Table::StateInFile || t->state == Table::StateInMemory))
        t = file.getTable(Tag("name"), true);
    // Null when the table is absent or of another type. `get` carries on with that, while `put`
    // throws.
    return dynamic_cast<tName*>(t);
}

// Gives the signed word that `put` writes, the counterpart of fixed1616 in `get`.
int32_t fixedWord(double v)
{
    return int32_t(TTFixed(v).value);
}

} // namespace

// Equal orderings compare false both ways, so the stable sort in `get` keeps such axes in their
// existing order. Both indices must be valid in axes.axes.
bool axis_ordering_function(const ts::Axes& axes, int32_t a, int32_t b)
{
    return axes.axes[size_t(a)].ordering < axes.axes[size_t(b)].ordering;
}

uint16_t tStat::getTNameID(const std::string& text, tName& names)
{
    const uint32_t found = names.getNameID(text, true);
    if (found != 0xFFFFFFFFu)
        return uint16_t(found);
    // Takes the lowest free ID from 256, since smaller ones are reserved for predefined names.
    // With 256, 257 and 259 in use, the result is 258. The counter is 32 bits wide so that it can
    // pass 0xFFFF and be caught below.
    uint32_t id = 256;
    for (;; ++id) {
        bool used = false;
        for (const NameRecord& r : names.names)
            if (r.nameID == id) {
                used = true;
                break;
            }
        if (!used)
            break;
    }
    // Every ID taken: nothing sensible is left to refer to.
    if (id > 0xFFFF)
        throw Exception(20);
    names.addName(uint16_t(id), 3, 1, 0x409, text);
    names.addName(uint16_t(id), 1, 0, 0, text);
    names.state = StateRecalculated;
    return uint16_t(id);
}

void tStat::setDataForPut(ts::Axes* record, tName* names)
{
    axes = record;
    putTStatUsedNameIDsToTName(names);
}

// Stores the IDs where `put` looks for them: axisNameIDs, each instance's nameId and
// elidedFallbackNameID. Without a name table it assigns nothing, and `put` resolves names itself.
void tStat::putTStatUsedNameIDsToTName(tName* names)
{
    if (!axes)
        throw Exception(3);
    if (!names)
        return;
    if (!axes->elidedFallbackName.empty())
        elidedFallbackNameID = getTNameID(axes->elidedFallbackName, *names);
    for (ts::Axis& a : axes->axes) {
        axisNameIDs[a.name] = getTNameID(a.name, *names);
        for (ts::AxisInstance& i : a.instances)
            i.nameId = getTNameID(i.name, *names);
    }
}

void tStat::get(Stream* in)
{
    if (!axes)
        throw Exception(3);
    Stream* s = input(in);
    if (!file)
        throw Exception(3);
    // A zero length means the table's size is not known, and the bounds checks are then skipped.
    const bool bounded = length != 0;
    auto check = [&](uint64_t pos, uint64_t bytes) {
        if (bounded)
            need(pos, bytes);
    };
    auto at = [&](uint64_t pos) { s->seekg(uint32_t(offset + pos)); };
    tName* names = namesOf(*file);

    // The fields up to the value array offset take 18 bytes. The elided fallback ID adds two more
    // and is read only when the minor version is not 0.
    check(0, 18);
    at(0);
    s->us();
    const uint16_t minorVersion = s->us();
    const uint16_t designAxisSize = s->us();
    const uint16_t designAxisCount = s->us();
    const uint32_t designAxesOffset = s->ul();
    const uint16_t axisValueCount = s->us();
    const uint32_t valueOffsets = s->ul();
    uint16_t elidedID = 0;
    if (minorVersion != 0) {
        check(18, 2);
        elidedID = s->us();
    }
    elidedFallbackNameID = elidedID;

    // A record shorter than its three fields would overlap the next one.
    if (designAxisCount && designAxisSize < 8)
        throw Exception(1);
    check(designAxesOffset, uint64_t(designAxisCount) * designAxisSize);
    std::vector<AxisRecord> records(designAxisCount);
    for (uint16_t i = 0; i < designAxisCount; ++i) {
        // Steps by the stored record size rather than 8, so longer records are read by their first
        // three fields.
        at(uint64_t(designAxesOffset) + uint64_t(i) * designAxisSize);
        AxisRecord& r = records[i];
        r.tag = s->ul();
        r.axisNameID = s->us();
        r.axisOrdering = s->us();
        r.name = englishName(names, r.axisNameID);
    }

    check(valueOffsets, uint64_t(axisValueCount) * 2);
    std::vector<uint16_t> offsets(axisValueCount);
    at(valueOffsets);
    for (uint16_t& o : offsets)
        o = s->us();
    for (uint16_t o : offsets) {
        // Value offsets count from the start of the offset array, not of the table: an array at 36
        // with an entry of 6 puts the record at 42.
        const uint64_t start = uint64_t(valueOffsets) + o;
        check(start, 2);
        at(start);
        ts::AxisInstance v;
        v.init(0);
        const uint16_t format = s->us();
        uint32_t index = 0;
        if (format <= 3) {
            // The fields common to these formats take 12 bytes. Format 2 adds a minimum and a
            // maximum (20 in all), format 3 one linked value (16).
            const uint64_t size = format == 2 ? 20 : format == 3 ? 16 : 12;
            check(start, size);
            index = s->us();
            const uint16_t flags = s->us();
            const uint16_t nameId = s->us();
            v.init(fixed1616(s->l()));
            v.axisIndex = index;
            v.flags = flags;
            v.nameId = nameId;
            if (format == 2) {
                v.rangeMin = fixed1616(s->l());
                v.rangeMax = fixed1616(s->l());
            } else if (format == 3) {
                v.linkedValue = fixed1616(s->l());
            }
        } else {
            // This layout has an axis count where the others have an axis index, then 6 bytes per
            // axis: three axes need 8 + 18 = 26 bytes. As index stays 0, the value is filed under
            // the first design axis.
            check(start, 8);
            const uint16_t count = s->us();
            v.flags = s->us();
            v.nameId = s->us();
            check(start + 8, uint64_t(count) * 6);
            for (uint16_t k = 0; k < count; ++k) {
                const uint16_t axisIndex = s->us();
                const double value = fixed1616(s->l());
                v.axisValues.push_back(ts::AxisValue{axisIndex, value});
            }
        }
        v.name = englishName(names, uint16_t(v.nameId));
        // A value pointing past the axis list is dropped without an error.
        if (index < designAxisCount)
            records[index].values.push_back(std::move(v));
    }

    // Axes are matched by their English name, not by tag. One the design space lacks is ignored,
    // and a design space axis without a match keeps its instances.
    for (AxisRecord& r : records) {
        const int found = axes->findAxisName(r.name);
        if (found < 0)
            continue;
        ts::Axis& a = axes->axes[size_t(found)];
        a.instances.clear();
        // The stable sort keeps equal values in file order, and an instance whose value is already
        // present is then skipped, so the first one stays.
        std::stable_sort(r.values.begin(), r.values.end());
        for (ts::AxisInstance& v : r.values)
            if (a.findInstance(v.value) < 0)
                a.instances.push_back(std::move(v));
        a.ordering = r.axisOrdering;
    }

    axes->axisOrder.clear();
    for (size_t i = 0; i < axes->axes.size(); ++i)
        axes->axisOrder.push_back(int32_t(i));
    const ts::Axes& record = *axes;
    // Must run before the loop below, which overwrites each ordering with the axis position.
    // Orderings 2, 0, 1 give axisOrder 1, 2, 0.
    std::stable_sort(axes->axisOrder.begin(), axes->axisOrder.end(),
                     [&](int32_t a, int32_t b) { return axis_ordering_function(record, a, b); });
    for (size_t i = 0; i < axes->axes.size(); ++i) {
        ts::Axis& a = axes->axes[i];
        a.ordering = uint32_t(i);
        for (ts::AxisInstance& v : a.instances) {
            // The file's axis index is replaced by the position in axes->axes, which can differ
            // because axes were matched by name.
            v.axisIndex = uint32_t(i);
            for (ts::AxisValue& p : v.axisValues)
                p.axisIndex = uint32_t(i);
        }
    }
    // When no name can be looked up, the record keeps the fallback name it had.
    if (names && elidedID != 0)
        axes->elidedFallbackName = englishName(names, elidedID);
    state = StateLoaded;
}

void tStat::put(Stream* out)
{
    Stream* s = output(out);
    if (!axes || !file)
        throw Exception(3);
    tName* names = namesOf(*file);
    if (!names)
        throw Exception(20);
    const std::streamoff begin = s->tellp();
    if (begin < 0)
        throw Exception(6);
    // Offsets in the table count from here, as the stream may already hold other data.
    const uint32_t base = uint32_t(begin);

    // Name ID 2, the font's subfamily name, serves when the record gives no fallback name.
    uint16_t elided = 2;
    if (!axes->elidedFallbackName.empty())
        elided = elidedFallbackNameID ? elidedFallbackNameID : getTNameID(axes->elidedFallbackName, *names);

    const uint16_t axisCount = uint16_t(axes->axes.size());
    uint32_t valueCount = 0;
    for (const ts::Axis& a : axes->axes)
        valueCount += uint32_t(a.instances.size());
    if (valueCount > 0xFFFF)
        throw Exception(6);
    const uint16_t axisSize = axisCount ? 8 : 0;

    // Writes the 20-byte header with zeros for the axis size, the value count and both offsets,
    // which are filled in at the end.
    s->us(1);
    s->us(1);
    s->us(0);
    s->us(axisCount);
    s->ul(0);
    s->us(0);
    s->ul(0);
    s->us(elided);

    for (const ts::Axis& a : axes->axes) {
        auto it = axisNameIDs.find(a.name);
        // An axis without a prepared ID gets one now, which can add records to the name table.
        const uint16_t nameID = it != axisNameIDs.end() && it->second ? it->second : getTNameID(a.name, *names);
        s->ul(tagOf(a.type));
        s->us(nameID);
        s->us(uint16_t(a.ordering));
    }

    // The offset array follows the header and the 8-byte axis records: with two axes it starts at
    // 20 + 16 = 36.
    const uint32_t arrayAt = 20 + uint32_t(axisSize) * axisCount;
    // Reserves one slot per value; each is filled when its record is reached.
    for (uint32_t k = 0; k < valueCount; ++k)
        s->us(0);
    uint32_t k = 0;
    for (const ts::Axis& a : axes->axes)
        for (const ts::AxisInstance& v : a.instances) {
            const uint32_t here = uint32_t(s->tellp()) - base;
            // Offsets are 16 bits from the array: a table too big for them cannot be written.
            if (here - arrayAt > 0xFFFF)
                throw Exception(6);
            // Goes back to fill this value's slot, then returns to write the record. Records take
            // 20 bytes, so three values get offsets 6, 26 and 46.
            s->seekp(base + arrayAt + 2 * k++);
            s->us(uint16_t(here - arrayAt));
            s->seekp(base + here);
            // The stored ID is used only while it still yields the instance's name; a renamed
            // instance gets an ID for its new text.
            const uint16_t nameID = englishName(names, uint16_t(v.nameId)) == v.name ? uint16_t(v.nameId)
                                                                                      : getTNameID(v.name, *names);
            s->us(2);
            s->us(uint16_t(v.axisIndex));
            s->us(uint16_t(v.flags));
            s->us(nameID);
            s->l(fixedWord(v.value));
            s->l(fixedWord(v.rangeMin));
            s->l(fixedWord(v.rangeMax));
        }
    const std::streamoff end = s->tellp();
    s->seekp(base + 4);
    s->us(axisSize);
    s->seekp(base + 8);
    s->ul(20);
    s->us(uint16_t(valueCount));
    s->ul(arrayAt);
    // Returns to the end of the table so that later output does not overwrite it.
    s->seekp(uint32_t(end));
    state = StateWritten;
}

} // namespace ot
