// The reader state of one legacy binary font file: the record stream, the one packed buffer every
// packed payload is loaded into, the masters, and what is collected while the glyphs are read
// (kerning pairs, class definitions, feature text) to be turned into the font at the end.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Packed.h"
#include "tessaron/core/Axes.h"
#include "tessaron/ykb/PackedIn.h"
#include "tessaron/ykb/TagRead.h"

#include <cstdint>
#include <istream>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace ts {
struct FontHinting;
class Font;
class Glyph;
class Layer;
class Package;
class Shape;
class Style;
class TessaronData;
class TrueTypeData;
} // namespace ts

namespace ykb {

// A pair collected from the glyph records and the kerning section, by glyph positions.
struct YkbKerningPair {
    uint32_t left = 0;
    uint32_t right = 0;
    double value = 0;
    std::vector<double> values; // one per master; empty when one master was read

    bool has_value() const;
};

using ClassList = std::list<std::pair<std::string, std::string>>;

class ImportYkb {
public:
    ImportYkb(ts::Package* package, std::istream* in);
    ImportYkb(ImportYkb const&) = delete;
    ImportYkb& operator=(ImportYkb const&) = delete;

    // -1 reads every master into the glyphs' master layers; i >= 0 keeps master i alone.
    bool getFont(int index);
    bool readHeader();

    // Scans that read record heads only, each from the header again.
    int layersNum();
    bool getFontName(std::string& text);
    bool getFeatures(std::string& text);
    bool getClasses(ClassList& classes);
    bool getGlyphsCount(int& count);
    void fillStyleInfo(ts::Style* style, int i);

    // Packed glyph records.
    bool unpackGlyph(PackedIn& pa, ts::Glyph& glyph, std::vector<YkbKerningPair>& pairs, unsigned& masters,
                     unsigned selected);
    bool unpackGlyphMM(PackedIn& pa, ts::Glyph& glyph, std::vector<YkbKerningPair>& pairs, unsigned& masters);
    bool unpackContour(PackedIn& pa, ts::Shape& shape, unsigned& masters, unsigned selected);
    bool unpackContourMM(PackedIn& pa, std::vector<ts::Shape>& shapes, unsigned& masters);
    bool unpackMetrics(PackedIn& pa, ts::Glyph& glyph, unsigned masters, unsigned selected);
    bool unpackMetricsMM(PackedIn& pa, ts::Glyph& glyph, unsigned masters);
    bool unpackHints(PackedIn& pa, ts::Layer& layer, unsigned masters, unsigned selected);
    bool unpackHintsMM(PackedIn& pa, std::vector<ts::Layer*> const& layers, unsigned masters);
    bool unpackGuides(PackedIn& pa, ts::Layer& layer, unsigned masters, unsigned selected);
    bool unpackGuidesMM(PackedIn& pa, std::vector<ts::Layer*> const& layers, unsigned masters);
    bool unpackTTData(PackedIn& pa, ts::TrueTypeData* data);
    static int _recount_index(ts::Layer const& layer, int c);
    static void _check_close(std::vector<ts::Shape>& shapes);
    // Decoded master shapes into the glyph's layers, one per layer when the counts agree.
    static void placeMasterShapes(ts::TessaronData& data, std::vector<ts::Shape>& shapes);

    // Hint links, picture, OpenType data, anchors and guide names.
    bool unpackLinks(PackedIn& pa, ts::Layer& layer);
    bool unpackLinksMM(PackedIn& pa, std::vector<ts::Layer*> const& layers);
    bool unpackBitmap(PackedIn& pa, ts::Shape& shape, bool invert);
    bool unpackGlyphOtData(PackedIn& pa, ts::Glyph& glyph, ts::Layer& layer);
    bool unpackAnchors(PackedIn& pa, ts::Layer& layer);
    bool unpackAnchorsMM(PackedIn& pa, std::vector<ts::Layer*> const& layers);
    bool unpackMMAnchors(PackedIn& pa, ts::Layer& layer, unsigned selected);
    bool unpackMMAnchorsMM(PackedIn& pa, std::vector<ts::Layer*> const& layers);
    bool unpackGuideNames(PackedIn& pa, ts::Layer& layer);
    bool unpackGuideNamesMM(PackedIn& pa, std::vector<ts::Layer*> const& layers);
    static bool unpackWeightVector(PackedIn& pa, std::vector<double>& weights);

    // Font-wide packed records.
    bool unpackFontOptions(PackedIn& pa, ts::Options::Font& options);
    bool unpackMaxp(PackedIn& pa);
    bool unpackVdmx(PackedIn& pa);
    bool unpackCmaps(PackedIn& pa);
    bool unpackZones(PackedIn& pa, ts::FontHinting& hinting);
    bool unpackZonePrograms(PackedIn& pa, ts::FontHinting& hinting);
    bool unpackStems(PackedIn& pa, ts::FontHinting& hinting);
    bool unpackStems2(PackedIn& pa, ts::FontHinting& hinting);
    bool unpackStems3(PackedIn& pa, ts::FontHinting& hinting);
    bool unpackStems4(PackedIn& pa, ts::FontHinting& hinting);
    bool unpackFontNames(PackedIn& pa);
    bool unpackPCLT(PackedIn& pa);

    // Old-form glyphs.
    bool getGlyph(ts::Glyph& glyph, int selected);

    // Classes.
    static int parseClass(std::string const& content, std::list<std::string>& names, bool& key);
    static void addClassesToFea(ClassList const& classes, std::ostream& out);
    // A class definition text split at its first colon; texts without a name are left out.
    static void addClassDefinition(std::string const& text, ClassList& classes);

    ts::Options::YkbImport options;

    // The master layers of a glyph: its layers with empty names, in list order.
    static std::vector<ts::Layer*> masterLayers(ts::Glyph& glyph);

private:
    bool getFontInfo(int index);
    bool getEncoding();
    bool getMMFontInfo(int index);
    bool getKerning(int index);
    bool getContour(PackedIn& pa, ts::Glyph& glyph, unsigned& masters, int selected);

    // Loads a payload of `length` bytes into the packed buffer; false when the file has fewer.
    bool getPa(uint32_t length);
    bool fits(uint32_t length);
    bool readText(uint32_t length, std::string& text, bool detect);
    bool scanText(uint16_t wanted, bool detect, std::string& text);

    void setMasterCount(unsigned count, int index);
    void applyClassFlags();
    bool unpackFontRecord(uint16_t tag, PackedIn& pa);
    void postProcess(int index);
    void fixGlyphs(int index);
    void convertHeldMasters();
    void nameMasters();
    void makeClasses(int index);
    void makeKerning(int index);
    void makeFeatures();
    std::string masterLayerName(size_t k);

    ts::TagRead in_;
    std::istream* stream_;
    ts::Package* package_;
    ts::Style* style_ = nullptr;
    ts::Font* font_ = nullptr;
    OwnedPacked pa_;
    uint32_t paLength_ = 0;
    int64_t fileSize_ = -1;

    unsigned masters_ = 1;
    ts::Axes axes_;
    int bitmapFlag_ = 1;
    std::vector<double> weights_;
    std::vector<YkbKerningPair> pairs_;
    // The glyphs by their position in the file's glyph list; null for empty and dropped slots.
    std::vector<ts::Glyph*> slots_;
    ClassList classes_;
    std::list<std::string> both_, first_, second_;
    std::string metricsClasses_;
    std::string classFlags_;
    std::string featureText_;
    bool hadFeatureText_ = false;
    int psInfoCount_ = 0;
    int masterLocations_ = 0;

    // Values held back until the font-information section ends.
    double hheaLineGap_ = 0;
    double headUpm_ = 0;
    double typoLineGap_ = 0;
};

} // namespace ykb
