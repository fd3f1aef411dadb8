// A glyph's interpolation record: its masters turned once into flat lists of points and brushes,
// each fed to one interpolator, with the places of each group of values in the lists, so that the
// glyph can be blended at any number of locations without gathering its masters again.
#pragma once

#include "model/variations/ak.h"

#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/PointsMath.h"
#include "tessaron/variation/mutator.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <algorithm>
#include <vector>

// A group's first element and element count in a list; both -1 when the masters disagree.
struct DeltaRange {
    int first = -1;
    int count = -1;
};

class GlyphDeltas {
public:
    DeltaRange pointsRange;
    DeltaRange shapeTransformsRange;
    DeltaRange componentsRange;
    DeltaRange hHintsRange;
    DeltaRange vHintsRange;
    DeltaRange anchorsRange;
    DeltaRange fillsRange;
    DeltaRange strokesRange;
    DeltaRange thicknessRange;
    bool built = false;
    bool hasPointsMutator = false;
    bool hasBrushesMutator = false;
    bool lsbLinked = false;
    bool rsbLinked = false;
    bool widthLinked = false;
    AK axisKeys;
    ts::Layer baseLayer;
    std::vector<int> nodeShape;
    std::vector<int> shapeLastNode;
    mutatorNS::Mutator<ts::PointsMath> pointsMutator;
    mutatorNS::Mutator<ts::BrushesMath> brushesMutator;
    QMap<QByteArray, int> anchorIndex;
    QList<QByteArray> anchorNames;
    std::vector<int> thicknessNodes;
};

namespace mutatorNS {

template <> struct MathZero<ts::PointsMath> {
    static ts::PointsMath zero() { return ts::PointsMath(); }
};

template <> struct MathZero<ts::BrushesMath> {
    static ts::BrushesMath zero() { return ts::BrushesMath(); }
};

template <>
inline void Mutator<ts::PointsMath>::advanceDelta(MathObject<ts::PointsMath>& total,
                                                  const MathObject<ts::PointsMath>& delta, double factor)
{
    if (total.isPlainValue() && delta.isPlainValue()) {
        total.detach();
        std::vector<ts::Point>& t = total.data.value->points;
        const std::vector<ts::Point>& d = delta.data.value->points;
        const size_t n = std::min(t.size(), d.size());
        for (size_t i = 0; i < n; ++i)
            t[i] += d[i] * factor;
        return;
    }
    total = MathObject<ts::PointsMath>(total, op_Add, delta * factor);
}

// Anisotropic locations: x from the horizontal instance, y from the vertical one.
template <>
inline ts::PointsMath Mutator<ts::PointsMath>::combineInstances(const MathObject<ts::PointsMath>& h,
                                                                const MathObject<ts::PointsMath>& v)
{
    ts::PointsMath a = h.compute();
    const ts::PointsMath b = v.compute();
    const size_t n = std::min(a.points.size(), b.points.size());
    for (size_t i = 0; i < n; ++i)
        a.points[i].y = b.points[i].y;
    return a;
}

template <>
inline void Mutator<ts::BrushesMath>::advanceDelta(MathObject<ts::BrushesMath>& total,
                                                   const MathObject<ts::BrushesMath>& delta, double factor)
{
    total = MathObject<ts::BrushesMath>(total, op_Add, delta * factor);
}

// Brushes have no direction: the horizontal instance stands for both.
template <>
inline ts::BrushesMath Mutator<ts::BrushesMath>::combineInstances(const MathObject<ts::BrushesMath>& h,
                                                                  const MathObject<ts::BrushesMath>&)
{
    return h.compute();
}

} // namespace mutatorNS
