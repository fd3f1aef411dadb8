// WOFF2 encoding through the woff2 library; the private block is appended and the header patched here.
#include "tessaron/woff2/Opentype2Woff2.h"

#include "tessaron/sfnt/Stream.h"
#include "tessaron/woff/MetaDataWriter.h"

#include <woff2/encode.h>

#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

namespace woff2 {

// Encodes sfnt bytes as WOFF2 with the woff2 library, handing it the metadata as XML. The stream
// overload gathers the bytes and calls the other one. A private block is appended after the
// library's output, and three header fields are then patched in place. Those positions count from
// the start of the stream, so with private data the output must be seekable and the file must
// begin at position 0.
bool Opentype2Woff2::go(std::istream* sfnt, std::ostream* out, woff::WoffMetaData const* meta, char const* priv,
                        uint32_t privLength) const
{
    if (!sfnt) return false;
    std::string const bytes((std::istreambuf_iterator<char>(*sfnt)), std::istreambuf_iterator<char>());
    return go(bytes, out, meta, priv, privLength);
}

bool Opentype2Woff2::go(std::string const& sfnt, std::ostream* out, woff::WoffMetaData const* meta, char const* priv,
                        uint32_t privLength) const
{
    if (!out || out->fail()) return false;
    std::string xml;
    if (meta) {
        std::ostringstream text;
        uint32_t length = 0;
        woff::MetaDataWriter().writeMetaDataXML(*meta, length, text);
        xml = text.str();
    }
    auto const* data = reinterpret_cast<uint8_t const*>(sfnt.data());
    std::vector<uint8_t> buffer(woff2::MaxWOFF2CompressedSize(data, sfnt.size(), xml), 0);
    // Goes in as the room in the buffer and comes back as the bytes used, to which the buffer is
    // then cut.
    size_t length = buffer.size();
    woff2::WOFF2Params params;
    params.extended_metadata = xml;
    params.brotli_quality = 11;
    params.allow_transforms = true;
    if (!woff2::ConvertTTFToWOFF2(data, sfnt.size(), buffer.data(), &length, params)) {
        std::cerr << "Compression failed.\n";
        return false;
    }
    buffer.resize(length);
    out->write(reinterpret_cast<char const*>(buffer.data()), std::streamsize(buffer.size()));
    if (!out->good()) return false;
    if (priv && privLength) {
        ot::Stream os(out);
        os.putTail();
        std::streamoff const at = os.tellp();
        uint32_t const privOffset = at < 0 ? 0 : uint32_t(at);
        os.write(priv, privLength);
        std::streamoff const end = os.tellp();
        // Byte 8 holds the total length, 40 and 44 the place and size of the private block. With
        // 1000 bytes before the block and 50 in it, they become 1050, 1000 and 50.
        os.seekp(8);
        os.ul(end < 0 ? 0 : uint32_t(end));
        os.seekp(40);
        os.ul(privOffset);
        os.ul(privLength);
    }
    return true;
}

} // namespace woff2
