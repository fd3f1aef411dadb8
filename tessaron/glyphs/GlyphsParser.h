// Reads a Glyphs source (text or XML property list, or a package folder) into one package.
#pragma once

#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tessaron/core/Font.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/glyphs/GlyphsText.h"

namespace ts {
class Package;
struct Appearance;
class ttInterpreter;
}

namespace ufo {
class PListObj;
}

namespace glyphs {

template <class T> struct RangeValueTemplate {
    bool set = false;
    T bottom = 0;
    T top = 0;
};

class GlyphsParser {
public:
    // Coordinates by lower-cased axis key ("weight", or the short keys "wt", "wd", "cm").
    struct CustomLocation : std::map<std::string, double> {
        void setValue(const std::string& name, double value, bool overwrite);
        double value(const std::string& name, double fallback) const;
        bool hasValue(const std::string& name, double& out) const;
    };

    struct Master {
        std::string id;
        std::string name;       // the master's full name
        std::string styleName;  // the style name the first master layer gives when the source has none
        std::string weight;     // Glyphs 2 weight word
        std::string width;      // Glyphs 2 width word
        std::string custom;     // Glyphs 2 custom word
        double weightValue = 100;
        double widthValue = 100;
        CustomLocation location;
        std::vector<ts::Zone> metricValues;
        std::vector<double> stemValues;
        ts::Style::Metrics metrics;
        ts::Style::Names names;
        ts::Style::Flags flags;
        ts::Font::Hinting hinting;
        std::vector<ts::Guide> guides;
        std::map<std::string, std::string> lib;
        std::vector<ts::Color> palette;
        bool italic = false;
        bool visible = true;
    };

    struct CustomAxis {
        std::string name;
        std::string tag;
        bool hidden = false;
    };

    struct GlyphsInstance {
        std::string name;
        CustomLocation location;
        std::string weightName = "Regular";
        std::string widthName = "Normal";
        double weightClass = -1;
        double widthClass = -1;
        bool bold = false;
        bool italic = false;
        std::map<std::string, std::string> parameters;
    };

    struct GlyphsClass {
        std::string name;
        std::string code;
        bool automatic = false;
        bool disabled = false;
    };

    struct KerningPairTemplate {
        std::string left;
        std::string right;
        bool leftGroup = false;
        bool rightGroup = false;
        double value = 0;
    };


    // A node reference of a hint: path index and node index, (-1, -1) for none.
    struct gPointId {
        int path = -1;
        int node = -1;
    };

    struct gHint {
        std::vector<gPointId> points;
        bool horizontal = false;
        int kind = 0;
        int stem = -1;
        int options = 0;
        bool placeGiven = false;
        double placePosition = 0;
        double placeWidth = 0;
        ts::Matrix scale;
        std::string name;
    };

    struct KerningGroup {
        std::vector<unsigned> ids;
        bool rtl = false;
    };

    struct GlyphTemplate {
        std::string name;
        std::vector<uint32_t> unicodes;
        std::string leftKey, rightKey, widthKey;
        std::map<std::string, ts::Layer> layers;
        std::map<std::string, std::string> owners;
        std::map<std::string, std::string> layerLeftKeys, layerRightKeys, layerWidthKeys;
        std::map<std::string, double> layerWidths;
        int mark = 0;
        std::string leftGroup, rightGroup;
        bool noExport = false;
        std::list<std::string> tags;
        std::map<std::string, std::string> userData;
        std::map<std::string, RangeValueTemplate<double>> partsSettings;
    };

    // Orders glyphs by a glyph order, the glyphs it does not name after them by name.
    struct sort_order {
        const std::map<unsigned, int>* order = nullptr;
        bool operator()(const ts::Glyph* a, const ts::Glyph* b) const;
    };
    // The names with the most hyphens first.
    struct compare_dash {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    GlyphsParser(std::istream* stream, std::string folderPath);
    ~GlyphsParser();
    GlyphsParser(const GlyphsParser&) = delete;
    GlyphsParser& operator=(const GlyphsParser&) = delete;

    bool go(const ts::Options& options);
    std::vector<std::unique_ptr<ts::Package>>& packages() { return packages_; }
    // The node tree as "key:kind:value[children];" text, for checking what the reader built.
    std::string rootDump() const;
    // "line N: reason" when the document could not be read; empty otherwise.
    const std::string& lastError() const { return error_; }

    // The property-list text.
    bool readMap(ufo::PListObj* node, bool inList, int depth = 0);
    bool readList(ufo::PListObj* node, const std::string& key, bool inList, int depth = 0);
    bool readIdentifier(std::string& text);
    bool readValue(std::string& text, bool inList);
    bool readString(std::string& text, bool inList);
    static std::string translate(const std::string& chars);
    bool readDocument();
    bool loadXml(const std::string& text);
    static bool loadGlyphsFile(const char* path, const char* relative, void* parser);

    // Sections.
    bool parseGlyph(const ufo::PListObj* node);
    int parseMark(const ufo::PListObj* node) const;
    void addEntry(std::map<std::string, KerningGroup>& groups, const std::string& groupName,
                  const std::string& glyphName);
    bool parseLayer(const ufo::PListObj* node, GlyphTemplate* tpl, ts::Layer& layer);
    bool parseAnchors(const ufo::PListObj* node, ts::Layer* layer);
    bool parseGuidelines(const ufo::PListObj* node, ts::Layer* layer);
    bool parseGuidelines(const ufo::PListObj* node, std::vector<ts::Guide>& guides);
    bool parseParts(const ufo::PListObj* node, std::string& text);
    bool parsePaths(const ufo::PListObj* node, ts::Shape* shape);
    bool parseNodes(const ufo::PListObj* node, ts::Contour* contour, int& shift);
    bool parseNodes3(const ufo::PListObj* node, ts::Contour* contour, int& shift);
    static void _post_process_contour(ts::Contour& contour, int& shift);
    bool parseComponents(const ufo::PListObj* node, std::list<ts::Component>& components);
    bool parsePieces(const ufo::PListObj* node, std::map<std::string, double>& pieces);
    bool parseShapes(const ufo::PListObj* node, ts::Layer& layer);
    bool parseColor(const ufo::PListObj* node, ts::Color& color);
    bool parseGradient(const ufo::PListObj* node, ts::Gradient& gradient);
    // The paint of one shape-list path; true when it holds a gradient.
    bool parseAttributes(const ufo::PListObj* node, ts::Appearance& look, ts::Gradient& gradient, int& capStart,
                         int& capEnd);
    static void applyCaps(const ts::Contour& contour, ts::Brush& pen, int capStart, int capEnd);
    static ts::Point parsePosition(const ufo::PListObj* node, const ts::Point* defaultPoint);
    static std::string _stripBrackets(const std::string& text);
    static ts::Matrix parseTransform(const std::string& text);

    bool parseHints(const ufo::PListObj* node, ts::Layer* layer, std::vector<gHint>& hints);
    static int getHintKind(const std::string& text);
    static gPointId getPointId(const ufo::PListObj* node);
    static bool getPair(int& a, int& b, const std::string& text);
    // Names the attached nodes, applies the start shifts and turns the records into stem hints
    // and the layer's TrueType program; run once the layer's keys are all read.
    static void resolveHints(ts::Layer& layer, std::vector<gHint>& hints);

    bool parseAxes(const ufo::PListObj* node);
    bool parseInstances(const ufo::PListObj* node, std::vector<GlyphsInstance>& instances);
    bool parseFontMasters(const ufo::PListObj* node);
    bool parseClasses(const ufo::PListObj* node);
    bool parseFeatures(const ufo::PListObj* node);
    bool parseFeaturePrefixes(const ufo::PListObj* node);
    bool parseKerning(const ufo::PListObj* node, int direction);
    bool parseLocation(const ufo::PListObj* node, CustomLocation& location);
    bool parseZones(const ufo::PListObj* node, std::vector<ts::Zone>& zones);
    bool parseStems(const ufo::PListObj* node, ts::Font::Hinting& hinting, bool horizontal);
    bool parseTTFStems(const ufo::PListObj* node, ts::Font::Hinting& hinting);
    bool parseTTFZones(const ufo::PListObj* node, ts::Font::Hinting& hinting);
    // Quotes the hyphenated glyph names inside one metrics key, so that they do not read as subtractions.
    static void process_metric(std::map<std::string, std::string>& metricKeys, const std::string& key,
                               const std::set<std::string, compare_dash>& names);
    bool parseCustomFontParameters(const ufo::PListObj* node);
    bool parseCustomParameters(const ufo::PListObj* node, Master& master);
    static std::string readLabel(const ufo::PListObj* node);
    static std::string _stripQuotes(const std::string& text);
    // The value node as indented property-list text.
    static std::string plistText(const ufo::PListObj* value, int indent);
    bool parseUserData(const ufo::PListObj* node, std::map<std::string, std::string>& data);

    int formatVersion = 2;
    std::vector<Master> masters;
    std::vector<CustomAxis> axes;
    std::string originId;
    std::vector<std::string> glyphOrder;

private:
    struct ReadError {};

    struct MetricTitle {
        std::string filter, name, type;
    };

    void fail(const std::string& reason);
    void parseProperties(const ufo::PListObj* node);
    void storeFontName(const std::string& key, const std::string& value);
    void assembleFontInfo();
    void assemble();
    void assembleAxes();
    void assembleMasters();
    void assembleMasterRecords(const Master& master);
    void assembleFeatures();
    void assembleInstances();
    void assembleKerning();
    void postProcessGlyphs();
    void alignComponents(ts::Layer& layer);
    void linkHints(ts::Layer& layer);
    void readOrderPlist();
    const Master* findMaster(const std::string& id) const;

    std::unique_ptr<ufo::PListObj> root_;
    std::vector<std::unique_ptr<ts::Package>> packages_;
    std::set<std::string> glyphNames_;
    ts::Font* font_ = nullptr;
    ts::Style* style_ = nullptr;
    std::map<std::string, GlyphTemplate> templates_;
    std::map<std::string, std::vector<KerningPairTemplate>> kerning_;
    std::ostringstream prefix_;
    std::map<std::string, KerningGroup> leftGroups_, rightGroups_;
    std::vector<GlyphsClass> classes_;
    std::vector<std::pair<std::string, std::string>> features_;
    std::vector<GlyphsInstance> instances_;
    std::istream* stream_ = nullptr;
    TextInput input_;
    std::string folderPath_;
    std::string error_;

    // Font-wide values gathered while the keys are walked.
    ts::Style::Names names_;
    ts::Style::Flags flags_;
    std::map<std::string, std::string> userData_;
    std::list<std::string> displayStrings_;
    std::vector<std::pair<std::string, bool>> stemTitles_;
    std::vector<MetricTitle> metricTitles_;
    std::map<std::string, std::string> fontLib_;
    std::vector<ts::Zone> familyZones_;
    bool ascenderRead_ = false;
    bool descenderRead_ = false;
    int weightIndex_ = -1, widthIndex_ = -1, customIndex_ = -1;
    std::map<std::string, std::string> shortNames_;
    int unitsPerEm_ = 1000;
    bool roundCoordinates_ = true;
    bool noAutomaticAlignment_ = false;
    // TrueType zones of each master by master name, for turning the layers' stem links into zone
    // alignments once every glyph is read.
    std::map<std::string, std::unique_ptr<ts::ttInterpreter>> interpreters_;
};

} // namespace glyphs
