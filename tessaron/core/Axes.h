// The design axes of a font and their masters, named instances and short-name registry.
#pragma once

#include "tessaron/core/DesignSpace.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace ts {

// The whole design space of a style, held by value. Copies are deep and carry the short-name
// registry with them. One thread at a time: even reading a short name may register one.
struct Axes {
    std::vector<Axis> axes;
    std::vector<Master> masters;
    std::vector<Instance> instances;
    std::vector<int32_t> axisOrder; // axis indices in style-attribute order
    std::string elidedFallbackName;
    std::string defaultLayerName;
    std::map<std::string, std::string> shortToName; // registered short name to lower-cased axis name
    std::map<std::string, std::string> nameToShort;

    // ASCII letters compared without case; -1 when none.
    int findAxisName(const std::string& name) const;
    // False, with `out` empty, without axes or with fewer values than axes.
    bool normalizePosition(std::vector<double>& out, const DesignPosition& in) const;

    // The short name of an axis name, made and registered when the name is new. `hint` (the
    // lower-cased axis tag, say) gives the first two characters for a word the table lacks.
    std::string makeShortName(const std::string& name, const std::string& hint);
    void checkShortName(size_t i) { axes[i].checkShortName(*this); }
    // An axis without a short name is compared under the one made for its name, which registers it.
    int findAxisShortName(const std::string& text);

    // Between design values and blend coordinates of axis i, through its blend map; the
    // correction map bends blend coordinates in thousandths.
    double normalizeDesignVector(size_t i, double v) const;
    double correctDesignVector(size_t i, double b) const;
    double deNormalizeDesignVector(size_t i, double b) const;
    // Masters at the corners: x weights multilinear in the blend coordinates, y weights in the
    // corrected ones. A position shorter than the axes gives master 0 all the weight.
    void convertDesignVector(const DesignPosition& position, WeightVector& weights) const;
    void unConvertDesignVector(const WeightVector& weights, DesignPosition& position) const;
    double weight(const Master& master, double fallback) const;
    double width(const Master& master, double fallback) const;
    int findMasterName(const std::string& name) const;

    // ":wt=400,wd=100" from a normalised position; the region form marks a peak at an inner end
    // of its region with "<" or ">".
    std::string masterName(const DesignPosition& position, int precision);
    std::string masterName(const DesignPosition& position, const DesignPosition& lower, const DesignPosition& upper,
                           int precision);
    void defineMaster(const DesignPosition& position, int precision);
    // Axis defaults, overridden by the name's items, or the position of the master it names.
    void decodeMasterPosition(const std::string& name, DesignPosition& position);
    std::string makeVectorFontName(const std::string& base, const WeightVector& weights, const std::string& separator);
};

// The non-empty runs of text between separator characters.
void splitString(const std::string& text, std::list<std::string>& pieces, const char* separators);
bool _close_enough(double a, double b);

// The first n code points (all when n < 0), optionally lower-cased per code point; invalid UTF-8
// is handled byte by byte.
std::string smart_left(const std::string& text, int n, bool lower);
std::string _make_string2(char a, char b);

} // namespace ts
