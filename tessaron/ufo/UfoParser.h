// Reads a UFO source folder (format 2 or 3) into a package: font info, lib, layers, groups,
// kerning and feature code.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "tessaron/core/Options.h"
#include "tessaron/support/UriBase.h"
#include "tessaron/ufo/LayerInfo.h"
#include "tessaron/ufo/PListParser.h"
#include "tessaron/ufo/UfoGlyphParser.h"

namespace ts {
class Font;
class Glyph;
class Package;
class Style;
} // namespace ts

namespace ufo {

class PListObj;

struct LayerData {
    std::string directory;
    std::unique_ptr<PListDocument> contents;
};

struct LayerContentsDirData {
    std::string defaultLayerName = "public.default";
    std::map<std::string, LayerData> layers;

    void clear() { layers.clear(); }
};

class UfoFontParser {
public:
    using Node = rapidxml::xml_node<char>;

    explicit UfoFontParser(const xml::UriReader* reader);
    virtual ~UfoFontParser() = default;

    bool validate() const { return reader_ != nullptr; }
    void setLayerName(const std::string& name) { layerName_ = name; }
    bool go(ts::Package& package, PListObj* libRoot, const ts::Options::UfoFontImport& options);

    void saveMetainfo(const PListDocument& doc);
    void saveFontInfo(const PListDocument& doc);
    void saveFontLibInfo(const PListDocument& doc);
    void readGlyphs(const PListDocument* contents, LayerContentsDirData& layers);
    void readGlyphs(const std::string& directory, bool mainLayer, const std::string& layerName,
                    const PListDocument& contents, const LayerInfo* info, std::map<std::string, ts::Glyph*>& glyphs);
    void saveGroups(const PListDocument* groups, const PListDocument* kerning);
    void saveKerning(const PListDocument& kerning);
    void readLayerContentsInfo(const PListDocument& doc, LayerContentsDirData& layers);
    std::unique_ptr<LayerInfo> parseLayerInfo(const PListDocument& doc);
    void makeGroupsMap(const PListDocument& groups, std::map<std::string, std::list<std::string>>& out);
    void groupsUsageInKerning(const std::map<std::string, std::list<std::string>>& groups,
                              const PListDocument* kerning, std::map<std::string, int>& usage);
    void parseKerningGroupColor(const PListObj* colors);
    void parseNoExportFromLib(const PListObj* array);
    void parseGlyphOrderFromLib(const PListObj* array);
    const Node* getPListFirstElem(const PListDocument& doc) const;

    int formatVersion() const { return formatVersion_; }

private:
    // Parses a file of the folder; 0 when it is absent, -1 when it is there but unreadable
    // (the reason goes to the error log with the file and line).
    int parseFile(const std::string& name, PListDocument& doc);
    std::unique_ptr<LayerInfo> readLayerInfo(const std::string& directory);
    // Without a fontinfo.plist the style still gets its derived classes, version and names.
    void saveFontInfoDefaults();

    const xml::UriReader* reader_ = nullptr;
    const ts::Options::UfoFontImport* options_ = nullptr;
    std::string layerName_;
    PListParser plist_;
    UfoGlyphParser glyphParser_;
    ts::Font* font_ = nullptr;
    ts::Style* style_ = nullptr;
    PListObj* libRoot_ = nullptr;
    int formatVersion_ = 2;
    std::map<std::string, int> groupColors_;
    std::list<std::string> glyphOrder_;
    std::unordered_set<std::string> noExport_;
};

// The reader the import dispatcher builds for a ".ufo" folder.
class Parser : public xml::UriReader {
public:
    Parser();
    ~Parser() override;

    void setLayerName(const std::string& name) { fontParser_->setLayerName(name); }
    // `folder` ends with "/". The numeric locale is "C" for the call and restored after it.
    bool go(ts::Package& package, PListObj& libRoot, const std::string& folder,
            const ts::Options::UfoFontImport& options);
    bool validate() const { return fontParser_ && fontParser_->validate(); }

    // Paths inside the UFO are plain file-system paths: glyph file names may hold "#" or "%",
    // which a URI would read as a fragment or an escape.
    std::string getPath(const std::string& reference) const override;
    bool getStream(const std::string& reference, std::ifstream* in) const override;

private:
    std::string folder_;
    std::unique_ptr<UfoFontParser> fontParser_;
};

} // namespace ufo
