// Bounded reading of one packed payload: every item read past the payload's end gives zero and is
// remembered, so a decoder can tell a whole payload from a truncated one.
#pragma once

#include "tessaron/geometry/Packed.h"

#include <cstdint>
#include <string>

namespace ykb {

// A packed buffer freed when it goes out of scope; ts::Packed itself never frees what it holds.
struct OwnedPacked : ts::Packed {
    OwnedPacked() = default;
    ~OwnedPacked() { done(); }
};

class PackedIn {
public:
    // Reads the first `length` bytes of the buffer; the buffer is left as it was.
    PackedIn(ts::Packed& buffer, uint32_t length);
    PackedIn(PackedIn const&) = delete;
    PackedIn& operator=(PackedIn const&) = delete;
    ~PackedIn();

    int integer();
    unsigned char byte();
    double real();
    // A length-prefixed string; a length of 0 or below gives the empty string.
    std::string string();
    // n raw bytes (none for n <= 0); `out` gets what there is.
    void block(unsigned char* out, int n);

    // True once an item asked for more bytes than remained.
    bool past() const { return past_; }
    bool atEnd() const { return p_.room() <= 0; }
    int64_t room() const { return p_.room(); }
    int64_t used() const { return p_.used(); }

private:
    ts::Packed p_; // attached to the caller's bytes, never owning them
    bool past_ = false;
};

} // namespace ykb
