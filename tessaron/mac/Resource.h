// One resource of a Mac resource fork: its map entry, and its contents in the kinds derived from it.
#pragma once

#include "tessaron/mac/MacStream.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace mac {

class ResourceFork;

class Resource : public MacStream {
public:
    ResourceFork* fork = nullptr; // not owned
    std::string type;
    std::string name;
    uint32_t dataOffset = 0; // the first data byte, after the length word
    uint32_t length = 0;
    uint16_t id = 0;
    uint8_t attributes = 0;
    uint16_t nameOffset = 0;

    Resource() = default;
    virtual ~Resource() = default;

    virtual void init();
    // A kind with contents seeks to its data offset and reads at most length bytes.
    virtual bool load(std::istream* in);
    // A kind with contents writes them at the output's position.
    virtual bool save(std::ostream* out);
    virtual void dump(std::ostream& out);
};

} // namespace mac
