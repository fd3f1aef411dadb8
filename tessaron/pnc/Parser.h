// Font database files of the Pennacrafter editor (".pnc"): plain or block-compressed object graphs
// read into a font package.
#pragma once

#include <istream>
#include <memory>
#include <string>

class pnc_ReaderImpl;

namespace ts {
class Package;
} // namespace ts

namespace pnc {

class Parser {
public:
    Parser(ts::Package& package, std::istream* in);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Reads the whole file into the package; true on success.
    bool go();
    bool validate() const { return reader_ != nullptr; }
    // The font's name without interpreting the file; false when none was found.
    bool getFontName(std::string& name);

    pnc_ReaderImpl* reader() { return reader_.get(); }

private:
    ts::Package* package_;
    std::unique_ptr<pnc_ReaderImpl> reader_;
};

} // namespace pnc
