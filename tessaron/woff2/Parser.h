// The WOFF2 reader: the woff2 library decodes the file into sfnt bytes, the sfnt reader builds the package.
#pragma once

#include "tessaron/sfnt/Parser.h"

#include <cstdint>
#include <istream>

namespace woff {
struct WoffMetaData;
} // namespace woff

namespace woff2 {

class Parser : public ot::Parser {
public:
    Parser(ts::Package& package, std::istream* in);

    // The package is complete and the input usable; the content is left to the decoder.
    bool validate() override;
    bool go(ot::Parser::Settings const& options);
    bool getMetaData(woff::WoffMetaData& data);
    bool getPrivateData(char* buffer, uint32_t& length);

private:
    bool readHeader(class Woff2Header& h);
    bool hasPackage_ = false;
};

} // namespace woff2
