// The EOT reader: header, font data taken from the end of the file, XOR and MicroType Express
// undone, and the sfnt reader run over what results.
#pragma once

#include "tessaron/sfnt/Parser.h"

#include <istream>
#include <vector>

namespace ts {
class Package;
} // namespace ts

namespace ot {
class FontFile;
} // namespace ot

namespace eot {

class EOT_Header;

// The one-byte key of the format's XOR obscuring.
unsigned char const kXorKey = 0x50;
void XORBufferData(std::vector<char>& bytes);

class Parser {
public:
    // Whether each compressed font's container header is written to the library's log.
    bool dumpMtx = false;
    ot::FontFile::Progress progress = nullptr;

    Parser() = default;
    virtual ~Parser() = default;

    virtual bool validate() const { return true; }
    // False for a file that is not EOT or does not hold a readable font; errors of the
    // compressed-data decoding (eot::Exception) pass to the caller.
    bool go(std::istream* in, ts::Package& package, ot::Parser::Settings const& options);
    bool getEOTHeader(std::istream* in, EOT_Header* header);
    bool restoreTables(ot::FontFile* file, std::vector<char>* data, std::vector<char>* code);
    bool makeCvtTable(ot::FontFile* file);
    bool makeGlyfTable(ot::FontFile* file, std::vector<char>* data, std::vector<char>* code);
    bool makeHdmxTable(ot::FontFile*) { return true; }
    bool cff() const { return cff_; }

private:
    bool cff_ = false;
};

} // namespace eot
