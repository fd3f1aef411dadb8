// The Lumivera picture font reader: one .lmv document and the pictures it names into a package.
#pragma once

#include "tessaron/lmv/LmvParser.h"
#include "tessaron/support/UriBase.h"

#include <istream>
#include <memory>
#include <string>

namespace ts {
class Package;
} // namespace ts

namespace lmv {

class Parser : public xml::UriReader {
public:
    Parser();
    ~Parser() override;

    bool validate() const { return parser_->validate(); }
    // Picture files are read relative to basePath and only inside its folder.
    bool go(std::istream* in, ts::Package& package, std::string const& basePath, LmvImport const& options);
    // References that would leave the document's folder open nothing.
    bool getStream(std::string const& reference, std::ifstream* in) const override;

private:
    std::unique_ptr<LmvParser> parser_;
};

} // namespace lmv
