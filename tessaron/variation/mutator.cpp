// The neutral location of a set of master locations.
#include "tessaron/variation/mutator.h"

namespace mutatorNS {

Location biasFromLocations(const std::vector<Location>& locations, bool preferOrigin)
{
    std::list<int> axes;
    for (const Location& l : locations)
        for (const auto& a : l)
            if (std::find(axes.begin(), axes.end(), a.first) == axes.end())
                axes.push_back(a.first);
    // Differences run over the axes both sides hold, so the bias names every axis.
    auto full = [&](Location l) {
        l.expand(axes);
        return l;
    };
    if (preferOrigin)
        for (const Location& l : locations)
            if (l.isOnAxis() == -1)
                return full(l);
    const Location* best = nullptr;
    size_t bestOff = 0;
    for (const Location& b : locations) {
        const Location fb = full(b);
        size_t off = 0;
        for (const Location& l : locations)
            off += (full(l) - fb).isOnAxis() == 0;
        if (!best || off < bestOff) {
            best = &b;
            bestOff = off;
        }
    }
    return best ? full(*best) : full(Location());
}

} // namespace mutatorNS
