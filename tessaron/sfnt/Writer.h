// The writer driver: one package out as an OpenType or TrueType font.
#pragma once

#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Options.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Kern.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ts {
class AutohintGlyph;
class Font;
class Glyph;
class Layer;
class Package;
class Shape;
class Style;
class TessaronData;
class TrueTypeData;
struct Matrix;
struct Point;
} // namespace ts

namespace otl {
class GlyphOrder;
class LayoutFea;
} // namespace otl

namespace ts {
class Autostems;
}

namespace ot {

// The caret slope of a cotangent ratio as a small fraction: rise over run.
void _slope(double ratio, int& rise, int& run);

// One layout table into the file: the font's stored bytes of that table when it has them, else
// the table encoded from the compiled data of `fea` over the file's glyph order; nothing for type 0.
void writeLayoutTable(ts::Font* font, otl::LayoutFea* fea, FontFile& file, otl::TableType type);
// The character a glyph stands for: its first Unicode value, else what its name before the first
// "." (then before the first "_") names; all bits set when none.
uint32_t glyph_unicode(ts::Glyph const* glyph);
// The Unicode script code of glyph_unicode, -1 for none.
int glyph_script(ts::Glyph const* glyph);
// The scripts whose glyphs take a common optical bound: Common, Cyrillic, Greek and Latin.
bool check_script(int script);

class Writer {
public:
    // The writer's copy of the export options: the switches the writer reads.
    struct Settings {
        bool cff = false;            // PostScript outlines in a CFF table
        bool deviceMetrics = false;  // not built yet: refused with a message, the font is written without
        int glyphNames = 2;          // 1 current, 2 standard, 3 none (post 3.0)
        bool writeBinaryHinting = true;
        bool silent = false;
        bool adobe = false;         // Adobe-style CFF
        int curveMode = 1;          // 1 all curves to TrueType, 2 all to PostScript, 3 keep the curve kinds
        double tolerance = 1.0;     // cubic to quadratic conversion, font units
        int openContours = 1;       // 0 not exported, 1 closed by a line, 2 doubled back and closed
        int composites = 1;         // 1 keep all, 3 decompose transformed, 4 decompose all
        bool keepDirection = false; // contour directions are left alone
        bool correctDirection = true;
        // sbix, COLR, colour bitmaps (CBDT and CBLC), SVG.
        bool colorFormats[4] = {false, false, false, false};

        // Layout: 1 the stored binary tables, 2 compiled from the feature code, 3 feature code ignored.
        int featureSource = 1;
        // Generated kern, mark/mkmk and lfbd/rtbd features: 1 when the code lacks them, 2 always, 3 never.
        int kernFeatureMode = 1;
        int markFeatureMode = 1;
        int opticalBoundsMode = 2;
        bool fullLayout = true; // GSUB and GDEF too, not only GPOS
        bool legacyKernTable = false;
        int ttKernTableMax = 10240;
        bool ttKernTableEncodedOnly = true;
        bool saveTheOnlySubtableInKernTable = true;
        bool useScriptInfoForOneSubtableCutting = true;
        ts::Options::ZEMBmakeKernFeature kernFeature;

        // Hinting: the imported TrueType programs, zones and limits are written again.
        bool hinting = true;
        bool writeImportedHinting = true;
        int autohintMode = 1; // 0 off, 1 on, 2 also over visual TrueType hinting commands
        int ttHinter = 0;     // 1: the visual TrueType hinter (stem statistics, not built)
        bool compileVisualHinting = true; // TrueType instructions compiled for glyphs without their own
        bool xDirectionHints = true;
        ts::Options::T1Autohint t1Autohint;
        ts::Options::TTAutohint ttAutohint;
    };

    static std::string product_version;

    ts::Font* font = nullptr;
    ts::Style* style = nullptr;
    std::iostream* output = nullptr;
    FontFile::Progress progress = nullptr;
    std::map<std::string, std::string> extraFeatures;

    Writer(ts::Package& package, std::iostream* out);
    virtual ~Writer();

    virtual bool validate();
    bool go(Settings const& options, bool signedLater);
    bool makeTables(Settings const& options, FontFile& file);
    bool writeTables(Settings const& options, FontFile& file);

    // Header, metrics and naming values (ot_write_tables.cpp).
    static void process_caret_italic(double angle, int& rise, int& run);
    int get_int_value(std::string const& key, int fallback) const;
    void fill_value(std::string const& key, short& value) const;
    void fill_value(std::string const& key, unsigned short& value) const;

    // TrueType outline export (ot_write_outlines.cpp).
    bool mustDecompose(ts::Glyph const* glyph);
    void generateTtData(ts::Glyph* glyph, bool decompose);
    void decompose(ts::Glyph* glyph, ts::TrueTypeData* record, ts::Matrix const& m);
    void appendShape(ts::Shape const& shape, ts::Glyph* glyph, ts::TrueTypeData* record, ts::Matrix const& m);
    ts::Layer const* getBlackLayer(ts::TessaronData const* data) const;
    ts::Layer* getBlackLayer(ts::TessaronData* data);
    static bool _no_glyphs(std::vector<ts::Glyph*> const& glyphs);
    static int _find_tth_point(ts::Point const& p, ts::TrueTypeData* record);
    static void _create_ttg_maps(std::map<std::string, int>* names, std::map<int, int>* indexes,
                                 ts::TrueTypeData* record, ts::Layer* layer);

    // The export glyphs with a non-empty name: the glyph set that resolves component names.
    std::unordered_map<std::string, ts::Glyph*> glyphsByName_;
    Settings& settings() { return options_; }

private:
    void makeTablesImpl(FontFile& file);
    // The export glyph set (ot_write_glyphs.cpp).
    std::vector<ts::Glyph*>& setupOutlineTable(FontFile& file);
    void exportGlyphList(std::vector<ts::Glyph*>& list);
    void prepareTrueType(std::vector<ts::Glyph*>& list);
    void setupCff(FontFile& file);
    void fillOutlineValues(FontFile& file);
    void fillCommonValues(FontFile& file);
    void fillNamesAndMetrics(FontFile& file);
    void colourBitmaps(FontFile& file);
    // Layout (ot_write_layout.cpp): the legacy kern table, then GSUB, GPOS, GDEF, BASE and JSTF.
    void legacyKernTable(FontFile& file, std::vector<ts::Glyph*>& list);
    void layoutTables(FontFile& file, std::vector<ts::Glyph*>& list);
    std::string opticalBoundsText(std::vector<ts::Glyph*> const& list) const;
    // Export-choice tables (ot_write_extra.cpp).
    std::set<std::string> excludedTags() const;
    void colourTable(FontFile& file);
    void hintingTables(FontFile& file);
    void statTable(FontFile& file);
    void customTables(FontFile& file);
    void withoutVariations(FontFile& file);
    void sbixFixups(FontFile& file, std::vector<ts::Glyph*>& list);
    // The font-wide TrueType programs and every glyph's instructions, for the hinting tables.
    void compileTrueTypeHinting(FontFile& file, std::vector<ts::Glyph*>& list);
    // PostScript hints of an export glyph's layer by the hint modes, found on its first shape;
    // gives the layer that now carries them.
    ts::Layer* postScriptHints(ts::Glyph* glyph, ts::Layer* layer);
    // The PostScript autohinter, for the glyphs of a CFF export that have no hints of their own.
    void attachAutohinter(FontFile& file);
    void releaseAutohinter(FontFile& file);
    static bool carriesOutlines(std::vector<ts::Glyph*> const& list);
    void tick(size_t index, size_t count);

    Settings options_;
    int steps_ = 0;
    bool complex_ = false; // many nodes or contours per glyph on average
    // Orientation of the first shape of the glyph being converted.
    bool orientationSet_ = false;
    bool orientationCcw_ = false;
    // What the layout stage leaves for the names and OS/2: the largest context of the compiled
    // lookups and the name IDs those lookups use.
    unsigned layoutMaxContext_ = 0;
    std::set<uint16_t> layoutNameIDs_;
    ts::Options::T1Autohint autohintRecord_;
    // The kern table reads its limits from here when the file is written, after the build.
    tKern::Options kernOptions_;
    std::unique_ptr<ts::AutohintGlyph> autohinter_;
    // What the TrueType instruction compiler made: the three programs and the maxp limits.
    bool ttCompiled_ = false;
    // The alignment zones of this build, chosen by the zone mode from the font's two lists.
    std::vector<ts::Zone> zones_;
    // The TrueType stem lists of this build and the stem statistics of the visual hinter.
    std::vector<ts::Stem> stemsH_, stemsV_;
    bool recomputeH_ = false, recomputeV_ = false;
    bool doAutohinting_ = false;
    std::unique_ptr<ts::Autostems> autostems_;
    // Statistics of one export glyph, from the outline pass.
    void stemStatistics(ts::Glyph* glyph);
    std::vector<char> ttCvt_, ttPrep_, ttFpgm_;
    ts::MaxpHinting ttLimits_;
};

} // namespace ot
