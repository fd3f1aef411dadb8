// The reader the import dispatcher builds for a Glyphs source file or package folder.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tessaron/core/Options.h"

namespace ts {
class Package;
}

namespace glyphs {

class GlyphsParser;

class Parser {
public:
    // The stream stays the caller's and must outlive the parser; `folderPath` is empty for a
    // single file and names the package folder otherwise.
    Parser(std::istream* stream, std::string folderPath);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Reads the document with numbers in the "C" form, switched for the calling thread only.
    bool go(const ts::Options& options);
    bool validate() const { return true; }
    std::vector<std::unique_ptr<ts::Package>>& packages();
    // "line N: reason" when the document could not be read.
    const std::string& lastError() const;

private:
    std::unique_ptr<GlyphsParser> parser_;
};

} // namespace glyphs
