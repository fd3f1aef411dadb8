// CFF2 variable fonts: one master per region of the first item variation data, at the region's peak,
// with its own hinting record and one interpolated layer per glyph.
#include <algorithm>
#include <cstdio>

#include "tessaron/geometry/PointsMath.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/CffDict.h"
#include "tessaron/sfnt/CffHinting.h"
#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/CffModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Hvar.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Stat.h"

namespace ot {

namespace {

// Builds one master for the default position plus one per region listed in item variation data 0,
// then turns the raw per-region values into finished master values. setupMasters comes first and
// fixes the positions, names and number of hinting records. Once the Private DICTs are read,
// masterNamesAndHinting renames the masters and interpolates their hinting, and
// combineMasterLayers does the same sum for the points of a glyph. Both rest on scalarAt: a master
// is the default plus each region's delta times that region's scalar at the master's position.
std::string positionName(std::vector<double> const& position)
{
    // Names made from the position when the font's fvar cannot be read.
    std::string name = "master";
    for (double v : position) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "_%g", v);
        name += buf;
    }
    // Dots become p, so position (1, -0.5) gives master_1_-0p5.
    for (char& c : name)
        if (c == '.') c = 'p';
    return name;
}

// Scalar of region r (1-based among the regions of data 0) at master m's position.
double scalarAt(ItemVariationStore const& store, std::vector<std::vector<double>> const& positions, int r, int m)
{
    if (store.data.empty()) return 0;
    auto const& idx = store.data[0].regionIndexes;
    // A region number outside the lists yields 0, so that region adds nothing to a master.
    if (r < 1 || static_cast<size_t>(r) > idx.size()) return 0;
    unsigned region = idx[r - 1];
    if (region >= store.regions.size()) return 0;
    auto const& axes = store.regions[region].axes;
    double s = 1;
    // The axis scalars multiply: 0.5 on one axis and 1 on another give 0.5, and a single 0
    // switches the region off.
    for (size_t a = 0; a < axes.size() && a < positions[m].size(); ++a) s *= axes[a].scalar(positions[m][a]);
    return s;
}

}  // namespace

// readPrivate calls this for each Private DICT, so positions and names are rebuilt from scratch,
// while resize keeps the hinting already gathered from earlier dictionaries.
void CffImpl::setupMasters(CffDict& cursor)
{
    if (fvarAxisCount != vstore.axisCount) throw Exception(56);
    size_t regions = vstore.data.empty() ? 0 : vstore.data[0].regionIndexes.size();
    size_t masters = regions + 1;
    masterPositions.assign(masters, std::vector<double>(vstore.axisCount, 0.0));
    for (size_t m = 1; m < masters; ++m) {
        unsigned region = vstore.data[0].regionIndexes[m - 1];
        // The master stays at the default position rather than being dropped, which keeps master m
        // paired with the m-th region of the data.
        if (region >= vstore.regions.size()) continue;
        auto const& axes = vstore.regions[region].axes;
        for (size_t a = 0; a < axes.size() && a < vstore.axisCount; ++a) masterPositions[m][a] = axes[a].peakCoord;
    }
    masterNames.clear();
    if (fvar) {
        ts::Axes& axes = fvar->axes;
        axes.masters.clear();
        for (auto const& p : masterPositions) {
            axes.defineMaster(ts::DesignPosition(p), 2);
            masterNames.push_back(axes.masters.back().name);
        }
    } else {
        for (auto const& p : masterPositions) masterNames.push_back(positionName(p));
    }
    // The stack must know the number of masters before the first blend operator arrives.
    cursor.stack.init_mm(static_cast<int>(masters));
    table->masterHinting.resize(masters);
}

void CffImpl::masterNamesAndHinting()
{
    if (fvar && !fvar->axes.masters.empty()) {
        // Readable style names (Bold, CondensedLight...) in place of the location names; the
        // layers made from here on carry them.
        std::map<std::string, std::string> readable;
        fvar->buildLayerNames(stat, readable);
        ts::Axes& axes = fvar->axes;
        masterNames.clear();
        for (ts::Master const& m : axes.masters) masterNames.push_back(m.name);
        axes.defaultLayerName = masterNames.front();
    }
    auto& records = table->masterHinting;
    int M = static_cast<int>(records.size());
    if (M <= 1) return;
    std::vector<std::vector<double>> D(M);
    _hinting2data(records[0], D[0]);
    for (int m = 1; m < M; ++m) {
        _hinting2data(records[m], D[m]);
        // Taking the default out leaves D[m] as a delta. All deltas must be ready before the next
        // loop, because one master can draw on several regions.
        appendScaled(D[m], D[0], -1);
    }
    for (int m = 1; m < M; ++m) {
        std::vector<double> V = D[0];
        for (int r = 1; r < M; ++r) {
            double s = scalarAt(vstore, masterPositions, r, m);
            // With default 100 and deltas 40 and 30, a master where the regions weigh 0.5 and 1
            // gets 100 + 20 + 30 = 150.
            if (s != 0) appendScaled(V, D[r], s);
        }
        _data2hinting(records[m], V);
    }
}

// Needs at least one layer, the first being the default. The glyph receives copies, so the caller
// still owns the layers and deletes them afterwards.
void CffImpl::combineMasterLayers(ts::Glyph* glyph, unsigned index, std::vector<ts::Layer*>& layers)
{
    int M = static_cast<int>(layers.size());
    std::vector<ts::PointsMath> P(M);
    std::vector<int> hc(M, 0), vc(M, 0);
    _layer2points(layers[0], P[0], hc[0], vc[0]);
    double w = glyph->advanceWidth;
    for (int r = 1; r < M; ++r) {
        ts::PointsMath pr;
        _layer2points(layers[r], pr, hc[r], vc[r]);
        P[r] = pr - P[0];
    }
    ts::TessaronData* data = glyph->tsDataCreate();
    data->layers.clear();
    ts::Layer first = *layers[0];
    first.advanceWidth = std::max(0.0, w);
    first.hasAdvanceWidth = true;
    first.name = masterNames.empty() ? std::string("Body") : masterNames[0];
    data->layers.push_back(std::move(first));
    for (int m = 1; m < M; ++m) {
        ts::PointsMath Q = P[0];
        for (int r = 1; r < M; ++r) {
            double s = scalarAt(vstore, masterPositions, r, m);
            if (s != 0) Q = Q + P[r] * s;
        }
        double advance = w;
        // Without HVAR each master keeps the default width.
        if (hvar) advance += hvar->getWidthDelta(static_cast<int>(index), masterPositions[m]);
        _points2layer(layers[m], Q, hc[m], vc[m]);
        layers[m]->advanceWidth = std::max(0.0, advance);
        layers[m]->hasAdvanceWidth = true;
        layers[m]->name = static_cast<size_t>(m) < masterNames.size() ? masterNames[m] : std::string();
        data->layers.push_back(*layers[m]);
    }
    for (ts::Layer& l : data->layers)
        for (ts::Shape& s : l.shapes)
            for (ts::Contour& c : s.contours) {
                if (c.nodes.size() < 2) continue;
                ts::Node::NodeType firstKind = c.nodes.front().kind, lastKind = c.nodes.back().kind;
                // Such a contour starts in the middle of a curve. Its last point is moved to the
                // front as the Move node: Off, Off, Curve, On becomes Move, Off, Off, Curve.
                if ((firstKind == ts::Node::Off || firstKind == ts::Node::Curve) &&
                    (lastKind == ts::Node::Move || lastKind == ts::Node::On)) {
                    ts::Node last = c.nodes.back();
                    c.nodes.pop_back();
                    last.kind = ts::Node::Move;
                    c.nodes.push_front(last);
                }
            }
}

}  // namespace ot
