// Design positions as master weights and as master and layer names, and back.
#include "tessaron/core/Axes.h"

#include "tessaron/support/Strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ts {

namespace {

// Piecewise linear over points ordered by input, extrapolating beyond both ends.
template <class In, class Out> double piecewise(const std::vector<Point>& pts, double t, In in, Out out)
{
    // A single point defines no slope, so its output holds for any input. Callers must not pass an
    // empty list, and they test for that first.
    if (pts.size() == 1)
        return out(pts[0]);
    // The search stops at the last segment, which is then extended. With (0,0), (100,0.5), (200,1)
    // and t = 300, k ends at 2 and the result is 0.5 + 0.5 * 200 / 100 = 1.5.
    size_t k = 1;
    while (k + 1 < pts.size() && in(pts[k]) < t)
        ++k;
    const Point& prev = pts[k - 1];
    const Point& cur = pts[k];
    // Two points with the same input would mean dividing by zero; the earlier one decides.
    if (in(cur) == in(prev))
        return out(prev);
    return out(prev) + (out(cur) - out(prev)) * (t - in(prev)) / (in(cur) - in(prev));
}

// Rounds to two decimals with halves going away from zero: 0.125 gives 0.13 and -0.125 gives
// -0.13.
double round2(double d)
{
    const double s = d * 100;
    return (s > 0 ? std::floor(s + 0.5) : std::ceil(s - 0.5)) / 100;
}

std::string format(const char* pattern, const std::string& a, const std::string& b, const std::string& c)
{
    // The first call only measures. The second writes the text, and its terminating zero falls on
    // the one the string already has, hence size() + 1.
    const int n = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str(), c.c_str());
    std::string out(size_t(n > 0 ? n : 0), '\0');
    std::snprintf(&out[0], out.size() + 1, pattern, a.c_str(), b.c_str(), c.c_str());
    return out;
}

} // namespace

bool _close_enough(double a, double b)
{
    return std::fabs(a - b) < 0.01;
}

void splitString(const std::string& text, std::list<std::string>& pieces, const char* separators)
{
    pieces.clear();
    std::string cur;
    for (char c : text) {
        // strchr also matches the terminating zero of separators, so a zero character in text has
        // to be excluded by hand.
        if (std::strchr(separators, c) && c != '\0') {
            // Empty pieces are dropped, so separators may be doubled or stand at the ends: "a,,b,"
            // gives a and b.
            if (!cur.empty())
                pieces.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        pieces.push_back(cur);
}

double Axes::normalizeDesignVector(size_t i, double v) const
{
    const Axis& a = axes[i];
    // An axis without extent answers 0 instead of dividing by zero. Otherwise 500 on an axis from
    // 100 to 900 gives 0.5, and values outside the range go below 0 or above 1 unclamped.
    if (a.blendMap.empty())
        return a.minValue < a.maxValue ? (v - a.minValue) / (a.maxValue - a.minValue) : 0;
    return piecewise(a.blendMap, v, [](const Point& p) { return p.x; }, [](const Point& p) { return p.y; });
}

double Axes::correctDesignVector(size_t i, double b) const
{
    const Axis& a = axes[i];
    if (a.map.empty())
        return b;
    // The map works in thousandths, so 0.5 is looked up as 500 and an output of 600 comes back as
    // 0.6.
    return piecewise(a.map, b * 1000, [](const Point& p) { return p.x; }, [](const Point& p) { return p.y; }) / 1000;
}

double Axes::deNormalizeDesignVector(size_t i, double b) const
{
    const Axis& a = axes[i];
    // Without a blend map, the counterpart of the linear normalisation.
    if (a.blendMap.empty())
        return a.minValue + b * (a.maxValue - a.minValue);
    // Reads the blend map backwards by swapping x and y, so the points must be ordered by y as
    // well for the segment search to work.
    return piecewise(a.blendMap, b, [](const Point& p) { return p.y; }, [](const Point& p) { return p.x; });
}

void Axes::convertDesignVector(const DesignPosition& position, WeightVector& weights) const
{
    // A weight vector holds 16 masters; later masters get no weight.
    const size_t n = std::min<size_t>(masters.size(), WeightVector::capacity);
    weights.count = int32_t(masters.size());
    if (axes.empty() || position.size() < axes.size()) {
        weights.init(0);
        return;
    }
    // The weights are built as products over the axes, so they have to start at 1.
    for (size_t j = 0; j < n; ++j)
        weights.weightsX[j] = weights.weightsY[j] = 1;
    for (size_t i = 0; i < axes.size(); ++i) {
        const double b = normalizeDesignVector(i, position[i]);
        const double c = correctDesignVector(i, b);
        for (size_t j = 0; j < n; ++j) {
            const double f = i < masters[j].position.size() ? masters[j].position[i] : 0;
            // A master at 1 on the axis is multiplied by b and one at 0 by 1 - b. With b of 0.25
            // and 0.5 on two axes, the master at (0,1) gets 0.75 * 0.5 = 0.375.
            weights.weightsX[j] *= (2 * f - 1) * b + (1 - f);
            weights.weightsY[j] *= f == 0 ? 1 - c : c;
        }
    }
}

void Axes::unConvertDesignVector(const WeightVector& weights, DesignPosition& position) const
{
    position.assign(axes.size(), 0.0);
    for (size_t i = 0; i < axes.size(); ++i) {
        for (size_t j = 0; j < masters.size(); ++j) {
            const double w = int(j) < weights.count && j < size_t(WeightVector::capacity) ? weights.weightsX[j]
                                                                                          : weights.weightsX[0];
            // A master with too short a position counts as 0 on the remaining axes, as in
            // convertDesignVector.
            const double f = i < masters[j].position.size() ? masters[j].position[i] : 0;
            // Summing weight times position recovers the normalised value: with corner masters and
            // the weights from 0.25 and 0.5, those at 1 on the first axis hold 0.125 each, which
            // gives 0.25.
            position[i] += w * f;
        }
        position[i] = deNormalizeDesignVector(i, position[i]);
    }
}

namespace {

double classOf(const Axes& a, const Master& m, const char* axisName, double scale, double offset, double fallback)
{
    const int i = a.findAxisName(axisName);
    if (i < 0 || size_t(i) >= m.position.size())
        return fallback;
    // For weight, a position of 0 to 1 becomes 100 to 900; for width, 1 to 9.
    return m.position[size_t(i)] * scale + offset;
}

} // namespace

double Axes::weight(const Master& m, double fallback) const
{
    return classOf(*this, m, "weight", 800, 100, fallback);
}

double Axes::width(const Master& m, double fallback) const
{
    return classOf(*this, m, "width", 8, 1, fallback);
}

int Axes::findMasterName(const std::string& name) const
{
    for (size_t i = 0; i < masters.size(); ++i)
        if (iequals(masters[i].name, name))
            return int(i);
    return -1;
}

std::string Axes::masterName(const DesignPosition& position, int precision)
{
    std::string out = ":";
    for (size_t i = 0; i < axes.size(); ++i) {
        const double n = i < position.size() ? position[i] : 0;
        const std::string number = __vv(round2(axes[i].value(n)), precision);
        out += format("%s%s=%s", i ? "," : "", stolower(axes[i].getShortName(*this)), number);
    }
    return out;
}

std::string Axes::masterName(const DesignPosition& position, const DesignPosition& lower, const DesignPosition& upper,
                             int precision)
{
    std::string out = ":";
    for (size_t i = 0; i < axes.size(); ++i) {
        const double n = i < position.size() ? position[i] : 0;
        // A missing bound counts as the end of the range, -1 or 1.
        const double lo = i < lower.size() ? lower[i] : -1;
        const double hi = i < upper.size() ? upper[i] : 1;
        char op = '=';
        // A limit is marked only if it lies inside the range: at 0.5 with bounds -1 and 0.5 the
        // sign is <, while at an upper bound of 1 it is =. The upper bound is tested first, and
        // equal bounds give = too.
        if (!upper.empty() && _close_enough(n, hi))
            op = hi < 1 && lo < n ? '<' : '=';
        else if (!lower.empty() && _close_enough(n, lo))
            op = lo > -1 && n < hi ? '>' : '=';
        const std::string number = __vv(round2(axes[i].value(n)), precision);
        out += format("%s%s%s", i ? "," : "", stolower(axes[i].getShortName(*this)), std::string(1, op)) + number;
    }
    return out;
}

void Axes::defineMaster(const DesignPosition& position, int precision)
{
    const std::string name = masterName(position, precision);
    // The number is taken before the master is added, so the first one gets 1.
    masters.emplace_back(name, uint64_t(masters.size() + 1), position);
}

void Axes::decodeMasterPosition(const std::string& fullName, DesignPosition& position)
{
    position.clear();
    if (axes.empty())
        return;
    // Defaults go in first, so axes the name does not mention still have a value.
    for (const Axis& a : axes)
        position.push_back(a.defaultValue);
    std::string name = fullName;
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
        std::list<std::string> pieces;
        splitString(name.substr(colon + 1), pieces, ",; \t\n\r");
        for (const std::string& piece : pieces) {
            // The three signs are read alike, so names with < or > decode to the number itself.
            // Pieces without a sign or without a key are skipped.
            const size_t op = piece.find_first_of("=<>");
            if (op == std::string::npos || op == 0)
                continue;
            const std::string key = piece.substr(0, op);
            const double number = std::strtod(piece.c_str() + op + 1, nullptr);
            const int axis = findAxisShortName(key);
            if (axis >= 0)
                position[size_t(axis)] = number;
        }
        name = name.substr(0, colon);
    }
    // A known master name before the colon replaces the whole position, including values read
    // after the colon. A name that begins with the colon is empty here and skips the lookup.
    if (!name.empty()) {
        const int m = findMasterName(name);
        if (m >= 0)
            position = masters[size_t(m)].position;
    }
}

std::string Axes::makeVectorFontName(const std::string& base, const WeightVector& weights,
                                     const std::string& separator)
{
    std::string out = base;
    // With fewer than two masters there is nothing to interpolate, so the base name stands alone.
    if (masters.size() < 2)
        return out;
    DesignPosition position;
    unConvertDesignVector(weights, position);
    for (size_t i = 0; i < axes.size(); ++i) {
        // The first number is joined by an underscore, and only if there is a base; later ones use
        // separator. With "_" as separator, base Sans, positions 400 and 75 and short names wght
        // and wdth, the result is Sans_400_wght_75_wdth.
        if (i == 0) {
            if (!out.empty())
                out += "_";
        } else {
            out += separator;
        }
        char number[64];
        std::snprintf(number, sizeof number, "%.0f", position[i]);
        out += number;
        out += separator + stolower(axes[i].getShortName(*this));
    }
    return out;
}

} // namespace ts
