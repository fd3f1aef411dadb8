// The reader driver: one sfnt font (a file, a collection member or sfnt data in another container)
// into the font and style of one package.
#pragma once

#include "tessaron/geometry/Component.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/NameImport.h"

#include <cstdint>
#include <istream>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

namespace ts {
class Font;
class Glyph;
class Package;
class Style;
} // namespace ts

namespace ot {

class TableServer;
class tHead;
class tMaxp;

class Parser {
public:
    // The reader's working copy of the OpenType import options. Only these take effect now:
    // namesGrouping and readMacSpecificNaming (style names), convertNames and renameCID (glyph
    // names), storeAAT (the morph tables), and convertCurves with curveConvertPrecision and
    // roundCoordinates (quadratic contours of fonts without fvar become cubic) or, with it off,
    // shortSplines. The kerning, feature, table-exclusion and hinting fields are carried for the
    // layout and variation readers and not yet acted on.
    struct Settings {
        bool featuresDecompile = true;
        bool readKerningFromFeature = false;
        bool readKerningFromTable = false;
        bool featuresStore = true;
        bool storeAAT = true;
        bool decompileTables = false;
        std::map<std::string, bool> excludeTables;
        NamesGrouping namesGrouping = NamesGrouping::Smart;
        bool readMacSpecificNaming = true;
        bool storeOriginalHinting = true;
        bool shortSplines = false;
        int convertNames = 0;
        bool renameCID = true;
        bool convertCurves = false;
        bool roundCoordinates = false;
        double curveConvertPrecision = 3.0;
    };

    ts::Font* font = nullptr;
    ts::Style* style = nullptr;
    FontFile::Progress progress = nullptr;
    std::istream* stream = nullptr;
    TableServer* server = nullptr;
    uint32_t directoryOffset = 0;
    uint32_t tableOffsetBase = 0;

    Parser(ts::Package& package, std::istream* in, uint32_t directoryOffset, uint32_t tableOffsetBase);
    Parser(ts::Package& package, TableServer* server);
    virtual ~Parser() = default;

    virtual bool validate();
    bool cff() const { return cff_; }

    bool go(Settings const& options);
    bool parseTables(Settings const& options, FontFile& file);
    bool makeTables(FontFile& file);
    bool getNames(Settings const& options, ts::StyleNames& names);

private:
    bool makeTablesImpl(FontFile& file);

    // The steps of one conversion.
    void takeGlyphs(FontFile& file);
    // A font without outlines takes its glyph set from the colour bitmap strikes.
    void bitmapGlyphs(FontFile& file);
    void bitmapLayers(FontFile& file);
    void opticalBounds(FontFile& file);
    // The Apple morph table's substitutions and ligatures as GSUB lookups.
    void aatLayout(FontFile& file);
    void svgLayers(FontFile& file);
    void applyUnicodes(FontFile& file);
    void hintingRecord(FontFile& file);
    void nameGlyphs(FontFile& file);
    void variationNames();
    void outlineRecords(FontFile& file);
    // Before the components move into the layers: variation points count them per glyph.
    void glyphVariations(FontFile& file);
    void convertCurves(FontFile& file);
    void moveComponents();
    void addGlyphsToFont(FontFile& file);
    void resolveComponents(FontFile& file);
    void styleValues(FontFile& file);

    bool cff_ = false;
    Settings settings_;
    tHead* head_ = nullptr;
    tMaxp* maxp_ = nullptr;
    std::vector<ts::Glyph*> glyphs_; // one reference each
    std::unordered_map<std::string, int> usedNames_;
};

// Resolves one component that names its glyph by number; false when it cannot be resolved.
bool processComponentName(FontFile::FontKind kind, std::vector<ts::Glyph*> const& glyphs, ts::Component& c);

} // namespace ot
