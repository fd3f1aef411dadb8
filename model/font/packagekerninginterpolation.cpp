// The kerning of a glyph pair at the font's current design location: each master's value of the
// pair, interpolated over the masters' locations, with a cache per pair because text drawing and
// metrics ask for the same pairs again and again.
#include "model/variations/ak.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/variation/mutator.h"

#include <QPointF>

#include <cmath>
#include <vector>

namespace {

// "#instance" and every master whose name holds "#" take no part in interpolation.
bool isRealMaster(const PackageMaster& m) { return !m.name.contains(QLatin1Char('#')); }

} // namespace

// Widens the given ranges by the location of each real master, axis by axis. Axes that no such
// master mentions get no entry.
void PackageImpl::update_ranges(QMap<QString, ts::RangeValueTemplate<double>>& ranges) const
{
    for (const PackageMaster& m : masters) {
        if (!isRealMaster(m))
            continue;
        for (auto it = m.location.constBegin(); it != m.location.constEnd(); ++it) {
            ts::RangeValueTemplate<double>& r = ranges[it.key()];
            const double v = it->value;
            // The first value is taken as it is, even if it is not a number; the NaN tests below
            // let the next value replace it.
            if (!r.set) {
                r.set = true;
                r.minimum = r.maximum = v;
                continue;
            }
            if (v < r.minimum || std::isnan(r.minimum))
                r.minimum = v;
            if (v > r.maximum || std::isnan(r.maximum))
                r.maximum = v;
        }
    }
}

// True unless some axis has the location strictly between its ends. With weights from 400 to 700,
// 400 is on the edge and 550 is not. Axes without a span are ignored, and one inner coordinate is
// enough for false.
bool PackageImpl::edge_location(const ovLocation& location, const QMap<QString, ts::RangeValueTemplate<double>>& ranges)
{
    for (auto it = location.constBegin(); it != location.constEnd(); ++it) {
        auto r = ranges.constFind(it.key());
        if (r == ranges.constEnd() || !r->set || !(r->minimum < r->maximum))
            continue;
        if (it->value > r->minimum && it->value < r->maximum)
            return false;
    }
    return true;
}

// Answers from the cache if it can. Otherwise it gathers the pair's value from the real masters,
// builds a model only if those values differ, and stores the outcome for the next request.
double PackageImpl::getInterpolatedKerningValue(unsigned left, unsigned right)
{
    double value = 0;
    if (ts::Kerning::getFlatValue(kerningCache, left, right, value))
        return value;

    kerningMasterNames.clear();
    int real = 0;
    for (const PackageMaster& m : masters) {
        kerningMasterNames << m.name;
        if (isRealMaster(m))
            ++real;
    }
    // With no design location or at most one real master there is nothing to interpolate, so the
    // current master's own value is used, or 0 if it lacks the pair.
    if (currentLocation.isEmpty() || real <= 1) {
        if (!currentMaster().kerning.getKerningPairValue(left, right, value))
            value = 0;
        ts::Kerning::setFlatPair(kerningCache, left, right, value);
        return value;
    }

    QMap<QString, ts::RangeValueTemplate<double>> ranges;
    // The spans must be complete before the loop, because edge_location judges each master against
    // all the others.
    update_ranges(ranges);
    const AK keys(axes);
    std::vector<mutatorNS::InputData<QPointF>> inputs;
    bool allEqual = true;
    double result = 0;
    for (const QString& name : kerningMasterNames) {
        PackageMaster* m = findMaster(name);
        if (!m || !isRealMaster(*m))
            continue;
        double v = 0;
        if (!m->kerning.getKerningPairValue(left, right, v)) {
            // Inside the masters' span a missing pair says nothing; on its edge it is no kerning.
            if (!edge_location(m->location, ranges))
                continue;
            v = 0;
        }
        // A master that stands exactly at the current location needs no model: its own value is
        // the answer.
        if (m->location == currentLocation)
            return v;
        mutatorNS::InputData<QPointF> input;
        keys.instance2location(m->location, input.location, true);
        // A location that yields no coordinates gives the model no place to put the value.
        if (input.location.empty())
            continue;
        if (inputs.empty())
            result = v;
        else if (v != result)
            allEqual = false;
        // The model works on points, so the kerning value travels as x with y at 0 and is read
        // back from x below.
        input.value = mutatorNS::MathObject<QPointF>(QPointF(v, 0));
        inputs.push_back(input);
    }
    // If the masters agree, for instance on -40, result already holds that value and no model is
    // built.
    if (!inputs.empty() && !allEqual) {
        mutatorNS::Location at;
        keys.instance2location(currentLocation, at, true);
        mutatorNS::Mutator<QPointF> model;
        mutatorNS::buildMutator(inputs, model);
        result = model.makeInstance(at).x();
    } else if (inputs.empty()) {
        result = 0;
    }
    ts::Kerning::setFlatPair(kerningCache, left, right, result);
    return result;
}

double ovPackage::getInterpolatedKerningValue(unsigned left, unsigned right) const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->getInterpolatedKerningValue(left, right) : 0;
}

// To be called when pairs, groups or masters have changed, since getInterpolatedKerningValue does
// not notice such changes by itself. It empties the rules cache along with the kerning values.
void ovPackage::clearKerningCache() const
{
    if (PackageImpl* p = packageImplOf(*this)) {
        p->kerningCache.clear();
        p->rulesCache.clear();
    }
}

// Points into the font object. A caller that changes the location through it has to clear the
// kerning cache itself, which setCurrentLocation does on its own.
ovLocation* ovPackage::getCurrentLocation() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? &p->currentLocation : nullptr;
}

void ovPackage::setCurrentLocation(const ovLocation& location) const
{
    if (PackageImpl* p = packageImplOf(*this)) {
        p->currentLocation = location;
        // Cached values hold for one location only.
        p->kerningCache.clear();
    }
}
