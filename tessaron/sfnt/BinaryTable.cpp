// Tables kept as raw bytes.
#include "tessaron/sfnt/BinaryTable.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Carries a table through load and save as uninterpreted bytes, with the state field recording
// whether it was last created, loaded or written.
tBinary::tBinary()
{
    state = StateNew;
}

tBinary::tBinary(Tag const& t, std::string const& data) : bytes(data.begin(), data.end())
{
    tag = t;
    state = StateLoaded;
}

void tBinary::get(Stream* in)
{
    Stream* s = input(in);
    s->seekg(offset);
    std::vector<char> v(length, 0);
    if (length) s->read(v.data(), length);
    // Swapping only after the read means a read that throws leaves the earlier bytes and state in
    // place.
    bytes.swap(v);
    state = StateLoaded;
}

void tBinary::put(Stream* out)
{
    Stream* s = output(out);
    if (!s->out || !s->out->good()) throw Exception(6);
    if (!bytes.empty()) s->write(bytes.data(), bytes.size());
    state = StateWritten;
}

void tBinary::setData(std::vector<char> const& data)
{
    bytes = data;
}

} // namespace ot
