// Web font readers: a WOFF or WOFF2 file is unpacked into its sfnt font and read by the sfnt reader.
#pragma once

#include "tessaron/sfnt/Parser.h"

#include <istream>
#include <string>

namespace woff {

class Parser {
public:
    ot::FontFile::Progress progress = nullptr;

    Parser(ts::Package& package, std::istream* in);
    virtual ~Parser() = default;

    // Checks the signature and unpacks the font; false for a file that is not of the format or is broken.
    virtual bool validate();
    bool go(ot::Parser::Settings const& options);
    bool cff() const { return cff_; }
    // The unpacked sfnt data, once validate has succeeded.
    const std::string& sfnt() const { return sfnt_; }

protected:
    virtual bool unpack(const std::string& data, std::string& out);

    ts::Package& package_;
    std::istream* in_;
    std::string sfnt_;
    bool valid_ = false;
    bool cff_ = false;
};

} // namespace woff

namespace woff2 {

class Parser : public woff::Parser {
public:
    using woff::Parser::Parser;

protected:
    bool unpack(const std::string& data, std::string& out) override;
};

} // namespace woff2
