// The writer driver: one package out as an OpenType or TrueType font.
#pragma once

#include "tessaron/sfnt/FontFile.h"

#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>

namespace ts {
class Font;
class Glyph;
class Package;
class Style;
} // namespace ts

namespace ot {

class Writer {
public:
    // The writer's copy of the export options: the switches the writer reads.
    struct Settings {
        bool cff = false;            // PostScript outlines in a CFF table
        bool deviceMetrics = false;  // TrueType through memory for the device-metrics step
        int glyphNames = 2;          // 1 current, 2 standard, 3 none (post 3.0)
        bool writeBinaryHinting = true;
        bool silent = false;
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

private:
    void makeTablesImpl(FontFile& file);
    void exportGlyphs(FontFile& file);
    void fillTables(FontFile& file);
    void tick(size_t index, size_t count);

    Settings options_;
    std::unordered_map<std::string, ts::Glyph*> glyphsByName_;
};

} // namespace ot
