// Writes a package as a UFO source folder (format 2 or 3): font info, groups, kerning, lib,
// features and every glyph layer as glyph files with their list files.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/PngWriter.h"
#include "tessaron/support/UriBase.h"
#include "tessaron/ufo/LayerInfo.h"
#include "tessaron/variation/layout_kerning.h"

namespace ts {
struct Color;
class Glyph;
class Layer;
class Package;
} // namespace ts

namespace otl {
struct ExtraOTLayoutData;
}

namespace ufo {

class PListObj;

// Carries one glyph's data from setGlyphDataToWrite to writeGlyph. The lib entries and components
// are copies held by value, so changing them leaves the package alone, while layer and glyph are
// plain pointers that are not freed here and must outlive the struct.
struct GlyphDataToWrite {
    std::map<std::string, std::string> lib;
    std::list<ts::Component> components;
    bool defaultLayer = true;
    const ts::Layer* layer = nullptr;
    const ts::Glyph* glyph = nullptr;
    // The name the layer is written under.
    std::string layerName;
};

struct GlyphContentData {
    std::string glyphName;
    std::string fileName;
};

// The unique_ptr makes this type move-only, so GlyphsDirContentData cannot be copied either and is
// passed by reference. An entry created by indexing the map starts with a null info, which has to
// be filled before it is dereferenced.
struct LayerDirContent {
    std::unique_ptr<LayerInfo> info;
    std::list<GlyphContentData> glyphs;
    // Lower-case file names given in this folder.
    std::set<std::string> fileNames;
};

// Bookkeeping shared by the glyph and layer list writers. Lower-case names are kept because some
// file systems ignore case: "A_.glif" and "a_.glif" both become "a_.glif" in the set, which
// exposes the clash.
struct GlyphsDirContentData {
    std::map<std::string, LayerDirContent> dirs;
    // Iteration follows the layer names alphabetically, not the package's layer order, so any
    // other order needs a sorted copy of the pairs.
    std::map<std::string, std::string> layers; // layer name to folder
    std::set<std::string> dirNames;            // lower-case folder names given
};

bool compare_glyphNames(const GlyphContentData& a, const GlyphContentData& b);
bool compare_layersDirs(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b);
bool compareKerningNames(const std::string& a, const std::string& b);
std::string _filter_name(const std::string& text);

// The package, options, lib and output members are plain pointers that this class never deletes,
// so whatever they point to must stay alive while writing runs.
class UfoFontWriter {
public:
    explicit UfoFontWriter(const xml::UriWriter* output) : output_(output) {}

    bool validate() const;
    // Stores the name exactly as given and keeps it until the next call, so it has to be set
    // before go for that run to use it.
    void setLayer(const std::string& name) { layerName_ = name; }
    bool go(const ts::Package& package, const ts::Options::UfoFontExport& options, const PListObj* libRoot,
            otl::ExtraOTLayoutData* extra);
    // Takes a mutable package and lib, unlike go, so changes meant for the output have to be made
    // before go is called.
    void prepareHintsData(ts::Package* package, const ts::Options::UfoFontExport& options, PListObj* lib);

    // Pass the same two flags to writeEndFileTags, otherwise the opened and closed tags will not
    // match.
    static void writeStartFileTags(std::ostream& out, bool plistHeader, bool dict);
    static void writeEndFileTags(std::ostream& out, bool plistHeader, bool dict);
    static void writeGlyphToContentsList(const std::string& glyphName, const std::string& fileName, std::ostream& out);
    static void writeLayerLib(const LayerInfo& info, std::ostream& out);
    bool writeFontLayerContents(const GlyphsDirContentData& data);

    GlyphDataToWrite setGlyphDataToWrite(const ts::Glyph* glyph, bool defaultLayer, const std::string& layerName);
    bool writeGlyph(const GlyphDataToWrite& data, GlyphsDirContentData& dirs);

    // Being static, it cannot read ufo2_, so the caller supplies the format version.
    static PListObj* _write_mark_color(int formatVersion, const ts::Color& c, PListObj* glyphLib,
                                       const std::string& name);
    PListObj* prepareGuidelines(const ts::Layer* layer, bool isGlobal) const;

private:
    bool write(otl::ExtraOTLayoutData* extra);
    bool writeMetainfo();
    bool writeFontinfo();
    void prepareKerning();
    // Takes the same pair of maps as writeKerning. Kerning pairs refer to groups by name, so both
    // calls need identical maps or the pairs would point to groups that are not in the groups
    // file.
    bool writeGroups(const std::map<std::string, std::string>& first, const std::map<std::string, std::string>& second);
    bool writeKerning(const std::map<std::string, std::string>& first, const std::map<std::string, std::string>& second);
    bool writeFontLib();
    bool writeFeatures();
    bool writeGlyphs();
    bool writeDataFolder();

    void writeAnchors(std::ostream& out, const ts::Layer& layer) const;
    void writeComponents(std::ostream& out, const std::list<ts::Component>& components) const;
    void writeOneContourGlyph(std::ostream& out, const ts::Layer& layer) const;
    void writeGuidelines(std::ostream& out, const ts::Layer& layer) const;
    // Not const, unlike the neighbouring glyph part writers, which leaves it free to change
    // members such as png_.
    void writeImage(std::ostream& out, const std::string& fileName, const ts::Layer& layer, const std::string& folder);
    // The lib map is taken by value, so entries can be added or removed here without altering the
    // caller's data.
    void writeGlyphLib(std::ostream& out, std::map<std::string, std::string> lib, const PListObj* prepared) const;

    const ts::Package* package_ = nullptr;
    const ts::Options::UfoFontExport* options_ = nullptr;
    const xml::UriWriter* output_ = nullptr;
    std::string layerName_;
    xml::PngWriter png_;
    const PListObj* libRoot_ = nullptr;
    const PListObj* glyphLibs_ = nullptr;
    bool ufo2_ = true;
    ts::Kerning kerning_;
};

// Owns the UfoFontWriter and is itself a UriWriter, so it can serve as that object's output. The
// unique_ptr member prevents copying, and the declared destructor suppresses the implicit move.
class Writer : public xml::UriWriter {
public:
    Writer();
    ~Writer() override;

    // The part of the name before its first "#" or "@".
    bool setLayer(const std::string& name);
    // `folder` ends with "/"; the numeric locale is "C" for the call and restored after it.
    bool go(const ts::Package& package, const std::string& folder, const ts::Options::UfoFontExport& options,
            const PListObj* libRoot, otl::ExtraOTLayoutData* extra);
    // Tells only whether the inner writer exists; it does not call that writer's own validate.
    bool validate() const { return writer_ != nullptr; }
    static void writeLibGlyphOrder(ts::Package* package, PListObj* libRoot);
    static void writeLibNoExport(ts::Package* package, PListObj* libRoot);
    void prepareHintsData(ts::Package* package, const ts::Options::UfoFontExport& options, PListObj* lib);

    // Plain file-system paths inside the folder, like the reader's.
    std::string getPath(const std::string& reference) const override;
    bool makeDir(const std::string& path) const override;

    // Sees just the glyph name, so clashes with names already given in a folder have to be settled
    // by the caller, for example through LayerDirContent::fileNames.
    static std::string makeGlyphFileNameUFO2(const std::string& name);
    // Both formats share one naming rule, so a change to the UFO2 version also renames files in
    // UFO3 output.
    static std::string makeGlyphFileNameUFO3(const std::string& name) { return makeGlyphFileNameUFO2(name); }

private:
    std::string folder_;
    std::unique_ptr<UfoFontWriter> writer_;
};

} // namespace ufo
