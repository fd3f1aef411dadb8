// The WOFF 1.0 reader: package building, metadata and private-data extraction.
#include "tessaron/woff/Parser.h"

#include "tessaron/core/Package.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/woff/Exception.h"
#include "tessaron/woff/FontFile.h"
#include "tessaron/woff/MetaDataParser.h"
#include "tessaron/woff/Records.h"

#include <zlib.h>

#include <sstream>
#include <vector>

namespace woff {

namespace {

// Reads a WOFF file: its tables go to the inherited sfnt reader through a FontFile, while metadata
// and private data are fetched here from the places the header names. getMetaData and
// getPrivateData validate and read the header anew, so neither needs go to have run. readBlock
// copies a block only when the file holds all of it.
bool readHeader(std::istream* in, WoffHeader& h)
{
    try {
        in->clear();
        ot::Stream s(in);
        s.seekg(0);
        h.read(&s);
        return true;
    } catch (ot::Exception const&) {
        return false;
    }
}

// Whether the file holds all of a block the header places.
bool blockFits(std::istream& in, uint32_t offset, uint32_t length)
{
    in.clear();
    in.seekg(0, std::ios::end);
    std::streamoff const size = in.tellg();
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32
    // bits and pass.
    return size >= 0 && uint64_t(offset) + length <= uint64_t(size);
}

bool readBlock(std::istream& in, uint32_t offset, uint32_t length, char* out)
{
    if (!blockFits(in, offset, length)) return false;
    // blockFits leaves the stream at its end, so this seek has to come after it.
    in.seekg(offset);
    in.read(out, length);
    return in.gcount() == std::streamsize(length);
}

} // namespace

bool readPrivateData(std::istream& in, uint32_t privOffset, uint32_t privLength, char* buffer, uint32_t& length)
{
    if (privLength == 0 || privOffset == 0) {
        length = 0;
        return false;
    }
    if (!buffer) {
        length = privLength;
        return true;
    }
    // A caller asks with a null buffer first and then passes a buffer of that size; with another
    // length nothing is copied.
    if (length != privLength) return false;
    return readBlock(in, privOffset, length, buffer);
}

Parser::Parser(ts::Package& package, std::istream* in)
    : ot::Parser(package, in, 0, 0), hasPackage_(package.style && package.font)
{
}

bool Parser::validate()
{
    if (!hasPackage_ || !stream || stream->fail()) return false;
    FontFile f(stream);
    // Both kinds of exception simply mean "not valid" here, whereas go catches only the sfnt kind.
    try {
        return f.validate();
    } catch (ot::Exception const&) {
        return false;
    } catch (Exception const&) {
        return false;
    }
}

bool Parser::go(ot::Parser::Settings const& options)
{
    if (!validate()) return false;
    try {
        FontFile file(stream);
        file.progress = progress;
        return parseTables(options, file);
    } catch (ot::Exception const& e) {
        e.say();
        return false;
    }
}

bool Parser::getMetaData(WoffMetaData& data)
{
    if (!validate()) return false;
    WoffHeader h;
    if (!readHeader(stream, h) || h.metaOffset == 0 || h.metaLength == 0 || h.metaOrigLength == 0) return false;
    // The stated inflated size is the file's claim: it is held to the same cap as the tables.
    if (h.metaOrigLength > kMaxSfntSize) return false;
    // Tested before the allocation, so that the length stated in the header cannot ask for more
    // memory than the file has bytes.
    if (!blockFits(*stream, h.metaOffset, h.metaLength)) return false;
    std::vector<char> packed(h.metaLength);
    if (!readBlock(*stream, h.metaOffset, h.metaLength, packed.data())) return false;
    std::string xml(h.metaOrigLength, '\0');
    // got goes in as the room available and comes back as the bytes inflated. More data than the
    // header states makes uncompress fail; less is accepted, and resize cuts the string to fit.
    uLongf got = xml.size();
    if (uncompress(reinterpret_cast<Bytef*>(&xml[0]), &got, reinterpret_cast<Bytef const*>(packed.data()),
                   packed.size()) != Z_OK)
        return false;
    xml.resize(got);
    std::istringstream is(xml);
    MetaDataParser parser;
    return parser.go(&is, &data);
}

bool Parser::getPrivateData(char* buffer, uint32_t& length)
{
    if (!validate()) return false;
    WoffHeader h;
    if (!readHeader(stream, h)) return false;
    return readPrivateData(*stream, h.privOffset, h.privLength, buffer, length);
}

} // namespace woff
