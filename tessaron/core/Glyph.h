// A font-data glyph: identity, Unicode values, typed data records and the glyph's own metrics.
#pragma once

#include "tessaron/core/GlyphData.h"
#include "tessaron/core/Object.h"
#include "tessaron/geometry/Caret.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/OtValue.h"
#include "tessaron/geometry/Rect.h"

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace ts {

class GlyphsR;
class Layer;
class TessaronData;
class Transfer;
class TrueTypeData;

// A Unicode variation sequence that the glyph renders.
struct VariationPair {
    unsigned base = 0;
    unsigned selector = 0;
    bool isDefault = false;

    // Selector numbers: U+FE00..U+FE0F are 1 to 16, U+E0100..U+E01EF are 17 to 256; no range check.
    int getIndex() const { return var2index(selector); }
    void setIndex(int n) { selector = index2var(n); }
    static int var2index(unsigned v);
    static unsigned index2var(int n);
    static bool is_variation(unsigned v);
};

class Glyph : public Object {
public:
    std::string name;
    unsigned nameID = 0;
    std::vector<char> data;
    int32_t numbers[7] = {0, 0, 0, 0, 0, 0, 0}; // zeroed by init, not carried by copyFrom
    int index = -1;
    int32_t mark = 0;
    std::map<std::string, std::string> tags;
    std::map<std::string, bool> flags;
    std::map<std::string, double> values;
    std::map<std::string, std::string> info; // among others "note"
    unsigned kerningLeft = 0;
    unsigned kerningRight = 0;
    std::vector<unsigned> unicodes; // the first is the primary value
    std::vector<VariationPair> variations;
    std::list<Component> components;
    int otGlyphClass = 0;
    int otMarkClass = 0;
    std::list<std::string> otClasses;
    std::vector<Caret> carets;
    unsigned id = 0;
    GlyphDataDict records;
    double advanceWidth = 0;
    double advanceHeight = 0;
    double verticalSideBearing = 0;

    Glyph();
    explicit Glyph(const std::string& glyphName);
    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;
    ~Glyph() override = default;

    void generateID();
    // Resets index, mark, name identifier, kerning groups, metrics and numbers and takes a new identifier.
    void init();
    // Stores the name with its identifier; the font's maps are not told.
    void setName(const std::string& glyphName);

    // Records.
    bool hasData(GlyphDataType t) const { return records.count(t) != 0; }
    GlyphData* getData(GlyphDataType t) const;
    // Takes over the caller's reference.
    void setData(const GlyphData* record);
    bool killData(GlyphDataType t);
    bool keepData(GlyphDataType t);
    GlyphData* createData(GlyphDataType t);
    TessaronData* tsData();
    const TessaronData* tsData() const;
    TessaronData* tsDataCreate();
    TrueTypeData* ttData();
    const TrueTypeData* ttData() const;
    TrueTypeData* ttDataCreate();
    // The record of type t was edited: records derived from it are dropped.
    void modified(GlyphDataType t);
    void copyFrom(const Glyph& other, bool withRecords);

    // Unicode values.
    void addUnicode(unsigned u);
    void setUnicode(unsigned u);
    void killUnicode(unsigned u);
    bool hasUnicode(unsigned u) const;

    // Layers of the outline record.
    Layer* findLayer(const std::string& layerName);
    const Layer* findLayer(const std::string& layerName) const;
    bool setActiveLayer(const std::string& layerName);
    void sortMaskLayers(bool activate, const std::map<std::string, int>* order);
    static std::list<Layer>::const_iterator findRootLayer(const std::list<Layer>& layers, const std::string& layerName);
    bool checkClosepaths();

    // Metrics; an empty layer name means the active layer, which may override the glyph's own values.
    // (The glyph's own values are the data members advanceWidth and advanceHeight.)
    double layerAdvanceWidth(const std::string& layerName) const;
    double layerAdvanceHeight(const std::string& layerName) const;
    double vsb() const;
    void setAdvanceWidth(double w, const std::string& layerName);
    void setAdvanceHeight(double h, const std::string& layerName);
    void setVsb(double v);
    void setLSB(const GlyphsR& glyphs, double lsb, const Matrix& m);
    void transform(const Matrix& m, bool apply);

    // Box with components resolved through the glyph set; nesting is bounded, so cycles end.
    Rect boundingBox(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool outlineOnly,
                     bool withNonSpacing) const;
    Rect boundingBox_process(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool outlineOnly,
                             bool withNonSpacing) const;
    bool hasBody(bool prepareExport) const;
    // 0x3F with a bit cleared for each kind of value that has a fractional coordinate.
    int hasFloatingPoint() const;

    // Composites.
    std::list<Component>::iterator findComponent(const std::string& componentName);
    bool decompose(const GlyphsR& glyphs);
    bool fixComposites(const GlyphsR& glyphs, bool fixRotation);
    void append(Glyph* source, const std::string& layerName, const Matrix& m);
    static void appendGlyph(TessaronData* target, const Matrix& m, const Glyph* source, const GlyphsR& glyphs,
                            int& depth);
    static Glyph* findGlyph(const GlyphsR& glyphs, const std::string& glyphName);
    static int findGlyphIndex(const std::vector<Glyph*>& glyphs, const std::string& glyphName);

    // Process-wide nesting counter of one glyph-box computation.
    static int _boxLoopControl;

    bool isRTL() const;
    // Empty, or an underscore followed only by decimal digits.
    bool noGoodName() const;

    void send(Transfer& t) const;

    // The glyph element: identity, metrics, Unicode values, components, tags and flags; no layers.
    void xml(std::ostream& out) const;
    // A file name distinct among those in `used` even on a case-insensitive file system.
    static std::string glif_name(const std::string& glyphName, const std::unordered_map<std::string, Glyph*>* used);

    // An XML dictionary element of the map in key order; nothing at all for an empty map.
    static void xml_dict(const char* tag, std::ostream& out, const std::map<std::string, std::string>& map);
    static void xml_dict(const char* tag, std::ostream& out, const std::map<std::string, double>& map);
    static void xml_dict(const char* tag, std::ostream& out, const std::map<std::string, bool>& map);
    static void xml_dict(const char* tag, std::ostream& out, const std::map<std::string, int>& map);
};

} // namespace ts
