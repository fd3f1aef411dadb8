// Writing POST resources: the segment word, then the piece read from its source.
#include "tessaron/mac/Post.h"

namespace mac {

// Describes a piece of a font program by its place in a source stream and copies it when saved.
// The source must therefore outlive the save.
Post::Post(ResourceFork* owner)
{
    init();
    // Set after init, which resets fork to null.
    fork = owner;
}

void Post::init()
{
    Resource::init();
    segment = 0x0100;
    source = nullptr;
    sourcePosition = 0;
    pieceLength = 0;
    bufferCapacity = 2000;
    buffer_.clear();
    type = "POST";
}

bool Post::save(std::ostream* s)
{
    if (!s || !s->good()) return false;
    out = s;
    if (!source) return false;
    if (buffer_.size() < pieceLength) {
        if (bufferCapacity < pieceLength) bufferCapacity = pieceLength;
        buffer_.assign(bufferCapacity, '\0');
    }
    // Reading an earlier piece may have left the source in a failed state, which would block the
    // seek.
    source->clear();
    source->seekg(sourcePosition);
    source->read(buffer_.data(), pieceLength);
    us(segment);
    out->write(buffer_.data(), pieceLength);
    return true;
}

} // namespace mac
