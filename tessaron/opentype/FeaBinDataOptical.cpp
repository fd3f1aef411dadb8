// Optical side bounds from the "lfbd" and "rtbd" features: the X placement of a left-bound
// adjustment is the bound itself, the X advance of a right-bound one its negative.
#include "tessaron/opentype/FeaBinData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/LpSingle.h"
#include "tessaron/opentype/VarDeltaInfo.h"

#include <memory>

namespace otl {

namespace {

// Writes the values of the two optical features into glyph layers. The lookups of each feature are
// collected over all scripts and languages, one set per side, and their single adjustments are
// then read glyph by glyph. With two or more masters and a variation store in GDEF, one delta
// reader per master is prepared first, so that a varying value reaches each master's layer with
// its own delta; a fixed value goes to the body layer. Every write also raises a flag, which tells
// a bound of 0 from no bound.
void setBound(ts::Layer& layer, bool left, double v)
{
    if (left) {
        layer.opticalLeft = v;
        layer.opticalLeftSet = true;
    } else {
        layer.opticalRight = -v;
        layer.opticalRightSet = true;
    }
}

} // namespace

bool FeaBinData::loadOpticalAlignmentFromFeature(ts::Font* font, ts::Style* style) const
{
    const ot::Tag lfbd("lfbd"), rtbd("rtbd");
    if (!hasFeature(lfbd) && !hasFeature(rtbd))
        return false;
    // Keeps the readers alive while `deltas` lends plain pointers to them; it has to outlast both
    // processing calls below.
    std::vector<std::unique_ptr<VarDeltaInfo>> owned;
    std::vector<const VarDeltaInfo*> deltas;
    // With fewer than two masters or no store, `deltas` stays empty and default values are used.
    if (style && style->axes.masters.size() >= 2 && gdef && gdef->itemVarStore) {
        for (const ts::Master& m : style->axes.masters) {
            owned.emplace_back(new VarDeltaInfo);
            owned.back()->store = gdef->itemVarStore;
            style->axes.normalizePosition(owned.back()->coordinates, m.position);
            // Pushed in master order: deltas[i] belongs to masters[i], and the processing relies
            // on that index.
            deltas.push_back(owned.back().get());
        }
    }
    std::set<int32_t> leftSet, rightSet;
    for (const auto& s : gpos.scripts)
        for (const auto& l : s.second.languages)
            for (const auto& f : l.second.features) {
                if (f.first == lfbd)
                    leftSet.insert(f.second.lookups.begin(), f.second.lookups.end());
                else if (f.first == rtbd)
                    rightSet.insert(f.second.lookups.begin(), f.second.lookups.end());
            }
    process_optical_loopups(true, font, style, leftSet, deltas);
    process_optical_loopups(false, font, style, rightSet, deltas);
    return true;
}

void FeaBinData::process_optical_loopups(bool left, ts::Font* font, ts::Style* style, const std::set<int32_t>& lookups,
                                         const std::vector<const VarDeltaInfo*>& deltas) const
{
    if (!font)
        return;
    // Gives the reference below something to bind to when there is no style.
    static const std::vector<ts::Master> noMasters;
    const std::vector<ts::Master>& masters = style ? style->axes.masters : noMasters;
    for (int32_t id : lookups) {
        const Lookup* lookup = gpos.lookupsTable.get(id);
        if (!lookup || lookup->lookupType != GPosSingle)
            continue;
        for (const LookupSubtable* st : lookup->subtables) {
            const LpSingle* single = dynamic_cast<const LpSingle*>(st);
            if (!single)
                continue;
            auto value = single->values.begin();
            for (unsigned glyphId : single->coverage.glyphs()) {
                if (value == single->values.end())
                    break;
                // Values run parallel to the coverage, so the iterator moves on before the glyph
                // is looked up. With glyphs 5, 9, 12 and 9 not in the font, 12 still gets the
                // third value.
                const GPosValue& record = *value++;
                ts::Glyph* glyph = font->findNameID(glyphId);
                ts::TessaronData* data = glyph ? glyph->tsData() : nullptr;
                if (!data)
                    continue;
                const double v = left ? record.xPlacement : record.xAdvance;
                const DeviceTable* device = left ? record.xPlacementDevice : record.xAdvanceDevice;
                // Deltas apply only with one per master. A style with one master has none, 0
                // against 1, so its value goes to the body layer.
                if (device && device->variationIndex && deltas.size() == masters.size()) {
                    for (size_t i = 0; i < masters.size(); ++i) {
                        ts::Layer* layer = data->findLayer(masters[i].name, true);
                        // The delta is added before the sign is turned: an advance of -20 with a
                        // delta of -8 sums to -28 and is stored as a right bound of 28.
                        if (layer && deltas[i])
                            setBound(*layer, left, v + deltas[i]->delta(device->outerIndex, device->innerIndex));
                    }
                } else if (ts::Layer* body = data->bodyLayer()) {
                    setBound(*body, left, v);
                }
            }
        }
    }
}

} // namespace otl
