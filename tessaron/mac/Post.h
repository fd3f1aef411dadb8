// One POST resource to be written: a piece of a PostScript font program taken from a source stream.
#pragma once

#include "tessaron/mac/Resource.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

namespace mac {

class Post : public Resource {
public:
    uint16_t segment = 0x0100; // segment type in the high byte: 1 text, 2 binary
    std::istream* source = nullptr; // not owned; read when the resource is written
    uint32_t sourcePosition = 0;
    uint16_t pieceLength = 0;
    uint16_t bufferCapacity = 2000;

    explicit Post(ResourceFork* owner);

    void init() override;
    bool save(std::ostream* out) override;

private:
    std::vector<char> buffer_;
};

} // namespace mac
