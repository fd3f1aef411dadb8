// Reading WOFF2 files: decoding into memory, the sfnt reader over it, metadata and private data.
#include "tessaron/woff2/Parser.h"

#include "tessaron/core/Package.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/woff/MetaDataParser.h"
#include "tessaron/woff/Parser.h"
#include "tessaron/woff/Records.h"
#include "tessaron/woff2/Woff2Header.h"

#include <brotli/decode.h>
#include <woff2/decode.h>

#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

namespace woff2 {

// Decodes a WOFF2 file into an sfnt in memory and runs the inherited sfnt reader over that. go
// takes the stream's remaining bytes, checks the claimed size, converts and calls parseTables.
// getMetaData and getPrivateData do not need go: they rewind, read the header and fetch their own
// block, the metadata through Brotli and the private bytes through the helper of the WOFF reader.
// What the methods share is the input stream and its position.
Parser::Parser(ts::Package& package, std::istream* in)
    : ot::Parser(package, in, 0, 0), hasPackage_(package.style && package.font)
{
}

// Looks at the package and the stream state, not at the bytes; go finds out whether they decode.
bool Parser::validate()
{
    return hasPackage_ && stream && !stream->fail();
}

bool Parser::go(ot::Parser::Settings const& options)
{
    if (!validate()) return false;
    std::string const data((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
    auto const* bytes = reinterpret_cast<uint8_t const*>(data.data());
    // The decoded size is the file's own claim: it is held to the cap of the WOFF reader.
    size_t const size = woff2::ComputeWOFF2FinalSize(bytes, data.size());
    // The library gives 0 for a file whose header it cannot read, and an sfnt header alone takes
    // 12 bytes.
    if (size < 12 || size > woff::kMaxSfntSize) {
        std::cerr << "Decompression failed\n";
        return false;
    }
    std::string sfnt(size, '\0');
    if (!woff2::ConvertWOFF2ToTTF(reinterpret_cast<uint8_t*>(&sfnt[0]), sfnt.size(), bytes, data.size())) {
        std::cerr << "Decompression failed\n";
        return false;
    }
    // A collection decodes into a collection; the sfnt reader takes single fonts.
    if (sfnt.compare(0, 4, "ttcf") == 0) return false;
    try {
        // Declared before file, and so destroyed after it, because file reads from this stream.
        std::stringstream memory(sfnt, std::ios::in | std::ios::out | std::ios::binary);
        ot::FontFile file(static_cast<std::iostream*>(&memory));
        file.progress = progress;
        return parseTables(options, file);
    } catch (ot::Exception const& e) {
        e.say();
        return false;
    }
}

bool Parser::readHeader(Woff2Header& h)
{
    try {
        // Bits left by an earlier read would make the seek fail, so they are cleared first.
        stream->clear();
        ot::Stream s(stream);
        s.seekg(0);
        h.read(&s);
        return true;
    } catch (ot::Exception const&) {
        return false;
    }
}

bool Parser::getMetaData(woff::WoffMetaData& data)
{
    if (!validate()) return false;
    Woff2Header h;
    if (!readHeader(h) || h.metaOffset == 0 || h.metaLength == 0 || h.metaOrigLength == 0) return false;
    if (h.metaOrigLength > woff::kMaxSfntSize) return false;
    stream->clear();
    stream->seekg(0, std::ios::end);
    std::streamoff const size = stream->tellg();
    // Added in 64 bits so that it cannot wrap, and tested before packed is allocated, which keeps
    // that buffer within the size of the file.
    if (size < 0 || uint64_t(h.metaOffset) + h.metaLength > uint64_t(size)) return false;
    std::vector<uint8_t> packed(h.metaLength);
    stream->seekg(h.metaOffset);
    stream->read(reinterpret_cast<char*>(packed.data()), std::streamsize(packed.size()));
    if (stream->gcount() != std::streamsize(packed.size())) return false;
    std::string xml(h.metaOrigLength, '\0');
    // Holds the room on the way in and the decoded size on the way out. Data that would exceed
    // metaOrigLength is not a success; shorter data is accepted and the string cut.
    size_t got = xml.size();
    if (BrotliDecoderDecompress(packed.size(), packed.data(), &got, reinterpret_cast<uint8_t*>(&xml[0])) !=
        BROTLI_DECODER_RESULT_SUCCESS)
        return false;
    xml.resize(got);
    std::istringstream is(xml);
    woff::MetaDataParser parser;
    return parser.go(&is, &data);
}

bool Parser::getPrivateData(char* buffer, uint32_t& length)
{
    if (!validate()) return false;
    Woff2Header h;
    if (!readHeader(h)) return false;
    // For a 50-byte block, a null buffer sets length to 50, and a second call must pass that 50 to
    // get the bytes.
    return woff::readPrivateData(*stream, h.privOffset, h.privLength, buffer, length);
}

} // namespace woff2
