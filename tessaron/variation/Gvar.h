// The glyph variations table: every glyph's tuples turned into one layer per tuple, and one
// master per distinct location over all glyphs.
#pragma once

#include "tessaron/core/DesignSpace.h"
#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ts {
struct Axes;
class Glyph;
class Layer;
class TrueTypeData;
} // namespace ts

namespace ot {

// One tuple variation of one glyph.
struct GvarTuple {
    enum : uint16_t { embeddedPeak = 0x8000, intermediateRegion = 0x4000, privatePoints = 0x2000 };

    uint16_t variationDataSize = 0;
    uint16_t tupleIndex = 0; // the low 12 bits of the tuple index word
    uint16_t flags = 0;      // its high 4 bits
    std::vector<int16_t> deltas; // x deltas of the listed points, then their y deltas
    std::vector<int32_t> points;
    std::vector<double> peak;
    std::vector<double> intermediateStart; // empty without an intermediate region
    std::vector<double> intermediateEnd;
};

// Only read: variable fonts are compiled outside this library. Writing passes the table's bytes
// through unchanged.
class tGvar : public Table {
public:
    // By glyph index in the outline table's glyph list; kept so that a glyph can be computed at
    // any location later.
    std::map<uint32_t, std::vector<GvarTuple>> tuples;

    tGvar() { init(); }
    void init()
    {
        tuples.clear();
        state = StateInitialised;
    }
    // Needs fvar (code 33) and the loaded glyf (code 17); code 9 when the axis counts differ,
    // code 2 when the header, offsets or shared tuples run past the table. A glyph whose data
    // runs past its own bytes or refers to a missing shared tuple loses its variations, with a
    // line in the error log. Every glyph gets a layer per tuple, the fvar record a master per
    // location, with readable names.
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override { state = StateRecalculated; }

    // The glyph at a normalised location into `layer`; false, the layer untouched, without
    // TrueType data.
    static bool interpolate_tuples(ts::Layer& layer, ts::Glyph* glyph, ts::TrueTypeData* tt, int axisCount,
                                   const std::vector<GvarTuple>& tuples, const ts::DesignPosition& location);
};

// The scalar of a tuple at a normalised location.
double tuplePower(int axisCount, const GvarTuple& tuple, const ts::DesignPosition& location);
// Adds the scaled deltas to the listed points below the point count and marks them touched.
void applyTuple(std::vector<ts::Point>& points, std::vector<bool>& touched, const GvarTuple& tuple, double scalar);
// Packed point numbers; a count of 0 lists every point, a count above pointCount none.
void readPointNumbers(std::vector<int>& points, int pointCount, Stream* in);
// `count` packed deltas; a run longer than what is missing is cut.
void parseTupleDelta(Stream* in, int count, short* values);
// The short names and values of a location name; true when there is at least one.
bool decodeMasterName(const std::string& name, std::map<std::string, double>& values);

// Location names ordered by their values from the last axis to the first, then by name.
class MasterCompareProxy {
public:
    explicit MasterCompareProxy(ts::Axes& axes) : axes_(axes) {}
    bool operator()(const std::string& a, const std::string& b) const;

private:
    ts::Axes& axes_;
};

// Layers of later masters first; layers of no master by name.
class LayerCompareProxy {
public:
    explicit LayerCompareProxy(const std::map<std::string, int>& places) : places_(places) {}
    bool operator()(const ts::Layer& a, const ts::Layer& b) const;

private:
    const std::map<std::string, int>& places_;
};

} // namespace ot
