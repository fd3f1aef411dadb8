// The layout features of a font: feature text, compiled GSUB/GPOS/GDEF data and feature classes,
// and the font's binary layout tables made from the compiled data.
#pragma once

#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/core/Options.h"

#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>

namespace ot {
class Stream;
class Tag;
} // namespace ot

namespace ts {
struct ClassesToFeaData;
class Font;
class Glyph;
class Kerning;
class Style;
class Transfer;
} // namespace ts

class FeaCompilerException;

namespace otl {

struct VarDeltaInfo;
struct FeaErrorDescription;
class FeaTextStorage;
class GlyphOrder;
using FeaClasses = ts::FeaClasses;

// The layout is itself its list of feature classes.
class LayoutFea : public FeaClasses {
public:
    // Messages of the feature compiler, the checker and the generators while set. One thread at a
    // time: layout operations of two fonts never run side by side.
    static std::ostream* stdoutput;

    // The text form, null when the layout keeps no feature text; bound to `font` and to this
    // layout's classes.
    std::unique_ptr<FeaTextStorage> textStorage;
    const ts::Font* font = nullptr;
    // The font that tables, GDEF data and anchors are written back into; null writes nothing back.
    ts::Font* parentFont = nullptr;
    const ts::Style* style = nullptr;
    ts::Style* parentStyle = nullptr;
    FeaBinData binData;
    std::string feaPath;
    std::list<std::string> feaFolders;

    LayoutFea(const ts::Font* font, ts::Font* parentFont, const ts::Style* style = nullptr,
              ts::Style* parentStyle = nullptr, const std::string& tagNamesPath = std::string());
    // A copy for the same fonts and styles.
    LayoutFea(const LayoutFea& other);
    ~LayoutFea() override;
    // Copies the content; the fonts and styles stay.
    LayoutFea& operator=(const LayoutFea& other);

    void setParentStyle(ts::Style* s);
    // Points this layout and its compiled data at another font (a copied font owns a copied layout).
    void setFont(ts::Font* f);

    // Also empty as a list of classes only when it holds no text and no compiled data; callers
    // asking about the classes alone call `FeaClasses::empty()`.
    bool empty() const override { return !hasFeaText() && binData.empty() && classes.empty(); }
    // A storage without any block counts as no text.
    bool hasFeaText() const;
    // The text as it is stored: prefix, feature blocks, table blocks; empty without text.
    std::string storedFeaText() const;
    // The same text in its parts: the prefix, every feature block in order with its tag (a
    // feature may have several) and the table blocks together. All empty without text.
    void storedBlocks(std::string& prefix, std::list<std::pair<std::string, std::string>>& features,
                      std::string& tables) const;
    bool hasBinaryTables() const { return !binData.empty(); }
    // Features of the text when there is text, else of the compiled data; the flag has no effect.
    int features(std::list<std::string>& list, bool = false) const;
    int featuresCount() const;
    bool hasFeatures() const;
    bool hasFeature(const ot::Tag& tag) const;
    // Removes the feature's text block and the feature from GPOS and GSUB; the font's tables are
    // rebuilt when the compiled data changed.
    bool deleteFeature(const ot::Tag& tag);
    void clearFeaturesData(bool alsoClasses);

    bool loadBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order);
    bool writeBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order, bool force) const;
    // The compiled data as a TTX document (the first flag has no effect; the second adds the header).
    bool writeTTX(std::ostream& out, bool unused, bool header) const;
    // Reads the compiled data from a TTX document, then makes the glyphs' anchors and the font's
    // binary tables from it.
    bool readTTX(std::istream& in);
    // The parent font's GSUB, GPOS and GDEF made anew from the compiled data; JSTF goes.
    void rebuildParentFontOpenTypeBinaryTables();
    bool generateAnchors();

    // The code of one feature block (empty tag: of every block) from the text, or written from
    // the compiled data when there is no text or `fromCompiled` asks for it. A string stream is
    // emptied first.
    void dumpFeature(const std::string& tag, std::ostream& out, bool fromCompiled) const;
    void dumpFeatures(std::ostream& out, bool fromCompiled) const { dumpFeature(std::string(), out, fromCompiled); }
    // The prefix, with the generated languagesystems and, when asked, the classes it lacks.
    void dumpFeaPrefix(std::ostream& out, bool withClasses) const;
    // The block of the feature replaced in place, or appended ("aalt" first).
    void setFeatureText(const std::string& tag, const std::string& code);
    // One more block of the feature after every block there is, as a text giving a feature a
    // second block is read; the first block of a feature is put as by setFeatureText.
    void addFeatureText(const std::string& tag, const std::string& code);
    // A name table statement of `text` moves out of it into the table blocks, where reading the
    // whole text puts it, unless the layout has such a block already. True when one moved.
    bool takeTableText(std::string& text);
    // The text's features and tables replace the present ones; a present prefix stays.
    void setFeaturesText(const std::string& text);
    // The stream read from its start into blocks; blocks of tags already present keep their text
    // unless `clearFirst` empties the text first.
    void setFeaText(std::istream& in, bool loadClasses, bool clearFirst);
    // The whole text replaced, no classes taken from its prefix; an empty text drops the storage.
    void setFeaText(const std::string& text);
    // The new prefix's line count.
    int setPrefixText(const std::string& text);
    void removeFeatureText(const std::string& tag);
    // True when some feature block's key no longer matched the tag its text names.
    bool updateKeyTags();
    // The selected classes written into the prefix as automatic blocks.
    void includeClassesToPrefix(const ts::ClassesToFeaData& data, bool commentedMarkers);
    // Drops the text (the compiled data stays); the normal classes too when asked.
    void clearFeaText(bool clearClasses);
    // The lines of the feature's block in the feature file written from the text; zeros without text.
    void getFeatureLinesInFeaFile(const std::string& tag, int& first, int& count) const;
    // The compiled data as text replaces the text (null options: the export defaults). False, with
    // the text kept, when there is no compiled data or it cannot be written.
    bool updateTextStorageFromBinary(const FeaBinData& data, const ts::Options::OTExportFeaFile* options);
    bool updateTextStorageFromBinary(const ts::Options::OTExportFeaFile* options)
    {
        return updateTextStorageFromBinary(binData, options);
    }

    void setFeaPath(const std::string& path) { feaPath = path; }
    // Folders already listed stay where they are.
    void setFeaFolders(const std::list<std::string>& folders);
    void addFeaFolder(const std::string& folder, bool atFront);
    // Generated code stands between the lines "#> feature" and "#< feature" of its block, so that
    // code the user wrote around it survives regeneration. True when only that part was replaced
    // in `text`; otherwise the markers are put into `text` for the block to be stored whole.
    bool replace_autofea(const std::string& tag, std::string& text);

    // The kern feature the kerning writes itself: into the text's kern block, or as the whole text.
    bool makeKernFeatureFromKerning(const ts::Kerning& kerning, bool flag);
    // The class-based kern feature: classes from the kerning's groups, glyph-pair and class-pair
    // subtables kept under their size limits, right-to-left kerning in lookups of its own. The
    // generated classes go to `target` (null: this layout's classes); `withFont` gives the glyphs'
    // writing directions. False when the kerning gives no pair.
    bool makeKernFeatureFromKerningZEMB(FeaClasses* target, const ts::Kerning& kerning,
                                        const ts::Options::ZEMBmakeKernFeature* options, ts::Font* withFont);
    using GlyphMap = std::unordered_map<std::string, ts::Glyph*>;
    // The default cpsp, frac, liga and ordn features the glyphs allow, with their classes; with
    // feature text already there, only the ones it lacks. The number written.
    int appendDefaultFeaText(const GlyphMap& glyphs);
    // The same on an emptied layout, then compiled.
    int makeDefaultFeatures(const GlyphMap& glyphs);

    // The mark and mkmk features generated from the glyphs' anchors go into the text; false when
    // no glyph attaches a mark. The generator's warnings go to the standard error stream and to
    // `stdoutput`.
    bool makeMarkMkmkFeatureZEMB(const ts::Options::ZEMBmakeKernFeature* options);

    // From the kern feature of the text, else of the compiled data.
    bool loadKerningFromKernFeature(ts::Kerning& kerning, VarDeltaInfo* delta) const;

    // Compiles the feature text (nothing to compile: true); errors fill the description with the
    // block and line of the text. The flags go to readFeaToBin.
    bool compileFeaText(const std::string& fontPath, FeaErrorDescription* description, std::list<std::string>& missing,
                        bool flag1, bool flag2);
    bool compileFeaText(const std::string& fontPath, FeaErrorDescription* description, bool flag1, bool flag2);
    // The given code instead of the text, with the layout's classes it does not define itself.
    bool compileCustomFeaText(const std::string& fontPath, const std::string& text, FeaErrorDescription& description,
                              std::list<std::string>& missing, bool flag1, bool flag2);
    // The second flag writes the compiled anchors back to the glyphs; `storage` maps error lines.
    bool readFeaToBin(std::istream& in, bool flag1, bool withGlyphData, const std::string& fontPath,
                      std::list<std::string>& missing, FeaErrorDescription* description, const FeaTextStorage* storage);
    // The text storage; a layout that has none gets it made from the compiled data first
    // (classes and lookups named, no GDEF block), so that it opens for editing as it was loaded.
    // Never null.
    FeaTextStorage* getFeaTextStorage();
    // The text as a feature file with its languagesystems when there is text (the options then
    // have no effect), else the compiled data written as the options ask.
    bool writeFea(const ts::Options::OTExportFeaFile& options, std::ostream& out) const;
    void getFeaCompilerErrorInfo(FeaErrorDescription& description, const FeaCompilerException& e,
                                 const FeaTextStorage* storage) const;

    // Renames in the feature classes and, with `inFeatures`, in the text and the compiled data;
    // suffixed variants follow their base glyph. The font's tables are not rebuilt.
    bool renameGlyph(const std::string& from, const std::string& to, bool inClasses, bool inFeatures);
    bool renameGlyph(unsigned from, unsigned to, bool inClasses, bool inFeatures);
    bool renameGlyph(const std::map<unsigned, unsigned>& map, bool inClasses, bool inFeatures);

    using FeaClasses::addGroup;
    using FeaClasses::deleteGroup;
    ts::FeaClass* addGroup(const std::string& name, const std::list<unsigned>& members, int type);
    bool renameGroup(unsigned from, unsigned to);
    bool renameGroup(const std::string& from, const std::string& to);
    void deleteGroup(unsigned id, bool);
    // The kern-feature classes stay.
    void deleteAllGroups() { classes.clear(); }

    // The feature text as one feature event.
    void send(ts::Transfer& t) const;

private:
    // The storage, made empty and bound to this layout when there is none.
    FeaTextStorage& ensureTextStorage();
    // Definitions of the layout's classes that the storage's prefix does not define, written
    // ahead of the text for the compile.
    std::string undefinedClassesText(const FeaTextStorage& storage) const;
    std::string undefinedClassesText(const std::string& prefix) const;
};

} // namespace otl
