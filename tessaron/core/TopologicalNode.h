// One item of a dependency ordering: its identifier, the identifiers it depends on and a name.
#pragma once

#include <string>
#include <vector>

namespace ts {

struct TopologicalNode {
    unsigned long long id = 0;
    std::vector<unsigned long long> dependencies;
    std::string name;

    TopologicalNode(unsigned long long nodeId, const std::vector<unsigned long long>& deps, const std::string& nodeName)
        : id(nodeId), dependencies(deps), name(nodeName)
    {
    }
};

} // namespace ts
