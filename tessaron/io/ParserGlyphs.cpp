// The dispatcher's entry for Glyphs source files and package folders.
#include "tessaron/io/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/glyphs/Parser.h"
#include "tessaron/support/FileSystem.h"

#include <fstream>

namespace io {

// Reads a Glyphs source, a single file or a package folder, and registers the packages it yields
// with the import request. For a folder the document read is its fontinfo.plist, and
// parser.visited lets it through once: a repeat returns true without reading again. A source that
// cannot be opened or parsed is logged and returns false before anything is registered.
bool LoadGlyphs(Parser& parser, const std::string& path, bool package)
{
    // Trailing slashes go so that "A/" and "A//" share the visited key "A/"; a lone "/" stays.
    std::string folder = path;
    while (package && folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string document = package ? folder + "/fontinfo.plist" : path;
    if (package && !parser.visited.insert(folder + "/").second)
        return true;
    std::ifstream in;
    if (!ts::open_ifstream(in, document, std::ios::binary)) {
        ts::eLog << "Error: the Glyphs source cannot be opened: " << document << std::endl;
        return false;
    }
    glyphs::Parser reader(&in, package ? folder : std::string());
    ts::Options defaults;
    const ts::Options& options = parser.options ? *parser.options : defaults;
    if (!reader.go(options)) {
        ts::eLog << "Error: the Glyphs source cannot be read: " << document;
        if (!reader.lastError().empty())
            ts::eLog << ": " << reader.lastError();
        ts::eLog << std::endl;
        return false;
    }
    // Each package leaves its unique_ptr before registration, so the reader no longer deletes it
    // when it goes out of scope.
    for (std::unique_ptr<ts::Package>& p : reader.packages()) {
        ts::Package* package_ = p.release();
        parser.registerPackage(package_, package ? skGlyphsPackage : skGlyphs);
        if (!parser.noSourcePath && package_->font) {
            package_->font->source.path = package ? folder : path;
            if (package_->style)
                package_->style->source = package_->font->source;
        }
    }
    return true;
}

} // namespace io
