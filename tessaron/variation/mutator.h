// The multi-axis interpolator: locations with single or anisotropic coordinates, lazily combined
// values, and the mutator that interpolates and extrapolates a value over any number of axes.
#pragma once

#include <QPointF>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace pyUtils {

// A double or nothing. Nothing equals only nothing and sorts after every value.
template <class V> struct ValueOrNone {
    // Stays V() while isNone is set, so code that reads value without asking isNone first sees 0
    // for a double.
    V value = V();
    bool isNone = true;

    ValueOrNone() = default;
    ValueOrNone(V v) : value(v), isNone(false) {}

    bool operator==(const ValueOrNone& o) const { return isNone == o.isNone && (isNone || value == o.value); }
    bool operator!=(const ValueOrNone& o) const { return !(*this == o); }
    // A strict weak order even with nothing among the operands: two nothings are equivalent, so
    // sorting puts them together at the end.
    bool operator<(const ValueOrNone& o) const
    {
        if (isNone)
            return false;
        return o.isNone || value < o.value;
    }
    bool operator>(const ValueOrNone& o) const { return o < *this; }
    // Nothing on either side leaves the left operand as it is: 5 minus nothing is 5, and nothing
    // minus 5 is nothing.
    ValueOrNone operator-(const ValueOrNone& o) const
    {
        if (isNone || o.isNone)
            return *this;
        return ValueOrNone(value - o.value);
    }
    ValueOrNone operator*(V f) const { return isNone ? *this : ValueOrNone(value * f); }
};

} // namespace pyUtils

namespace mutatorNS {

using Value = pyUtils::ValueOrNone<double>;

// 2^-23: values closer than this to each other are the same to the interpolator.
constexpr double floatN_EPSILON = 1.1920928955078125e-07;

// Both bounds are exclusive. NaN fails both comparisons and so is not near zero.
inline bool nearZero(double v) { return v > -floatN_EPSILON && v < floatN_EPSILON; }

template <class V> struct Coord {
    // With dim 1 only x is set and y stays nothing; readers that need a vertical value must take x
    // instead.
    V x;
    V y;
    int dim = 0; // 0 absent, 1 single value, 2 horizontal and vertical pair

    Coord() = default;
    explicit Coord(const V& v) : x(v), dim(1) {}
    Coord(const V& u, const V& w) : x(u), y(w), dim(2) {}
    // As a key, by x alone.
    bool operator<(const Coord& o) const { return x < o.x; }
};

using CoordD = Coord<Value>;

struct LocationTuple {
    int axis = 0;
    CoordD coord;

    // Exact comparison without the epsilon; a single value and a pair differ by dim even where
    // their numbers agree.
    bool operator==(const LocationTuple& o) const
    {
        if (axis != o.axis || coord.dim != o.coord.dim)
            return false;
        if (coord.dim >= 1 && coord.x != o.coord.x)
            return false;
        return coord.dim < 2 || coord.y == o.coord.y;
    }
};

// One tuple per axis in ascending axis order: the key of the interpolator's deltas.
struct LocationTuples : std::vector<LocationTuple> {
    // Shorter keys come first, then the first difference in axis or x decides. The vertical value
    // takes no part, so two keys that agree in axes and x address the same map entry.
    bool operator<(const LocationTuples& o) const
    {
        if (size() != o.size())
            return size() < o.size();
        for (size_t i = 0; i < size(); ++i) {
            const LocationTuple& a = (*this)[i];
            const LocationTuple& b = o[i];
            if (a.axis != b.axis)
                return a.axis < b.axis;
            if (a.coord.x < b.coord.x)
                return true;
            if (b.coord.x < a.coord.x)
                return false;
        }
        return false;
    }
};

// Axis number (from 1) to coordinate; the empty location is the origin.
class Location : public std::map<int, CoordD> {
public:
    // Keeps only the axes both sides hold; an axis missing on either side drops out rather than
    // counting as 0. Callers that need all axes expand first.
    Location operator-(const Location& other) const
    {
        Location out;
        for (const auto& a : *this) {
            auto b = other.find(a.first);
            if (b == other.end())
                continue;
            const CoordD& ca = a.second;
            const CoordD& cb = b->second;
            // A single value stands for both directions. For example, 5 minus the pair (2, 3)
            // gives dx 3 and dy 2 and stays a pair, while (100, 100) minus 50 collapses to the
            // single value 50.
            const Value ay = ca.dim < 2 ? ca.x : ca.y;
            const Value by = cb.dim < 2 ? cb.x : cb.y;
            const Value dx = ca.x - cb.x, dy = ay - by;
            out[a.first] = dx == dy ? CoordD(dx) : CoordD(dx, dy);
        }
        return out;
    }

    // Erases the axes whose x is near zero. An absent coordinate holds 0 in value and goes as
    // well.
    void strip()
    {
        for (auto it = begin(); it != end();)
            it = nearZero(it->second.x.value) ? erase(it) : std::next(it);
    }

    // -1 at the origin, 1 on one axis (written to *axis), 0 off the axes.
    int isOnAxis(int* axis = nullptr) const
    {
        // Works on a copy, because strip erases entries and the caller's location must keep its
        // zero axes.
        Location s = *this;
        s.strip();
        if (s.empty())
            return -1;
        if (s.size() == 1) {
            if (axis)
                *axis = s.begin()->first;
            return 1;
        }
        return 0;
    }

    // Adds the missing axes at 0 and leaves existing coordinates alone. After this, a subtraction
    // no longer loses an axis that one side simply did not mention.
    void expand(const std::list<int>& axes)
    {
        for (int a : axes)
            if (!count(a))
                (*this)[a] = CoordD(Value(0.0));
    }

    // Both results hold single values only, so they can go through the factor code, which reads x
    // alone. Neither output may be this location itself, since both are cleared before it is read.
    void split(Location& horizontal, Location& vertical) const
    {
        horizontal.clear();
        vertical.clear();
        for (const auto& a : *this) {
            if (a.second.dim < 2) {
                horizontal[a.first] = CoordD(a.second.x);
                vertical[a.first] = CoordD(a.second.x);
            } else {
                horizontal[a.first] = CoordD(a.second.x);
                vertical[a.first] = CoordD(a.second.y);
            }
        }
    }

    bool hasPair() const
    {
        for (const auto& a : *this)
            if (a.second.dim == 2)
                return true;
        return false;
    }

    // The map iterates by ascending axis, which gives the key the order its comparison relies on.
    LocationTuples asTuples() const
    {
        LocationTuples out;
        for (const auto& a : *this)
            out.push_back({a.first, a.second});
        return out;
    }

    // emplace does not replace an axis already present, so start from an empty location to get
    // exactly the tuples.
    void fromTuples(const LocationTuples& tuples)
    {
        for (const LocationTuple& t : tuples)
            emplace(t.axis, t.coord);
    }

    void addKeysToSet(std::set<int>& keys) const
    {
        for (const auto& a : *this)
            keys.insert(a.first);
    }

    // Fills both outputs with the same axes: those present on both sides, except where both lie
    // near zero. For {1: 0, 2: 50} against {1: 0, 2: 100} only axis 2 remains. False when nothing
    // remains.
    bool common(const Location& other, Location& mine, Location& theirs) const
    {
        mine.clear();
        theirs.clear();
        for (const auto& a : *this) {
            auto b = other.find(a.first);
            if (b == other.end() || a.second.dim == 0 || b->second.dim == 0)
                continue;
            if (nearZero(a.second.x.value) && nearZero(b->second.x.value))
                continue;
            mine[a.first] = a.second;
            theirs[a.first] = b->second;
        }
        return !mine.empty() && !theirs.empty();
    }

    // The coordinate of an axis, inserted absent when missing.
    CoordD& coord(int axis) { return (*this)[axis]; }
};

// The location of the neutral master of a set: the origin when a master lies there, else the
// master from which the fewest others lie off the axes (the first of equals).
Location biasFromLocations(const std::vector<Location>& locations, bool preferOrigin = true);

// op_Value covers two cases: with a stored value it is a plain value, without one a bare factor.
// The last three mark operation nodes with two children.
enum MathOpCode { op_None = 0, op_Value = 1, op_Add = 2, op_Sub = 3, op_Mul = 4 };

template <class T> struct MathObjectData {
    std::shared_ptr<T> value;
    // Read only from the right child of a multiplication; a stored value is not scaled by it.
    double factor = 0;

    MathObjectData() = default;
    explicit MathObjectData(const T& v) : value(std::make_shared<T>(v)), factor(1.0) {}
};

// The zero that stands in for missing values. A type whose default constructor does not give its
// additive zero needs a specialization.
template <class T> struct MathZero {
    static T zero() { return T(); }
};

// A value, a bare factor, or an operation over two objects computed only when asked. Copies
// share their stored value; a shared value is never written.
template <class T> class MathObject {
public:
    MathOpCode opCode = op_None;
    MathObjectData<T> data;
    // Each operation node owns its children alone, so copying a node copies the tree below it,
    // while the values at the leaves stay shared.
    std::unique_ptr<MathObject> left;
    std::unique_ptr<MathObject> right;

    MathObject() = default;
    explicit MathObject(const T& v) : opCode(op_Value), data(v) {}
    static MathObject factorOf(double f)
    {
        MathObject m;
        m.opCode = op_Value;
        m.data.factor = f;
        return m;
    }
    MathObject(const MathObject& o) : opCode(o.opCode), data(o.data)
    {
        if (isOperation()) {
            // A moved-from operation keeps its code but has lost its children, hence the null
            // checks.
            if (o.left)
                left.reset(new MathObject(*o.left));
            if (o.right)
                right.reset(new MathObject(*o.right));
        }
    }
    MathObject(MathObject&&) = default;
    // Taking the operand by value makes the copy before anything changes, so self-assignment
    // works, and so does assigning an expression built from this very object.
    MathObject& operator=(MathObject o)
    {
        swap(o);
        return *this;
    }
    // Both operands are copied into the node, so it stays valid after they change or go away.
    // Nothing is calculated until compute.
    MathObject(const MathObject& l, MathOpCode code, const MathObject& r)
        : opCode(code), left(new MathObject(l)), right(new MathObject(r))
    {
        assert(opCode != op_None && opCode != op_Value);
    }

    void swap(MathObject& o)
    {
        std::swap(opCode, o.opCode);
        std::swap(data, o.data);
        std::swap(left, o.left);
        std::swap(right, o.right);
    }

    bool isOperation() const { return opCode == op_Add || opCode == op_Sub || opCode == op_Mul; }
    bool isFactor() const { return opCode == op_Value && !data.value; }
    bool isPlainValue() const { return opCode == op_Value && data.value; }

    // A plain value is multiplied at once into a new value, while an operation only gains a
    // multiplication node. op_None stays op_None, and a factor within the epsilon of 1 returns a
    // copy that still shares its stored value. A bare factor turns into a zero value.
    MathObject operator*(double f) const
    {
        if (opCode == op_None || std::fabs(f - 1) < floatN_EPSILON)
            return *this;
        if (opCode == op_Value)
            return MathObject(data.value ? *data.value * f : MathZero<T>::zero() * f);
        return MathObject(*this, op_Mul, factorOf(f));
    }

    // Walks the tree recursively and stores nothing, so each call repeats the work. op_None and
    // bare factors come out as zero.
    T compute() const
    {
        switch (opCode) {
        case op_None:
            return MathZero<T>::zero();
        case op_Value:
            return data.value ? *data.value : MathZero<T>::zero();
        case op_Add:
            assert(left);
            assert(right);
            return left->compute() + right->compute();
        case op_Sub:
            assert(left);
            assert(right);
            return left->compute() - right->compute();
        case op_Mul:
            assert(left);
            assert(right);
            assert(right->isFactor());
            // The right child is a bare factor; its own compute would give zero, so the number is
            // read directly.
            return left->compute() * right->data.factor;
        }
        return MathZero<T>::zero();
    }

    // A value of its own, so that it may be written in place.
    void detach()
    {
        // Must run before a write through data.value, otherwise the change would show in the
        // objects sharing it.
        if (data.value && data.value.use_count() > 1)
            data.value = std::make_shared<T>(*data.value);
    }
};

template <class T> struct MutatorItem {
    MathObject<T> math;
    int index = 0;
};

template <class T> struct Factor {
    double factor = 0;
    // Points into the mutator's items, so it holds only while that item exists.
    const MathObject<T>* math = nullptr;
    int index = 0;
    bool operator<(const Factor& o) const { return factor < o.factor; }
};

// The neighbours of a location on one axis, nothing where there is none. Four forms occur: match
// alone when a master lies at the location, lower and upper between two masters, match and upper
// below all of them, lower and match above all of them.
struct LimitsData {
    Value lower, match, upper;
};

// Deltas from the neutral, keyed by their location relative to the bias. For a location, each
// delta gets a factor, and the weighted sum plus the neutral is the instance. Lookups also extend
// axisPoints, so even reading an instance changes the object and needs outside locking when shared
// between threads.
template <class T> class Mutator {
public:
    std::map<LocationTuples, MutatorItem<T>> items;
    MathObject<T> neutral;
    // Per axis, the points of the on-axis deltas, with the origin added on first use. It only
    // grows, and a point is not entered twice.
    std::map<int, LocationTuples> axisPoints;
    Location bias;

    Mutator() = default;
    explicit Mutator(const MathObject<T>& n) : neutral(n) {}

    // Also stores a zero delta at the origin. Its factor is 1 everywhere, so a lookup finds at
    // least one factor and starts from a real zero when the neutral is a plain value.
    void setNeutral(const MathObject<T>& n, int tag)
    {
        neutral = n;
        addDelta(Location(), neutral * 0.0, tag, false, true);
    }

    // With asRemainder, what the deltas already present give at the location is taken off first,
    // so the order of calls matters. If on-axis deltas of 10 and 20 both apply fully there and the
    // value is 35, then 5 is stored. A second delta with the same key replaces the first.
    void addDelta(const Location& location, const MathObject<T>& value, int tag, bool asRemainder, bool onAxisOnly)
    {
        MathObject<T> stored = value;
        if (asRemainder) {
            const MathObject<T> r = getInstance(location, onAxisOnly);
            if (value.opCode != op_None && r.opCode != op_None)
                stored = MathObject<T>(value, op_Sub, r);
        }
        MutatorItem<T>& item = items[location.asTuples()];
        item.math = stored;
        item.index = tag;
    }

    // The location comes by value because getFactors expands it. The neutral itself is not
    // included; makeInstance adds it.
    MathObject<T> getInstance(Location location, bool onAxisOnly)
    {
        // Has to precede the factors, which need the points of the deltas added since the last
        // call.
        _collectAxisPoints();
        std::vector<Factor<T>> factors;
        getFactors(factors, location, onAxisOnly);
        if (factors.empty())
            return neutral * 0.0;
        // With a factor of 1 the total still shares the stored delta's value, which is why
        // advanceDelta detaches before writing.
        MathObject<T> total = *factors[0].math * factors[0].factor;
        for (size_t i = 1; i < factors.size(); ++i)
            advanceDelta(total, *factors[i].math, factors[i].factor);
        return total;
    }

    // Expands the location and the deltas to the same axes, finds the neighbours on each axis,
    // then weighs each delta. Factors within the epsilon of zero are dropped.
    void getFactors(std::vector<Factor<T>>& out, Location& location, bool onAxisOnly)
    {
        out.clear();
        std::list<int> axes;
        getAxisNames(axes);
        location.expand(axes);
        std::vector<Location> locations;
        collectLocations(locations);
        std::map<int, LimitsData> limits;
        getLimits(limits, locations, location);
        for (const auto& item : items) {
            Location d;
            d.fromTuples(item.first);
            d.expand(axes);
            const double f = _accumulateFactors(location, d, limits, onAxisOnly);
            if (f < -floatN_EPSILON || f > floatN_EPSILON)
                out.push_back({f, &item.second.math, item.second.index});
        }
        // Largest factor first; negative factors from extrapolation come last, and equal factors
        // end up in reverse key order.
        std::stable_sort(out.begin(), out.end());
        std::reverse(out.begin(), out.end());
    }

    void _collectAxisPoints()
    {
        for (const auto& item : items) {
            Location d;
            d.fromTuples(item.first);
            int axis = 0;
            if (d.isOnAxis(&axis) != 1)
                continue;
            LocationTuples& list = axisPoints[axis];
            // A key may also name other axes at zero, and those tuples land in this list too;
            // _calcOnAxisFactor turns them into nothings.
            for (const LocationTuple& t : item.first)
                if (std::find(list.begin(), list.end(), t) == list.end())
                    list.push_back(t);
        }
    }

    void getAxisNames(std::list<int>& out) const
    {
        out.clear();
        for (const auto& item : items)
            for (const LocationTuple& t : item.first)
                if (std::find(out.begin(), out.end(), t.axis) == out.end())
                    out.push_back(t.axis);
    }

    void collectLocations(std::vector<Location>& out) const
    {
        out.clear();
        for (const auto& item : items) {
            Location l;
            l.fromTuples(item.first);
            out.push_back(l);
        }
    }

    // Sorts the coordinates of the stored locations into those above, at and below the wanted one,
    // axis by axis, then reads off the nearest. With points at 0, 100 and 200, a location at 150
    // gives lower 100 and upper 200; 250 gives lower 100 and match 200; -50 gives match 0 and
    // upper 100; 100 gives match 100 alone.
    static void getLimits(std::map<int, LimitsData>& out, const std::vector<Location>& locations, const Location& location)
    {
        struct Buckets {
            // The maps serve as sorted sets without duplicates; the keys carry the information.
            std::map<CoordD, int> above, at, below;
        };
        std::map<int, Buckets> buckets;
        for (const Location& l : locations) {
            Location mine, theirs;
            if (!location.common(l, mine, theirs))
                continue;
            for (const auto& a : theirs) {
                auto own = location.find(a.first);
                const Value c = own == location.end() ? Value() : own->second.x;
                auto b = buckets.find(a.first);
                if (b == buckets.end()) {
                    b = buckets.emplace(a.first, Buckets()).first;
                    // The origin counts as a point on each axis met, entered once on the side
                    // where it lies as seen from the location.
                    const CoordD origin(Value(0.0));
                    if (c.isNone || c.value > 0)
                        b->second.below.emplace(origin, 0);
                    else if (c.value == 0)
                        b->second.at.emplace(origin, 0);
                    else
                        b->second.above.emplace(origin, 0);
                }
                const Value w = a.second.x;
                if (c.value < w.value - floatN_EPSILON)
                    b->second.above.emplace(a.second, 0);
                else if (c.value > w.value + floatN_EPSILON)
                    b->second.below.emplace(a.second, 0);
                else
                    b->second.at.emplace(a.second, 0);
            }
        }
        for (const auto& b : buckets) {
            const auto& below = b.second.below;
            const auto& above = b.second.above;
            const auto& at = b.second.at;
            LimitsData d;
            // A point at the location settles the axis, and neighbours are not needed.
            if (!at.empty()) {
                d.match = at.begin()->first.x;
            } else if (below.empty() && !above.empty()) {
                // Extrapolation needs two points for a slope; with one, the axis gets no limits
                // and does not enter the off-axis product.
                if (above.size() < 2)
                    continue;
                d.match = above.begin()->first.x;
                d.upper = std::next(above.begin())->first.x;
            } else if (!below.empty() && above.empty()) {
                if (below.size() < 2)
                    continue;
                d.lower = std::next(below.rbegin())->first.x;
                d.match = below.rbegin()->first.x;
            } else {
                if (!below.empty())
                    d.lower = below.rbegin()->first.x;
                if (!above.empty())
                    d.upper = above.begin()->first.x;
            }
            out[b.first] = d;
        }
    }

    // Chooses by where the delta lies: at the origin it counts fully, on one axis it is weighted
    // along that axis, elsewhere by the product over the axes unless onAxisOnly excludes it.
    double _accumulateFactors(Location& location, Location& delta, const std::map<int, LimitsData>& limits,
                              bool onAxisOnly)
    {
        int axis = 0;
        switch (delta.isOnAxis(&axis)) {
        case -1:
            return 1.0;
        case 1: {
            LocationTuples& list = axisPoints[axis];
            bool hasOrigin = false;
            for (const LocationTuple& t : list)
                hasOrigin = hasOrigin || (t.axis == axis && t.coord.dim == 1 && t.coord.x == Value(0.0));
            // The origin delta lies on no axis and so is not collected as a point. Without this 0
            // a single master at 100 would have no second point to interpolate from.
            if (!hasOrigin) {
                if (list.empty())
                    list.reserve(64);
                list.push_back({axis, CoordD(Value(0.0))});
            }
            return _calcOnAxisFactor(location, axis, list, delta);
        }
        default:
            return onAxisOnly ? 0 : _calcOffAxisFactor(location, delta, limits);
        }
    }

    // Piecewise linear weight of one delta along its axis: only the two points around the location
    // count, or the two nearest when it lies outside them.
    static double _calcOnAxisFactor(Location& location, int axis, const LocationTuples& points, Location& delta)
    {
        const Value f = axis == 0 ? Value(0.0) : location.coord(axis).x;
        const Value v = axis == 0 ? Value(0.0) : delta.coord(axis).x;
        std::vector<Value> values;
        // Tuples of other axes become nothing and sort to the end, out of the way of the real
        // points.
        for (const LocationTuple& t : points)
            values.push_back(t.axis == axis ? t.coord.x : Value());
        std::stable_sort(values.begin(), values.end());
        std::vector<Value> B, M, A;
        for (const Value& x : values) {
            if (x < f)
                B.push_back(x);
            else if (x == f)
                M.push_back(x);
            else
                A.push_back(x);
        }
        // Nones sort last; an A of Nones alone counts as empty.
        const bool hasA = !A.empty() && !A.front().isNone;
        if (f.isNone || v.isNone)
            return 0;
        const double fv = f.value, vv = v.value;
        // Exactly on a point, the delta at that point gets 1 and the others 0.
        if (!M.empty())
            return (fv - floatN_EPSILON < vv && vv < fv + floatN_EPSILON) || vv == fv ? 1 : 0;
        if (!B.empty() && hasA) {
            const double mB = B.back().value, mA = A.front().value;
            // Points beyond the two neighbours have no influence. With 0, 100 and 200 and a
            // location at 150, the deltas at 100 and 200 get 0.5 each and the one at 0 gets
            // nothing.
            if (vv < mB || vv > mA)
                return 0;
            if (vv == mA)
                return (fv - mB) / (mA - mB);
            return (fv - mA) / (mB - mA);
        }
        // Below all points, the line through the lowest two is extended. With points 0 and 100 and
        // a location at -50, the delta at 100 gets (-50 - 0) / (100 - 0) = -0.5.
        if (hasA) {
            if (A.size() < 2 || A[1].isNone)
                return 0;
            const double a0 = A[0].value, a1 = A[1].value;
            if (vv == a1)
                return (fv - a0) / (a1 - a0);
            if (vv == a0)
                return (fv - a1) / (a0 - a1);
            return 0;
        }
        // Above all points, the line through the highest two is extended. With 0, 100 and 200 and
        // a location at 250, the delta at 200 gets 1.5, the one at 100 gets -0.5, and the sum
        // stays 1.
        if (!B.empty()) {
            if (B.size() < 2)
                return 0;
            const double bl = B.back().value, bp = B[B.size() - 2].value;
            if (vv == bp)
                return (fv - bl) / (bp - bl);
            if (vv == bl)
                return (fv - bp) / (bl - bp);
            return 0;
        }
        return 0;
    }

    // Multiplies one weight per axis in limits, so a delta outside the neighbours on a single axis
    // drops out altogether. Axes without limits do not weaken it.
    static double _calcOffAxisFactor(Location& location, Location& delta, const std::map<int, LimitsData>& limits)
    {
        if (limits.empty())
            return 1;
        double product = 1;
        for (const auto& l : limits) {
            const Value fV = location.coord(l.first).x, vV = delta.coord(l.first).x;
            const LimitsData& d = l.second;
            double r;
            const double f = fV.value, v = vV.value;
            if (!d.upper.isNone && v > d.upper.value)
                r = 0;
            else if (!d.lower.isNone && v < d.lower.value)
                r = 0;
            else if (f < v - floatN_EPSILON) {
                // Between two points the delta lies at the upper one here. With lower 0, upper 100
                // and a location at 25, it gets 0.25, and the delta at 0 gets 0.75 in the other
                // branch.
                if (!d.lower.isNone)
                    r = !d.upper.isNone ? (f - d.lower.value) / (d.upper.value - d.lower.value) : 0;
                else if (!d.match.isNone && !d.upper.isNone) {
                    // Extrapolation below all points: with match 0, upper 100 and a location at
                    // -50, s is 1.5. The delta at 0 gets 1.5 and the one at 100 gets 1 - 1.5 =
                    // -0.5.
                    const double s = std::fabs(f - d.upper.value) / std::fabs(d.upper.value - d.match.value);
                    r = v == d.match.value ? s : 1 - s;
                } else
                    r = 0;
            } else if (f > v + floatN_EPSILON) {
                // Lower is nothing here when a point lies at the location or when all points lie
                // above it; a delta below the location then has no say.
                if (d.lower.isNone)
                    r = 0;
                else if (!d.upper.isNone)
                    r = (d.upper.value - f) / (d.upper.value - d.lower.value);
                else if (!d.match.isNone) {
                    // Extrapolation above all points, mirrored: with lower 100, match 200 and a
                    // location at 250, the deltas at 200 and 100 get 1.5 and -0.5.
                    const double s = std::fabs(f - d.lower.value) / std::fabs(d.match.value - d.lower.value);
                    r = v == d.match.value ? s : 1 - s;
                } else
                    r = 0;
            } else
                r = 1;
            product *= r;
        }
        return product;
    }

    // total += delta * factor, never writing a stored delta or a value another object shares.
    static void advanceDelta(MathObject<T>& total, const MathObject<T>& delta, double factor);

    // The neutral plus the deltas at a location in the caller's coordinates.
    T makeInstance(const Location& location)
    {
        // A pair is solved as two ordinary locations, one per direction, because the factors look
        // at x alone.
        if (location.hasPair()) {
            Location h, v;
            location.split(h, v);
            const MathObject<T> ih = getInstance(h - bias, false), iv = getInstance(v - bias, false);
            return combineInstances(ih, iv) + neutral.compute();
        }
        // An axis the location leaves out drops from the difference and then counts as 0, that is,
        // as lying at the bias. With a neutral x of 10 at 0 and a master x of 20 at 100, location
        // 50 gives 0.5 * 10 + 10 = 15.
        return getInstance(location - bias, false).compute() + neutral.compute();
    }

    static T combineInstances(const MathObject<T>& horizontal, const MathObject<T>& vertical);
};

template <> inline void Mutator<QPointF>::advanceDelta(MathObject<QPointF>& total, const MathObject<QPointF>& delta,
                                                       double factor)
{
    // Two plain values are added in place, which keeps the total from growing into a tree.
    // Otherwise an addition node is built and calculated later.
    if (total.isPlainValue() && delta.isPlainValue()) {
        total.detach();
        *total.data.value += *delta.data.value * factor;
        return;
    }
    total = MathObject<QPointF>(total, op_Add, delta * factor);
}

template <> inline QPointF Mutator<QPointF>::combineInstances(const MathObject<QPointF>& h, const MathObject<QPointF>& v)
{
    // x comes from the horizontal solution and y from the vertical one; the other two coordinates
    // are discarded.
    return QPointF(h.compute().x(), v.compute().y());
}

template <class T> struct InputData {
    Location location;
    MathObject<T> value;
};

// Neutral at the bias, on-axis deltas first, then off-axis deltas as remainders of what the
// origin and on-axis deltas give at their locations.
template <class T> Location buildMutator(const std::vector<InputData<T>>& inputs, Mutator<T>& mutator)
{
    std::vector<Location> locations;
    for (const InputData<T>& in : inputs)
        locations.push_back(in.location);
    // Must be set before the loops below, as they work on locations relative to it.
    mutator.bias = biasFromLocations(locations);
    MathObject<T> neutral;
    for (const InputData<T>& in : inputs) {
        const Location rel = in.location - mutator.bias;
        bool origin = true;
        for (const auto& c : rel)
            origin = origin && nearZero(c.second.x.value) && (c.second.dim < 2 || nearZero(c.second.y.value));
        // If several inputs lie at the bias, the last one becomes the neutral.
        if (origin)
            neutral = in.value;
    }
    // Clears nothing, so the mutator passed in should hold no deltas from an earlier build.
    mutator.setNeutral(neutral, 0);
    std::vector<std::pair<Location, MathObject<T>>> onAxis, offAxis;
    for (const InputData<T>& in : inputs) {
        const Location rel = in.location - mutator.bias;
        const int kind = rel.isOnAxis();
        if (kind == -1)
            continue;
        // Deltas are differences from the neutral, kept as unevaluated subtractions. If either
        // side is op_None there is nothing to subtract and the input is stored as it is.
        const MathObject<T> d = neutral.opCode != op_None && in.value.opCode != op_None
                                    ? MathObject<T>(in.value, op_Sub, neutral)
                                    : in.value;
        (kind == 1 ? onAxis : offAxis).emplace_back(rel, d);
    }
    // These must all be in place before the off-axis loop, whose remainders are measured against
    // them.
    for (const auto& d : onAxis)
        mutator.addDelta(d.first, d.second, -1, false, true);
    // Remainders look at on-axis deltas only, so off-axis inputs do not affect one another's
    // stored difference.
    for (const auto& d : offAxis)
        mutator.addDelta(d.first, d.second, -1, true, true);
    return mutator.bias;
}

} // namespace mutatorNS
