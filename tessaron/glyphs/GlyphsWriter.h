// Writes one package as a Glyphs source: a single text property-list file or a package folder.
#pragma once

#include <iosfwd>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QVariant>

#include "tessaron/core/Options.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TextDirection.h"
#include "tessaron/geometry/Value.h"

namespace ts {
class Package;
class Glyph;
class Layer;
class Contour;
class Kerning;
struct Matrix;
struct Point;
struct Color;
struct Gradient;
struct Zone;
struct Instance;
class GlyphGroup;
} // namespace ts

namespace glyphs {

// "_" before a name that starts with a digit, which the format does not allow as a glyph name.
std::string prepare_glyph_name(const std::string& name);

class GlyphsWriter {
public:
    struct KerningItem {
        int kind = 0; // 0 glyph, 1 group
        std::string name;
        bool operator<(const KerningItem& other) const;
    };

    std::map<std::string, std::vector<std::pair<ts::Value, ts::Value>>> metricTable;
    std::map<std::string, std::pair<bool, std::vector<double>>> stemTable;
    std::ostream* stream = nullptr;
    std::ostream* savedStream = nullptr;
    std::string packagePath;
    std::list<std::string> glyphOrder;
    std::list<int> listCounters;
    std::list<bool> containers;
    ts::Package* package = nullptr;
    bool legacyKeys = false;
    bool versionThree = true;
    const ts::Options* options = nullptr;
    std::map<std::string, std::string> layerIds;
    std::vector<std::string> customValueKeys;
    std::set<std::string> masterNames;
    std::vector<int> axisOrder;
    std::vector<int> axisPosition;
    bool writeAxesParameter = false;

    GlyphsWriter(std::ostream* out, std::string folderPath);

    // False when nothing could be written, or when a part of the document did not reach its file.
    bool go(ts::Package* pkg, const ts::Options* opts);
    // Why the last `go` failed; empty after a success.
    const std::string& lastError() const { return error_; }

    // The text primitives: they alone decide quoting, escapes, separators and line breaks.
    void writeArg(const std::string& name, const std::string& value, bool quoteName, bool quoteValue,
                  bool newlineFirst = true);
    void writeString(const std::string& text, bool quoteIfNeeded);
    static std::string translate(const std::string& text);
    static std::string encodeString(const std::string& code, bool versionThree);
    void checkComma(bool newline);
    void listIn(const std::string& name, bool newline);
    void listOut(bool newline);
    void dictInName(const std::string& name);
    void dictOut(bool keepOpen, bool newline);

    // Font-level sections.
    void writeClasses();
    void writeClass(const ts::GlyphGroup& group);
    void writeFeatures();
    void writeFeature(const std::string& tag, const std::string& code);
    void writeQVariant(const QString& key, const QVariant& value);
    static void add_parameter(std::map<std::string, std::string>& params, const ts::Style::Names& names, int id,
                              const std::string& key, const std::string& name);
    static void setProperty(std::map<std::string, std::string>& props, const std::string& key,
                            const std::string& value);
    // A lib value kept as property-list element text, as the variant it stands for.
    static QVariant lib_value(const std::string& text);

    // Masters and instances.
    void prepareMetricTables();
    void writeFontMasters();
    void setMetricZone(size_t master, const ts::Zone& zone);
    void writeParameter(const std::string& name, const std::string& value, bool quoteValue);
    void writeParameterDict(const ts::Style::Metrics& metrics, const std::string& name, const std::string& key);
    void writeCustomZones(const std::string& name, const std::vector<ts::Zone>& zones);
    void writeMeasure(const std::map<std::string, double>& values, const std::string& name, const std::string& key);
    void writeDimensions();
    void writeInstance(const ts::Instance& instance);

    // Glyphs and layers.
    void writeGlyph(ts::Glyph* glyph);
    bool writeLayer(const ts::Layer& layer, ts::Glyph* glyph, bool maskTaken, unsigned keyBits,
                    std::set<std::string>& parts, const std::string& leftKey, const std::string& rightKey,
                    const std::string& widthKey);
    std::string getMetricsKey(const std::string& expression) const;
    static std::string stripKerningPrefix(const std::string& name);

    // Outlines, hints and guides.
    void writePosition(const std::string& key, const ts::Point& p);
    void writeComponents(const ts::Layer& layer);
    void writePaths(const ts::Layer& layer);
    void writeContour(const ts::Contour& contour, const ts::Matrix& matrix);
    void writeShapes(const ts::Layer& layer, bool colorFlag);
    void writeNodes3(const ts::Contour& contour, const ts::Matrix& matrix);
    void writeColor(const std::string& key, const ts::Color& color);
    void writeGradient(const std::string& key, const ts::Gradient& gradient);
    void writeHints(const ts::Layer& layer);
    static int findNodeIndex(const ts::Layer& layer, const std::string& name, int& pathIndex);
    void writePointId(const std::string& key, int a, int b);
    void writeGuides(const ts::Layer& layer);

    // Kerning.
    void writeKerning();
    void writeKerningData(const ts::Kerning& kerning, ts::TextDirection direction);
    static std::string getKerningObject(const KerningItem& item, bool first);

private:
    void fail(const std::string& reason);
    void writeCustomParameters();
    void writeMetricsList();
    void writeProperties();
    void writeStemsList();
    void prepareAxisOrder();
    void prepareIds();
    void markParts();
    void writeGlyphSection();
    void writeOrderPlist();
    bool stream_ok() const;

    std::string error_;
    // Glyph file names given so far, in lower case, so that names differing only in case get
    // files of their own.
    std::set<std::string> fileNames_;
    std::list<int> savedCounters_;
    std::list<bool> savedContainers_;
};

} // namespace glyphs
