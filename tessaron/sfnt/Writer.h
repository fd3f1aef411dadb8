// The writer driver: one package out as an OpenType or TrueType font.
#pragma once

#include "tessaron/sfnt/FontFile.h"

#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace ts {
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

namespace ot {

// The caret slope of a cotangent ratio as a small fraction: rise over run.
void _slope(double ratio, int& rise, int& run);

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
    static bool carriesOutlines(std::vector<ts::Glyph*> const& list);
    void tick(size_t index, size_t count);

    Settings options_;
    int steps_ = 0;
    bool complex_ = false; // many nodes or contours per glyph on average
    // Orientation of the first shape of the glyph being converted.
    bool orientationSet_ = false;
    bool orientationCcw_ = false;
};

} // namespace ot
