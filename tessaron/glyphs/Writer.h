// The writer the export pipeline builds for a Glyphs source file or package folder.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace ts {
class Package;
struct Options;
} // namespace ts

namespace glyphs {

class GlyphsWriter;

class Writer {
public:
    // The stream stays the caller's. For a package folder the caller has created the folder and
    // opened "fontinfo.plist" in it as the stream, and passes the folder path; empty otherwise.
    Writer(std::ostream* stream, std::string folderPath);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Writes with numbers in the "C" form, switched for the calling thread only. False when the
    // document, a glyph file or the glyph order could not be written in full.
    bool go(ts::Package* package, const ts::Options* options);
    const std::string& lastError() const;

private:
    std::unique_ptr<GlyphsWriter> writer_;
};

} // namespace glyphs
