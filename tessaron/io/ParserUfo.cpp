// The dispatcher's entry for UFO source folders.
#include "tessaron/io/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoParser.h"

namespace io {

bool LoadUFO(Parser& parser, const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Every property list of the folder leads here when a folder or archive is walked: one read.
    if (!parser.visited.insert(path + "/").second)
        return true;
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package = new ts::Package(style, font);
    ufo::PListObj lib(ufo::Dict, "", "");
    const ts::Options::UfoFontImport options = parser.options ? parser.options->ufoimport
                                                              : ts::Options::UfoFontImport();
    ufo::Parser reader;
    if (!parser.ufoLayerName.empty())
        reader.setLayerName(parser.ufoLayerName);
    if (reader.go(*package, lib, path + "/", options)) {
        parser.registerPackage(package, skUfo);
        if (!parser.noSourcePath) {
            font->source.path = path;
            style->source = font->source;
        }
        return true;
    }
    delete package;
    style->remove();
    font->remove();
    return false;
}

} // namespace io
