// The reader driver: one sfnt font (a file, a collection member or sfnt data in another container)
// into the font and style of one package.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/NameImport.h"

#include <cstdint>
#include <istream>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

namespace ts {
struct Axes;
class Font;
class Glyph;
class Layer;
class Package;
struct Color;
class Style;
class TessaronData;
} // namespace ts

namespace ot {

struct COLRglyph;
class LayoutGlyphOrder;
class TableServer;
class tCpal;
class tFvar;
class tGvar;
class tHead;
class tMaxp;

class Parser {
public:
    // The reader's working copy of the OpenType import options. The import request passes the
    // options' own values; a caller that builds these alone gets no layout data: neither compiled
    // data with feature text nor the binary layout tables.
    struct Settings {
        bool featuresDecompile = false;
        bool readKerningFromFeature = false;
        bool readKerningFromTable = false;
        bool featuresStore = false;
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
        // How the compiled layout is written as feature text.
        ts::Options::OTExportFeaFile feaFile;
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
    // COLR's layered glyphs into coloured layers; fills the base and colour-layer-only sets.
    void colourLayers(FontFile& file);
    // A colour glyph shows its coloured layer as its body, keeping the outline as "bw".
    void finishColourGlyph(ts::Glyph* g);
    // Where colour glyphs get their coloured layers: "Color" in a font without masters, one per
    // master in a variable font, whose layer glyphs lacking a master are interpolated for it.
    struct ColourSpace {
        bool variable = false;
        std::vector<std::string> names;
        ts::Axes const* axes = nullptr;
        tGvar* gvar = nullptr;
        tFvar* fvar = nullptr;
        // The base glyph being read and its layers before they became the working list.
        ts::Glyph const* base = nullptr;
        std::list<ts::Layer> const* baseLayers = nullptr;
        // The layer of glyph g (file index) a paint of master `name` draws.
        ts::Layer const* sourceLayer(ts::Glyph* g, uint32_t index, std::string const& name, ts::Layer& scratch) const;
    };
    // The version 1 paint components of a COLR record into the base glyph's coloured layers.
    void paintComponents(uint32_t base, COLRglyph const& record, ts::TessaronData& work, tCpal const* cpal,
                         ColourSpace const& space);
    // A base glyph's own component naming layer glyph g (file index gi) leaves it, g's outlines
    // joining the base glyph's outline layers.
    void ownComponent(ts::Glyph* base, ts::Glyph* g, uint32_t gi, ts::TessaronData& work, ColourSpace const& space);
    // After every colour glyph: outline layers resolve their references per master, and glyphs
    // using a colour glyph name their layers after its outline layers.
    void resolveOutlineLayers(ColourSpace const& space);
    void applyUnicodes(FontFile& file);
    void hintingRecord(FontFile& file);
    void nameGlyphs(FontFile& file);
    void variationNames();
    void outlineRecords(FontFile& file);
    // Before the components move into the layers: variation points count them per glyph.
    void glyphVariations(FontFile& file);
    void convertCurves(FontFile& file);
    // STAT's axis values into the style's axes, unless the variation reader read it already.
    void statValues(FontFile& file);
    // One names, metrics and flags record per master (with MVAR's deltas), and kerning and
    // hinting records where the font has none per master.
    void masterRecords(FontFile& file);
    void moveComponents();
    void addGlyphsToFont(FontFile& file);
    void resolveComponents(FontFile& file);
    // Names, metrics, weight, width, slope and flags of the style.
    void styleValues(FontFile& file);
    // VDMX, hdmx, LTSH, the instruction tables and the maxp limits, when kept.
    void trueTypeHinting(FontFile& file);
    void gaspRecords(FontFile& file);
    // OS/2, hhea and head values of the style and the font, once the layout is read.
    void fontValues(FontFile& file);
    // The file's layout glyph order, made over the glyph vector on first need.
    LayoutGlyphOrder& layoutOrder(FontFile& file);
    // GDEF, GSUB and GPOS into the layout data, TSIV, morph tables, renames after substitutions,
    // component names, feature variations, feature text and the binary layout tables.
    void layoutTables(FontFile& file);
    // Every table not excluded, byte for byte, for writing back.
    void storedTables(FontFile& file);
    // Optical bounds from the lfbd and rtbd features, and the guides of all optical bounds.
    void featureOpticalBounds();
    // From the kern feature (per master in variable fonts), else from the kern table.
    void kerning(FontFile& file);

    bool cff_ = false;
    Settings settings_;
    tHead* head_ = nullptr;
    tMaxp* maxp_ = nullptr;
    std::vector<ts::Glyph*> glyphs_; // one reference each
    std::unordered_map<std::string, int> usedNames_;
    std::set<uint32_t> colrBase_;
    // Glyphs drawn only as layers of colour glyphs: they are left out of the font.
    std::set<uint32_t> colourLayerOnly_;
    // Fills of paint components, keyed "<base glyph index> <component position>": the position
    // counts in the component list of the layer that received the component.
    std::map<std::string, ts::Brush> brushes_;
    // GSUB's feature variations as loaded, renamed with the glyphs, until they become tags.
    std::vector<otl::FeatureVariationsRecord> featureVariations_;
};

// Flattens components into coloured shapes of the target layer: references to colour glyphs stay,
// other glyphs give their shapes of the target's layer name (else the default master's), moved by
// the component and filled with the colour. A component must still name its glyph by file index.
void process_layer_components(ts::Layer& target, std::list<ts::Component> const& components,
                              std::vector<ts::Glyph*> const& glyphs, std::set<uint32_t> const& baseSet,
                              ts::Color const& colour, std::string const& defaultMaster);

// The layer when given; else, for a master's name, the glyph's outline interpolated at that master
// into `scratch` when gvar varies the glyph; else the glyph's default-master layer, or null.
ts::Layer* get_missing_layer(ts::Layer* layer, std::string const& name, ts::Glyph* glyph, int index,
                             ts::Axes const& axes, tGvar* gvar, tFvar* fvar, ts::Layer& scratch);

// Adds the delta to the value and answers the sum.
double _apply_delta(double& value, double delta);
// Adds the delta to the named value when the map has it; no entry is made.
void _adjust_dict_value(std::map<std::string, double>& dict, std::string const& name, double delta);

// Resolves one component that names its glyph by number; false when it cannot be resolved.
bool processComponentName(FontFile::FontKind kind, std::vector<ts::Glyph*> const& glyphs, ts::Component& c);

} // namespace ot
