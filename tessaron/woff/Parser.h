// The WOFF 1.0 reader: the sfnt reader over a WOFF file's directory and tables, with no sfnt rebuilt.
#pragma once

#include "tessaron/sfnt/Parser.h"

#include <cstdint>
#include <istream>

namespace woff {

struct WoffMetaData;

class Parser : public ot::Parser {
public:
    Parser(ts::Package& package, std::istream* in);

    bool validate() override;
    // A woff::Exception of a broken directory passes to the caller; sfnt errors are said and give false.
    bool go(ot::Parser::Settings const& options);
    // True when a metadata block was found, inflated and parsed into the record.
    bool getMetaData(WoffMetaData& data);
    // With a null buffer, length becomes the private block's size; else length must equal it.
    bool getPrivateData(char* buffer, uint32_t& length);

private:
    bool hasPackage_ = false;
};

// The private block of a WOFF or WOFF2 file whose header gave its place: the shared size-query contract.
bool readPrivateData(std::istream& in, uint32_t privOffset, uint32_t privLength, char* buffer, uint32_t& length);

} // namespace woff
