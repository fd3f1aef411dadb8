// A Mac resource fork: the ordered list of its resources, read from and written to the fork layout.
#pragma once

#include "tessaron/mac/MacStream.h"
#include "tessaron/mac/Resource.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace mac {

// Whether a is written before b: families, bitmap strikes, TrueType, "post", then by type.
bool compare_resources(Resource const* a, Resource const* b);

class ResourceFork : public MacStream {
public:
    std::vector<Resource*> resources; // owned

    ResourceFork() = default;
    virtual ~ResourceFork();
    ResourceFork(ResourceFork const&) = delete;
    ResourceFork& operator=(ResourceFork const&) = delete;

    void init() {}
    // A new resource of the kind the type calls for, not yet in the list.
    virtual Resource* createResource(std::string const& type);
    // The first resource of the type, and of the name unless it is empty.
    Resource* find(std::string const& type, std::string const& name) const;
    Resource* find(int id) const;

    // False for a missing or failed stream, and for a map whose offsets or lengths lie outside the
    // fork (the list is then empty).
    bool load(std::istream* in, bool loadContents);
    // Writes the fork from position 0 of the stream; the list is left in the written order.
    bool save(std::ostream* out);
    void dump(std::ostream& out);

private:
    void clear();
};

} // namespace mac
