// Reading MVAR and working out the metric deltas of every master.
#include "tessaron/variation/Mvar.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

#include <sstream>
#include <string>

namespace ot {

void tMvar::put(Stream*)
{
    state = StateWritten;
}

void tMvar::get(Stream* in)
{
    if (!in && !file)
        throw Exception(3);
    Stream* s = input(in);
    valueRecords.clear();
    store = ItemVariationStore();
    // The store's reader follows offsets it finds; handing it a copy of the table alone keeps
    // those reads from wandering into the tables after this one.
    std::string bytes;
    std::istringstream copy;
    Stream local;
    uint32_t base = offset;
    if (length != 0) {
        bytes.resize(length);
        s->seekg(offset);
        s->read(&bytes[0], bytes.size());
        copy.str(bytes);
        local = Stream(&copy);
        s = &local;
        base = 0;
    }
    s->seekg(base);
    s->us();
    s->us();
    s->us();
    const uint16_t valueRecordSize = s->us();
    const uint16_t valueRecordCount = s->us();
    if (valueRecordCount == 0) {
        state = StateLoaded;
        return;
    }
    // Smaller records would overlap their neighbours' fields.
    if (valueRecordSize < 8)
        throw Exception(1);
    const uint16_t storeOffset = s->us();
    for (uint32_t k = 0; k < valueRecordCount; ++k) {
        s->seekg(uint32_t(base + 12 + uint64_t(k) * valueRecordSize));
        MVAR_valueRecord r;
        r.valueTag.get(*s);
        r.deltaSetOuterIndex = s->us();
        r.deltaSetInnerIndex = s->us();
        valueRecords.push_back(r);
    }
    // A table of records without a store gives deltas the records cannot have.
    if (storeOffset == 0)
        throw Exception(1);
    store.get(s, base + storeOffset);
    state = StateLoaded;
}

void tMvar::getDeltaValues(const std::vector<double>& location, std::map<Tag, double>& deltas) const
{
    deltas.clear();
    if (state != StateLoaded || location.size() != store.axisCount)
        return;
    for (const MVAR_valueRecord& r : valueRecords) {
        const double d = store.itemDelta(location, r.deltaSetOuterIndex, r.deltaSetInnerIndex);
        if (d != 0)
            deltas[r.valueTag] = d;
    }
}

void tMvar::prepareDeltaValues(const ts::Axes& axes)
{
    done();
    for (const ts::Master& m : axes.masters) {
        auto deltas = std::make_unique<std::map<Tag, double>>();
        getDeltaValues(m.normalizedPosition, *deltas);
        if (deltas->empty())
            deltas.reset();
        masterDeltas.push_back(std::move(deltas));
    }
}

} // namespace ot
